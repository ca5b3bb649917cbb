#pragma once
// The read-only table of the main settings of one configuration, opened on a
// configuration of the instrument (TConfigTableForm) or of a .ctf file
// (TFileConfigTableForm). Its context menu BackLoadConfigs lists the other
// configurations of the same source.
#include <QMdiSubWindow>
#include <memory>

#include "gui/common/DocumentWindow.h"

class Dialogs;
class QMenu;
class QTableWidget;

namespace calderix {
class TPetravoxConfigCell;
}

class TConfigTableForm : public QMdiSubWindow, public DocumentWindow {
    Q_OBJECT
public:
    // `dialogs` answers Save As; null: the window serves no command.
    explicit TConfigTableForm(QWidget* parent = nullptr, Dialogs* dialogs = nullptr);
    ~TConfigTableForm() override;
    // Copies the configuration when one is given, then relabels and refills.
    void SetRecord(const calderix::TPetravoxConfigCell* config);
    // Texts of the current language.
    Q_INVOKABLE void ApplyLanguage() { SetRecord(nullptr); }
    calderix::TPetravoxConfigCell* Config() const { return config_.get(); }
    QMenu* BackLoadConfigs() const { return menu_; }
    // A configuration table has no Save (the instrument's configurations are
    // saved with save-all); Save As writes the one configuration shown as a
    // .ctf file.
    calderix::DocumentCommands Commands() const override;
    void SaveDocumentAs() override;
    QString SuggestedFileName() const override;
    QTableWidget* ConfigParamsValueListEditor = nullptr;
    // Label and value of row r (0-based), as shown.
    QString Label(int r) const;
    QString Value(int r) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitColumns();
    std::unique_ptr<calderix::TPetravoxConfigCell> config_;
    QMenu* menu_;
    Dialogs* dialogs_;
};

class TFileConfigTableForm : public TConfigTableForm {
    Q_OBJECT
public:
    explicit TFileConfigTableForm(QWidget* parent = nullptr, Dialogs* dialogs = nullptr);
    QString FileName;
    // Loads configuration n of the file into the table.
    void LoadFileRecord(int n);
};

// The thirteen rows of the table for a configuration.
struct ConfigTableRow {
    QString label;
    QString value;
};
std::vector<ConfigTableRow> ConfigTableRows(const calderix::TPetravoxConfigCell& c);
