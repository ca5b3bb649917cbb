// Tomography results (.rtf): the record, its picture with both rulers at the
// program's own size and at the size the file asks for, the text copies and
// the exports.
#include "FuzzSupport.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramImage.h"

using namespace calderix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "input.rtf");
    TCombinatDataCell rec;
    int code = -1;
    if (!fuzz::Expected([&] { code = rec.LoadResultFile(path); }) || code != 0) return 0;
    static const TomogramColours colours = TomogramColoursOf(TColorScheme());
    (void)BuildTomogramPicture(rec, false, 80, 60, colours);
    if (rec.ResultWidth <= 64 && rec.ResultHeight <= 64) (void)BuildTomogramPicture(rec, false, 0, 0, colours);
    (void)BrightestPixel(rec.ResultData, rec.ResultWidth);
    (void)rec.CopyImageText();
    fuzz::Expected([&] { rec.SaveResultFile(fuzz::OutputFile("out.rtf")); });
    return 0;
}
