/*
 * Passes messages and questions on to Dialogs as QString, read as UTF-8, and shows waiting through
 * Qt's application-wide override cursor.
 */
#include "gui/common/GuiNotifier.h"

#include <QApplication>
#include <QCursor>

#include "gui/common/Dialogs.h"

void GuiNotifier::Error(const std::string& caption, const std::string& text) {
    dialogs_.Error(parent_, QString::fromStdString(caption), QString::fromStdString(text));
}

bool GuiNotifier::AskYesNo(const std::string& caption, const std::string& text) {
    return dialogs_.AskYesNo(parent_, QString::fromStdString(caption), QString::fromStdString(text));
}

// Override cursors stack: each true pushes one and each false pops one, so nested calls must
// balance.
void GuiNotifier::Hourglass(bool on) {
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

HourglassCursor::HourglassCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
HourglassCursor::~HourglassCursor() { QApplication::restoreOverrideCursor(); }
