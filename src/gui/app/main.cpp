#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstring>
#include <iostream>

#include "core/common/Version.h"
#include "gui/app/MainForm.h"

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
    form.show();
    // Record files named on the command line open in their windows once the
    // frame has finished starting.
    const QStringList files = app.arguments().mid(1);
    QTimer::singleShot(0, &form, [&form, files] {
        for (const QString& f : files) form.OpenFileByExtension(f);
    });
    return app.exec();
}
