// Volume files (.vti): the reader, then what the volume window does with a
// volume: the cursor at the brightest voxel, the plan and both sections, the
// scales, the status texts, the report page and a save.
#include "FuzzSupport.h"
#include "core/settings/ColorScheme.h"
#include "core/volume/VolumeFile.h"
#include "core/volume/VolumeReport.h"
#include "core/volume/VolumeView.h"

using namespace calderix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TomographyVolume v;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!fuzz::Expected([&] { v = ParseVolumeFile(bytes, "input.vti"); })) return 0;
    // Pictures cost one pass per voxel: keep the inputs the fuzzer grows small.
    if (v.voxels.size() > (std::size_t{1} << 20)) return 0;
    static const VolumeColours colours = VolumeColoursOf(TColorScheme(), 10, 200);
    const VolumeCursor c = BrightestVoxel(v);
    (void)VolumePlanImage(v, c.iz, colours);
    (void)VolumeXZImage(v, c.iy, colours);
    (void)VolumeYZImage(v, c.ix, colours);
    (void)VolumeDepthScale(v, {0, 0, 60, 300}, colours);
    (void)VolumeAxisScale(v, 'X', false, {0, 0, 300, 32}, colours, "mm");
    (void)VolumeAxisScale(v, 'Y', true, {0, 0, 60, 300}, colours, "mm");
    (void)VolumeValueText(v, c, "Amplitude");
    (void)VolumePlanText(v, c.iz);
    (void)BuildVolumeReport(v, c, colours, {"Volume", "Plan", "x-z", "y-z", "Sources", "mm"}, {"input.vti", "", ""});
    fuzz::Expected([&] { SaveVolumeFile(v, fuzz::OutputFile("out.vti")); });
    return 0;
}
