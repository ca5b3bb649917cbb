// A-scan files (.dtf): counting, every record, then what the A-scan window
// does with it: the trace and its scales, a peak measure, the data copy and
// the exports.
#include "FuzzSupport.h"
#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/settings/ColorScheme.h"

using namespace calderix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "input.dtf");
    TSingleAScanDataCell record;
    int records = 0;
    fuzz::Expected([&] { records = record.CountFileRecords(path); });
    static const AScanColours colours = AScanColoursOf(TColorScheme());
    for (int k = 1; k <= records && k <= 3; ++k) {
        if (!fuzz::Expected([&] { record.LoadFileRecord(path, std::uint8_t(k)); }) || !record.Config) continue;
        const AScanTrace trace = AScanTraceOf(record);
        (void)RenderTrace(trace, 160, 80, colours, 0, 3, 255);
        (void)DrawAmplitudeScale(65, 80, trace.signalType, colours);
        (void)DrawTimeScale(trace, 225, 41, 63, "us", colours);
        (void)MeasurePeak(record, 40, 160, true);
        (void)record.CopyDataToClipboard();
        fuzz::Expected([&] { record.ExportCsv(fuzz::OutputFile("out.csv")); });
        fuzz::Expected([&] { record.ExportBinary(fuzz::OutputFile("out.lbv"), k % 2 == 0); });
        fuzz::Expected([&] { record.SaveToFile(fuzz::OutputFile("out.dtf")); });
    }
    return 0;
}
