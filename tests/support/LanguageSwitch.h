#pragma once
// Switching the program's language the way a user does: Settings > Language,
// the language chosen by (part of) its display name, OK.
#include <QComboBox>
#include <QDialog>
#include <QString>
#include <gtest/gtest.h>

#include "gui/app/LanguageSelectDialog.h"
#include "support/GuiHarness.h"

namespace calderix::test {

inline void SwitchLanguage(GuiHarness& h, const QString& name) {
    h.dialogs.QueueDialog([name](QDialog* d) {
        auto* dlg = static_cast<TLanguageSelectDialog*>(d);
        const int i = dlg->LanguageComboBox->findText(name, Qt::MatchContains);
        EXPECT_GE(i, 0) << name.toStdString();
        dlg->LanguageComboBox->setCurrentIndex(i);
        emit dlg->LanguageComboBox->activated(i);
        return int(QDialog::Accepted);
    });
    h.form->SelectLanguageActionExecute();
}

}  // namespace calderix::test
