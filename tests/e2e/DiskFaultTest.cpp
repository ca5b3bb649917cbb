// A disk that fills up in the middle of a write: every save and export of the
// core and of calderix-cli reports the error and leaves the previous file as it
// was, with no partial file beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/Environment.h"
#include "core/common/Errors.h"
#include "core/common/ReplacingFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#if defined(CALDERIX_HAVE_VOLUME)
#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeFile.h"
#include "core/volume/VolumeSegy.h"
#endif
#include "support/RecordFiles.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

constexpr const char* kPrevious = "the previous file\r\n";

TPetravoxConfigCell Config(std::uint16_t samples) {
    TPetravoxConfigCell c;
    c.SetDefaults(1);
    c.ASCAN_PIXEL_LENGTH = samples;
    c.BAND_LAST_ASCAN = 39;
    c.MAP_VERTIC_POINTS_QUAN = 6;
    c.MAP_HORIZ_POINTS_QUAN = 7;
    return c;
}

std::int32_t Sample(std::size_t a, std::size_t k) { return std::int32_t(300 * std::sin(0.05 * double(k + a))); }

struct Records {
    TSingleAScanDataCell ascan;
    TBandDataCell band;
    TMapDataCell map;
    TCombinatDataCell combination;
    Records() {
        const auto c = Config(1000);
        ascan.AttachConfig(&c);
        ascan.Resize(1000, 0);
        for (std::size_t k = 0; k < 1000; ++k) ascan.Samples[k] = ascan.OriginalSamples[k] = Sample(0, k);
        band.AttachConfig(&c);
        band.Resize(1000, 40, 0);
        for (std::size_t a = 0; a < 40; ++a)
            for (std::size_t k = 0; k < 1000; ++k) band.AScans[a].Samples[k] = Sample(a, k);
        map.SetConfig(&c);
        map.SetSize(1000, 7, 0, 6);
        for (std::size_t r = 0; r < 6; ++r)
            for (std::size_t col = 0; col < 7; ++col)
                for (std::size_t k = 0; k < 1000; ++k) map.Node(r, col).Samples[k] = Sample(r + col, k);
        combination.CreateAScans();
        combination.EnsureConfig(&c);
        combination.LinkAScanConfigs();
        combination.Allocate(40, 30, 2.0, 4);
        for (std::size_t i = 0; i < combination.ResultData.size(); ++i)
            combination.ResultData[i] = std::sin(double(i));
    }
};

// Files of the folder other than the target: a partial or temporary file left
// behind would show here.
std::vector<std::string> Others(const TempDir& dir, const std::string& target) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Root()))
        if (e.path().string() != target) names.push_back(e.path().filename().string());
    return names;
}

// The two ways a disk fills up here: the file-size limit of the process (the
// file system answers "too large"), and the save layer's fault seam (it
// answers "no space left", as a full disk does).
struct DiskFull {
    const char* name;
    const char* cause;
    bool seamOnly;  // writers that go through ReplacingFile's own writes only
    // Fills the disk for as long as the returned holder lives.
    std::function<std::shared_ptr<void>(unsigned long long)> fill;
};

std::vector<DiskFull> DiskFulls() {
    return {
        {"file-size limit", "too large", false,
         [](unsigned long long bytes) {
             return std::shared_ptr<void>(std::make_shared<test::FileSizeLimit>(bytes));
         }},
        {"no space left", "no space left on the disk", true,
         [](unsigned long long bytes) {
             SetWriteFaultForTests(bytes);
             return std::shared_ptr<void>(nullptr, [](void*) { SetWriteFaultForTests(std::nullopt); });
         }},
    };
}

TEST(DiskFault, EverySaveAndExportOfTheCoreKeepsThePreviousFile) {
    Records rec;
    TColorScheme scheme;
    TPetravoxConfigCell config = Config(16);
#if defined(CALDERIX_HAVE_VOLUME)
    TomographyVolume volume;
    volume.Allocate(20, 10, 30);
    volume.step = 2;
    for (std::size_t i = 0; i < volume.voxels.size(); ++i) volume.voxels[i] = float(i);
#endif
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        bool seam = true;  // false: written by a library of its own (segyio), which the seam does not reach
    } cases[] = {
        {"configuration", [&](const std::string& p) { config.SaveToFile(p); }},
        {"A-scan", [&](const std::string& p) { rec.ascan.SaveToFile(p); }},
        {"A-scan binary", [&](const std::string& p) { rec.ascan.ExportBinary(p, false); }},
        {"A-scan csv", [&](const std::string& p) { rec.ascan.ExportCsv(p); }},
        {"band", [&](const std::string& p) { rec.band.SaveToFile(p); }},
        {"band binary", [&](const std::string& p) { rec.band.ExportBinary(p, true); }},
        {"map", [&](const std::string& p) { rec.map.SaveToFile(p); }},
        {"map binary", [&](const std::string& p) { rec.map.ExportBinary(p, false); }},
        {"combination", [&](const std::string& p) { rec.combination.SaveSourceFile(p); }},
        {"combination binary", [&](const std::string& p) { rec.combination.ExportRawBinary(p, true); }},
        {"tomogram", [&](const std::string& p) { rec.combination.SaveResultFile(p); }},
        {"colour scheme", [&](const std::string& p) { scheme.SaveToFile(p); }},
#if defined(CALDERIX_HAVE_VOLUME)
        {"volume", [&](const std::string& p) { SaveVolumeFile(volume, p); }},
        {"volume cube", [&](const std::string& p) { ExportVolumeSegy(volume, p); }, false},
#endif
    };
    for (const auto& full : DiskFulls()) {
        for (const auto& c : cases) {
            if (full.seamOnly && !c.seam) continue;
            TempDir dir;
            const std::string target = dir.Path("target");
            WriteAll(target, kPrevious);
            std::string message;
            {
                const auto limit = full.fill(512);  // the disk is full after 512 bytes
                try {
                    c.write(target);
                } catch (const FileError& e) {
                    message = e.what();
                }
            }
            EXPECT_NE(message.find(full.cause), std::string::npos) << c.name << ", " << full.name << ": " << message;
            EXPECT_NE(message.find(target), std::string::npos) << c.name << ": " << message;
            EXPECT_EQ(ReadAll(target), kPrevious) << c.name << ", " << full.name;
            EXPECT_TRUE(Others(dir, target).empty()) << c.name << ", " << full.name;
            // With room again the same write goes through.
            EXPECT_NO_THROW(c.write(target)) << c.name;
            EXPECT_GT(ReadAll(target).size(), 512u) << c.name;
        }
    }
}

TEST(DiskFault, SegyExportsThroughTheWriterLibraryKeepThePreviousFile) {
    Records rec;
    const std::string program = test::BinDir();
    struct Case {
        const char* name;
        std::function<SegyExportResult(const std::string&)> write;
    } cases[] = {
        {"A-scan", [&](const std::string& p) { return rec.ascan.ExportSegy(p, program); }},
        {"band", [&](const std::string& p) { return rec.band.ExportSegy(p, program); }},
        {"map", [&](const std::string& p) { return rec.map.ExportSegy(p, program); }},
    };
    // The writer library keeps a fault seam of its own, read from the environment when it is loaded.
    for (const auto& full : DiskFulls()) {
        for (const auto& c : cases) {
            TempDir dir;
            const std::string target = dir.Path("target.sgy");
            WriteAll(target, kPrevious);
            SegyExportResult r;
            {
                std::shared_ptr<void> limit;
                if (full.seamOnly)
                    SetEnvironment("CALDERIX_TEST_DISK_FULL_AFTER", "2048");
                else
                    limit = full.fill(2048);
                r = c.write(target);
                SetEnvironment("CALDERIX_TEST_DISK_FULL_AFTER", std::nullopt);
            }
            EXPECT_EQ(r, SegyExportResult::Failed) << c.name;
            EXPECT_NE(SegyLastWriteError().find(full.cause), std::string::npos) << c.name << ": " << SegyLastWriteError();
            EXPECT_NE(SegyNotWrittenText(target).find(target), std::string::npos);
            EXPECT_EQ(ReadAll(target), kPrevious) << c.name;
            EXPECT_TRUE(Others(dir, target).empty()) << c.name;
        }
    }
}

// calderix-cli in a child whose files cannot grow beyond 1 KB.
constexpr test::CliLimits kOneKilobyteDisk{.fileSizeBlocks = 2};

TEST(DiskFault, TheCommandLineReportsAFullDiskAndKeepsThePreviousFile) {
    TempDir in;
    Records rec;
    ASSERT_EQ(rec.ascan.SaveToFile(in.Path("a.dtf")), 0);
    ASSERT_EQ(rec.band.SaveToFile(in.Path("b.btf")), 0);
    ASSERT_EQ(rec.map.SaveToFile(in.Path("m.mtf")), 0);
    ASSERT_EQ(rec.combination.SaveResultFile(in.Path("r.rtf")), 0);
    struct Case {
        std::string args, out;
    } cases[] = {
        {"export " + in.Path("a.dtf") + " --to csv -o", "out.csv"},
        {"export " + in.Path("b.btf") + " --to lbv -o", "out.lbv"},
        {"export " + in.Path("m.mtf") + " --to segy -o", "out.sgy"},
        {"render " + in.Path("b.btf") + " -o", "out.png"},
        {"render " + in.Path("r.rtf") + " -o", "tomogram.png"},
        {"report " + in.Path("b.btf") + " -o", "report.pdf"},
    };
    // The file-size limit (1 KB) and a disk with 4, 64, 100 or 150 KiB free.
    struct Fault {
        const char* name;
        const char* cause;
        test::CliLimits limits;
        const char* freeBytes;
    } faults[] = {
        {"file-size limit", "too large", kOneKilobyteDisk, nullptr},
        {"4 KiB free", "no space left on the disk", {}, "4096"},
        {"64 KiB free", "no space left on the disk", {}, "65536"},
        {"100 KiB free", "no space left on the disk", {}, "102400"},
        {"150 KiB free", "no space left on the disk", {}, "153600"},
    };
    for (const auto& f : faults) {
        for (const auto& c : cases) {
            TempDir dir;
            const std::string target = dir.Path(c.out);
            WriteAll(target, kPrevious);
            if (f.freeBytes) SetEnvironment("CALDERIX_TEST_DISK_FULL_AFTER", f.freeBytes);
            const auto r = test::RunCli(c.args + " " + target, f.limits);
            SetEnvironment("CALDERIX_TEST_DISK_FULL_AFTER", std::nullopt);
            const std::string where = c.args + " (" + f.name + ")\n" + r.err;
            // A file smaller than the room left is written whole; every other
            // run says why it wrote nothing.
            if (r.exitCode == 0) {
                EXPECT_NE(ReadAll(target), kPrevious) << where;
                EXPECT_EQ(r.err.find("no space"), std::string::npos) << where;
            } else {
                EXPECT_NE(r.err.find(f.cause), std::string::npos) << where;
                EXPECT_NE(r.err.find(target), std::string::npos) << where;
                EXPECT_EQ(ReadAll(target), kPrevious) << where;
                EXPECT_EQ(r.out.find("wrote"), std::string::npos) << where;
            }
            EXPECT_TRUE(Others(dir, target).empty()) << where;
        }
    }
    // The report of this band does not fit in 4 KiB: it must have failed there.
    TempDir dir;
    WriteAll(dir.Path("r.pdf"), kPrevious);
    SetEnvironment("CALDERIX_TEST_DISK_FULL_AFTER", "4096");
    const auto r = test::RunCli("report " + in.Path("b.btf") + " -o " + dir.Path("r.pdf"));
    SetEnvironment("CALDERIX_TEST_DISK_FULL_AFTER", std::nullopt);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(ReadAll(dir.Path("r.pdf")), kPrevious);
}

}  // namespace
