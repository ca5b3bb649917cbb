// One scene of the imaging bench (bench/volume_imaging.cpp) as a quick check:
// a 2 × 2 grid of acquisitions made by the independent scene model over four
// point scatterers and a delamination below them. The volume finds every
// scatterer within a quarter wavelength with and without sign coherence, the
// weighting keeps the brightest ghost 12 dB down, and the delamination, whose
// echo each pair receives from its own mirror point only, keeps its peak
// within 6 dB under the weighting.
#include <gtest/gtest.h>

#include <cmath>

#include "scenes/ImagingScenes.h"

using namespace calderix;
using namespace calderix::scenes;

TEST(VolumeScenes, AGridFindsItsScatterersAndKeepsItsReflectorUnderSignCoherence) {
    const ImagingScene s = MakeImagingScene(21);
    ASSERT_EQ(s.centres.size(), 4u);
    ASSERT_EQ(s.scatterers.size(), 4u);
    const auto records = MakeImagingAcquisitions(s);
    ImagingScore score[2];
    for (int w = 0; w < 2; ++w) {
        score[w] = ImageScene(s, records, w ? CoherenceWeighting::Sign : CoherenceWeighting::None, 2);
        SCOPED_TRACE(testing::Message() << (w ? "sign coherence" : "unweighted") << ": ghost " << score[w].ghostDb
                                        << " dB, reflector " << score[w].planePeak);
        EXPECT_EQ(score[w].found, 4);
        for (double e : score[w].errorsMm) EXPECT_LE(e, 0.25 * s.lambda);
    }
    EXPECT_LE(score[1].ghostDb, -12.0);
    EXPECT_GE(20 * std::log10(score[1].planePeak / score[0].planePeak), -6.0)
        << score[1].planePeak << " against " << score[0].planePeak;
    // The weighting narrows the void's main lobe.
    EXPECT_LT(score[1].voidWidthXMm + score[1].voidWidthYMm, score[0].voidWidthXMm + score[0].voidWidthYMm);
}
