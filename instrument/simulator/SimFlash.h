#pragma once
// The simulated instrument's flash: directory page, the working and the 20
// stored configurations, and the configuration page and scene of every stored
// A-scan, band and map. The samples themselves are computed on demand from
// the scene, so even the largest map costs no space in the image file.
#include <array>
#include <cstdint>
#include <string>

#include "SimConfigPage.h"

namespace tarnwire {

struct FlashImage {
    static constexpr int MaxAScans = 60, MaxBands = 20, MaxMaps = 20;

    Page directory{};
    std::array<Page, 21> configs{};  // 0 = working configuration, 1..20 stored
    std::array<Page, MaxAScans> ascans{};
    std::array<Page, MaxBands> bands{};
    std::array<Page, MaxMaps> maps{};
    std::array<std::uint8_t, MaxBands> bandScenes{};
    std::array<std::uint8_t, MaxMaps> mapScenes{};

    // The demo instrument of a fresh image.
    static FlashImage Demo();

    // Directory counts as stored on the directory page (0 for an erased page).
    int AScanCount() const;
    int BandCount() const;
    int MapCount() const;
};

// Default image location: $CALDERIX_SIM_IMAGE, else the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache) / calderix / tarnwire-flash.img.
std::string DefaultImagePath();

// Reads the image; false when it is missing or not an image of this simulator.
bool LoadImage(const std::string& path, FlashImage& image);
// Writes the image through a temporary file in the same folder.
bool SaveImage(const std::string& path, const FlashImage& image);

}  // namespace tarnwire
