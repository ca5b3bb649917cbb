#pragma once
// The map's filter dialogs: TMapWholeFiltersForm chooses the whole-map
// filters of Lib/MapScan, TMapBScanFiltersForm the B-section filters and
// TMapDScanFiltersForm the D-section filters of Lib/BandScan. Each exists
// once for the program, keeps its library table and the user's order from
// its first showing on, and edits only the filter list of the map it is
// given; the map window runs the passes afterwards.
#include <QDialog>
#include <functional>

#include "core/plugins/FilterChoice.h"
#include "core/plugins/PluginFolder.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QWidget;
class TProgressForm;
class TSmoothControlForm;

namespace calderix {
class TMapDataCell;
}

// What the two kinds of dialog share: discovery, the check list and its order.
class TMapFiltersFormBase : public QDialog {
    Q_OBJECT
public:
    void SetMap(calderix::TMapDataCell* map) { map_ = map; }
    // The list as shown (library file names).
    QStringList ListedNames() const;
    bool IsTicked(int i) const;
    // The user ticks or unticks entry i (a tick is not a click: it moves nothing).
    void SetTicked(int i, bool on);
    // A click on entry i (the list's click event): a ticked entry below the first moves up.
    void ClickEntry(int i);
    // OK (BitBtn1Click).
    void BitBtn1Click();
    QListWidget* FiltersCheckListBox = nullptr;

protected:
    TMapFiltersFormBase(QWidget* parent, const QString& programDir, calderix::PluginKind kind, const char* name,
                        const char* groupName, QSize clientSize);
    void showEvent(QShowEvent* event) override;
    virtual void SetTexts() = 0;
    // The names of the map's chosen entries of this dialog's list.
    virtual std::vector<std::string> ChosenNames() const = 0;
    // Sets the map's list to the ticked entries, top to bottom.
    virtual void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) = 0;
    void Discover();
    void ShowChoice();

    QString programDir_;
    calderix::PluginKind kind_;
    calderix::TMapDataCell* map_ = nullptr;
    calderix::PluginFolder libraries_;
    calderix::FilterChoice choice_;
    QGroupBox* group_ = nullptr;
    QWidget* buttonsPanel_ = nullptr;
    QSize clientSize_;
    bool ticking_ = false;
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

// The single instances the map windows share.
struct MapForms {
    TMapWholeFiltersForm* whole = nullptr;
    TMapBScanFiltersForm* bscan = nullptr;
    TMapDScanFiltersForm* dscan = nullptr;
    TProgressForm* progress = nullptr;
    TSmoothControlForm* smooth = nullptr;
};

// The whole-map pass of the map's filter list, run away from the window
// thread with the progress window; its cancel button abandons the pass and
// leaves the map as it was. True when the map now holds the filtered samples.
bool RunWholeMapFilters(calderix::TMapDataCell& map, TProgressForm* progress);
