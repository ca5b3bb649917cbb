// The volume file (.vti) and the grid manifest: what is written reads back
// exactly, and what this program did not write is refused with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeFile.h"
#include "core/volume/VolumeManifest.h"
#include "core/volume/VolumeSegy.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::TempDir;

namespace {

// Builds the one volume the file tests share: 3 x 4 x 5 = 60 voxels, the same on each call. Other
// tests search the written text for what follows from these numbers ("0 2 0 3 0 4", "2.5 2.5 2.5",
// "40 15 2<"), so a change here must be carried into those strings.
TomographyVolume SmallVolume() {
    TomographyVolume v;
    v.Allocate(3, 4, 5);
    v.step = 2.5;
    v.originX = -70;
    v.originY = 12.25;
    v.originZ = 0;
    v.parameters = {3540, 2100, 1, kMeasureCovariation, 40, 15, CoherenceWeighting::Phase};
    // The second name holds a space and Cyrillic letters, so the source list is also tested on
    // text that is not plain ASCII.
    v.sources = {{"line0.gtf", 0, 0}, {"Папка/line 1.gtf", 40.5, -100}};
    for (std::size_t i = 0; i < v.voxels.size(); ++i) v.voxels[i] = static_cast<float>(std::sin(double(i)) * 1e5);
    // Compares equal to 0.0f, so only a comparison of bytes notices a lost sign.
    v.voxels[7] = -0.0f;
    v.voxels[8] = 1e-42f;  // a subnormal keeps its bits
    v.voxels[9] = TomographyVolume::EmptyVoxel();  // no pair reached it
    return v;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller opens the file. Binary mode keeps "\r\n" and zero bytes as given, and an
// existing file is replaced, which lets the tests reuse one name.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(VolumeFile, ReadsBackWhatItWroteBitForBit) {
    TempDir dir;
    const TomographyVolume v = SmallVolume();
    SaveVolumeFile(v, dir.Path("v.vti"));
    const TomographyVolume r = LoadVolumeFile(dir.Path("v.vti"));
    EXPECT_EQ(r.nx, 3);
    EXPECT_EQ(r.ny, 4);
    EXPECT_EQ(r.nz, 5);
    EXPECT_EQ(r.step, 2.5);
    EXPECT_EQ(r.originX, -70);
    EXPECT_EQ(r.originY, 12.25);
    EXPECT_EQ(r.parameters, v.parameters);
    EXPECT_EQ(r.sources, v.sources);
    // Must stop the test on a mismatch, since the memcmp below reads the full length of v from
    // both arrays.
    ASSERT_EQ(r.voxels.size(), v.voxels.size());
    EXPECT_EQ(std::memcmp(r.voxels.data(), v.voxels.data(), v.voxels.size() * sizeof(float)), 0);

    // What a reader of VTK files relies on.
    const std::string bytes = VolumeFileBytes(v);
    // rfind with position 0 can match only at the very start, so this means "begins with".
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    // VTK extents are inclusive index ranges, so 3 x 4 x 5 voxels are written as 0..2, 0..3 and
    // 0..4.
    for (const char* s : {"type=\"ImageData\"", "byte_order=\"LittleEndian\"", "header_type=\"UInt64\"",
                          "WholeExtent=\"0 2 0 3 0 4\"", "Spacing=\"2.5 2.5 2.5\"", "Origin=\"-70 12.25 0\"",
                          "type=\"Float32\" Name=\"Amplitude\" format=\"appended\" offset=\"0\"",
                          "<AppendedData encoding=\"raw\">"})
        EXPECT_NE(bytes.find(s), std::string::npos) << s;
    // The block: "_", 8 bytes of length (60 floats = 240), the floats.
    const std::size_t us = bytes.find('_', bytes.find("<AppendedData"));
    // The length is little-endian, so its lowest byte comes first. 240 fits in that byte; a volume
    // of 64 floats (256 bytes) or more would need further bytes checked.
    EXPECT_EQ(static_cast<unsigned char>(bytes[us + 1]), 240);
    float first;
    // The floats start after the "_" and the 8 length bytes, hence us + 9. That place need not be
    // aligned for a float, so the value is copied out.
    std::memcpy(&first, &bytes[us + 9], 4);
    EXPECT_EQ(first, v.voxels[0]);

    // A save that cannot be made leaves the old file as it was.
    std::filesystem::create_directory(dir.Path("ro"));
    SaveVolumeFile(v, dir.Path("ro/v.vti"));
    // Without write permission on the folder no entry can be created, renamed or removed in it,
    // while the old file can still be read.
    std::filesystem::permissions(dir.Path("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root is not held back by permission bits, so for root the save would succeed and the check
    // is skipped.
    if (::geteuid() != 0) {
        TomographyVolume w = v;
        w.voxels[0] = 42;
        EXPECT_THROW(SaveVolumeFile(w, dir.Path("ro/v.vti")), FileError);
        EXPECT_EQ(LoadVolumeFile(dir.Path("ro/v.vti")).voxels[0], v.voxels[0]);
    }
    // Removing the file inside needs write permission on its folder, so it is given back before
    // the temporary folder goes.
    std::filesystem::permissions(dir.Path("ro"), std::filesystem::perms::owner_all);
}

TEST(VolumeFile, ReadsTheFilesOfTheFirstVersionAsUnweighted) {
    // Version 1 had six parameters and no weighting.
    std::string b = VolumeFileBytes(SmallVolume());
    // Edits the first match in b, so the calls build on one another. A failed ASSERT leaves only
    // the lambda, not the test.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = b.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        b.replace(at, from.size(), to);
    };
    replace("Name=\"CalderixVolume\" NumberOfTuples=\"1\" format=\"ascii\">2<", "Name=\"CalderixVolume\" NumberOfTuples=\"1\" format=\"ascii\">1<");
    // The component count, the component name and the value itself go together, so that the array
    // stays consistent with six columns.
    replace("NumberOfComponents=\"7\"", "NumberOfComponents=\"6\"");
    replace(" ComponentName6=\"CoherenceWeighting\"", "");
    replace("40 15 2<", "40 15<");
    const TomographyVolume r = ParseVolumeFile(b, "old.vti");
    // The volume was written with Phase, so None can only come from the missing column.
    EXPECT_EQ(r.parameters.Weighting, CoherenceWeighting::None);
    // The last of the six remaining values: it shows that dropping the seventh did not shift the
    // others.
    EXPECT_EQ(r.parameters.SAFTDelay, 15);
    // A later version is refused with what this program reads.
    replace(">1<", ">3<");
    // b still has the six-column edits; its version is now 3.
    EXPECT_THROW(ParseVolumeFile(b, "new.vti"), FileError);
}

TEST(VolumeFile, AFileCutShortIsRefusedWhenStreamed) {
    TempDir dir;
    const std::string good = VolumeFileBytes(SmallVolume());
    // Three places to stop: inside the voxel data, inside the AppendedData tag before its encoding
    // is complete, and inside the XML header.
    for (std::size_t keep : {good.size() - 40, good.find("<AppendedData") + 20, std::size_t{100}}) {
        Write(dir.Path("cut.vti"), good.substr(0, keep));
        try {
            LoadVolumeFile(dir.Path("cut.vti"));
            ADD_FAILURE() << keep << " bytes not refused";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(kNotCalderixVolume), std::string::npos) << e.what();
        }
    }
}

TEST(VolumeFile, RefusesWhatItDidNotWrite) {
    const std::string good = VolumeFileBytes(SmallVolume());
    // Works on a fresh copy of the good file, so each case differs from it in one place. The check
    // is EXPECT because ASSERT cannot be used in a function that returns a value.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string b = good;
        const std::size_t at = b.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return b.replace(at, from.size(), to);
    };
    const std::size_t head = good.find("<AppendedData");
    struct Case {
        std::string bytes, reason;
    } cases[] = {
        {"hello", "not a VTK XML file"},
        {replaced("type=\"ImageData\"", "type=\"StructuredGrid\""), "a StructuredGrid file, not image data"},
        {replaced("byte_order=\"LittleEndian\"", "byte_order=\"LittleEndian\" compressor=\"vtkZLibDataCompressor\""),
         "compressed data"},
        {replaced("type=\"Float32\" Name=\"Amplitude\"", "type=\"Float64\" Name=\"Amplitude\""),
         "voxels of type Float64, not Float32"},
        {replaced("byte_order=\"LittleEndian\"", "byte_order=\"BigEndian\""), "big-endian data"},
        {replaced("header_type=\"UInt64\"", "header_type=\"UInt32\""), "32-bit block headers"},
        {replaced("Name=\"CalderixVolume\"", "Name=\"Something\""), "no Calderix field data"},
        {replaced("Spacing=\"2.5 2.5 2.5\"", "Spacing=\"2.5 2.5 1\""), "voxels that are not cubes"},
        {replaced("WholeExtent=\"0 2 0 3 0 4\"", "WholeExtent=\"0 2 0 3 0 400\""), "a piece that is not the whole image"},
        {replaced("encoding=\"raw\"", "encoding=\"base64\""), "appended data that is not raw binary"},
        {good.substr(0, good.size() - 40), "voxel data cut short"},
        {good.substr(0, head), "no raw appended data"},
        {replaced("<ImageData", "<ImageDat"), "not a VTK XML file"},
    };
    for (const auto& c : cases) {
        try {
            ParseVolumeFile(c.bytes, "x.vti");
            ADD_FAILURE() << c.reason << ": not refused";
        } catch (const FileError& e) {
            // The reason must follow the common prefix directly, so a file refused for some other
            // fault fails its case.
            EXPECT_NE(std::string(e.what()).find(std::string(kNotCalderixVolume) + c.reason), std::string::npos)
                << e.what();
            EXPECT_EQ(e.file(), "x.vti");
        }
    }
    // The sizes are checked against memory before the voxels are read.
    std::string huge = replaced("WholeExtent=\"0 2 0 3 0 4\"", "WholeExtent=\"0 99999 0 99999 0 99999\"");
    // The piece's own extent must match the whole one, or the file is refused as an incomplete
    // piece. WholeExtent has to be replaced first, because its text also contains this search
    // string, which is 20 characters long.
    huge.replace(huge.find("Extent=\"0 2 0 3 0 4\""), 20, "Extent=\"0 99999 0 99999 0 99999\"");
    // 100000 cubed voxels of 4 bytes are 4e15 bytes. Getting MemoryLimitError and not "voxel data
    // cut short" shows which check comes first.
    EXPECT_THROW(ParseVolumeFile(huge, "x.vti"), MemoryLimitError);
}

// ---- manifests ----

class Manifest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each starts with its own folder holding a.gtf,
    // "sub/b c.gtf" and short.gtf.
    void SetUp() override {
        // Two small but complete acquisitions; one cut short.
        TCombinatDataCell rec;
        rec.CreateAScans();
        rec.EnsureConfig(nullptr);
        rec.AScanCount = kCombinatSlots;
        rec.LongitWaveVelocity = rec.TransvWaveVelocity = 4000;
        rec.SaveSourceFile(dir.Path("a.gtf"));
        std::filesystem::create_directory(dir.Path("sub"));
        rec.SaveSourceFile(dir.Path("sub/b c.gtf"));
        std::ifstream in(dir.Path("a.gtf"), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half the bytes still make a regular file, so the manifest accepts it and only the build
        // can find the fault.
        Write(dir.Path("short.gtf"), all.substr(0, all.size() / 2));
    }
    // Each call overwrites the same grid.csv and returns its path, so it can be nested in the call
    // that reads it.
    std::string Put(const std::string& text) {
        Write(dir.Path("grid.csv"), text);
        return dir.Path("grid.csv");
    }
    TempDir dir;
};

TEST_F(Manifest, ReadsPathsRelativeToItsFolder) {
    // Covers a byte order mark, CRLF line ends, a blank line, a quoted name, spaces around a
    // number and a leading plus. The literal is split after \xBF because the "f" of "file" would
    // otherwise be read as another hex digit.
    const auto acq = ReadVolumeManifest(Put("\xEF\xBB\xBF" "file,x_mm,y_mm\r\na.gtf,0,-100\r\n\r\n\"sub/b c.gtf\", 120.5 ,+40\r\n"));
    ASSERT_EQ(acq.size(), 2u);
    EXPECT_EQ(acq[0].source.file, dir.Path("a.gtf"));
    EXPECT_EQ(acq[0].source.y, -100);
    EXPECT_EQ(acq[1].source.file, dir.Path("sub/b c.gtf"));
    EXPECT_EQ(acq[1].source.x, 120.5);
    EXPECT_EQ(acq[1].source.y, 40);
    // Blank lines count: header 1, a.gtf 2, blank 3, this one 4.
    EXPECT_EQ(acq[1].where, dir.Path("grid.csv") + ", line 4");
}

// A grid given by a relative manifest from its own folder: the volume names
// its sources whole; and a volume file whose names are relative, or whose
// folder moved with its sources, finds them from any working folder.
TEST_F(Manifest, VolumesFindTheirSourcesWhereverTheyAreOpened) {
    std::filesystem::create_directories(dir.Path("sub"));
    // One byte is enough here: reading the manifest and finding a source look for the file and do
    // not parse it.
    Write(dir.Path("a.gtf"), "x");
    Write(dir.Path("sub/b.gtf"), "x");
    Put("file,x_mm,y_mm\na.gtf,0,0\nsub/../sub/b.gtf,60,0\n");
    const auto here = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is changed only around the read and
    // put back before anything is checked.
    std::filesystem::current_path(dir.Root());
    const auto acq = ReadVolumeManifest("grid.csv");
    std::filesystem::current_path(here);
    ASSERT_EQ(acq.size(), 2u);
    EXPECT_EQ(acq[0].source.file, dir.Path("a.gtf"));
    EXPECT_EQ(acq[1].source.file, dir.Path("sub/b.gtf"));

    // This volume is never written; the lookup needs only the folder its path names.
    const std::string vti = dir.Path("v.vti");
    EXPECT_EQ(FindVolumeSource("a.gtf", vti), dir.Path("a.gtf"));          // relative, beside the file
    EXPECT_EQ(FindVolumeSource("sub/b.gtf", vti), dir.Path("sub/b.gtf"));
    EXPECT_EQ(FindVolumeSource(dir.Path("a.gtf"), vti), dir.Path("a.gtf"));  // absolute, there
    // The stored path is gone, so the bare file name is tried beside the volume.
    EXPECT_EQ(FindVolumeSource("/gone/elsewhere/a.gtf", vti), dir.Path("a.gtf"));  // moved with the volume
    EXPECT_EQ(FindVolumeSource("missing.gtf", vti), "");
    EXPECT_EQ(FindVolumeSource("sub", vti), "");  // a folder is no source
    EXPECT_EQ(FindVolumeSource("", vti), "");
}

TEST_F(Manifest, RefusesHostileManifestsNamingTheLine) {
    // The last text is built with an explicit length, since a plain literal would end at its
    // embedded zero byte.
    struct Case {
        std::string text, message;
    } cases[] = {
        {"", "empty manifest"},
        {"name,x,y\na.gtf,0,0\n", "line 1: the first line must be the header"},
        {"file,x_mm,y_mm\n", "no acquisitions listed"},
        {"file,x_mm,y_mm\na.gtf,0\n", "line 2: expected 3 fields"},
        {"file,x_mm,y_mm\na.gtf,0,0,7\n", "line 2: expected 3 fields"},
        {"file,x_mm,y_mm\na.gtf,0,0\na.gtf,ten,0\n", "line 3: x_mm 'ten' is not a number"},
        {"file,x_mm,y_mm\na.gtf,0,nan\n", "line 2: y_mm 'nan'"},
        {"file,x_mm,y_mm\na.gtf,1e400,0\n", "line 2: x_mm"},
        {"file,x_mm,y_mm\nmissing.gtf,0,0\n", "line 2: no such file"},
        {"file,x_mm,y_mm\nsub,0,0\n", "line 2: not a regular file"},
        {"file,x_mm,y_mm\n\"a.gtf,0,0\n", "line 2: unterminated quote"},
        {"file,x_mm,y_mm\n,0,0\n", "line 2: no file named"},
        {std::string("file,x_mm,y_mm\na\0.gtf,0,0\n", 27), "not a text file"},
    };
    for (const auto& c : cases) {
        try {
            ReadVolumeManifest(Put(c.text));
            ADD_FAILURE() << c.message << ": not refused";
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The message must begin with the manifest's path, whatever the fault.
            EXPECT_EQ(std::string(e.what()).rfind(dir.Path("grid.csv"), 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(ReadVolumeManifest(dir.Path("none.csv")), ManifestError);

    // A file cut short is found when its turn comes: the build stops naming
    // the manifest line and the file.
    const auto acq = ReadVolumeManifest(Put("file,x_mm,y_mm\na.gtf,0,0\nshort.gtf,40,0\n"));
    VolumeBuildOptions o;
    o.step = 10;
    o.depth = 40;
    try {
        BuildVolume(acq, o);
        FAIL() << "a cut file was built from";
    } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("grid.csv, line 3"), std::string::npos) << m;
        EXPECT_NE(m.find("short.gtf"), std::string::npos) << m;
        EXPECT_NE(m.find("Incomplete"), std::string::npos) << m;
    }
}

TEST_F(Manifest, SequencesLayOutAGrid) {
    // Two runs of numbered files, 0 to 2 and 5 to 6; each run ends where the next number has no
    // file.
    for (const char* n : {"l0.gtf", "l1.gtf", "l2.gtf", "m5.gtf", "m6.gtf"})
        std::filesystem::copy_file(dir.Path("a.gtf"), dir.Path(n));
    // Each first file opens a row: 40 mm between files along x, 100 mm between rows along y. That
    // gives 3 + 2 = 5 acquisitions.
    const auto acq = SequenceGrid({dir.Path("l0.gtf"), dir.Path("m5.gtf")}, 40, 100);
    ASSERT_EQ(acq.size(), 5u);
    EXPECT_EQ(acq[2].source.file, dir.Path("l2.gtf"));
    EXPECT_EQ(acq[2].source.x, 80);
    EXPECT_EQ(acq[2].source.y, 0);
    EXPECT_EQ(acq[4].source.file, dir.Path("m6.gtf"));
    // m6 is the second file of its row, so x is 1 x 40: the place in the run counts, not the
    // number in the name.
    EXPECT_EQ(acq[4].source.x, 40);
    EXPECT_EQ(acq[4].source.y, 100);
    // The file exists, but its name has no number to count on from.
    EXPECT_THROW(SequenceGrid({dir.Path("a.gtf")}, 40, 100), ConversionError);
}

// Two cubes written to one name at once: each run has a temporary of its own,
// so the file is always one whole cube, never a torn or mixed one, and nothing
// is left beside it.
TEST(VolumeFile, CubesWrittenToOneNameAtOnceNeverMix) {
    TempDir dir;
    const std::string target = dir.Path("cube.sgy");
    TomographyVolume a = SmallVolume(), b = SmallVolume();
    // Makes the second cube differ, for example voxel 0 is 0 in a and 1 in b.
    for (auto& v : b.voxels) v = -v + 1.0f;
    ExportVolumeSegy(a, dir.Path("a.sgy"));
    ExportVolumeSegy(b, dir.Path("b.sgy"));
    const std::string bytesA = test::ReadAll(dir.Path("a.sgy")), bytesB = test::ReadAll(dir.Path("b.sgy"));
    // With equal references the final comparison could not tell a mixed file from a whole one.
    ASSERT_NE(bytesA, bytesB);
    std::string errors;
    std::mutex m;
    auto run = [&](const TomographyVolume& v) {
        for (int round = 0; round < 10; ++round) try {
                // An exception leaving a thread function would end the program, so it is caught
                // here and its text collected under the lock for the main thread to check.
                ExportVolumeSegy(v, target);
            } catch (const std::exception& e) {
                const std::lock_guard lock(m);
                errors += e.what();
            }
    };
    // std::thread copies its arguments unless they are wrapped, hence std::cref. The volumes,
    // errors and m are used by reference and must outlive both joins.
    std::thread ta(run, std::cref(a)), tb(run, std::cref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(errors, "");
    const std::string result = test::ReadAll(target);
    // Either cube may be the last one written, so both results are right.
    EXPECT_TRUE(result == bytesA || result == bytesB);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Root())) names.push_back(e.path().filename().string());
    // a.sgy, b.sgy and cube.sgy; a temporary left behind would be a fourth name.
    EXPECT_EQ(names.size(), 3u);
}

}  // namespace
