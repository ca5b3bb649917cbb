// Map files (.mtf): counting, every record, then what the map window does:
// the plan at a depth, the B- and D-sections, their scales and the exports.
#include <algorithm>

#include "FuzzSupport.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"
#include "core/band/BandImage.h"
#include "core/settings/ColorScheme.h"

using namespace calderix;

// Feeds one fuzzer input to the map reader as a file and takes at most two of its records through
// the plan, section and scale drawing and the exports. One cell is reloaded for each record, and
// the pictures are drawn from the MapPicture made after that load. Records that fail to load, lack
// a Config or give an unsized picture are skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "input.mtf");
    TMapDataCell map;
    int records = 0;
    fuzz::Expected([&] { records = map.CountFileRecords(path); });
    static const TColorScheme scheme;
    static const MapColours colours = MapColoursOf(scheme);
    static const Palette palette = GradationPalette(scheme, 0, 255);
    for (int k = 1; k <= records && k <= 2; ++k) {
        if (!fuzz::Expected([&] { map.LoadFileRecord(path, std::uint8_t(k)); }) || !map.Config) continue;
        const MapPicture picture = MapPictureOf(map);
        if (!picture.Sized()) continue;
        // Index 7, or the last sample when there are fewer than 8: 6 samples give 5. It comes
        // after the Sized test because 0 samples would give -1.
        const int depth = std::min(picture.samples - 1, 7);
        (void)BuildPlanImage(picture, 90, 60, k % 3, depth, palette, colours);
        (void)BuildBSectionImage(picture, 90, 60, 1, palette, colours);
        (void)BuildDSectionImage(picture, 90, 60, 0, palette, colours);
        (void)DrawVerticalScale(picture, 60, 60, "mm", 1, 1, colours);
        (void)DrawHorizontalScale(picture, 150, 30, "mm", 60, 0, colours);
        (void)map.SegyData();
        fuzz::Expected([&] { map.ExportBinary(fuzz::OutputFile("out.lbv"), k % 2 == 0); });
        fuzz::Expected([&] { map.SaveToFile(fuzz::OutputFile("out.mtf")); });
    }
    return 0;
}
