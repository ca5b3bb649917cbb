#pragma once
// The flash markup editor: an MDI tool window that shows how the
// instrument's flash is divided among configurations, A-scans, maps and
// bands, lets the user drag the boundary between maps and bands or empty the
// record areas, and hands the result to the main window, which writes it.
// Every number it shows comes from core (FlashMarkup.h); the window routes
// mouse and button events to the core editor and paints its results.
#include <QMdiSubWindow>
#include <array>

#include "core/device/FlashMarkup.h"

class Dialogs;
class QLabel;
class QPushButton;
class FlashLegendView;
class FlashSpaceView;

class TFlashMarkupForm : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TFlashMarkupForm(Dialogs& dialogs, QWidget* parent = nullptr);

    // Takes a working copy of the directory (defaults when none); readValid
    // false: the instrument's directory was not valid and defaults stand in.
    void SetRecord(const calderix::TPetravoxAbsConfigCell* directory, bool readValid = true);
    // Places and hints the four area bars from the working copy.
    void DrawAreas(bool keepBitmaps = false);
    // Texts of the current language.
    void ApplyTexts();
    Q_INVOKABLE void ApplyLanguage() { ApplyTexts(); }

    calderix::FlashMarkupEditor& Editor() { return editor_; }
    const calderix::FlashMarkupEditor& Editor() const { return editor_; }
    bool Changed() const { return editor_.Changed(); }

    // Button handlers.
    void ClearMarkUpBitBtnClick();
    void ApplyMarkUpBitBtnClick();
    void CancelMarkUpBitBtnClick();

    // Mouse on the flash space panel, in panel pixels (the panel routes its
    // events here; tests call them directly).
    void FlashSpaceMouseDown(int x);
    void FlashSpaceMouseMove(int x);
    void FlashSpaceMouseUp();

    QWidget* LegendPanel = nullptr;
    QWidget* FlashSpacePanel = nullptr;
    QWidget* FlashNumbersPanel = nullptr;
    std::array<QWidget*, 4> LegendImages{};  // configs, A-scans, maps, bands
    std::array<QWidget*, 4> SpaceImages{};
    QPushButton* ClearMarkUpBitBtn = nullptr;
    QPushButton* ApplyMarkUpBitBtn = nullptr;
    QPushButton* CancelMarkUpBitBtn = nullptr;
    QLabel* WarningLabel = nullptr;
    // Size, used part and record count of each area, in area order.
    std::array<QLabel*, 4> AreaNumberLabels{};

    static constexpr int LegendHeight = 49;

signals:
    // Apply and Cancel ask the main window to close the editor (its
    // FlashMarkup command).
    void CloseRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawLegend();
    void UpdateButtons();
    int PanelWidth() const;

    Dialogs& dialogs_;
    calderix::FlashMarkupEditor editor_;
};
