// Pictures the command line writes: encoded in memory and then written
// through the same temporary-file-and-rename path as every record file, so a
// full disk never leaves a cut-off picture in place of the previous one.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <string_view>

#include "cli/Command.h"
#include "core/common/Errors.h"
#include "core/common/TextFile.h"

namespace calderix::cli {

void SavePng(const QImage& image, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw FileError(path, "cannot encode the picture");
    WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace calderix::cli
