/*
 * Offers the language files in a combo box and remembers the path of the one picked. The combo box
 * and paths_ are filled together by Rebuild, so an index in one is the same file in the other.
 * Choose turns such an index into the chosen path, which the caller reads after OK. The dialog
 * does not switch the language itself.
 */
#include "gui/app/LanguageSelectDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/Language.h"

TLanguageSelectDialog::TLanguageSelectDialog(QWidget* parent, const QString& programFile)
    : QDialog(parent), programFile_(programFile) {
    setObjectName("LanguageSelectDialog");
    setWindowTitle("Select Language");
    auto* lay = new QVBoxLayout(this);
    LanguageComboBox = new QComboBox(this);
    LanguageComboBox->setObjectName("LanguageComboBox");
    LanguageComboBox->setMinimumWidth(260);
    lay->addWidget(LanguageComboBox);
    LangFileLabel = new QLabel("Language file:", this);
    LangFileLabel->setObjectName("LangFileLabel");
    QFont bold = LangFileLabel->font();
    bold.setBold(true);
    LangFileLabel->setFont(bold);
    lay->addWidget(LangFileLabel);
    FullFileNameLabel = new QLabel(this);
    FullFileNameLabel->setObjectName("FullFileNameLabel");
    FullFileNameLabel->setWordWrap(true);
    FullFileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(FullFileNameLabel);
    lay->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // Rebuild has to call Choose itself.
    connect(LanguageComboBox, &QComboBox::activated, this, &TLanguageSelectDialog::Choose);
    // The size is fixed while the path label is still empty, so a long path wraps inside the
    // dialog and does not widen it. A hint of 300 by 180 gives 360 by 180.
    setFixedSize(sizeHint().expandedTo(QSize(360, 160)));
}


void TLanguageSelectDialog::Rebuild() {
    paths_.clear();
    LanguageComboBox->clear();
    // An empty choice is what the caller sees if the folder turns out to hold no language files.
    chosen_.clear();
    for (const auto& e : calderix::ListLanguageFiles(programFile_.toStdString())) {
        paths_ << QString::fromStdString(e.path);
        LanguageComboBox->addItem(QString::fromStdString(e.displayName));
    }
    // Nothing to offer: OK then leaves the current language alone. The
    // current language is pre-selected (the first file when it is not listed).
    if (!paths_.isEmpty()) {
        const std::string current = calderix::CurrentLanguageFile();
        int index = 0;
        // Comparing QFileInfo objects matches the files and not the spelling, so a relative and an
        // absolute path to one file are equal.
        for (int i = 0; i < paths_.size(); ++i)
            if (!current.empty() && QFileInfo(paths_[i]) == QFileInfo(QString::fromStdString(current))) index = i;
        LanguageComboBox->setCurrentIndex(index);
        Choose(index);
    } else {
        FullFileNameLabel->clear();
    }
}

void TLanguageSelectDialog::Choose(int index) {
    // An index outside the list leaves the earlier choice standing.
    if (index < 0 || index >= paths_.size()) return;
    chosen_ = paths_[index];
    FullFileNameLabel->setText(chosen_);
}

void TLanguageSelectDialog::showEvent(QShowEvent* event) {
    // Filling the list here also drops a pick that was cancelled the last time the same dialog was
    // open.
    Rebuild();
    QDialog::showEvent(event);
}
