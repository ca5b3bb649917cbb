// The probe calibration store: one calibration per probe, renamed and
// removed by name, kept in its file, found where the colour scheme is, and
// applied to a record of that probe that has no depth model of its own.
#include "core/velocity/ProbeCalibrations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "support/TempDir.h"

using namespace calderix;
using namespace calderix::test;

namespace {

ProbeCalibration Of(int type, int freq, double v, double t0) {
    ProbeCalibration c;
    c.probeType = type;
    c.frequencyIndex = freq;
    c.velocity = v;
    c.velocitySigma = 7.7;
    c.timeZero = t0;
    c.timeZeroSigma = 0.67;
    c.method = "velocity from thickness 188.1 mm";
    c.made = "2025-01-03 10:29";
    c.source = "a1.dtf";
    c.name = c.ProbeText();
    return c;
}

// A path in one spelling, whatever separators it was written with.
std::string Same(const std::string& p) { return std::filesystem::path(p).lexically_normal().generic_string(); }

}  // namespace

TEST(ProbeCalibrations, OnePerProbeRenamedRemovedAndKeptInTheirFile) {
    ProbeCalibrations s;
    EXPECT_EQ(s.Store(Of(1, 7, 2613.55, 14.92)), "Single-element, 50.0 kHz");
    s.Store(Of(0, 7, 4000, 20));
    // A new calibration of a probe replaces its old one.
    s.Store(Of(1, 7, 2700, 15));
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.ForProbe(1, 7)->velocity, 2700);
    EXPECT_EQ(s.ForProbe(1, 8), nullptr);

    EXPECT_EQ(s.Rename("Single-element, 50.0 kHz", "Slab C25"), "");
    EXPECT_NE(s.Rename("Slab C25", "Dual-element, 50.0 kHz"), "");  // taken
    EXPECT_NE(s.Rename("Slab C25", "  "), "");
    EXPECT_NE(s.Rename("nothing", "x"), "");
    EXPECT_EQ(s.ForProbe(1, 7)->name, "Slab C25");
    // Another probe's calibration under a name already used gets a number.
    ProbeCalibration same = Of(1, 9, 3000, 10);
    same.name = "Slab C25";
    EXPECT_EQ(s.Store(same), "Slab C25 (2)");

    TempDir dir;
    s.Save(dir.Path("p.cfg"));
    ProbeCalibrations back;
    back.Load(dir.Path("p.cfg"));
    EXPECT_EQ(back.items, s.items);  // every digit through the text
    EXPECT_TRUE(back.Remove("Slab C25"));
    EXPECT_FALSE(back.Remove("Slab C25"));
    EXPECT_EQ(back.items.size(), 2u);

    ProbeCalibrations none;
    none.Load(dir.Path("missing.cfg"));
    EXPECT_TRUE(none.items.empty());
    for (const char* text : {"", "colours\r\n", "CALDERIX_PROBE_CALIBRATIONS:1\r\nCALIBRATION:a\r\nVELOCITY:fast\r\n",
                             "CALDERIX_PROBE_CALIBRATIONS:1\r\nCALIBRATION:a\r\nPRB_TYPE:1\r\n",
                             "CALDERIX_PROBE_CALIBRATIONS:1\r\nCALIBRATION:a\r\nVELOCITY:3000\r\nPRB_FREQ_INDEX:-1\r\n"}) {
        std::ofstream(dir.Path("bad.cfg"), std::ios::binary) << text;
        EXPECT_THROW(none.Load(dir.Path("bad.cfg")), FormatError) << text;
        EXPECT_TRUE(none.items.empty());
    }
}

TEST(ProbeCalibrations, ARecordOfTheProbeGetsItUnlessItHasItsOwn) {
    ProbeCalibrations s;
    s.Store(Of(1, 7, 2613.55, 14.92));
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.PRB_TYPE = 1;
    c.PRB_FREQ_INDEX = 7;
    const auto velocity = c.OBJ_USONIC_VELOCITY;
    ASSERT_TRUE(ApplyProbeCalibration(c, s));
    const DepthModel d = DepthOf(c);
    EXPECT_EQ(d.origin, DepthOrigin::ProbeCalibration);
    EXPECT_EQ(d.calibration, "Single-element, 50.0 kHz");
    EXPECT_EQ(d.velocity, 2613.55);
    EXPECT_EQ(d.timeZero, 14.92);
    EXPECT_EQ(c.OBJ_USONIC_VELOCITY, velocity);  // the record's configuration as it was made
    EXPECT_NE(DepthOriginText(d).find("velocity from thickness 188.1 mm"), std::string::npos);

    // The record's own model stays; another probe gets nothing; an edit of the velocity wins.
    DepthModel own = DepthModel::Configured(3000);
    own.origin = DepthOrigin::Estimate;
    SetCalibration(c, own);
    EXPECT_FALSE(ApplyProbeCalibration(c, s));
    EXPECT_EQ(DepthOf(c), own);
    TPetravoxConfigCell other;
    other.SetDefaults(0);
    other.PRB_TYPE = 0;
    other.PRB_FREQ_INDEX = 7;
    EXPECT_FALSE(ApplyProbeCalibration(other, s));
    c.Calibration.reset();
    ApplyProbeCalibration(c, s);
    c.OBJ_USONIC_VELOCITY = 3100;
    EXPECT_EQ(DepthOf(c), DepthModel::Configured(3100));
}

TEST(ProbeCalibrations, TheStoreIsFoundWhereTheColourSchemeIs) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path("work"));
    std::filesystem::create_directories(dir.Path("user"));
    ProbeCalibrationFiles f = ProbeCalibrationFilesFor(dir.Path("work"), dir.Path("user"));
    EXPECT_EQ(f.read, "");
    EXPECT_EQ(Same(f.write), Same(dir.Path("user") + "/probecalibrations.cfg"));
    ProbeCalibrations s;
    s.Store(Of(1, 7, 2613.55, 14.92));
    s.Save(f.write);
    f = ProbeCalibrationFilesFor(dir.Path("work"), dir.Path("user"));
    EXPECT_EQ(f.read, f.write);
    EXPECT_FALSE(f.readOnly);
    s.Save(dir.Path("work/probecalibrations.cfg"));
    f = ProbeCalibrationFilesFor(dir.Path("work"), dir.Path("user"));
    EXPECT_EQ(Same(f.read), Same(dir.Path("work") + "/probecalibrations.cfg"));
    EXPECT_TRUE(f.readOnly);
}
