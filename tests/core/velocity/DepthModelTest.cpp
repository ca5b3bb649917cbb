// The depth model: the instrument's rule to the bit without a calibration,
// and every scale and readout of an A-scan, band and map moved by exactly the
// model's depth with one.
#include "core/common/DepthModel.h"

#include <gtest/gtest.h>

#include "core/ascan/AScanImage.h"
#include "core/ascan/AScanReport.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandReport.h"
#include "core/band/BandScale.h"
#include "core/band/BandView.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapView.h"
#include "core/tomography/CombinatDataCell.h"
#include "support/DepthScaleReadback.h"
#include "support/TempDir.h"

using namespace calderix;
using namespace calderix::test;

namespace {

// Only velocity and time zero vary between the tests. The uncertainties are standard deviations,
// which the texts show doubled: 7.5 reads as ± 15 and 0.4 as ± 0.8.
DepthModel Calibrated(double velocity, double timeZero) {
    DepthModel m;
    m.velocity = velocity;
    m.velocitySigma = 7.5;
    m.timeZero = timeZero;
    m.timeZeroSigma = 0.4;
    m.origin = DepthOrigin::Estimate;
    m.method = "velocity from thickness 188.1 mm";
    return m;
}

// The length is written again after RecalcScale, so the configuration ends with the length asked
// for whatever that call leaves there. Scale dimension 1 makes the axis a depth in mm; 0 would
// keep it in time.
TSingleAScanDataCell AScanOf(int samples, int velocity) {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Config->SetDefaults(0);
    a.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    a.Config->ASCAN_SCALE_DIMENSION = 1;
    a.Config->OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(velocity);
    a.Config->RecalcScale();
    a.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    a.Resize(static_cast<std::uint16_t>(samples), 0);
    return a;
}

}  // namespace

TEST(DepthModel, WithoutACalibrationItIsTheInstrumentsRuleToTheBit) {
    // The velocities reach 65535, the top of the 16-bit field. The comparison is exact, so the
    // order of operations matters: t * v is formed first and then divided, and t * (v / 2000)
    // could differ in the last bit. At 100 µs and 3250 m/s the rule gives 162.5 mm.
    for (int v : {1, 625, 2000, 2614, 3250, 4000, 65535})
        for (double t = 0; t < 4100; t += 0.37) {
            const DepthModel m = DepthModel::Configured(v);
            ASSERT_EQ(m.DepthAt(t), t * v / 2000.0) << v << " m/s at " << t;
            ASSERT_EQ(ScalePosition(t, 1, m), t * v / 2000.0);
            ASSERT_EQ(ScalePosition(t, 0, m), t);
        }
    EXPECT_FALSE(DepthModel::Configured(3250).Calibrated());
}

TEST(DepthModel, TimeAtInvertsDepthAtAndTheDelayIsWholeSamples) {
    const DepthModel m = Calibrated(2614.3, 14.9);
    // With a calibration the depth is (t - timeZero) * velocity / 2000. Time 0 is included because
    // its depth is negative, and the inverse only returns to 0 if that depth is not clamped.
    for (double t : {0.0, 14.9, 100.0, 158.8, 2047.0}) EXPECT_NEAR(m.TimeAt(m.DepthAt(t)), t, 1e-9);
    EXPECT_DOUBLE_EQ(m.DepthAt(14.9), 0.0);
    EXPECT_LT(m.DepthAt(0), 0.0);  // above the surface
    // The delay is rounded, 14.9 to 15, and a time zero before the trigger gives 0, never a
    // negative count of samples.
    EXPECT_EQ(SaftDelayOf(m), 15);
    EXPECT_EQ(SaftDelayOf(Calibrated(3000, -3)), 0);
    EXPECT_EQ(DepthTimeZeroText(m), "14.9 µs ± 0.8");
    EXPECT_EQ(DepthVelocityText(m), "2614 m/s ± 15");
    EXPECT_EQ(DepthStatusText(DepthModel::Configured(3250)), "");
    EXPECT_NE(DepthStatusText(m).find("velocity from thickness 188.1 mm"), std::string::npos) << DepthStatusText(m);
}

TEST(DepthModel, AConfigurationsCalibrationHoldsUntilItsVelocityIsEdited) {
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    EXPECT_EQ(DepthOf(c), DepthModel::Configured(c.OBJ_USONIC_VELOCITY));
    SetCalibration(c, Calibrated(2614.3, 14.9));
    EXPECT_EQ(DepthOf(c), Calibrated(2614.3, 14.9));
    // A copy keeps it (a record handed to a window), an edit of the velocity wins.
    TPetravoxConfigCell copy;
    copy.CopyFrom(c);
    EXPECT_EQ(DepthOf(copy), Calibrated(2614.3, 14.9));
    copy.OBJ_USONIC_VELOCITY = 4000;
    // The whole model falls back, so the old time zero and uncertainties are not carried over to
    // the new velocity.
    EXPECT_EQ(DepthOf(copy), DepthModel::Configured(4000));
    // Reading another record's text form forgets it.
    TempDir dir;
    // The edit above was made on the copy, so c still holds its calibration here. The check looks
    // at Calibration itself, because DepthOf could also come out uncalibrated merely through a
    // different velocity in the loaded file.
    TPetravoxConfigCell other;
    other.SetDefaults(3);
    other.SaveToFile(dir.Path("other.ctf"));
    ASSERT_EQ(c.LoadFromFile(dir.Path("other.ctf")), 0);
    EXPECT_FALSE(c.Calibration.has_value());
}

TEST(DepthModel, TheAScanScaleGridAndReadoutsStandAtTheModelsDepths) {
    TSingleAScanDataCell a = AScanOf(1024, 3250);
    const DepthModel m = Calibrated(2614.3, 14.9);
    const AScanColours colours;
    // A calibration with the record's own velocity and no time zero changes nothing.
    const DisplayList plain = DrawTimeScale(AScanTraceOf(a), 718, 49, 63, "mm", colours);
    // This model has an origin and uncertainties, yet its depths equal the plain rule's. The
    // drawings must therefore depend on velocity and time zero alone.
    SetCalibration(*a.Config, Calibrated(3250, 0));
    EXPECT_EQ(DrawTimeScale(AScanTraceOf(a), 718, 49, 63, "mm", colours), plain);
    EXPECT_EQ(RenderTrace(AScanTraceOf(a), 600, 300, colours, 0, 3, 255), RenderTrace(AScanTraceOf(AScanOf(1024, 3250)), 600, 300, colours, 0, 3, 255));

    SetCalibration(*a.Config, m);
    const AScanTrace trace = AScanTraceOf(a);
    for (int width : {400, 718, 1500}) {
        SCOPED_TRACE(width);
        const DisplayList d = DrawTimeScale(trace, width, 49, 63, "mm", colours);
        // The ticks are read back from the drawn list, not computed a second time. The 1024
        // samples span the width less 64 pixels at either end: from 64 to 654 when the width is
        // 718.
        ExpectTicksAtModelDepths(HorizontalScaleTicks(d), m, 1024, 63 + 1, width - 63 - 1);
        EXPECT_NE(d, DrawTimeScale(AScanTraceOf(AScanOf(1024, 3250)), width, 49, 63, "mm", colours));
    }
    // The grid lines of the trace stand on the same depths.
    const RasterImage picture = RenderTrace(trace, 1000, 200, colours, 0, 0, 255);
    const SweepAxis axis = SweepAxisOf(1024, 1, m, trace.indexMarkMks, trace.indexMarkMm);
    // Sample 0 lies above the surface, so the axis can begin at or below depth 0; the loop starts
    // at the first division under the surface.
    for (long long i = std::max<long long>(axis.First(), 1); axis.At(i) < axis.divisions; ++i) {
        // The expected column goes from depth back to time and then to pixels. A depth of 100 mm
        // lies at 14.9 + 76.5 = 91.4 µs, which is column 89 of 1000; the uncalibrated 3250 m/s
        // would put it at column 60.
        const int x = static_cast<int>(std::lround(m.TimeAt(double(i) * axis.step) / 1024 * 1000));
        bool found = false;
        // One column either way allows for the renderer rounding differently from lround.
        for (int dx = -1; dx <= 1; ++dx) found = found || picture.Pixel(x + dx, 2) == colours.grid;
        EXPECT_TRUE(found) << "grid line at depth " << i * axis.step << " mm, x " << x;
    }
    // Readouts: the status bar, the report's X, the CSV column.
    EXPECT_DOUBLE_EQ(SamplePosition(trace, 159), m.DepthAt(159));
    EXPECT_DOUBLE_EQ(ReadingAt(trace, 159).position, m.DepthAt(159));
    // Sample 159 gives (159 - 14.9) * 2614.3 / 2000 = 188.36 mm, which the report rounds to 188.4
    // and the CSV writes with two decimals.
    a.PeakPosition = 159;
    EXPECT_EQ(AScanReportPositionText(a.PeakPosition, 1, DepthOf(*a.Config)).substr(0, 5), "188.4");
    TempDir dir;
    a.ExportCsv(dir.Path("a.csv"), '.');
    const std::string csv = ReadAll(dir.Path("a.csv"));
    // The line break before and the semicolon after tie the number to the first column of a row.
    EXPECT_NE(csv.find("\r\n188.36;"), std::string::npos) << csv.substr(0, 200);
    // The first row is sample 0, at -14.9 * 2614.3 / 2000 = -19.48 mm; depths above the surface
    // are exported with their sign.
    EXPECT_EQ(csv.substr(0, 6), "-19.48");
}

TEST(DepthModel, BandAndMapDepthScalesAndReadoutsStandAtTheModelsDepths) {
    TBandDataCell band;
    band.AttachConfig(nullptr);
    band.Config->SetDefaults(0);
    band.Config->ASCAN_SCALE_DIMENSION = 1;
    band.Resize(1024, 20, 0);
    const DepthModel m = Calibrated(2614.3, 14.9);
    const BandColours colours;
    // Drawn before the calibration is set, as the reference that the calibrated scale must differ
    // from.
    const DisplayList plain = DrawDepthScale(BandPictureOf(band), 60, 500, "Depth", "mm", 0, 1, 1, colours);
    SetCalibration(*band.Config, m);
    const BandPicture picture = BandPictureOf(band);
    for (int height : {300, 500, 900}) {
        SCOPED_TRACE(height);
        const DisplayList d = DrawDepthScale(picture, 60, height, "Depth", "mm", 0, 1, 1, colours);
        // The vertical scale runs from pixel 1 to height - 2, so from 1 to 498 at a height of 500.
        ExpectTicksAtModelDepths(VerticalScaleTicks(d), m, 1024, 1, height - 2);
    }
    EXPECT_NE(DrawDepthScale(picture, 60, 500, "Depth", "mm", 0, 1, 1, colours), plain);
    // The map's depth scale reads the same axis from its configuration.
    BandPicture mapAxis;
    // The picture is otherwise default-made and holds no band, so equal drawings show that the
    // scale needs nothing but the axis taken from the configuration.
    TakeDepthAxis(mapAxis, *band.Config);
    EXPECT_EQ(DrawDepthScale(mapAxis, 60, 500, "Depth", "mm", 0, 1, 1, colours),
              DrawDepthScale(picture, 60, 500, "Depth", "mm", 0, 1, 1, colours));
    // Readouts: the band status bar, the band report's Z, the map status bar.
    EXPECT_DOUBLE_EQ(BandDepthValue(159, 1, DepthOf(*band.Config)), m.DepthAt(159));
    EXPECT_NE(BandStatus(*band.Config, "Cursor", 0, 159, 0).z.find("Z=188.36"), std::string::npos);
    EXPECT_EQ(BandReportDepthText(159, 1, DepthOf(*band.Config)).substr(0, 5), "188.4");
    const MapStatusSource s = MapStatusSourceOf(*band.Config);
    // The map first turns a cursor position into a sample index, so the expected depth is taken at
    // DepthIndexAt's result and not at the position itself.
    EXPECT_DOUBLE_EQ(DepthValue(s, 0, 1024), m.DepthAt(DepthIndexAt(0, 1024, 1024)));
    EXPECT_DOUBLE_EQ(DepthValue(s, 159, 1024), m.DepthAt(DepthIndexAt(159, 1024, 1024)));
}

TEST(DepthModel, TheReconstructionRunsAtTheCombinationsVelocityAndDelay) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.LongitWaveVelocity = 2614;
    rec.TransvWaveVelocity = 3000;
    rec.SAFTDelay = 15;
    DepthModel d = rec.Depth();
    EXPECT_EQ(d.velocity, 2614);
    EXPECT_EQ(d.timeZero, 15);
    // A time zero of 15 alone does not make the model calibrated; that takes a calibration which
    // still fits the fields.
    EXPECT_FALSE(d.Calibrated());
    // The calibration that set these fields lends its uncertainties and origin
    // while they are unchanged.
    SetCalibration(*rec.Config, Calibrated(2614.3, 14.9));
    // The calibration fits because 2614.3 and 14.9 round to the fields' 2614 and 15. The fields
    // still supply the numbers, since the reconstruction runs at these whole values.
    d = rec.Depth();
    EXPECT_EQ(d.velocity, 2614);
    EXPECT_EQ(d.timeZero, 15);
    EXPECT_EQ(d.origin, DepthOrigin::Estimate);
    EXPECT_EQ(d.velocitySigma, 7.5);
    rec.SAFTDelay = 20;  // edited in the window
    EXPECT_FALSE(rec.Depth().Calibrated());
    // Wave type 1 switches the depth to the transverse velocity.
    rec.WaveType = 1;
    EXPECT_EQ(rec.Depth().velocity, 3000);
}
