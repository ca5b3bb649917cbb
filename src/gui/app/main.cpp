#include <QApplication>

#include "gui/app/MainForm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvane");
    QApplication::setApplicationName("Calderix");
    TMainForm form;
    form.show();
    return app.exec();
}
