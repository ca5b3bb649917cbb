#include "gui/map/MapFiltersForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "core/map/MapDataCell.h"
#include "core/settings/Language.h"
#include "gui/app/ProgressForm.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}  // namespace

TMapFiltersFormBase::TMapFiltersFormBase(QWidget* parent, const QString& programDir, PluginKind kind,
                                         const char* name, const char* groupName, QSize clientSize)
    : QDialog(parent, Qt::Tool), programDir_(programDir), kind_(kind), clientSize_(clientSize) {
    setObjectName(name);
    auto* lay = new QVBoxLayout(this);
    group_ = new QGroupBox(this);
    group_->setObjectName(groupName);
    auto* gl = new QVBoxLayout(group_);
    FiltersCheckListBox = new QListWidget(group_);
    FiltersCheckListBox->setObjectName("FiltersCheckListBox");
    QFont f = FiltersCheckListBox->font();
    f.setBold(true);
    f.setPixelSize(13);
    FiltersCheckListBox->setFont(f);
    gl->addWidget(FiltersCheckListBox);
    lay->addWidget(group_, 1);
    buttonsPanel_ = new QWidget(this);
    buttonsPanel_->setObjectName("ModalButtonsPanel");
    auto* bl = new QHBoxLayout(buttonsPanel_);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addStretch(1);
    auto* ok = new QPushButton("OK", buttonsPanel_);
    ok->setObjectName("BitBtn1");
    ok->setDefault(true);
    bl->addWidget(ok);
    lay->addWidget(buttonsPanel_);
    connect(ok, &QPushButton::clicked, this, &TMapFiltersFormBase::BitBtn1Click);
    connect(FiltersCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (ticking_) return;
        const int row = FiltersCheckListBox->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < choice_.Count())
            choice_.SetTicked(static_cast<std::size_t>(row), item->checkState() == Qt::Checked);
        // The tick of this press is not a click on a ticked entry.
        item->setData(Qt::UserRole, true);
    });
    connect(FiltersCheckListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->data(Qt::UserRole).toBool()) {
            item->setData(Qt::UserRole, false);
            return;
        }
        ClickEntry(FiltersCheckListBox->row(item));
    });
    resize(clientSize_);
}

void TMapFiltersFormBase::Discover() {
    // Discovery runs while the table is empty, so plug-ins put into an empty
    // folder are found at the next showing.
    if (libraries_.Count() > 0) return;
    FiltersCheckListBox->clear();
    libraries_.Discover((programDir_ + "/" + PluginFolderName(kind_)).toStdString(), PluginExportName(kind_));
    choice_.Reset(libraries_.Count());
}

void TMapFiltersFormBase::ShowChoice() {
    ticking_ = true;
    FiltersCheckListBox->clear();
    for (std::size_t i = 0; i < choice_.Count(); ++i) {
        const auto& e = libraries_.Entry(choice_.LibraryAt(i));
        auto* item = new QListWidgetItem(QString::fromStdString(e.fileName), FiltersCheckListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setSizeHint(QSize(0, 16));
        item->setCheckState(choice_.Ticked(i) ? Qt::Checked : Qt::Unchecked);
        if (!e.Callable()) item->setToolTip(QString::fromStdString(e.error));
    }
    ticking_ = false;
}

void TMapFiltersFormBase::showEvent(QShowEvent* event) {
    SetTexts();
    Discover();
    std::vector<std::string> names;
    for (const auto& e : libraries_.Entries()) names.push_back(e.fileName);
    choice_.TickByNames(names, map_ ? ChosenNames() : std::vector<std::string>{});
    ShowChoice();
    adjustSize();
    resize(std::max(width(), clientSize_.width()), std::max(height(), clientSize_.height()));
    QDialog::showEvent(event);
}

QStringList TMapFiltersFormBase::ListedNames() const {
    QStringList names;
    for (int i = 0; i < FiltersCheckListBox->count(); ++i) names << FiltersCheckListBox->item(i)->text();
    return names;
}

bool TMapFiltersFormBase::IsTicked(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < choice_.Count() && choice_.Ticked(static_cast<std::size_t>(i));
}

void TMapFiltersFormBase::SetTicked(int i, bool on) {
    if (i < 0 || static_cast<std::size_t>(i) >= choice_.Count()) return;
    choice_.SetTicked(static_cast<std::size_t>(i), on);
    ticking_ = true;
    FiltersCheckListBox->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    ticking_ = false;
}

void TMapFiltersFormBase::ClickEntry(int i) {
    if (i < 0 || !choice_.Click(static_cast<std::size_t>(i))) return;
    ShowChoice();
    FiltersCheckListBox->setCurrentRow(i - 1);
}

void TMapFiltersFormBase::BitBtn1Click() {
    if (map_) StoreChosen(choice_.TickedInOrder());
    accept();
}

// ---- whole map ----

TMapWholeFiltersForm::TMapWholeFiltersForm(QWidget* parent, const QString& programDir)
    : TMapFiltersFormBase(parent, programDir, PluginKind::MapScan, "MapWholeFiltersForm", "MapFiltersGroupBox",
                          QSize(259, 180)) {}

void TMapWholeFiltersForm::SetTexts() {
    setWindowTitle(L(140));
    group_->setTitle(L(140));
}

std::vector<std::string> TMapWholeFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    for (const auto& f : map_->MapFilters) v.push_back(f.FileName);
    return v;
}

void TMapWholeFiltersForm::StoreChosen(const std::vector<FilterChoice::Chosen>& chosen) {
    map_->MapFilters.clear();
    for (const auto& c : chosen)
        map_->MapFilters.push_back({libraries_.MapFilterFunction(c.library), libraries_.Entry(c.library).fileName,
                                    static_cast<std::uint8_t>(c.listPosition)});
}

// ---- B-section ----

TMapBScanFiltersForm::TMapBScanFiltersForm(QWidget* parent, const QString& programDir)
    : TMapBScanFiltersForm(parent, programDir, "MapBScanFiltersForm", QSize(267, 214)) {}

TMapBScanFiltersForm::TMapBScanFiltersForm(QWidget* parent, const QString& programDir, const char* name,
                                           QSize clientSize)
    : TMapFiltersFormBase(parent, programDir, PluginKind::BandScan, name, "BScanFiltersGroupBox", clientSize) {
    ApplyToAllCheck = new QCheckBox(buttonsPanel_);
    ApplyToAllCheck->setObjectName("ApplyToAllCheck");
    static_cast<QHBoxLayout*>(buttonsPanel_->layout())->insertWidget(0, ApplyToAllCheck);
    ApplyToAllCheck->setVisible(true);
}

bool TMapBScanFiltersForm::ApplyToAll() const { return ApplyToAllCheck->isChecked(); }

void TMapBScanFiltersForm::SetTexts() {
    setWindowTitle(L(136));
    group_->setTitle(L(137));
    ApplyToAllCheck->setText(L(138));
}

std::vector<std::string> TMapBScanFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    for (const auto& f : map_->BSectionFilters) v.push_back(f.FileName);
    return v;
}

void TMapBScanFiltersForm::StoreChosen(const std::vector<FilterChoice::Chosen>& chosen) {
    map_->BSectionFilters.clear();
    for (const auto& c : chosen)
        map_->BSectionFilters.push_back({libraries_.BScanFilterFunction(c.library),
                                         libraries_.Entry(c.library).fileName,
                                         static_cast<std::uint8_t>(c.listPosition)});
}

// ---- D-section ----

TMapDScanFiltersForm::TMapDScanFiltersForm(QWidget* parent, const QString& programDir)
    : TMapBScanFiltersForm(parent, programDir, "MapDScanFiltersForm", QSize(259, 180)) {}

void TMapDScanFiltersForm::SetTexts() {
    TMapBScanFiltersForm::SetTexts();
    setWindowTitle(L(139));
    group_->setTitle(L(137));
}

std::vector<std::string> TMapDScanFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    for (const auto& f : map_->DSectionFilters) v.push_back(f.FileName);
    return v;
}

void TMapDScanFiltersForm::StoreChosen(const std::vector<FilterChoice::Chosen>& chosen) {
    map_->DSectionFilters.clear();
    for (const auto& c : chosen)
        map_->DSectionFilters.push_back({libraries_.BScanFilterFunction(c.library),
                                         libraries_.Entry(c.library).fileName,
                                         static_cast<std::uint8_t>(c.listPosition)});
}

// ---- the whole-map pass ----

bool RunWholeMapFilters(TMapDataCell& map, TProgressForm* progress) {
    MapFilterJob job(map);
    const std::size_t total = job.FilterCount();
    if (total == 0 || !progress) {
        for (std::size_t i = 0; i < total; ++i) job.RunFilter(i);
        job.Commit(map);
        return true;
    }
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    // A plug-in call cannot be interrupted: the worker stops between filters.
    std::thread worker([&] {
        for (std::size_t i = 0; i < total && !stop.load(); ++i) {
            job.RunFilter(i);
            done.store(i + 1);
        }
        finished.store(true);
    });
    progress->SetCancellable(true);
    progress->Show();
    progress->ResetProgress();
    while (!finished.load()) {
        progress->SetProgress(static_cast<double>(done.load()), static_cast<double>(total));
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (progress->CancelRequested()) stop.store(true);
        if (!finished.load()) QThread::msleep(5);
    }
    worker.join();
    const bool cancelled = progress->CancelRequested() || stop.load();
    progress->SetCancellable(false);
    progress->Hide();
    if (cancelled) return false;
    job.Commit(map);
    return true;
}
