#pragma once
// Chooses and orders the band filter plug-ins of Lib/BandScan that a band
// window applies. One instance serves every band window; it edits only the
// Filters list of the band it is given. Clicking a ticked entry below the
// first moves it up one place: the list order is the order of application.
// A plug-in that did not load or lacks its export is listed greyed out and
// can be neither ticked nor called.
#include <QDialog>
#include <vector>

#include "core/plugins/PluginFolder.h"

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace calderix {
class TBandDataCell;
}

class TBScanFiltersForm : public QDialog {
    Q_OBJECT
public:
    TBScanFiltersForm(QWidget* parent, const QString& programDir);
    void SetBand(calderix::TBandDataCell* band);
    // The plug-ins in list order (file names).
    QStringList ListedNames() const;
    // A click on entry i as the user makes it: the tick toggles, and a ticked
    // entry below the first moves up.
    void ClickEntry(int i);

    QGroupBox* BScanFiltersGroupBox;
    QListWidget* FiltersCheckListBox;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Discover();
    void BitBtn1Click();
    void OnItemClicked(QListWidgetItem* item);
    QString programDir_;
    calderix::TBandDataCell* band_ = nullptr;
    calderix::PluginFolder libraries_;
    std::vector<std::size_t> order_;  // list position -> library entry
};
