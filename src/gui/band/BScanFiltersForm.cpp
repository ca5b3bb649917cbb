/*
 * Ties the general plug-in chooser to the Filters list of one band: ChosenNames reports the file
 * names now in the list, and StoreChosen rewrites the list from the user's choice.
 */
#include "gui/band/BScanFiltersForm.h"

#include <QGroupBox>

#include "core/band/BandDataCell.h"
#include "core/settings/Language.h"

namespace {
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }
}

TBScanFiltersForm::TBScanFiltersForm(QWidget* parent, const QString& programDir)
    : TPluginFiltersForm(parent, programDir, calderix::PluginKind::BandScan, "BScanFiltersForm",
                         "BScanFiltersGroupBox", QSize(259, 180), true) {}

// The band is borrowed; with null, ChosenNames is empty and StoreChosen does nothing.
void TBScanFiltersForm::SetBand(calderix::TBandDataCell* band) { band_ = band; }

void TBScanFiltersForm::SetTexts() {
    setWindowTitle(L(136));
    group_->setTitle(L(137));
}

std::vector<std::string> TBScanFiltersForm::ChosenNames() const {
    std::vector<std::string> v;
    if (band_)
        for (const auto& f : band_->Filters) v.push_back(f.FileName);
    return v;
}

void TBScanFiltersForm::StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) {
    if (!band_) return;
    // Rebuilt from nothing, so the order of chosen becomes the order of the entries and filters
    // left out disappear.
    band_->Filters.clear();
    for (const auto& c : chosen) {
        calderix::TBScanFilterEntry f;
        f.Function = libraries_.BScanFilterFunction(c.library);
        f.FileName = libraries_.Entry(c.library).fileName;
        f.Index = static_cast<std::uint8_t>(c.listPosition);
        band_->Filters.push_back(f);
    }
}
