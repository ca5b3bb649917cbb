#pragma once
// A band picture over sample rows the test owns: `count` A-scans of `length`
// zero samples at the given element width. Bind() again after changing the
// number of rows.
#include <cstdint>
#include <vector>

#include "core/band/BandImage.h"

namespace calderix::test {

struct TestBand {
    std::vector<std::vector<std::int32_t>> samples;
    BandPicture picture;
    TestBand(int count, int length, int elementWidthIndex) : samples(count, std::vector<std::int32_t>(length, 0)) {
        picture.samplesPerAScan = length;
        picture.elementWidthIndex = elementWidthIndex;
        picture.lastAScan = count - 1;
        Bind();
    }
    void Bind() {
        picture.ascans.clear();
        for (auto& s : samples) picture.ascans.emplace_back(s);
    }
};

}  // namespace calderix::test
