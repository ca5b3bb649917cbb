#include "gui/ascan/AScanFiltersForm.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/settings/Language.h"

namespace {
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }
}

TAScanFiltersForm::TAScanFiltersForm(QWidget* parent, const QString& programDir)
    : QDialog(parent, Qt::Tool), programDir_(programDir) {
    setObjectName("AScanFiltersForm");
    auto* lay = new QVBoxLayout(this);
    group_ = new QGroupBox(this);
    group_->setObjectName("AScanFiltersGroupBox");
    auto* gl = new QVBoxLayout(group_);
    FiltersCheckListBox = new QListWidget(group_);
    FiltersCheckListBox->setObjectName("FiltersCheckListBox");
    QFont f = FiltersCheckListBox->font();
    f.setBold(true);
    f.setPixelSize(13);
    FiltersCheckListBox->setFont(f);
    gl->addWidget(FiltersCheckListBox);
    lay->addWidget(group_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("BitBtn1");
    connect(buttons, &QDialogButtonBox::accepted, this, &TAScanFiltersForm::BitBtn1Click);
    lay->addWidget(buttons);
    connect(FiltersCheckListBox, &QListWidget::itemClicked, this, &TAScanFiltersForm::OnItemClicked);
    resize(259, 180);
}

void TAScanFiltersForm::SetFilterTarget(calderix::TSingleAScanDataCell* record) { target_ = record; }

void TAScanFiltersForm::Discover() {
    if (discovered_) return;
    discovered_ = true;
    libraries_.Discover((programDir_ + "/Lib/Single").toStdString(), calderix::PluginExportName(calderix::PluginKind::Single));
    order_.clear();
    for (std::size_t i = 0; i < libraries_.Count(); ++i) {
        order_.push_back(i);
        const auto& e = libraries_.Entry(i);
        auto* item = new QListWidgetItem(QString::fromStdString(e.fileName), FiltersCheckListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setSizeHint(QSize(0, 16));
        if (!e.Callable()) item->setToolTip(QString::fromStdString(e.error));
    }
}

QStringList TAScanFiltersForm::ListedNames() const {
    QStringList names;
    for (int i = 0; i < FiltersCheckListBox->count(); ++i) names << FiltersCheckListBox->item(i)->text();
    return names;
}

void TAScanFiltersForm::showEvent(QShowEvent* event) {
    setWindowTitle(L(141));
    group_->setTitle(L(137));
    Discover();
    for (int i = 0; i < FiltersCheckListBox->count(); ++i) {
        QListWidgetItem* item = FiltersCheckListBox->item(i);
        bool inChain = false;
        if (target_)
            for (const auto& f : target_->Filters)
                if (QString::fromStdString(f.FileName) == item->text()) inChain = true;
        item->setCheckState(inChain ? Qt::Checked : Qt::Unchecked);
    }
    // At least the dialog's own size; wider when the language's texts need it.
    adjustSize();
    resize(std::max(width(), 259), std::max(height(), 180));
    QDialog::showEvent(event);
}

void TAScanFiltersForm::ClickEntry(int i) {
    QListWidgetItem* item = FiltersCheckListBox->item(i);
    if (!item) return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    OnItemClicked(item);
}

void TAScanFiltersForm::OnItemClicked(QListWidgetItem* item) {
    const int row = FiltersCheckListBox->row(item);
    if (item->checkState() != Qt::Checked || row <= 0) return;
    // Move the checked entry up one place, in the list and in the library order alike.
    QListWidgetItem* taken = FiltersCheckListBox->takeItem(row);
    FiltersCheckListBox->insertItem(row - 1, taken);
    std::swap(order_[static_cast<std::size_t>(row)], order_[static_cast<std::size_t>(row - 1)]);
    FiltersCheckListBox->setCurrentRow(row - 1);
}

void TAScanFiltersForm::BitBtn1Click() {
    if (target_) {
        target_->Filters.clear();
        for (int i = 0; i < FiltersCheckListBox->count(); ++i) {
            if (FiltersCheckListBox->item(i)->checkState() != Qt::Checked) continue;
            const std::size_t lib = order_[static_cast<std::size_t>(i)];
            calderix::TAScanFilterFunction f;
            f.Function = libraries_.FilterFunction(lib);  // null for a library that failed: never called
            f.FileName = libraries_.Entry(lib).fileName;
            f.Index = static_cast<std::uint8_t>(i);
            target_->Filters.push_back(f);
        }
    }
    accept();
}
