#pragma once
// Reads a time or depth scale back from its display list: the numeric labels
// in order and the tick each of them names, so a test can hold every label
// against the depth model at its tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/common/DepthModel.h"
#include "core/common/DisplayList.h"

namespace calderix::test {

struct ReadTick {
    long long label = 0;
    int at = 0;  // x of the A-scan scale's tick, y of the band scale's
};

inline bool IsNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The A-scan's horizontal scale: ticks from y 1 to 4, a label centred on each
// tick but the last.
inline std::vector<ReadTick> HorizontalScaleTicks(const DisplayList& d) {
    std::vector<int> ticks;
    for (const DisplayLine& l : d.lines)
        if (l.x0 == l.x1 && l.y0 == 1 && l.y1 == 4) ticks.push_back(l.x0);
    std::vector<ReadTick> out;
    std::size_t k = 0;
    for (const DisplayLabel& l : d.labels)
        if (IsNumber(l.text) && k < ticks.size()) out.push_back({std::stoll(l.text), ticks[k++]});
    return out;
}

// The band's vertical scale: a tick pair from x 1 to 5 (and from the right
// edge) on each row, a label on each but the last.
inline std::vector<ReadTick> VerticalScaleTicks(const DisplayList& d) {
    std::vector<int> ticks;
    for (const DisplayLine& l : d.lines)
        if (l.y0 == l.y1 && l.x0 == 1 && l.x1 == 5) ticks.push_back(l.y0);
    std::vector<ReadTick> out;
    std::size_t k = 0;
    for (const DisplayLabel& l : d.labels)
        if (IsNumber(l.text) && k < ticks.size()) out.push_back({std::stoll(l.text), ticks[k++]});
    return out;
}

// Every label of a millimetre scale stands where the depth model puts its
// depth: the tick lies within one pixel of first + TimeAt(label) / samples ×
// span (and a scale with a time zero has at least `fewest` labels).
inline void ExpectTicksAtModelDepths(const std::vector<ReadTick>& ticks, const DepthModel& model, int samples,
                                     double first, double span, std::size_t fewest = 3) {
    ASSERT_GE(ticks.size(), fewest);
    for (const ReadTick& t : ticks) {
        const double expected = first + model.TimeAt(static_cast<double>(t.label)) / samples * span;
        EXPECT_LE(std::abs(t.at - expected), 1.0) << "label " << t.label << " at " << t.at << ", model " << expected;
        EXPECT_GE(t.label, 0) << "no label above the surface";
    }
}

}  // namespace calderix::test
