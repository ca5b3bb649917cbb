#pragma once
// The filter dialogs of the A-scan, band and map windows: each chooses and
// orders the filter plug-ins of one library folder for the record it is
// given. The list order is the order of application: a click on a ticked
// entry below the first moves it up one place. A plug-in that did not load
// or lacks its export is listed greyed out with the reason as its hint, and
// can be neither ticked nor called. Each dialog exists once for the program
// and keeps its library table and the user's order from its first showing on.
#include <QDialog>
#include <QSize>
#include <string>
#include <vector>

#include "core/plugins/FilterChoice.h"
#include "core/plugins/PluginFolder.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QWidget;

class TPluginFiltersForm : public QDialog {
    Q_OBJECT
public:
    // The libraries of the list, top to bottom (file names; each entry shows
    // the library's description beside its name).
    QStringList ListedNames() const;
    QString EntryText(int i) const;
    bool IsTicked(int i) const;
    // The user ticks or unticks entry i; a greyed entry stays unticked.
    void SetTicked(int i, bool on);
    // A click on entry i as the user makes it. In a list whose ticks are
    // clicks (A-scan and band filters) the tick toggles first; then a ticked
    // entry below the first moves up.
    void ClickEntry(int i);
    // OK: the record's list becomes the ticked entries, top to bottom.
    void BitBtn1Click();

    QListWidget* FiltersCheckListBox = nullptr;
    QPushButton* CancelBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    // `tickIsClick`: ticking an entry is also a click on it (it moves up).
    TPluginFiltersForm(QWidget* parent, const QString& programDir, calderix::PluginKind kind, const char* name,
                       const char* groupName, QSize clientSize, bool tickIsClick);
    void showEvent(QShowEvent* event) override;
    virtual void SetTexts() = 0;
    // The library names of the record's chosen filters (none without a record).
    virtual std::vector<std::string> ChosenNames() const = 0;
    // Sets the record's list to the chosen entries, top to bottom (every one callable).
    virtual void StoreChosen(const std::vector<calderix::FilterChoice::Chosen>& chosen) = 0;

    calderix::PluginFolder libraries_;
    QGroupBox* group_ = nullptr;
    QWidget* buttonsPanel_ = nullptr;

private:
    // Runs while the table is empty, so plug-ins put into an empty folder are
    // found at the next showing.
    void Discover();
    void ShowChoice();
    bool Tickable(int i) const;

    QString programDir_;
    calderix::PluginKind kind_;
    calderix::FilterChoice choice_;
    QSize clientSize_;
    bool tickIsClick_;
    bool ticking_ = false;
};
