/*
 * Checks that the pictures built from A-scan, band and map records carry those records' samples,
 * gains and settings. Each test fills a record through its Config, sizes it, writes a few raw
 * samples and then takes the picture with AScanTraceOf, BandPictureOf or MapPictureOf. Measuring
 * works on the record itself and writes the peak back only when its last argument is true.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"

using namespace calderix;

TEST(RecordPictures, AScanMeasuringStoresThePeak) {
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
    // With false the peak is only returned, so PeakAmplitude is still 0 on the next line; the call
    // with true then stores 90 and position 5.
    EXPECT_EQ(MeasurePeak(a, 1, 2, false), 90);  // column 1 holds samples 4..7
    EXPECT_EQ(a.PeakAmplitude, 0);
    EXPECT_DOUBLE_EQ(MeasureLevel(a, 1, 2, true), 80 + 20 * std::log10(90.0));
    EXPECT_EQ(a.PeakAmplitude, 90);
    EXPECT_DOUBLE_EQ(a.PeakPosition, 5.0);
    // 8 samples over 16 columns give r = 0.5, so column 3 lands at 3 × 0.5 = 1.5.
    MeasurePeak(a, 3, 16, true);  // fewer samples than columns: position x × r
    EXPECT_DOUBLE_EQ(a.PeakPosition, 1.5);
}

TEST(RecordPictures, BandAndMapPicturesFollowTheirRecords) {
    TBandDataCell band;
    band.AttachConfig();
    band.Config->SetDefaults(0);
    band.Config->BAND_LAST_ASCAN = 2;
    band.Config->BAND_ELEMENT_WIDTH_INDEX = 1;
    band.Resize(band.Config->ASCAN_PIXEL_LENGTH, 3, 0);
    band.AScans[1].Samples[0] = 4 * 50;
    band.FirstVisible = 1;
    const BandPicture bp = BandPictureOf(band);
    ASSERT_EQ(bp.AScanCount(), 3);
    EXPECT_EQ(bp.samplesPerAScan, band.Config->ASCAN_PIXEL_LENGTH);
    EXPECT_EQ(ElementWidth(bp), 2);
    EXPECT_EQ(bp.ascans[1][0], 200);
    EXPECT_EQ(bp.gains.size(), static_cast<std::size_t>(band.Config->ASCAN_PIXEL_LENGTH) + 1);
    EXPECT_EQ(FirstShown(bp, 3), 1);  // 3 px cannot hold 2 × 2 px: scrolled

    TMapDataCell map;
    map.SetConfig();
    map.Config->SetDefaults(0);
    map.Config->MAP_VERTIC_POINTS_QUAN = 2;
    map.Config->MAP_HORIZ_POINTS_QUAN = 3;
    map.Config->MAP_KURSOR_VERTICAL_POINT = 1;
    map.SetSize(16, 3, 0, 2);
    map.LinkConfig();
    map.Node(1, 2).Samples[3] = 4 * 60;
    const MapPicture mp = MapPictureOf(map);
    ASSERT_TRUE(mp.Sized());
    EXPECT_EQ(mp.Node(1, 2)[3], 240);
    EXPECT_EQ(mp.cursorRow, 1);
    // Every entry equals its own index, so a pixel's colour tells which palette entry was chosen.
    Palette index{};
    for (int i = 0; i < 256; ++i) index[i] = static_cast<Colour>(i);
    const auto plan = BuildPlanImage(mp, 30, 20, 0, 3, index, MapColours{});
    // 30 × 20 pixels over 3 columns and 2 rows give each node 10 × 10, so (29, 19) falls in
    // Node(1, 2) and (0, 0) in Node(0, 0), whose samples were not set.
    EXPECT_EQ(plan.Pixel(29, 19), 120u);
    EXPECT_EQ(plan.Pixel(0, 0), 0u);
}
