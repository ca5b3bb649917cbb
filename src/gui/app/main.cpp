#include <QApplication>
#include <QEvent>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/common/Version.h"
#include "gui/app/MainForm.h"

namespace {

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
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << calderix::VersionLine("calderix") << "\n";
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvane");
    QApplication::setApplicationName("Calderix");
    QApplication::setApplicationVersion(QString::fromUtf8(calderix::kProgramVersion.data(),
                                                          static_cast<qsizetype>(calderix::kProgramVersion.size())));
    QApplication::setDesktopFileName("calderix");
    TMainForm form;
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
