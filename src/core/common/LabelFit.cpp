#include "core/common/LabelFit.h"

#include <algorithm>
#include <cctype>

namespace calderix {

namespace {

int LabelWidth(const std::string& text, int fontSize) {
    const int chars = EstimatedTextWidth(text, 1);
    return (chars * FontPixels(fontSize) * 3 + 4) / 5;
}

int LineHeight(int fontSize) { return (FontPixels(fontSize) * 6 + 4) / 5; }

}  // namespace

LabelBox EstimatedLabelBox(const DisplayLabel& l) {
    const int w = LabelWidth(l.text, l.fontSize);
    const int left = l.anchor == LabelAnchor::Centre ? l.x - w / 2 : l.x;
    return {left, l.y, left + w, l.y + LineHeight(l.fontSize)};
}

bool LabelsOverlap(const DisplayLabel& a, const DisplayLabel& b) {
    if (a.text.empty() || b.text.empty()) return false;
    const LabelBox p = EstimatedLabelBox(a), q = EstimatedLabelBox(b);
    return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
}

bool IsNumberLabel(const std::string& t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool digits = false;
    for (; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (std::isdigit(c)) digits = true;
        else if (c != '.') return false;
    }
    return digits;
}

void FitLabels(DisplayList& list) {
    const int W = list.width, H = list.height;
    // Inside the list: a caption too wide loses leading words, then every label is moved in.
    for (DisplayLabel& l : list.labels) {
        if (!IsNumberLabel(l.text))
            while (LabelWidth(l.text, l.fontSize) > W) {
                const auto space = l.text.find(' ');
                if (space == std::string::npos) break;
                l.text.erase(0, space + 1);
            }
        const LabelBox b = EstimatedLabelBox(l);
        const int w = b.right - b.left, h = b.bottom - b.top;
        const int dx = std::clamp(b.left, 0, std::max(0, W - w)) - b.left;
        l.x += dx;
        l.y = std::clamp(l.y, 0, std::max(0, H - h));
    }
    std::vector<DisplayLabel> kept;
    // Captions and units first, each below the ones it would meet.
    for (const DisplayLabel& l : list.labels) {
        if (IsNumberLabel(l.text) || l.text.empty()) continue;
        DisplayLabel m = l;
        bool placed = false;
        for (int tries = 0; tries < 4 && !placed; ++tries) {
            const auto hit = std::find_if(kept.begin(), kept.end(), [&](const DisplayLabel& k) { return LabelsOverlap(m, k); });
            if (hit == kept.end()) {
                placed = true;
                break;
            }
            m.y = EstimatedLabelBox(*hit).bottom;
            if (EstimatedLabelBox(m).bottom > H) break;
        }
        if (placed) kept.push_back(m);
    }
    // Then the numbers that meet none of them.
    for (const DisplayLabel& l : list.labels) {
        if (!IsNumberLabel(l.text)) continue;
        if (std::none_of(kept.begin(), kept.end(), [&](const DisplayLabel& k) { return LabelsOverlap(l, k); }))
            kept.push_back(l);
    }
    list.labels = std::move(kept);
}

}  // namespace calderix
