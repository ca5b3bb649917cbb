// Array-combination sources (.gtf): the record, then a reconstruction on a
// small grid with the parameters held to the window's ranges, its picture and
// the exports.
#include <algorithm>
#include <cmath>

#include "FuzzSupport.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramImage.h"

using namespace calderix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "input.gtf");
    static TCombinatDataCell rec;  // created once: 631 slots of 2048 samples
    int code = -1;
    if (!fuzz::Expected([&] { code = rec.LoadSourceFile(path); }) || code != 0) return 0;
    (void)rec.CopyImageText();
    fuzz::Expected([&] { rec.ExportRawBinary(fuzz::OutputFile("out.lbv"), true); });
    fuzz::Expected([&] { rec.SaveSourceFile(fuzz::OutputFile("out.gtf")); });
    // The window's ranges, on a grid small enough for every input.
    rec.ReconstrStep = std::isnan(rec.ReconstrStep) ? 1.0 : std::clamp(rec.ReconstrStep, 1.0, 50.0);
    rec.SlideShift = std::isnan(rec.SlideShift) ? 0.0 : std::clamp(rec.SlideShift, -300.0, 300.0);
    rec.ResultWidth = 6;
    rec.ResultHeight = 5;
    rec.BaseLength = std::clamp<std::uint8_t>(rec.BaseLength, 1, 8);
    rec.SAFTDelay = std::min<std::uint16_t>(rec.SAFTDelay, 100);
    rec.LongitWaveVelocity = std::clamp<std::uint16_t>(rec.LongitWaveVelocity, 900, 9990);
    rec.TransvWaveVelocity = std::clamp<std::uint16_t>(rec.TransvWaveVelocity, 900, 9990);
    rec.WaveType = std::min<std::uint8_t>(rec.WaveType, 2);
    if (!rec.CanReconstruct()) return 0;
    fuzz::Expected([&] { rec.RunReconstruction(std::uint8_t(size % 3), 1); });
    static const TomogramColours colours = TomogramColoursOf(TColorScheme());
    (void)BuildTomogramPicture(rec, false, 60, 50, colours);
    return 0;
}
