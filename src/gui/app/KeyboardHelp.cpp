/*
 * Shows core's list of keys and clicks as a two-column grid in a dialog that lives on the stack
 * and takes its widgets with it when the function returns.
 */
#include "gui/app/KeyboardHelp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/CursorKeys.h"
#include "gui/common/Dialogs.h"
#include "gui/common/LangActions.h"

void ShowKeyboardHelp(Dialogs& dialogs, QWidget* parent) {
    QDialog dlg(parent);
    dlg.setObjectName("KeyboardHelpDialog");
    dlg.setWindowTitle(LangOr(444, "Keys and clicks"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& line : calderix::KeyboardHelpLines()) {
        // The label is read as rich text because of the bold tags, so a key such as "<" must be
        // escaped or it would be taken for markup.
        auto* keys = new QLabel("<b>" + QString::fromStdString(line.keys).toHtmlEscaped() + "</b>", &dlg);
        auto* what = new QLabel(LangOr(line.text, line.english.c_str()), &dlg);
        what->setWordWrap(true);
        grid->addWidget(keys, row, 0, Qt::AlignTop);
        grid->addWidget(what, row, 1);
        ++row;
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    // Close has the reject role, so the button box emits rejected for it and not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dialogs.Exec(&dlg);
}
