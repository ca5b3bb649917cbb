#include "gui/band/BScanFiltersForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/band/BandDataCell.h"
#include "core/settings/Language.h"

namespace {
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }
}

TBScanFiltersForm::TBScanFiltersForm(QWidget* parent, const QString& programDir)
    : QDialog(parent, Qt::Tool), programDir_(programDir) {
    setObjectName("BScanFiltersForm");
    auto* lay = new QVBoxLayout(this);
    BScanFiltersGroupBox = new QGroupBox(this);
    BScanFiltersGroupBox->setObjectName("BScanFiltersGroupBox");
    auto* gl = new QVBoxLayout(BScanFiltersGroupBox);
    FiltersCheckListBox = new QListWidget(BScanFiltersGroupBox);
    FiltersCheckListBox->setObjectName("FiltersCheckListBox");
    QFont f = FiltersCheckListBox->font();
    f.setBold(true);
    f.setPixelSize(13);
    FiltersCheckListBox->setFont(f);
    gl->addWidget(FiltersCheckListBox);
    lay->addWidget(BScanFiltersGroupBox, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName("ModalButtonsPanel");
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    BitBtn1 = new QPushButton("OK", panel);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    pl->addStretch(1);
    pl->addWidget(BitBtn1);
    lay->addWidget(panel);
    connect(BitBtn1, &QPushButton::clicked, this, &TBScanFiltersForm::BitBtn1Click);
    connect(FiltersCheckListBox, &QListWidget::itemClicked, this, &TBScanFiltersForm::OnItemClicked);
    resize(259, 180);
}

void TBScanFiltersForm::SetBand(calderix::TBandDataCell* band) { band_ = band; }

// Runs while no plug-in has been found, so plug-ins put into an empty folder
// are found at the next showing; once found, the table stays for the run.
void TBScanFiltersForm::Discover() {
    if (libraries_.Count() > 0) return;
    FiltersCheckListBox->clear();
    order_.clear();
    libraries_.Discover((programDir_ + "/Lib/BandScan").toStdString(),
                        calderix::PluginExportName(calderix::PluginKind::BandScan));
    for (std::size_t i = 0; i < libraries_.Count(); ++i) {
        order_.push_back(i);
        const auto& e = libraries_.Entry(i);
        auto* item = new QListWidgetItem(QString::fromStdString(e.fileName), FiltersCheckListBox);
        item->setSizeHint(QSize(0, 16));
        if (e.Callable()) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else {
            item->setFlags(Qt::NoItemFlags);  // greyed out: never ticked, never called
            item->setToolTip(QString::fromStdString(e.error));
        }
    }
}

QStringList TBScanFiltersForm::ListedNames() const {
    QStringList names;
    for (int i = 0; i < FiltersCheckListBox->count(); ++i) names << FiltersCheckListBox->item(i)->text();
    return names;
}

void TBScanFiltersForm::showEvent(QShowEvent* event) {
    setWindowTitle(L(136));
    BScanFiltersGroupBox->setTitle(L(137));
    Discover();
    for (int i = 0; i < FiltersCheckListBox->count(); ++i) {
        QListWidgetItem* item = FiltersCheckListBox->item(i);
        if (!(item->flags() & Qt::ItemIsUserCheckable)) continue;
        bool chosen = false;
        if (band_)
            for (const auto& f : band_->Filters)
                if (QString::fromStdString(f.FileName) == item->text()) chosen = true;
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    // At least the dialog's own size; wider when the language's texts need it.
    adjustSize();
    resize(std::max(width(), 259), std::max(height(), 180));
    QDialog::showEvent(event);
}

void TBScanFiltersForm::ClickEntry(int i) {
    QListWidgetItem* item = FiltersCheckListBox->item(i);
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    OnItemClicked(item);
}

void TBScanFiltersForm::OnItemClicked(QListWidgetItem* item) {
    const int row = FiltersCheckListBox->row(item);
    if (item->checkState() != Qt::Checked || row <= 0) return;
    // Move the ticked entry up one place, in the list and in the library order alike.
    QListWidgetItem* taken = FiltersCheckListBox->takeItem(row);
    FiltersCheckListBox->insertItem(row - 1, taken);
    std::swap(order_[static_cast<std::size_t>(row)], order_[static_cast<std::size_t>(row - 1)]);
    FiltersCheckListBox->setCurrentRow(row - 1);
}

void TBScanFiltersForm::BitBtn1Click() {
    if (band_) {
        band_->Filters.clear();
        for (int i = 0; i < FiltersCheckListBox->count(); ++i) {
            if (FiltersCheckListBox->item(i)->checkState() != Qt::Checked) continue;
            const std::size_t lib = order_[static_cast<std::size_t>(i)];
            calderix::TBScanFilterEntry f;
            f.Function = libraries_.BScanFilterFunction(lib);
            if (!f.Function) continue;  // a library without its export is never called
            f.FileName = libraries_.Entry(lib).fileName;
            f.Index = static_cast<std::uint8_t>(i);
            band_->Filters.push_back(f);
        }
    }
    accept();
}
