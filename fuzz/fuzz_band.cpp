// Band files (.btf): counting, every record, then what the band window does:
// the B-scan image with its scales and colour bar, the data copy and exports.
#include "FuzzSupport.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/settings/ColorScheme.h"

using namespace calderix;

// Feeds one fuzzer input to the band reader as a file, then takes at most three of its records
// through drawing, copying and export. The same cell is reloaded for each record number, and a
// record that does not load or leaves no Config is skipped. If counting fails, records stays 0 and
// the loop does not run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "input.btf");
    TBandDataCell band;
    int records = 0;
    fuzz::Expected([&] { records = band.CountFileRecords(path); });
    // Static, so the scheme, colours and palette are built for the first input and reused for
    // later ones.
    static const TColorScheme scheme;
    static const BandColours colours = BandColoursOf(scheme);
    static const Palette palette = GradationPalette(scheme, 0, 255);
    for (int k = 1; k <= records && k <= 3; ++k) {
        if (!fuzz::Expected([&] { band.LoadFileRecord(path, std::uint8_t(k)); }) || !band.Config) continue;
        const BandPicture picture = BandPictureOf(band);
        (void)BuildImage(picture, 120, 80, k % 3, 0, palette, colours);
        (void)DrawDepthScale(picture, 60, 80, "Z", "us", 0, 1, 1, colours);
        (void)DrawDistanceScale(picture, 180, 30, "mm", kEdgeTop, 0, 60, colours);
        (void)DrawGradator(121, 21, palette, colours);
        (void)band.CopyDataToClipboard();
        (void)band.SegyData();
        // Odd record numbers pass false and even ones true, so two loaded records cover both
        // variants.
        fuzz::Expected([&] { band.ExportBinary(fuzz::OutputFile("out.lbv"), k % 2 == 0); });
        fuzz::Expected([&] { band.SaveToFile(fuzz::OutputFile("out.btf")); });
    }
    return 0;
}
