#pragma once
// Chooses and orders the filter plug-ins of Lib/Single that run over an
// A-scan. Clicking a checked entry moves it up one place: the list order is
// the order of application.
#include "gui/plugins/PluginFiltersForm.h"

namespace calderix {
class TSingleAScanDataCell;
}

class TAScanFiltersForm : public TPluginFiltersForm {
    Q_OBJECT
public:
    TAScanFiltersForm(QWidget* parent, const QString& programDir);
    void SetFilterTarget(calderix::TSingleAScanDataCell* record);

protected:
    void SetTexts() override;
    std::vector<std::string> ChosenNames() const override;
    void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) override;

private:
    calderix::TSingleAScanDataCell* target_ = nullptr;
};
