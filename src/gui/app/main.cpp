#include <QApplication>
#include <QEvent>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/common/Environment.h"
#include "core/common/Version.h"
#include "gui/app/MainForm.h"
#include "gui/app/StandardIconCache.h"

namespace {

// What `calderix --help` prints; the manual page is made from it too.
const char* const kHelpText =
    "calderix - desktop companion of the low-frequency ultrasonic flaw detector and tomograph\n"
    "\n"
    "Usage: calderix [OPTION]... [FILE]...\n"
    "\n"
    "Reads what the instrument stored (configurations, A-scans, B-scan bands,\n"
    "C-scan maps), writes configurations back, collects array-probe acquisitions,\n"
    "reconstructs tomograms by synthetic aperture focusing, and shows, filters,\n"
    "exports and prints all of it.\n"
    "\n"
    "Each FILE opens in a window of its kind, chosen by its extension:\n"
    "  .dtf  A-scans            .btf  bands (B-scans)     .mtf  maps (C-scans)\n"
    "  .ctf  configurations     .gtf  array acquisitions  .rtf  tomograms\n"
#if defined(CALDERIX_HAVE_VOLUME)
    "  .vti  tomography volumes\n"
#endif
    "\n"
    "Options:\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "The options of Qt programs (for example -platform, -style) are understood too.\n"
    "\n"
    "Files:\n"
    "  Langs/*.txt next to the program   language files\n"
    "  Lib/Single, Lib/BandScan, Lib/MapScan next to the program   filter plug-ins\n"
    "  colorscheme.cfg   the colour scheme: the current folder's copy when there is one,\n"
    "                    else the user's (~/.config/Orvane/Calderix)\n"
    "\n"
    "See also: calderix-cli(1), the same records without windows.\n";

// Writes a file once the window has painted for the first time and that paint
// has reached the screen (the next turn of the event loop). Start-up
// measurements wait for it; CALDERIX_FIRST_PAINT_FILE names the file.
class FirstPaintMarker : public QObject {
public:
    FirstPaintMarker(QWidget* window, QString path) : QObject(window), path_(std::move(path)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QSaveFile f(path_);
                if (f.open(QIODevice::WriteOnly)) {
                    f.write("painted\n");
                    f.commit();
                }
            });
        }
        return false;
    }

private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << calderix::VersionLine("calderix") << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kHelpText;
            return 0;
        }
    }
    // Before Qt looks for the user's folders: without HOME they would begin at
    // the root of the file system.
    MainFormOptions options;
    options.settingsKept = calderix::EnsureUserHome();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(calderix::kOrganisationName);
    QApplication::setApplicationName(calderix::kApplicationName);
    QApplication::setApplicationVersion(QString::fromUtf8(calderix::kProgramVersion.data(),
                                                          static_cast<qsizetype>(calderix::kProgramVersion.size())));
    QApplication::setDesktopFileName("calderix");
    InstallStandardIconCache();
    TMainForm form(options);
    if (const char* marker = std::getenv("CALDERIX_FIRST_PAINT_FILE"); marker && *marker)
        new FirstPaintMarker(&form, QString::fromLocal8Bit(marker));
    form.show();
    // Record files named on the command line open in their windows once the
    // frame has finished starting.
    const QStringList files = app.arguments().mid(1);
    QTimer::singleShot(0, &form, [&form, files] {
        for (const QString& f : files) form.OpenFileByExtension(f);
    });
    return app.exec();
}
