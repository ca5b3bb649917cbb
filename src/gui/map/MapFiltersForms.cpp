/*
 * Lets the user choose a map's filters in three dialogs and runs the whole-map choice over the
 * samples. The dialogs share the list, library table and OK handling of TPluginFiltersForm; each
 * adds its texts and the one filter list it reads when shown and replaces on OK. SetMap must come
 * before showing, since without a map nothing is read or stored. RunWholeMapFilters does not use
 * the dialogs: it works from the map through a MapFilterJob and commits the result only when the
 * pass was not cancelled.
 */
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
#include "gui/common/BackgroundJob.h"
#include "gui/common/ProgressForm.h"
#include "gui/common/SharedForms.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}  // namespace

// ---- whole map ----

TMapWholeFiltersForm::TMapWholeFiltersForm(QWidget* parent, const QString& programDir)
    : TMapFiltersFormBase(parent, programDir, PluginKind::MapScan, "MapWholeFiltersForm", "MapFiltersGroupBox",
                          QSize(259, 180)) {}

void TMapWholeFiltersForm::SetTexts() {
    setWindowTitle(L(140));
    group_->setTitle(L(140));
}

// The file names are what ties the stored filters to the dialog's entries when it is next shown.
std::vector<std::string> TMapWholeFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    if (map_)
        for (const auto& f : map_->MapFilters) v.push_back(f.FileName);
    return v;
}

void TMapWholeFiltersForm::StoreChosen(const std::vector<FilterChoice::Chosen>& chosen) {
    if (!map_) return;
    // The old list is replaced, not extended, so OK with nothing ticked leaves the map without
    // whole-map filters. c.library indexes the library table, while c.listPosition is the place in
    // the user's order.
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
    // Position 0 is in front of the stretch, which keeps the box at the left and the buttons at
    // the right. The cast relies on the base constructor having given the panel a QHBoxLayout.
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
    if (map_)
        for (const auto& f : map_->BSectionFilters) v.push_back(f.FileName);
    return v;
}

void TMapBScanFiltersForm::StoreChosen(const std::vector<FilterChoice::Chosen>& chosen) {
    if (!map_) return;
    map_->BSectionFilters.clear();
    for (const auto& c : chosen)
        map_->BSectionFilters.push_back({libraries_.BScanFilterFunction(c.library),
                                         libraries_.Entry(c.library).fileName,
                                         static_cast<std::uint8_t>(c.listPosition)});
}

// ---- D-section ----

TMapDScanFiltersForm::TMapDScanFiltersForm(QWidget* parent, const QString& programDir)
    : TMapBScanFiltersForm(parent, programDir, "MapDScanFiltersForm", QSize(259, 180)) {}

// The base call also sets the text of the apply-to-all box; the window title it sets is then
// replaced.
void TMapDScanFiltersForm::SetTexts() {
    TMapBScanFiltersForm::SetTexts();
    setWindowTitle(L(139));
    group_->setTitle(L(137));
}

std::vector<std::string> TMapDScanFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    if (map_)
        for (const auto& f : map_->DSectionFilters) v.push_back(f.FileName);
    return v;
}

// Overridden because the inherited version would put this choice into the B-section list. The
// functions still come from BScanFilterFunction, as both dialogs use the BandScan libraries.
void TMapDScanFiltersForm::StoreChosen(const std::vector<FilterChoice::Chosen>& chosen) {
    if (!map_) return;
    map_->DSectionFilters.clear();
    for (const auto& c : chosen)
        map_->DSectionFilters.push_back({libraries_.BScanFilterFunction(c.library),
                                         libraries_.Entry(c.library).fileName,
                                         static_cast<std::uint8_t>(c.listPosition)});
}

// The names must match those given in the constructors. A D-section dialog is also a
// TMapBScanFiltersForm, so the type alone would not tell the two apart.
MapForms MapFormsOf(const SharedForms& shared) {
    return {shared.Find<TMapWholeFiltersForm>("MapWholeFiltersForm"), shared.Find<TMapBScanFiltersForm>("MapBScanFiltersForm"),
            shared.Find<TMapDScanFiltersForm>("MapDScanFiltersForm")};
}

// ---- the whole-map pass ----

bool RunWholeMapFilters(TMapDataCell& map, TProgressForm* progress) {
    MapFilterJob job(map);
    const std::size_t total = job.FilterCount();
    // With no filters, or no progress window, the work is done on the calling thread and cannot be
    // cancelled. An empty list still commits and counts as success.
    if (total == 0 || !progress) {
        for (std::size_t i = 0; i < total; ++i) job.RunFilter(i);
        job.Commit(map);
        return true;
    }
    // A plug-in call cannot be interrupted: the worker stops between filters.
    BackgroundJob worker;
    worker.SetProgressInterval(20);
    // The cancel button is polled here, at progress reports, and passed on to the worker.
    worker.progressed = [progress, &worker](int done, int total) {
        progress->SetProgress(static_cast<double>(done), static_cast<double>(total));
        if (progress->CancelRequested()) worker.Cancel();
    };
    progress->SetCancellable(true);
    progress->Show();
    progress->ResetProgress();
    // With 3 filters the reports are 0, 1, 2 and 3 of 3. A cancel during the second lets it
    // finish, and the third is not started.
    const bool ran = worker.RunAndWait([&job, total](BackgroundJob::Control& c) {
        c.Progress(0, static_cast<int>(total));
        for (std::size_t i = 0; i < total && !c.Cancelled(); ++i) {
            job.RunFilter(i);
            c.Progress(static_cast<int>(i + 1), static_cast<int>(total));
        }
    });
    // A cancel pressed during the last filter comes too late to stop the loop, but is still
    // honoured here: the job is dropped without a commit.
    const bool cancelled = progress->CancelRequested() || !ran;
    progress->SetCancellable(false);
    progress->Hide();
    if (cancelled) return false;
    job.Commit(map);
    return true;
}
