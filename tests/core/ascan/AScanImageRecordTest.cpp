// The A-scan picture as the window takes it from its record.
#include <gtest/gtest.h>

#include <cmath>

#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"

using namespace calderix;

TEST(AScanImageRecord, MeasuringStoresThePeak) {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Config->ASCAN_PIXEL_LENGTH = 8;
    a.Config->ANL_ATTENUATOR_COUNT1 = 20;
    a.Config->GEN_TGV_ENABLED = 1;
    a.Config->GEN_TGV_ACTIVE_PTS = 2;
    a.Config->GEN_TGV_POS[0] = 0;
    a.Config->GEN_TGV_POS[1] = 4;
    a.Config->GEN_TGV_GAIN[0] = 20;  // factor 10 throughout
    a.Config->GEN_TGV_GAIN[1] = 20;
    a.Resize(8, 0);
    a.Samples[5] = -36;  // −36 × 10 / 4 = −90
    const AScanTrace t = AScanTraceOf(a);
    ASSERT_EQ(t.SampleCount(), 8);
    EXPECT_NEAR(t.gains[5], 10.0, 1e-12);
    EXPECT_EQ(t.DisplayValue(5), -90);
    EXPECT_EQ(MeasurePeak(a, 1, 2, false), 90);  // column 1 holds samples 4..7
    EXPECT_EQ(a.PeakAmplitude, 0);
    EXPECT_DOUBLE_EQ(MeasureLevel(a, 1, 2, true), 80 + 20 * std::log10(90.0));
    EXPECT_EQ(a.PeakAmplitude, 90);
    EXPECT_DOUBLE_EQ(a.PeakPosition, 5.0);
    MeasurePeak(a, 3, 16, true);  // fewer samples than columns: position x × r
    EXPECT_DOUBLE_EQ(a.PeakPosition, 1.5);
}
