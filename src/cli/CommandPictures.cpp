// Pictures of the command line, through the desktop libraries: PNG writing,
// the tomogram picture with its rulers, and the `render` command.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <string_view>

#include "cli/Command.h"
#include "core/common/Errors.h"
#include "core/common/TextFile.h"
#include "core/tomography/TomogramImage.h"
#include "paint/Paint.h"

namespace calderix::cli {

// Pictures are encoded in memory and then written through the same
// temporary-file-and-rename path as every record file, so a full disk never
// leaves a cut-off picture in place of the previous one.
void SavePng(const QImage& image, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw FileError(path, "cannot encode the picture");
    WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void WriteTomogramPng(const TomogramPicture& pic, const std::string& file) {
    ScopedPaintApplication gui;
    QImage out(pic.totalWidth, pic.totalHeight, QImage::Format_RGB32);
    out.fill(SchemeColour(pic.colours.dimensionBackground));
    {
        QPainter p(&out);
        p.drawImage(pic.imageX, pic.imageY, ToQImage(pic.image));
        p.drawImage(pic.depthRulerX, pic.depthRulerY, RenderDisplayList(pic.depthRuler));
        p.drawImage(pic.widthRulerX, pic.widthRulerY, RenderDisplayList(pic.widthRuler));
        p.drawImage(pic.scaleX, 0, RenderDisplayList(pic.colourScale));
    }
    SavePng(out, file);
}

void RequireDesktopLibraries(const std::string&) {}

namespace {

const CommandRegistration renderCmd(
    {"render",
     "  calderix-cli render FILE [--record K] -o IMAGE.png [--size WxH] [options]   picture of a record\n"
     "               --view trace (.dtf); band|trace (.btf); plan|bsection|dsection|trace (.mtf)\n"
     "               --gradation 0..3  --lower 0..255  --upper 0..255  --smooth 0..5\n"
     "               --depth SAMPLE (map plan)  --scheme colorscheme.cfg\n"
     "               --velocity M/S  --time-zero US  --no-probe-calibration   the depth model (see report)\n"
     "               a map plan keeps the shape of its ground (nodes their steps apart) unless --stretch\n"
     "               without --size a band is drawn wide enough to show all its A-scans\n"
     "               .gtf/.rtf: [--size WxH] [--gradation 0..3] [--stretch]   square pixels unless --stretch",
     [](const Args& a) { return DispatchFileVerb("render", a); }});

}  // namespace
}  // namespace calderix::cli
