#pragma once
// Reads the distance scale of a band report page back from its display list.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "core/common/ReportPage.h"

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

}  // namespace calderix::test
