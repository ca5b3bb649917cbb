#pragma once
// Chooses and orders the filter plug-ins of Lib/Single that run over an
// A-scan. Clicking a checked entry moves it up one place: the list order is
// the order of application.
#include <QDialog>
#include <vector>

#include "core/plugins/PluginFolder.h"

class QListWidget;
class QListWidgetItem;
class QGroupBox;

namespace calderix {
class TSingleAScanDataCell;
}

class TAScanFiltersForm : public QDialog {
    Q_OBJECT
public:
    TAScanFiltersForm(QWidget* parent, const QString& programDir);
    void SetFilterTarget(calderix::TSingleAScanDataCell* record);
    // The plug-ins in list order (file names).
    QStringList ListedNames() const;
    // A click on entry i, as the user makes it (checking toggles, a checked
    // entry below the first moves up).
    void ClickEntry(int i);
    QListWidget* FiltersCheckListBox;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Discover();
    void BitBtn1Click();
    void OnItemClicked(QListWidgetItem* item);
    QString programDir_;
    calderix::TSingleAScanDataCell* target_ = nullptr;
    calderix::PluginFolder libraries_;
    std::vector<std::size_t> order_;  // list position -> library entry
    bool discovered_ = false;
    QGroupBox* group_;
};
