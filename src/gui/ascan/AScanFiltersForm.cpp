/*
 * Ties the shared plug-in filter dialog to one A-scan record: the base form brings the list and
 * the libraries, while the overrides here read the record's filter names and write a new choice
 * back. SetFilterTarget has to name the record first; without one, no names are reported and
 * nothing is stored.
 */
#include "gui/ascan/AScanFiltersForm.h"

#include <QGroupBox>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/settings/Language.h"

namespace {
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }
}

TAScanFiltersForm::TAScanFiltersForm(QWidget* parent, const QString& programDir)
    : TPluginFiltersForm(parent, programDir, calderix::PluginKind::Single, "AScanFiltersForm", "AScanFiltersGroupBox",
                         QSize(259, 180), true) {}

void TAScanFiltersForm::SetFilterTarget(calderix::TSingleAScanDataCell* record) { target_ = record; }

void TAScanFiltersForm::SetTexts() {
    setWindowTitle(L(141));
    group_->setTitle(L(137));
}

std::vector<std::string> TAScanFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    if (target_)
        for (const auto& f : target_->Filters) v.push_back(f.FileName);
    return v;
}

void TAScanFiltersForm::StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) {
    if (!target_) return;
    // Rebuilt from nothing, so the record's filters follow the order of chosen, and an empty
    // choice removes them all.
    target_->Filters.clear();
    for (const auto& c : chosen) {
        calderix::TAScanFilterFunction f;
        f.Function = libraries_.FilterFunction(c.library);
        f.FileName = libraries_.Entry(c.library).fileName;
        f.Index = static_cast<std::uint8_t>(c.listPosition);
        target_->Filters.push_back(f);
    }
}
