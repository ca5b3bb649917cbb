#pragma once
// The map's filter dialogs: TMapWholeFiltersForm chooses the whole-map
// filters of Lib/MapScan, TMapBScanFiltersForm the B-section filters and
// TMapDScanFiltersForm the D-section filters of Lib/BandScan. Each exists
// once for the program, keeps its library table and the user's order from
// its first showing on, and edits only the filter list of the map it is
// given; the map window runs the passes afterwards.
#include <functional>

#include "gui/plugins/PluginFiltersForm.h"

class QCheckBox;
class TProgressForm;
class TSmoothControlForm;
struct SharedForms;

namespace calderix {
class TMapDataCell;
}

// What the three map dialogs share: the map whose lists they edit.
class TMapFiltersFormBase : public TPluginFiltersForm {
    Q_OBJECT
public:
    void SetMap(calderix::TMapDataCell* map) { map_ = map; }

protected:
    TMapFiltersFormBase(QWidget* parent, const QString& programDir, calderix::PluginKind kind, const char* name,
                        const char* groupName, QSize clientSize)
        : TPluginFiltersForm(parent, programDir, kind, name, groupName, clientSize, false) {}

    calderix::TMapDataCell* map_ = nullptr;
};

class TMapWholeFiltersForm : public TMapFiltersFormBase {
    Q_OBJECT
public:
    TMapWholeFiltersForm(QWidget* parent, const QString& programDir);

protected:
    void SetTexts() override;
    std::vector<std::string> ChosenNames() const override;
    void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) override;
};

class TMapBScanFiltersForm : public TMapFiltersFormBase {
    Q_OBJECT
public:
    TMapBScanFiltersForm(QWidget* parent, const QString& programDir);
    bool ApplyToAll() const;
    QCheckBox* ApplyToAllCheck = nullptr;

protected:
    TMapBScanFiltersForm(QWidget* parent, const QString& programDir, const char* name, QSize clientSize);
    void SetTexts() override;
    std::vector<std::string> ChosenNames() const override;
    void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) override;
};

class TMapDScanFiltersForm : public TMapBScanFiltersForm {
    Q_OBJECT
public:
    TMapDScanFiltersForm(QWidget* parent, const QString& programDir);

protected:
    void SetTexts() override;
    std::vector<std::string> ChosenNames() const override;
    void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) override;
};

// The single instances the map windows share (children of the shared forms'
// owner, made by the map's row).
struct MapForms {
    TMapWholeFiltersForm* whole = nullptr;
    TMapBScanFiltersForm* bscan = nullptr;
    TMapDScanFiltersForm* dscan = nullptr;
};
MapForms MapFormsOf(const SharedForms& shared);

// The whole-map pass of the map's filter list, run away from the window
// thread with the progress window; its cancel button abandons the pass and
// leaves the map as it was. True when the map now holds the filtered samples.
bool RunWholeMapFilters(calderix::TMapDataCell& map, TProgressForm* progress);
