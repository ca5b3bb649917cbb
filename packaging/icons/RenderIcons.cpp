// Draws the program icon as PNG files for the desktop's icon theme:
//   calderix-icons OUTDIR SIZE...  ->  OUTDIR/<size>x<size>/calderix.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "gui/common/Icons.h"

// Returns 2 for bad arguments and 1 when a folder or file can't be written. It stops at the first
// failure, so icons of earlier sizes stay on disk.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: calderix-icons OUTDIR SIZE...\n");
        return 2;
    }
    // Qt takes the options it knows, such as -platform, out of argc and argv here, before the loop
    // reads them.
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "calderix-icons: bad size %s\n", argv[i]);
            return 2;
        }
        // Both %1 take the same number: 48 gives OUTDIR/48x48.
        const QString folder = out + QString("/%1x%1").arg(size);
        // mkpath also succeeds when the folder exists, so a second run overwrites the icons.
        if (!QDir().mkpath(folder) || !Icons::ProgramImage(size).save(folder + "/calderix.png", "PNG")) {
            std::fprintf(stderr, "calderix-icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
