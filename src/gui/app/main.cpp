#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "gui/app/MainForm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvane");
    QApplication::setApplicationName("Calderix");
    QApplication::setApplicationVersion("2.0");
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
