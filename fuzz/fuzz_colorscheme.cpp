// The colour scheme file: loading, every gradation mode and the colours every
// view takes from it, with labels sized by its font sizes.
#include "FuzzSupport.h"
#include "core/ascan/AScanImage.h"
#include "core/band/BandImage.h"
#include "core/common/DisplayList.h"
#include "core/map/MapImage.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/TomogramImage.h"

using namespace calderix;

// Loads the input as a colour scheme and stops at once if that fails. One scheme object then feeds
// the gradations, the colours of four views, two rulers and the text widths, and is written back
// at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "colorscheme.cfg");
    TColorScheme scheme;
    if (!fuzz::Expected([&] { scheme.LoadFromFile(path); })) return 0;
    TGradation g{};
    for (int mode = 0; mode <= 5; ++mode) {
        scheme.BScanColorGradator = std::uint8_t(mode);
        // Both numbers come from the input length and wrap at 256: 100 bytes give 100 and 188,
        // while 200 bytes give 200 and 120, so the first can exceed the second.
        scheme.BuildGradation(std::uint8_t(size), std::uint8_t(size * 7), g);
    }
    (void)AScanColoursOf(scheme);
    (void)BandColoursOf(scheme);
    (void)MapColoursOf(scheme);
    const TomogramColours colours = TomogramColoursOf(scheme);
    (void)TomogramDepthRuler(120, 2.5, 66, 301, 300, 1, colours);
    (void)TomogramWidthRuler(120, 2.5, 400, 42, 399, 66, colours);
    for (int s : {scheme.AScanGridFontSize, scheme.BScanGridFontSize, scheme.CScanGridFontSize})
        (void)EstimatedTextWidth("-123.4", s);
    fuzz::Expected([&] { scheme.SaveToFile(fuzz::OutputFile("out.cfg")); });
    return 0;
}
