#pragma once
// Chooses and orders the band filter plug-ins of Lib/BandScan that a band
// window applies. One instance serves every band window; it edits only the
// Filters list of the band it is given. Clicking a ticked entry below the
// first moves it up one place: the list order is the order of application.
#include "gui/plugins/PluginFiltersForm.h"

namespace calderix {
class TBandDataCell;
}

class TBScanFiltersForm : public TPluginFiltersForm {
    Q_OBJECT
public:
    TBScanFiltersForm(QWidget* parent, const QString& programDir);
    void SetBand(calderix::TBandDataCell* band);

protected:
    void SetTexts() override;
    std::vector<std::string> ChosenNames() const override;
    void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) override;

private:
    calderix::TBandDataCell* band_ = nullptr;
};
