/*
 * Creates the demo flash contents and moves them between memory and the image file. Demo packs
 * configurations, A-scans, bands and maps into pages, then derives the directory from those same
 * pages. LoadImage and SaveImage handle a fixed sequence: magic, directory, configurations,
 * A-scans, bands, maps, band scenes, map scenes. The file has no lengths or offsets inside, so
 * both functions must keep the same order, and a change of layout changes ImageSize, which
 * LoadImage uses to reject other files.
 */
#include "SimFlash.h"
#include "SimSignals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace tarnwire {

namespace {

// Sixteen characters without a terminating zero, so sizeof(Magic) is the exact number of bytes in
// the file.
constexpr char Magic[16] = {'T', 'A', 'R', 'N', 'W', 'I', 'R', 'E', '-', 'F', 'L', 'A', 'S', 'H', '0', '1'};
// One directory page, 21 configurations, then 60 + 20 + 20 record pages: 122 in all.
constexpr std::size_t PageCount = 1 + 21 + FlashImage::MaxAScans + FlashImage::MaxBands + FlashImage::MaxMaps;
// 16 + 122 * 256 + 20 + 20 = 31288 bytes, the one size LoadImage accepts.
constexpr std::size_t ImageSize = sizeof(Magic) + PageCount * 256 + FlashImage::MaxBands + FlashImage::MaxMaps;

void Put32(Page& p, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = std::uint8_t(v >> (8 * i));
}
void Put16(Page& p, int at, std::uint16_t v) {
    p[at] = std::uint8_t(v);
    p[at + 1] = std::uint8_t(v >> 8);
}
int Get16(const Page& p, int at) { return p[at] | p[at + 1] << 8; }

// An unused slot is all 0xFF, as erased flash reads. Packed demo pages differ from it in byte 0,
// which holds a number of at most 20.
Page Erased() {
    Page p;
    p.fill(0xFF);
    return p;
}

// Twenty configurations an inspector might keep: different probes, sweeps,
// velocities of concrete, stone and masonry, averaging and time-gain curves.
SimConfig StoredConfig(int n) {
    // Valid for n from 1 to 20, since the tables are indexed with n - 1. The remainders below
    // spread the settings, yet each n gives the same configuration on every run.
    static const char* names[20] = {
        "Slab C25 50kHz",  "Slab C30 70kHz",   "Column 25kHz",    "Wall brick 35kHz", "Granite 100kHz",
        "Beam C40 55kHz",  "Pile 30kHz",        "Floor screed 85", "Tunnel lining 40", "Bridge deck 60",
        "Masonry 25kHz",   "Precast C50 100",   "Foundation 30k",  "Stone block 70k",  "Dam C20 25kHz",
        "Pavement 85kHz",  "Composite 100kHz",  "Limestone 45kHz", "Shotcrete 50kHz",  "Test block 50k"};
    static const int freqIndex[20] = {7, 10, 2, 4, 12, 8, 3, 11, 5, 9, 2, 12, 3, 10, 2, 11, 12, 6, 7, 7};
    SimConfig c;
    c.number = std::uint8_t(n);
    c.index = std::uint16_t(n);
    c.name = names[n - 1];
    c.freqIndex = std::uint8_t(freqIndex[n - 1]);
    c.velocity = std::uint16_t(2000 + (n * 613) % 2501);  // 2000..4500 m/s
    // Comes after velocity, which it reads, and before the time-gain curve, which needs its
    // pixelLength. Sweeps 0 to 4 give at most 1600 samples.
    c.SetSweep((n - 1) % 5);
    c.averaging = std::uint8_t((n * 3) % 5);
    c.periods = 1.0 + 0.5 * (n % 4);
    c.probeDelay = std::int16_t(10 + (n % 6) * 4);
    c.att1 = std::uint8_t(10 + (n * 7) % 40);
    c.voltageIndex = std::uint8_t(n % 3);
    c.refreshFreq = std::uint8_t(5 + n % 3 * 5);
    c.probeType = std::uint8_t(n % 2);
    c.scaleDimension = std::uint8_t(n % 4 == 0 ? 0 : 1);
    c.bandStep = std::uint16_t(10 + (n % 4) * 10);
    c.mapHStep = std::uint16_t(50 + (n % 5) * 20);
    c.mapVStep = std::uint16_t(50 + (n % 3) * 50);
    if (n % 3 == 0) {  // a time-gain curve that rises with depth
        c.tgvEnabled = 1;
        c.tgvActive = 4;
        // The points divide the sweep into thirds: for n = 3 there are 800 samples, so the
        // positions are 0, 266, 533 and 800. A later SetSweep would not move them.
        const int len = c.pixelLength;
        const std::uint8_t gains[4] = {0, 6, 14, 22};
        for (int i = 0; i < 4; ++i) {
            c.tgvGain[i] = gains[i];
            c.tgvPos[i] = std::uint16_t(len * i / 3);
        }
    }
    return c;
}

}  // namespace

FlashImage FlashImage::Demo() {
    FlashImage img;
    // All record slots start erased; the loops below fill them from index 0 without gaps, so the
    // directory counts also tell which slots are used.
    img.ascans.fill(Erased());
    img.bands.fill(Erased());
    img.maps.fill(Erased());

    // Working configuration: the array probe setting used for live sampling.
    SimConfig work;
    work.number = 0;
    work.index = 0;
    work.name = "Array probe 50kHz";
    work.freqIndex = 7;
    work.velocity = 4000;
    // Must follow the velocity line. Sweep 4 gives 1600 samples.
    work.SetSweep(4);
    work.averaging = 0;
    work.refreshFreq = 5;
    work.Pack(img.configs[0]);
    for (int n = 1; n <= 20; ++n) StoredConfig(n).Pack(img.configs[n]);

    // Twelve A-scans of the test block, each under one of the configurations.
    const int ascans = 12;
    for (int i = 0; i < ascans; ++i) {
        SimConfig c = StoredConfig(i % 20 + 1);
        c.bandCurrent = 0;
        c.Pack(img.ascans[i]);
    }

    // Bands: a plain one, an empty one, a long one across a bar and a void,
    // and a short one with heavy averaging.
    struct BandDef { int config; int last; int sweep; BandScene scene; int step; };
    // The second number is the index of the last A-scan, not a count: 119 stands for 120 A-scans
    // and 0 for one.
    const BandDef bandDefs[] = {{1, 119, 2, BandScene::Plain, 30},
                                {2, 0, 2, BandScene::Plain, 30},
                                {20, 449, 3, BandScene::RebarAndVoid, 10},
                                {4, 59, 4, BandScene::Thin, 20}};
    int bands = 0;
    for (const auto& b : bandDefs) {
        SimConfig c = StoredConfig(b.config);
        // Replaces the sweep chosen by StoredConfig and recomputes the sample count, which decides
        // how many pages each A-scan takes.
        c.SetSweep(b.sweep);
        c.bandLast = std::uint16_t(b.last);
        c.bandCurrent = std::uint16_t(b.last / 2);
        c.bandStep = std::uint16_t(b.step);
        c.signalType = 1;  // the program shows downloaded bands its own way
        if (b.scene == BandScene::Thin) c.averaging = 4;
        c.Pack(img.bands[bands]);
        // The scene is kept outside the page, at the same index as the page, because the samples
        // are later computed from both.
        img.bandScenes[bands] = std::uint8_t(b.scene);
        ++bands;
    }

    // Maps: a small one under the factory grid, the largest grid the
    // instrument allows at 1600 samples, and a medium one averaged four times.
    struct MapDef { int config; int rows; int cols; int sweep; int averaging; MapScene scene; int step; };
    // The large map has 88 * 202 = 17776 A-scans. At sweep 4 each takes 13 pages, about 59 MB in
    // all, which is why samples are not stored.
    const MapDef mapDefs[] = {{1, 13, 15, 2, 0, MapScene::Slab, 50},
                              {20, 88, 202, 4, 0, MapScene::LargeSlab, 20},
                              {7, 20, 30, 1, 2, MapScene::Slab, 40}};
    int maps = 0;
    for (const auto& m : mapDefs) {
        SimConfig c = StoredConfig(m.config);
        c.SetSweep(m.sweep);
        c.mapRows = std::uint16_t(m.rows);
        c.mapCols = std::uint16_t(m.cols);
        c.mapHStep = c.mapVStep = std::uint16_t(m.step);
        c.averaging = std::uint8_t(m.averaging);
        c.signalType = 2;
        c.Pack(img.maps[maps]);
        img.mapScenes[maps] = std::uint8_t(m.scene);
        ++maps;
    }

    // Directory of the large (4 MB) flash. The simulated flash holds more
    // than a real one could; used sizes are clipped to their areas so the
    // directory stays consistent.
    auto bytesOf = [](const Page& p, long ascans) {
        // One configuration page plus whole pages per A-scan: the 13 by 15 map at 800 samples
        // takes 256 + 195 * 7 * 256 = 349696 bytes.
        return 256L + ascans * PagesPerAScan(Get16(p, 86)) * 256L;
    };
    const std::uint32_t mapsStart = 266305, mapsEnd = 1400000, bandsStart = 1400000, bandsEnd = 0x41FFFF;
    long mapsUsed = 80, bandsUsed = 80;
    // Sizes are read back from the packed pages, so the directory agrees with what a reader of
    // those pages computes.
    for (int i = 0; i < maps; ++i) mapsUsed += bytesOf(img.maps[i], long(Get16(img.maps[i], 37)) * Get16(img.maps[i], 39));
    for (int i = 0; i < bands; ++i) bandsUsed += bytesOf(img.bands[i], Get16(img.bands[i], 51) + 1L);
    Page& d = img.directory;
    d.fill(0);
    Put32(d, 1, 0);
    Put32(d, 5, 65);
    Put32(d, 9, 5185);
    Put32(d, 13, 5185);
    Put32(d, 17, 266305);
    // 4352 is one 256-byte page plus 4096 bytes of samples, the same size as the stream sent for a
    // stored A-scan.
    Put32(d, 21, std::uint32_t(ascans * 4352));
    Put16(d, 25, std::uint16_t(ascans));
    Put32(d, 27, mapsStart);
    Put32(d, 31, mapsEnd);
    // The maps exceed their area of 1133695 bytes, so the area size is stored instead. The bands
    // fit and keep their real total.
    Put32(d, 35, std::uint32_t(std::min<long>(mapsUsed, mapsEnd - mapsStart)));
    Put16(d, 39, std::uint16_t(maps));
    Put32(d, 41, bandsStart);
    Put32(d, 45, bandsEnd);
    Put32(d, 49, std::uint32_t(std::min<long>(bandsUsed, bandsEnd - bandsStart)));
    Put16(d, 53, std::uint16_t(bands));
    d[58] = 18;
    return img;
}

// A low byte of 0xFF alone marks the count as erased and gives 0.
int FlashImage::AScanCount() const { return directory[25] == 0xFF ? 0 : Get16(directory, 25); }
int FlashImage::BandCount() const { return directory[53] == 0xFF ? 0 : Get16(directory, 53); }
int FlashImage::MapCount() const { return directory[39] == 0xFF ? 0 : Get16(directory, 39); }

std::string DefaultImagePath() {
    // A variable that is set but empty counts as not set, here and for the two below.
    if (const char* e = std::getenv("CALDERIX_SIM_IMAGE"); e && *e) return e;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".cache";
    else
        base = std::filesystem::temp_directory_path();
    // Goes through u8string so that the returned bytes are UTF-8 on every platform; FilePath does
    // the reverse when the file is opened.
    const std::u8string image = (base / "calderix" / "tarnwire-flash.img").u8string();
    return std::string(image.begin(), image.end());
}

namespace {
// Paths are UTF-8 text on every platform.
std::filesystem::path FilePath(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }
}  // namespace

// On failure the image is left untouched, since size and magic are checked before the first page
// is copied.
bool LoadImage(const std::string& path, FlashImage& image) {
    std::ifstream f(FilePath(path), std::ios::binary);
    if (!f) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The size test comes first, so memcmp never reads past a short file.
    if (bytes.size() != ImageSize || std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + sizeof(Magic);
    auto take = [&](Page& page) {
        std::memcpy(page.data(), p, 256);
        p += 256;
    };
    take(image.directory);
    for (auto& c : image.configs) take(c);
    for (auto& c : image.ascans) take(c);
    for (auto& c : image.bands) take(c);
    for (auto& c : image.maps) take(c);
    std::memcpy(image.bandScenes.data(), p, image.bandScenes.size());
    p += image.bandScenes.size();
    std::memcpy(image.mapScenes.data(), p, image.mapScenes.size());
    return true;
}

bool SaveImage(const std::string& path, const FlashImage& image) {
    std::error_code ec;
    const std::filesystem::path target = FilePath(path);
    // An error here is not reported directly; opening the temporary file then fails and returns
    // false.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path tmp = target;
    // The random suffix makes it unlikely that two processes saving at once write to the same
    // temporary file.
    tmp += ".tmp" + std::to_string(std::random_device()() % 1000000000u);
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(Magic, sizeof(Magic));
        auto put = [&](const Page& page) { f.write(reinterpret_cast<const char*>(page.data()), 256); };
        put(image.directory);
        for (const auto& c : image.configs) put(c);
        for (const auto& c : image.ascans) put(c);
        for (const auto& c : image.bands) put(c);
        for (const auto& c : image.maps) put(c);
        f.write(reinterpret_cast<const char*>(image.bandScenes.data()), image.bandScenes.size());
        f.write(reinterpret_cast<const char*>(image.mapScenes.data()), image.mapScenes.size());
        // Flushing before the test brings out write errors, such as a full disk, while the old
        // image is still in place.
        f.flush();
        if (!f) {
            f.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    // The inner block has closed the stream by now, which Windows needs for a rename. The rename
    // replaces an existing image in one step, so a reader doesn't meet a half-written file.
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace tarnwire
