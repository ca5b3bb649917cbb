#include "core/common/LabelFit.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <string>
#include <optional>

namespace calderix {

namespace {

std::atomic<std::uint64_t> gComparisons{0};
void Compared() { gComparisons.fetch_add(1, std::memory_order_relaxed); }

// Size 1 makes the estimate a plain count of characters. Each takes three fifths of the font's
// pixel height, rounded up in total: "-70" at 11 pixels is 99 / 5, so 20.
int LabelWidth(const std::string& text, int fontSize) {
    const int chars = EstimatedTextWidth(text, 1);
    return (chars * FontPixels(fontSize) * 3 + 4) / 5;
}

// Six fifths of the pixel height, rounded up: 11 pixels give 14.
int LineHeight(int fontSize) { return (FontPixels(fontSize) * 6 + 4) / 5; }

}  // namespace

LabelBox EstimatedLabelBox(const DisplayLabel& l) {
    const int w = LabelWidth(l.text, l.fontSize);
    const int left = l.anchor == LabelAnchor::Centre ? l.x - w / 2 : l.anchor == LabelAnchor::Right ? l.x - w : l.x;
    return {left, l.y, left + w, l.y + LineHeight(l.fontSize)};
}

std::uint64_t LabelComparisons() { return gComparisons.load(std::memory_order_relaxed); }

bool LabelsOverlap(const DisplayLabel& a, const DisplayLabel& b) {
    Compared();
    if (a.text.empty() || b.text.empty()) return false;
    const LabelBox p = EstimatedLabelBox(a), q = EstimatedLabelBox(b);
    return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
}

// An optional sign, then digits and dots with at least one digit. "-70" and "12.5" pass; "100 %",
// "-" and empty text do not and are treated as captions.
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
                // The last word stays even when it is still too wide, which also ends the loop.
                const auto space = l.text.find(' ');
                if (space == std::string::npos) break;
                l.text.erase(0, space + 1);
            }
        const LabelBox b = EstimatedLabelBox(l);
        const int w = b.right - b.left, h = b.bottom - b.top;
        // The shift is worked out on the left edge and added to x, so it suits every anchor: a
        // right-anchored label at x = 10, 20 wide, has its left edge at -10 and moves to x = 20. A
        // label wider than the list starts at 0.
        const int dx = std::clamp(b.left, 0, std::max(0, W - w)) - b.left;
        l.x += dx;
        l.y = std::clamp(l.y, 0, std::max(0, H - h));
    }
    std::vector<DisplayLabel> kept;
    // Checks height only, since the places tried differ only in y. A label taller than the list is
    // accepted at the very top.
    auto inside = [&](const DisplayLabel& m) {
        const LabelBox b = EstimatedLabelBox(m);
        return b.top >= 0 && b.bottom <= std::max(H, b.bottom - b.top);
    };
    auto meets = [](const DisplayLabel& m, const std::vector<const DisplayLabel*>& others) {
        return std::any_of(others.begin(), others.end(), [&](const DisplayLabel* k) { return LabelsOverlap(m, *k); });
    };
    // These pointers stay valid because list.labels is not resized or replaced until the end.
    std::vector<const DisplayLabel*> numbers;
    for (const DisplayLabel& l : list.labels)
        if (IsNumberLabel(l.text)) numbers.push_back(&l);
    // Captions and units first: where they stand, else just below or above a
    // label they meet; a place clear of the numbers too is preferred.
    for (const DisplayLabel& l : list.labels) {
        if (IsNumberLabel(l.text) || l.text.empty()) continue;
        // The order is the preference: the label's own position first, then below and above each
        // label it meets.
        std::vector<int> places{l.y};
        std::vector<const DisplayLabel*> keptNow;
        // Collected afresh for each caption, since adding to kept may move its elements.
        for (const DisplayLabel& k : kept) keptNow.push_back(&k);
        std::vector<const DisplayLabel*> all = keptNow;
        all.insert(all.end(), numbers.begin(), numbers.end());
        for (const DisplayLabel* o : all)
            if (LabelsOverlap(l, *o)) {
                const LabelBox b = EstimatedLabelBox(*o);
                places.push_back(b.bottom);
                // Its own height above the other's top, so the two boxes just touch: for a box
                // from 20 to 34 and a caption 14 high, the places are 34 and 6.
                places.push_back(b.top - (EstimatedLabelBox(l).bottom - l.y));
            }
        // clear meets nothing; fallback is the first place that meets only numbers, which are then
        // dropped below. A caption with neither is left out.
        std::optional<DisplayLabel> clear, fallback;
        for (int y : places) {
            DisplayLabel m = l;
            m.y = y;
            if (!inside(m) || meets(m, keptNow)) continue;
            if (!fallback) fallback = m;
            if (!meets(m, numbers)) {
                clear = m;
                break;
            }
        }
        if (clear) kept.push_back(*clear);
        else if (fallback) kept.push_back(*fallback);
    }
    // Then the numbers that meet none of them. How far apart the numbers of
    // a scale stand is the scale's own choice of its label step.
    const std::size_t captions = kept.size();
    // Numbers are tested against the captions alone, the first part of kept, although kept grows
    // during the loop.
    for (const DisplayLabel& l : list.labels) {
        if (!IsNumberLabel(l.text)) continue;
        if (std::none_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(captions),
                         [&](const DisplayLabel& k) { return LabelsOverlap(l, k); }))
            kept.push_back(l);
    }
    list.labels = std::move(kept);
}

// The order matters: captions are shortened while the numbers they cover are still in the list,
// and crowding is judged last, on final positions.
void FitWindowLabels(DisplayList& list) {
    // A caption that covers numbers gives up its leading words when that
    // uncovers some of them ("Distance X,mm" over "0 250 500" becomes "X,mm").
    const auto numbersCovered = [&list](const DisplayLabel& caption) {
        return std::count_if(list.labels.begin(), list.labels.end(), [&](const DisplayLabel& n) {
            return IsNumberLabel(n.text) && LabelsOverlap(caption, n);
        });
    };
    for (DisplayLabel& l : list.labels) {
        if (IsNumberLabel(l.text)) continue;
        const auto space = l.text.rfind(' ');
        if (space == std::string::npos) continue;
        DisplayLabel shorter = l;
        shorter.text.erase(0, space + 1);
        // Only a real gain counts; at an equal number covered the caption keeps its full text.
        if (numbersCovered(shorter) < numbersCovered(l)) l = shorter;
    }
    FitLabels(list);
    DropCrowdedNumbers(list);
}

void DropCrowdedNumbers(DisplayList& list) {
    constexpr int kGap = 2;  // across; a line's height already holds its leading
    std::vector<std::size_t> numbers;  // indices of the number labels, in their order along the scale
    for (std::size_t i = 0; i < list.labels.size(); ++i)
        if (IsNumberLabel(list.labels[i].text)) numbers.push_back(i);
    if (numbers.size() < 2) return;
    std::vector<LabelBox> boxes(list.labels.size());
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (std::size_t i : numbers) {
        boxes[i] = EstimatedLabelBox(list.labels[i]);
        minX = std::min(minX, boxes[i].left), maxX = std::max(maxX, boxes[i].left);
        minY = std::min(minY, boxes[i].top), maxY = std::max(maxY, boxes[i].top);
    }
    const bool across = maxX - minX >= maxY - minY;
    std::stable_sort(numbers.begin(), numbers.end(), [&](std::size_t a, std::size_t b) {
        return across ? boxes[a].left + boxes[a].right < boxes[b].left + boxes[b].right : boxes[a].top < boxes[b].top;
    });
    const auto crowded = [&](std::size_t a, std::size_t b) {
        Compared();
        const LabelBox &p = boxes[a], &q = boxes[b];
        return p.left < q.right + kGap && q.left < p.right + kGap && p.top < q.bottom && q.top < p.bottom;
    };
    // Every s-th number counted from "0" (or the first), the smallest s at
    // which no two that remain meet: the numbers left keep an even spacing.
    std::size_t anchor = 0;
    for (std::size_t k = 0; k < numbers.size(); ++k)
        if (list.labels[numbers[k]].text == "0") anchor = k;
    // Along the scale a number can only meet those within the widest (or
    // tallest) number's extent of it, so each is checked against those
    // alone: a long scale costs the same per number as a short one.
    int extent = 0;
    for (std::size_t i : numbers)
        extent = std::max(extent, across ? boxes[i].right - boxes[i].left + kGap : boxes[i].bottom - boxes[i].top);
    const auto position = [&](std::size_t i) {
        return across ? (boxes[i].left + boxes[i].right) / 2 : boxes[i].top;
    };
    std::vector<bool> keep(list.labels.size(), true);
    for (std::size_t stride = 1; stride <= numbers.size(); ++stride) {
        std::vector<std::size_t> kept;
        for (std::size_t k = anchor % stride; k < numbers.size(); k += stride) kept.push_back(numbers[k]);
        bool apart = true;
        for (std::size_t k = 0; apart && k + 1 < kept.size(); ++k)
            for (std::size_t m = k + 1; apart && m < kept.size() && position(kept[m]) - position(kept[k]) <= extent + 1; ++m)
                apart = !crowded(kept[k], kept[m]);
        if (!apart) continue;
        for (std::size_t i : numbers) keep[i] = false;
        for (std::size_t i : kept) keep[i] = true;
        break;
    }
    std::vector<DisplayLabel> out;
    for (std::size_t i = 0; i < list.labels.size(); ++i)
        if (keep[i]) out.push_back(std::move(list.labels[i]));
    list.labels = std::move(out);
}

}  // namespace calderix
