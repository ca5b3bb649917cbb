#pragma once
// Reads the distance scale of a band report page back from its display list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "core/common/DisplayList.h"
#include "core/common/LabelFit.h"
#include "core/common/ReportPage.h"
#include <functional>
#include <limits>

namespace calderix::test {

// The distance scale of a band page: its numeric labels (millimetres) in
// order, the x of each label's long tick in millimetres on the page, and the
// box of the band picture above it.
struct PrintedScale {
    std::vector<long long> values;
    std::vector<double> tickMm;
    ReportRect picture;
};

inline PrintedScale DistanceScaleOf(const ReportPage& page, const std::string& caption) {
    PrintedScale out;
    bool pictureFound = false;
    for (const ReportElement& e : page.elements) {
        if (const auto* p = std::get_if<ReportPicture>(&e); p && !pictureFound) {
            out.picture = p->box;  // the band picture comes first
            pictureFound = true;
        }
        const auto* g = std::get_if<ReportGraphic>(&e);
        if (!g) continue;
        const auto& labels = g->list.labels;
        if (std::none_of(labels.begin(), labels.end(), [&](const DisplayLabel& l) { return l.text == caption; }))
            continue;
        const double mmPerPixel = g->box.width / g->list.width;
        // The distance labels lie under the band picture; the percent scale's further right.
        const double pictureRight = (out.picture.Right() - g->box.x) / mmPerPixel;
        std::vector<int> ticks;
        for (const DisplayLine& l : g->list.lines)
            if (l.x0 == l.x1 && std::abs(l.y1 - l.y0) == 10 && l.x0 < pictureRight) ticks.push_back(l.x0);
        for (const DisplayLabel& l : labels) {
            if (l.x >= pictureRight || l.text.empty() ||
                !std::all_of(l.text.begin(), l.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            out.values.push_back(std::stoll(l.text));
        }
        for (int x : ticks) out.tickMm.push_back(g->box.x + x * mmPerPixel);
    }
    return out;
}

// The pictures and the scale graphics of a page, in page order.
inline std::vector<const ReportPicture*> PicturesOf(const ReportPage& page) {
    std::vector<const ReportPicture*> out;
    for (const ReportElement& e : page.elements)
        if (const auto* p = std::get_if<ReportPicture>(&e)) out.push_back(p);
    return out;
}
inline std::vector<const ReportGraphic*> GraphicsOf(const ReportPage& page) {
    std::vector<const ReportGraphic*> out;
    for (const ReportElement& e : page.elements)
        if (const auto* g = std::get_if<ReportGraphic>(&e)) out.push_back(g);
    return out;
}

// A scale read back from its display list in page millimetres along its
// axis (x for a scale across the page, y for one down it): every tick the
// caller's rule picks, and every numeric label with the tick it stands at
// (the tick nearest the label's middle).
struct ScaleMarks {
    std::vector<double> ticks;
    struct Label {
        long long value;
        double tick;       // the tick nearest the label's middle
        double middle;     // the label's middle
        double halfWidth;  // half its estimated extent along the axis
    };
    std::vector<Label> labels;
};

inline ScaleMarks MarksOf(const ReportGraphic& g, bool alongX, const std::function<bool(const DisplayLine&)>& isTick) {
    ScaleMarks out;
    const double kx = g.box.width / g.list.width, ky = g.box.height / g.list.height;
    for (const DisplayLine& l : g.list.lines)
        if (isTick(l)) out.ticks.push_back(alongX ? g.box.x + l.x0 * kx : g.box.y + l.y0 * ky);
    std::sort(out.ticks.begin(), out.ticks.end());
    for (const DisplayLabel& l : g.list.labels) {
        if (l.text.empty() || !std::all_of(l.text.begin(), l.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const double half = alongX ? EstimatedTextWidth(l.text, l.fontSize) / 2.0 * kx : FontPixels(l.fontSize) / 2.0 * ky;
        const double middle = alongX ? g.box.x + l.x * kx + half : g.box.y + l.y * ky + half;
        double nearest = std::numeric_limits<double>::quiet_NaN(), distance = 1e9;
        for (double t : out.ticks)
            if (std::abs(t - middle) < distance) distance = std::abs(t - middle), nearest = t;
        out.labels.push_back({std::stoll(l.text), nearest, middle, half});
    }
    return out;
}

// A depth scale over `picture`: every number stands at its value's share of
// `extent` down the picture, and the ticks run to the picture's bottom.
inline void ExpectDepthScaleOver(const ScaleMarks& depth, const ReportRect& picture, double extent, double tolerance) {
    ASSERT_GE(depth.labels.size(), 2u);
    for (const auto& l : depth.labels) {
        EXPECT_LE(l.value, extent);
        EXPECT_NEAR(l.tick, picture.y + l.value / extent * picture.height, tolerance) << l.value;
    }
    EXPECT_LE(depth.ticks.back(), picture.Bottom() + tolerance);
    EXPECT_GT(depth.ticks.back(), picture.Bottom() - (depth.ticks[1] - depth.ticks[0]) - tolerance);
}

// The captions of a scale as the page lays it out (FitLabels): each stands
// clear of every number (a few pixels apart, so they never read as one) and
// of every tick.
inline void ExpectCaptionsClear(DisplayList list, const std::string& what) {
    FitLabels(list);
    for (const DisplayLabel& c : list.labels) {
        if (c.text.empty() || IsNumberLabel(c.text)) continue;
        const LabelBox b = EstimatedLabelBox(c);
        for (const DisplayLabel& n : list.labels) {
            if (!IsNumberLabel(n.text)) continue;
            const LabelBox m = EstimatedLabelBox(n);
            const bool apart = m.right + 3 <= b.left || b.right + 3 <= m.left || m.bottom <= b.top || b.bottom <= m.top;
            EXPECT_TRUE(apart) << what << ": \"" << c.text << "\" against " << n.text;
        }
        for (const DisplayLine& l : list.lines) {
            const int left = std::min(l.x0, l.x1), right = std::max(l.x0, l.x1);
            const int top = std::min(l.y0, l.y1), bottom = std::max(l.y0, l.y1);
            // A frame or base line along the whole scale is no tick.
            if (right - left > list.width / 2 || bottom - top > list.height / 2) continue;
            const bool meets = left < b.right && b.left <= right && top < b.bottom && b.top <= bottom;
            EXPECT_FALSE(meets) << what << ": \"" << c.text << "\" over the tick at " << l.x0 << "," << l.y0;
        }
    }
}

}  // namespace calderix::test
