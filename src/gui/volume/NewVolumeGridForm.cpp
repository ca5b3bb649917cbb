/*
 * Collects the acquisitions of a volume in a table of file, x and y, together with the step and
 * depth to build with. Rows come in one by one or from a manifest, through AddRow in both cases,
 * and the table's text is the only copy of them. Acquisitions parses that text back and Options
 * reads the spin boxes; OK closes the dialog only when the rows parse and there is at least one.
 */
#include "gui/volume/NewVolumeGridForm.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/volume/VolumeManifest.h"
#include "gui/common/Dialogs.h"
#include "gui/volume/VolumeTexts.h"

using namespace calderix;

TNewVolumeGridForm::TNewVolumeGridForm(QWidget* parent, Dialogs* dialogs) : QDialog(parent), dialogs_(dialogs) {
    setObjectName("NewVolumeGridForm");
    setWindowTitle(VolumeText(kTextGridCaption));
    auto* v = new QVBoxLayout(this);
    GridTable = new QTableWidget(0, 3, this);
    GridTable->setObjectName("GridTable");
    GridTable->setHorizontalHeaderLabels({"file", "x_mm", "y_mm"});
    GridTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(GridTable, 1);
    auto* rowButtons = new QHBoxLayout;
    AddAcquisitionButton = new QPushButton(VolumeText(kTextAddAcquisitions), this);
    AddAcquisitionButton->setObjectName("AddAcquisitionButton");
    LoadManifestButton = new QPushButton(VolumeText(kTextLoadManifest), this);
    LoadManifestButton->setObjectName("LoadManifestButton");
    RemoveButton = new QPushButton(VolumeText(kTextRemove), this);
    RemoveButton->setObjectName("RemoveButton");
    for (auto* b : {AddAcquisitionButton, LoadManifestButton, RemoveButton}) rowButtons->addWidget(b);
    rowButtons->addStretch(1);
    v->addLayout(rowButtons);
    auto* form = new QFormLayout;
    StepSpinBox = new QDoubleSpinBox(this);
    StepSpinBox->setObjectName("StepSpinBox");
    StepSpinBox->setRange(0.5, 50.0);
    StepSpinBox->setDecimals(1);
    StepSpinBox->setValue(2.0);
    DepthSpinBox = new QDoubleSpinBox(this);
    DepthSpinBox->setObjectName("DepthSpinBox");
    DepthSpinBox->setRange(0, 10000);
    DepthSpinBox->setDecimals(0);
    DepthSpinBox->setValue(0);
    form->addRow(VolumeText(kTextStep), StepSpinBox);
    form->addRow(VolumeText(kTextDepth), DepthSpinBox);
    v->addLayout(form);
    auto* ok = new QHBoxLayout;
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton(VolumeText(kTextCancel), this);
    CancelButton->setObjectName("CancelButton");
    ok->addStretch(1);
    ok->addWidget(OkButton);
    ok->addWidget(CancelButton);
    v->addLayout(ok);
    connect(AddAcquisitionButton, &QPushButton::clicked, this, &TNewVolumeGridForm::AddAcquisitionClick);
    connect(LoadManifestButton, &QPushButton::clicked, this, &TNewVolumeGridForm::LoadManifestClick);
    connect(RemoveButton, &QPushButton::clicked, this, [this] {
        // With no current row currentRow() is -1 and nothing is removed.
        if (GridTable->currentRow() >= 0) GridTable->removeRow(GridTable->currentRow());
    });
    connect(OkButton, &QPushButton::clicked, this, &TNewVolumeGridForm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
}

void TNewVolumeGridForm::AddRow(const QString& file, double x, double y) {
    const int r = GridTable->rowCount();
    GridTable->insertRow(r);
    auto* f = new QTableWidgetItem(file);
    f->setFlags(f->flags() & ~Qt::ItemIsEditable);
    GridTable->setItem(r, 0, f);
    GridTable->setItem(r, 1, new QTableWidgetItem(QString::number(x)));
    GridTable->setItem(r, 2, new QTableWidgetItem(QString::number(y)));
}

void TNewVolumeGridForm::AddAcquisitionClick() {
    const auto choice = dialogs_->OpenFile(this, "OpenVolumeSourceDialog", "Array sources (*.gtf)|*.gtf");
    if (!choice) return;
    // The next position along x, one footprint on from the last row.
    double x = 0, y = 0;
    if (const int n = GridTable->rowCount(); n > 0) {
        x = GridTable->item(n - 1, 1)->text().toDouble() + 2 * VolumeFootprintHalfWidth();
        y = GridTable->item(n - 1, 2)->text().toDouble();
    }
    AddRow(choice->path, x, y);
}

bool TNewVolumeGridForm::LoadManifest(const QString& path) {
    std::vector<VolumeAcquisition> acq;
    try {
        acq = ReadVolumeManifest(path.toStdString());
    } catch (const std::exception& e) {
        dialogs_->Error(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    // Cleared only after the manifest has been read, so one that fails to load leaves the rows as
    // they were.
    GridTable->setRowCount(0);
    for (const auto& a : acq) AddRow(QString::fromStdString(a.source.file), a.source.x, a.source.y);
    return true;
}

void TNewVolumeGridForm::LoadManifestClick() {
    const auto choice = dialogs_->OpenFile(this, "OpenVolumeManifestDialog", VolumeText(kTextManifests) + "|*.csv");
    if (choice) LoadManifest(choice->path);
}

bool TNewVolumeGridForm::Acquisitions(std::vector<VolumeAcquisition>& out) const {
    out.clear();
    for (int r = 0; r < GridTable->rowCount(); ++r) {
        VolumeAcquisition a;
        bool okX = false, okY = false;
        a.source.file = GridTable->item(r, 0)->text().toStdString();
        // A missing cell leaves okX false, so it is refused like text that is not a number.
        a.source.x = GridTable->item(r, 1) ? GridTable->item(r, 1)->text().toDouble(&okX) : 0;
        a.source.y = GridTable->item(r, 2) ? GridTable->item(r, 2)->text().toDouble(&okY) : 0;
        if (!okX || !okY) {
            dialogs_->Error(const_cast<TNewVolumeGridForm*>(this), windowTitle(),
                            QString("Row %1: the position must be two numbers of millimetres.").arg(r + 1));
            return false;
        }
        // Counted from 1 as in the message above, so the third row is "row 3".
        a.where = "row " + std::to_string(r + 1);
        out.push_back(std::move(a));
    }
    // An empty table gives false too, with no message.
    return !out.empty();
}

VolumeBuildOptions TNewVolumeGridForm::Options() const {
    VolumeBuildOptions o;
    o.step = StepSpinBox->value();
    // 0 stands for no depth given: o.depth then keeps its default.
    if (DepthSpinBox->value() > 0) o.depth = DepthSpinBox->value();
    return o;
}

// The list serves only as a check and is dropped; Acquisitions reads the table again on its next
// call.
void TNewVolumeGridForm::OkClick() {
    std::vector<VolumeAcquisition> acq;
    if (Acquisitions(acq)) accept();
}
