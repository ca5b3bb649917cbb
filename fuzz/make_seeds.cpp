// Writes the seed corpora: small records of every format, written by the
// program's own writers (configurations of varied settings, short A-scans,
// bands, maps, an array combination and tomograms, colour schemes).
//   make_seeds CORPUS_FOLDER LANGS_FOLDER
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/VolumeFile.h"

using namespace calderix;
namespace fs = std::filesystem;

namespace {

// Fills one corpus folder per file format with small seed files. main creates the folders, builds
// records in memory with settings from Config and signals from Sample, and saves them through the
// program's own writers; only the language files are copied from elsewhere. Settings and signals
// depend on loop counters and constants, not on chance, so a rerun starts from the same values.
TPetravoxConfigCell Config(int variant, std::uint16_t samples) {
    TPetravoxConfigCell c;
    c.SetDefaults(std::uint16_t(variant));
    c.SetName("Seed " + std::to_string(variant));
    c.ASCAN_PIXEL_LENGTH = samples;
    // The remainders hold each setting to a few values while letting them vary together: variant 3
    // gives signal type 3, scale dimension 1 and TGV enabled.
    c.GEN_SIGNAL_TYPE = std::uint8_t(variant % 4);
    c.ASCAN_SCALE_DIMENSION = std::uint8_t(variant % 2);
    c.GEN_TGV_ENABLED = std::uint8_t(variant % 3 == 0);
    return c;
}

// A sine of height 400, cut to a whole number, plus a small ramp that restarts every 7 samples and
// vanishes when a is a multiple of 3. Sample(1, 6) is 133 + 6 * 1 = 139. For the non-negative
// arguments used here results stay within -400 to 412.
std::int32_t Sample(int a, int k) { return int(400 * std::sin(0.3 * k + a)) + (k % 7) * (a % 3); }

// The result ends in a slash because callers append the file name as plain text. A folder that
// already exists is accepted; one that cannot be created throws and ends the run.
std::string Folder(const fs::path& root, const char* name) {
    fs::create_directories(root / name);
    return (root / name).string() + "/";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_seeds CORPUS_FOLDER LANGS_FOLDER\n";
        return 2;
    }
    const fs::path root = argv[1];
    const std::string config = Folder(root, "fuzz_config"), ascan = Folder(root, "fuzz_ascan"),
                      band = Folder(root, "fuzz_band"), map = Folder(root, "fuzz_map"),
                      source = Folder(root, "fuzz_source"), tomogram = Folder(root, "fuzz_tomogram"),
                      scheme = Folder(root, "fuzz_colorscheme"), language = Folder(root, "fuzz_language"),
                      volume = Folder(root, "fuzz_volume");

    // File v holds v + 1 records with variants v to 2v, so configs2.ctf holds variants 2, 3 and 4.
    for (int v = 0; v < 3; ++v) {
        TextFileWriter w(config + "configs" + std::to_string(v) + ".ctf");
        for (int k = 0; k <= v; ++k) Config(v + k, 16).WriteText(w);
        w.Commit();
    }
    for (int v = 0; v < 3; ++v) {
        TSingleAScanDataCell a;
        const auto c = Config(v, std::uint16_t(8 + 8 * v));
        a.AttachConfig(&c);
        a.Resize(c.ASCAN_PIXEL_LENGTH, 0);
        // The loop runs over the size of Samples but also writes OriginalSamples, so Resize must
        // come first and leave both long enough.
        for (std::size_t k = 0; k < a.Samples.size(); ++k) a.Samples[k] = a.OriginalSamples[k] = Sample(v, int(k));
        a.SaveToFile(ascan + "ascan" + std::to_string(v) + ".dtf");
    }
    for (int v = 0; v < 2; ++v) {
        TBandDataCell b;
        auto c = Config(v, 12);
        c.BAND_LAST_ASCAN = std::uint16_t(3 + v);
        b.AttachConfig(&c);
        // The setting holds the index of the last A-scan, so the count is one more: 4 A-scans in
        // band0 and 5 in band1.
        b.Resize(c.ASCAN_PIXEL_LENGTH, std::uint16_t(c.BAND_LAST_ASCAN + 1), 0);
        for (std::size_t i = 0; i < b.AScans.size(); ++i)
            for (std::size_t k = 0; k < b.SamplesPerAScan; ++k)
                b.AScans[i].Samples[k] = b.AScans[i].OriginalSamples[k] = Sample(int(i), int(k));
        b.SaveToFile(band + "band" + std::to_string(v) + ".btf");
    }
    {
        TMapDataCell m;
        auto c = Config(1, 6);
        c.MAP_VERTIC_POINTS_QUAN = 3;
        c.MAP_HORIZ_POINTS_QUAN = 4;
        m.SetConfig(&c);
        m.SetSize(6, 4, 0, 3);
        // Sample gets the node's row-by-row number, so the 12 nodes differ: row 2, column 1 is
        // number 9. These bounds must follow the sizes given to SetSize and the point counts in
        // the configuration.
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t col = 0; col < 4; ++col)
                for (std::size_t k = 0; k < 6; ++k)
                    m.Node(r, col).Samples[k] = m.Node(r, col).OriginalSamples[k] = Sample(int(r * 4 + col), int(k));
        m.SaveToFile(map + "map.mtf");
    }
    {
        TCombinatDataCell rec;
        rec.CreateAScans();
        rec.EnsureConfig(nullptr);
        rec.LinkAScanConfigs();
        rec.ReconstrStep = 5.0;
        rec.ResultWidth = 12;
        rec.ResultHeight = 10;
        rec.BaseLength = 3;
        rec.LongitWaveVelocity = 3500;
        rec.TransvWaveVelocity = 2000;
        for (int k = 0; k < 631; ++k) {
            auto s = rec.SlotSamples(k);
            // Fills at most the first 48 samples of a slot, or the whole slot if it is shorter;
            // later samples keep what they held.
            for (std::size_t i = 0; i < 48 && i < s.size(); ++i) s[i] = Sample(k, int(i));
        }
        rec.SaveSourceFile(source + "source.gtf");
        // A tomogram and a composite.
        rec.Allocate(5, 4, 2.5, 4);
        for (std::size_t i = 0; i < rec.ResultData.size(); ++i) rec.ResultData[i] = std::sin(0.7 * double(i));
        rec.SaveResultFile(tomogram + "image.rtf");
        // The same record is saved a second time, now with 4 * 7 = 28 composite values, so
        // image.rtf must be written before this point.
        rec.MultiWidth = 7;
        rec.MultiData.assign(4 * 7, 0.25);
        rec.SaveResultFile(tomogram + "composite.rtf");
    }
    {
        TColorScheme s;
        s.SaveToFile(scheme + "default.cfg");
        // These changes go to the object already saved as default.cfg, so thermo.cfg differs from
        // it in just these three fields.
        s.BScanColorGradator = 2;
        s.AScanGridFontSize = 9;
        s.CScanColorMode = 1;
        s.SaveToFile(scheme + "thermo.cfg");
    }
    {
        // Small volumes: one source, and two with positions and a long name.
        TomographyVolume v;
        v.Allocate(4, 3, 5);
        v.step = 2;
        v.originX = -4;
        v.originY = 10;
        for (std::size_t i = 0; i < v.voxels.size(); ++i) v.voxels[i] = float(std::sin(0.9 * double(i)) * 300);
        v.sources = {{"line0.gtf", 0, 0}};
        SaveVolumeFile(v, volume + "one.vti");
        // The voxels, step and origin carry over from one.vti; only the parameters and the source
        // list are replaced.
        v.parameters = {3540, 2100, 1, 1, 40, 15};
        v.sources = {{"a/b c.gtf", -20.5, 0}, {"line1.gtf", 40, 100}};
        SaveVolumeFile(v, volume + "grid.vti");
    }
    // A failed copy is reported to ec rather than thrown, so a missing language file only leaves
    // that seed out and the run still ends with 0.
    for (const char* name : {"English.txt", "Russian.txt"}) {
        std::error_code ec;
        fs::copy_file(fs::path(argv[2]) / name, fs::path(language) / name, fs::copy_options::overwrite_existing, ec);
    }
    return 0;
}
