// A record's depth model through save and reopen: the record file as its
// format says, the model in the companion beside it, never read back onto
// another state of the file.
#include "core/config/DepthCompanion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/VelocityFixture.h"
#include "support/TempDir.h"

using namespace calderix;
using namespace calderix::test;

namespace {

// Neither 2614.3 nor 14.93 is a whole number, so a model that came back from the record's
// whole-number velocity field instead of the companion would fail the comparison.
DepthModel Thickness() {
    DepthModel m;
    m.velocity = 2614.3;
    m.velocitySigma = 7.55;
    m.timeZero = 14.93;
    m.timeZeroSigma = 0.41;
    m.origin = DepthOrigin::Estimate;
    m.method = "velocity from thickness 188.1 mm";
    return m;
}

// The samples follow a fixed formula, so two calls give cells with the same samples, and a test
// can save one, change a single value in the other and know what differs. The values run from -100
// to 99; sample 3, for example, is 3 * 37 - 100 = 11.
TSingleAScanDataCell SmallAScan() {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Config->SetDefaults(0);
    a.Config->ASCAN_PIXEL_LENGTH = 64;
    a.Resize(64, 0);
    for (int i = 0; i < 64; ++i) a.Samples[i] = a.OriginalSamples[i] = (i * 37) % 200 - 100;
    return a;
}

bool Exists(const std::string& p) { return std::filesystem::exists(p); }

}  // namespace

TEST(DepthCompanion, AnAScanKeepsItsModelThroughSaveAndReopenAndItsFileStaysAsTheFormatSays) {
    TempDir dir;
    TSingleAScanDataCell a = SmallAScan();
    // Set before the first save so that both files compared below carry the same velocity. The
    // field holds whole metres per second, hence 2614 for the model's 2614.3.
    a.Config->OBJ_USONIC_VELOCITY = 2614;
    ASSERT_EQ(a.SaveToFile(dir.Path("plain.dtf")), 0);
    EXPECT_FALSE(Exists(dir.Path("plain.dtf.depth")));
    SetCalibration(*a.Config, Thickness());
    ASSERT_EQ(a.SaveToFile(dir.Path("scan.dtf")), 0);
    ASSERT_TRUE(Exists(dir.Path("scan.dtf.depth")));
    // The record file is byte for byte the uncalibrated one.
    EXPECT_EQ(ReadAll(dir.Path("scan.dtf")), ReadAll(dir.Path("plain.dtf")));
    // The version line comes first and is 24 characters long with its line end.
    EXPECT_EQ(ReadAll(dir.Path("scan.dtf.depth")).substr(0, 24), "CALDERIX_DEPTH_MODEL:1\r\n");

    TSingleAScanDataCell back;
    // A record can be opened by its number or through LoadFromFile. Both ways have to pick up the
    // companion, so both are tried on the same file.
    ASSERT_EQ(back.LoadFileRecord(dir.Path("scan.dtf"), 1), 0);
    EXPECT_EQ(DepthOf(*back.Config), Thickness());  // every digit, through text
    TSingleAScanDataCell first;
    ASSERT_EQ(first.LoadFromFile(dir.Path("scan.dtf")), 0);
    EXPECT_EQ(DepthOf(*first.Config), Thickness());

    // Saved again without a calibration, the companion goes.
    back.Config->Calibration.reset();
    ASSERT_EQ(back.SaveToFile(dir.Path("scan.dtf")), 0);
    EXPECT_FALSE(Exists(dir.Path("scan.dtf.depth")));
}

TEST(DepthCompanion, ACompanionOfAnotherStateOfTheFileOrADamagedOneIsNotUsed) {
    TempDir dir;
    TSingleAScanDataCell a = SmallAScan();
    SetCalibration(*a.Config, Thickness());
    ASSERT_EQ(a.SaveToFile(dir.Path("scan.dtf")), 0);
    // Kept in memory because saving the uncalibrated cell below removes the companion from the
    // disk; the text is then written back beside the changed record.
    const std::string companion = ReadAll(dir.Path("scan.dtf.depth"));
    TPetravoxConfigCell c;
    // The companion fits the file but describes record 1 only. Asking for record 2 is therefore
    // None, which is neither stale nor damaged.
    EXPECT_EQ(ReadDepthCompanion(dir.Path("scan.dtf"), 2, c), DepthCompanionRead::None);

    // The record file rewritten by something that knows nothing of the companion.
    TSingleAScanDataCell other = SmallAScan();
    // Sample 3 goes from 11 to 99, enough to make the record file another one than the companion
    // was written for.
    other.Samples[3] = other.OriginalSamples[3] = 99;
    ASSERT_EQ(other.SaveToFile(dir.Path("scan.dtf")), 0);
    {
        // The stream is a temporary, so it is closed at the end of the statement and the text is
        // on disk before the next read.
        std::ofstream(dir.Path("scan.dtf.depth"), std::ios::binary) << companion;
    }
    EXPECT_EQ(ReadDepthCompanion(dir.Path("scan.dtf"), 1, c), DepthCompanionRead::Stale);
    TSingleAScanDataCell back;
    // A stale companion costs the record its model, not its loading: the call still returns 0 and
    // the depths fall back to the configured velocity.
    ASSERT_EQ(back.LoadFileRecord(dir.Path("scan.dtf"), 1), 0);
    EXPECT_FALSE(DepthOf(*back.Config).Calibrated());

    // The last three texts give a file size of 1 and a hash of 0, which do not fit scan.dtf
    // either. They must still come out as Damaged, so a malformed text is reported ahead of a
    // mismatch with the file.
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"no version", "RECORD:1\r\nVELOCITY:2600\r\n"},
        {"a velocity that is no number", "CALDERIX_DEPTH_MODEL:1\r\nRECORD_FILE_SIZE:1\r\nRECORD_FILE_HASH:0\r\n"
                                         "RECORD:1\r\nCONFIG_VELOCITY:3250\r\nVELOCITY:fast\r\nORIGIN:estimate\r\n"},
        {"an unknown origin", "CALDERIX_DEPTH_MODEL:1\r\nRECORD_FILE_SIZE:1\r\nRECORD_FILE_HASH:0\r\n"
                              "RECORD:1\r\nCONFIG_VELOCITY:3250\r\nVELOCITY:2600\r\nORIGIN:guess\r\n"},
        {"no velocity", "CALDERIX_DEPTH_MODEL:1\r\nRECORD_FILE_SIZE:1\r\nRECORD_FILE_HASH:0\r\nRECORD:1\r\n"
                        "CONFIG_VELOCITY:3250\r\nORIGIN:estimate\r\n"},
    };
    for (const auto& d : damaged) {
        {
            std::ofstream(dir.Path("scan.dtf.depth"), std::ios::binary) << d.text;
        }
        EXPECT_EQ(ReadDepthCompanion(dir.Path("scan.dtf"), 1, c), DepthCompanionRead::Damaged) << d.what;
        // The same cell c served the earlier reads as well, so a calibration left behind by the
        // None or Stale result would also show here.
        EXPECT_FALSE(c.Calibration.has_value()) << d.what;
    }
}

TEST(DepthCompanion, BandsMapsAndAcquisitionsKeepTheirModelsToo) {
    TempDir dir;
    {
        TBandDataCell band;
        band.AttachConfig(nullptr);
        band.Config->SetDefaults(0);
        band.Config->ASCAN_PIXEL_LENGTH = 32;
        // The index of the last A-scan, counted from 0: 3 for the 4 that Resize makes.
        band.Config->BAND_LAST_ASCAN = 3;
        band.Resize(32, 4, 0);
        SetCalibration(*band.Config, Thickness());
        ASSERT_EQ(band.SaveToFile(dir.Path("b.btf")), 0);
        TBandDataCell back;
        ASSERT_EQ(back.LoadFileRecord(dir.Path("b.btf"), 1), 0);
        EXPECT_EQ(DepthOf(*back.AScans[3].Config), Thickness());  // the A-scans share the band's model
    }
    {
        TMapDataCell map;
        map.SetConfig(nullptr);
        map.Config->SetDefaults(0);
        map.Config->ASCAN_PIXEL_LENGTH = 16;
        // The point counts must agree with the SetSize call below, which takes the horizontal
        // count before the vertical one.
        map.Config->MAP_VERTIC_POINTS_QUAN = 2;
        map.Config->MAP_HORIZ_POINTS_QUAN = 3;
        map.SetSize(16, 3, 0, 2);
        SetCalibration(*map.Config, Thickness());
        ASSERT_EQ(map.SaveToFile(dir.Path("m.mtf")), 0);
        TMapDataCell back;
        ASSERT_EQ(back.LoadFileRecord(dir.Path("m.mtf"), 1), 0);
        EXPECT_EQ(DepthOf(*back.Config), Thickness());
    }
    {
        TCombinatDataCell rec;
        rec.CreateAScans();
        rec.EnsureConfig(nullptr);
        rec.Config->SetDefaults(0);
        ASSERT_EQ(ApplyEstimate(rec, FoundEstimate(VelocityMethod::Focus, 2614.3, 20, 14.9, 1)), "");
        ASSERT_EQ(rec.SaveSourceFile(dir.Path("s.gtf")), 0);
        TCombinatDataCell back;
        back.CreateAScans();
        ASSERT_EQ(back.LoadSourceFile(dir.Path("s.gtf")), 0);
        // An acquisition answers with its own whole-number fields, so 2614.3 and 14.9 come back as
        // 2614 and 15. The origin, method and uncertainty have no such fields and can only come
        // from the companion.
        const DepthModel d = back.Depth();
        EXPECT_EQ(d.velocity, 2614);
        EXPECT_EQ(d.timeZero, 15);
        EXPECT_EQ(d.origin, DepthOrigin::Estimate);
        EXPECT_EQ(d.method, "focus sweep");
        EXPECT_EQ(d.velocitySigma, 20);
    }
}
