/*
 * Asks for a probe position and a manifest path, and closes with OK only when a path is given.
 * SetChoice fills the fields beforehand and X, Y and Manifest read them afterwards; the widgets
 * are the only store of these values. The file choice goes through `dialogs`, which must stay
 * valid as long as the form is in use.
 */
#include "gui/volume/AcquireAtPositionForm.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/Dialogs.h"
#include "gui/volume/VolumeTexts.h"

TAcquireAtPositionForm::TAcquireAtPositionForm(QWidget* parent, Dialogs* dialogs) : QDialog(parent), dialogs_(dialogs) {
    setObjectName("AcquireAtPositionForm");
    setWindowTitle(VolumeText(kTextAcquireAtPositionCaption));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Typed values and those from SetChoice are both held to this range and to one decimal: 12.34
    // is kept as 12.3.
    auto spin = [&](const char* name) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(name);
        s->setRange(-100000, 100000);
        s->setDecimals(1);
        return s;
    };
    ProbeXSpinBox = spin("ProbeXSpinBox");
    ProbeYSpinBox = spin("ProbeYSpinBox");
    form->addRow(VolumeText(kTextProbeX), ProbeXSpinBox);
    form->addRow(VolumeText(kTextProbeY), ProbeYSpinBox);
    auto* manifest = new QHBoxLayout;
    ManifestEdit = new QLineEdit(this);
    ManifestEdit->setObjectName("ManifestEdit");
    ManifestEdit->setMinimumWidth(320);
    ChooseManifestButton = new QPushButton(VolumeText(kTextChoose), this);
    ChooseManifestButton->setObjectName("ChooseManifestButton");
    manifest->addWidget(ManifestEdit, 1);
    manifest->addWidget(ChooseManifestButton);
    form->addRow(VolumeText(kTextGridManifest), manifest);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton(VolumeText(kTextCancel), this);
    CancelButton->setObjectName("CancelButton");
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    v->addLayout(buttons);
    connect(ChooseManifestButton, &QPushButton::clicked, this, &TAcquireAtPositionForm::ChooseManifestClick);
    connect(OkButton, &QPushButton::clicked, this, &TAcquireAtPositionForm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TAcquireAtPositionForm::SetChoice(double x, double y, const QString& manifest) {
    ProbeXSpinBox->setValue(x);
    ProbeYSpinBox->setValue(y);
    ManifestEdit->setText(manifest);
}

double TAcquireAtPositionForm::X() const { return ProbeXSpinBox->value(); }
double TAcquireAtPositionForm::Y() const { return ProbeYSpinBox->value(); }
// Trimmed, so a field of spaces counts as empty in OkClick.
QString TAcquireAtPositionForm::Manifest() const { return ManifestEdit->text().trimmed(); }

void TAcquireAtPositionForm::ChooseManifestClick() {
    const auto choice = dialogs_->SaveFile(this, "SaveManifestDialog", VolumeText(kTextManifests) + "|*.csv", "grid.csv");
    if (!choice) return;
    QString path = choice->path;
    // The ending is added only where it is missing, whatever its case: "grid" becomes "grid.csv",
    // while "GRID.CSV" stays as it is.
    if (!path.endsWith(".csv", Qt::CaseInsensitive)) path += ".csv";
    ManifestEdit->setText(path);
}

// With no manifest, OK asks for one first. If that choice is cancelled the path is still empty and
// the dialog stays open; if one is picked, the form closes without a second click.
void TAcquireAtPositionForm::OkClick() {
    if (Manifest().isEmpty()) {
        ChooseManifestClick();
        if (Manifest().isEmpty()) return;
    }
    accept();
}
