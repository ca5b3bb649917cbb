// The tomogram's envelope command and the SEG-Y exports through the built
// libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <filesystem>

#include "core/plugins/SegyLibrary.h"
#include "core/tomography/CombinatDataCell.h"
#include "support/PluginLoad.h"
#include "support/TempDir.h"

namespace calderix {
namespace {

TEST(CombinatPlugins, EnvelopeOfTheImageIsItsColumnAmplitude) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(8, 64, 1.0, 1);
    // Every column an oscillation down the rows, amplitude (c + 1) / 8.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 8; ++c) rec.ResultData[r * 8 + c] = (c + 1) / 8.0 * std::cos(2 * std::numbers::pi * r / 8.0);
    const auto before = rec.ResultData;
    const std::uint16_t pixelLength = rec.Config->ASCAN_PIXEL_LENGTH;
    std::string error;
    ASSERT_TRUE(rec.ApplyEnvelope(test::BuiltLibrary("Lib/BandScan/Analytix.so"), &error)) << error;
    EXPECT_EQ(rec.Config->ASCAN_PIXEL_LENGTH, pixelLength);  // the record's sample count is kept
    double largest = 0;
    for (double v : rec.ResultData) largest = std::max(largest, std::fabs(v));
    EXPECT_DOUBLE_EQ(largest, 1.0);
    // The oscillation down each column is gone: a smooth envelope remains.
    for (int r = 16; r < 48; ++r) {
        EXPECT_NEAR(rec.ResultData[r * 8 + 7], 1.0, 0.15) << r;
        for (int c = 0; c < 8; ++c) EXPECT_NEAR(rec.ResultData[r * 8 + c], rec.ResultData[32 * 8 + c], 0.05) << r;
    }

    TCombinatDataCell other;
    other.Allocate(8, 64, 1.0, 1);
    other.ResultData = before;
    EXPECT_FALSE(other.ApplyEnvelope("/nonexistent/Analytix.so", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(other.ResultData, before);
}

TEST(CombinatPlugins, SegyTracesOfSourceAndImage) {
    test::TempDir dir;
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.LinkAScanConfigs();
    rec.AScans[0]->Samples[0] = -7;     // div 4 toward zero: -1
    rec.AScans[630]->Samples[2047] = 511;
    rec.AScans[1]->Samples[0] = 1000;   // beyond a byte (a .gtf may hold it): held, not wrapped
    rec.AScans[1]->Samples[1] = -1000;
    auto src = rec.SourceSegyTraces();
    ASSERT_EQ(src.size(), 631u * 2048u);
    EXPECT_EQ(src[0], -1);
    EXPECT_EQ(src.back(), 127);
    EXPECT_EQ(src[2048], 127);
    EXPECT_EQ(src[2049], -128);

    rec.Allocate(3, 2, 1.0, 1);
    rec.ResultData = {1.0, -0.5, 0.02, -1.0, 0.999, 0.0};
    auto img = rec.ImageSegyTraces();  // columns are traces of 2 samples
    EXPECT_EQ(img, (std::vector<std::int8_t>{127, -127, -63, 126, 2, 0}));

    const std::string lib = test::BuiltLibrary("Lib/Quillet.so");
    EXPECT_EQ(rec.ExportSourceSegy(dir.Path("s.sgy"), lib), SegyExportResult::Written);
    EXPECT_EQ(rec.ExportImageSegy(dir.Path("i.sgy"), lib), SegyExportResult::Written);
    EXPECT_GT(std::filesystem::file_size(dir.Path("s.sgy")), 631u * 2048u);
    EXPECT_GT(std::filesystem::file_size(dir.Path("i.sgy")), 6u);
    EXPECT_EQ(rec.ExportImageSegy(dir.Path("x.sgy"), "/nonexistent/Quillet.so"), SegyExportResult::NotLoaded);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.sgy")));
}

}  // namespace
}  // namespace calderix
