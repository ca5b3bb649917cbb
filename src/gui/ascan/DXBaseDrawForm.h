#pragma once
// The A-scan window: the trace with its amplitude scale on the left, its time
// or depth scale below, the measuring line with its two amplitude marks and
// the position and level readouts. TDXBaseDrawForm shows an A-scan read from
// the instrument; TFileDXBaseDrawFormBaseDraw one read from a file.
#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/DisplayList.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/SharedForms.h"

class QLabel;
class QMenu;
class QAction;
class QActionGroup;
class QStatusBar;
class QWidget;
class AScanSurface;

namespace calderix {
class TSingleAScanDataCell;
class TColorScheme;
struct AScanTrace;
struct EchoReading;
}

class TDXBaseDrawForm : public QMdiSubWindow, public DocumentWindow {
    Q_OBJECT
public:
    TDXBaseDrawForm(const SharedForms& shared, QWidget* parent = nullptr);
    ~TDXBaseDrawForm() override;

    // Takes a private copy of the record and remembers the shared scheme.
    virtual void SetRecord(const calderix::TSingleAScanDataCell* record, calderix::TColorScheme* scheme);
    // The trace; unless signalOnly also both scales.
    void Redraw(bool signalOnly);
    // Texts of the current language: caption, menus, readouts, scale unit.
    Q_INVOKABLE void ApplyLanguage();
    // Save, the exports and the copies serve an A-scan with samples.
    calderix::DocumentCommands Commands() const override;
    // The frame's commands on this window.
    void SaveDocument() override;
    void ExportDocumentSegy() override;
    void ExportDocumentBinary(bool reversed) override;
    void ExportDocumentCsv() override;
    void CopyDocumentImage() override;
    void CopyDocumentData() override;
    QString SuggestedFileName() const override;
    // Undo of the last filter pass.
    bool CanUndo() const override { return undo_.has_value(); }
    bool Undo() override;

    calderix::TSingleAScanDataCell* Record() const { return record_.get(); }
    calderix::TColorScheme* Scheme() const { return scheme_; }
    bool Ready() const { return ready_; }
    bool HasSamples() const;
    int MeasuredSample() const { return measuredSample_; }
    int MeasuringLineX() const;
    // The window's hint: the configuration summary of its record.
    void RefreshHint();
    bool HintsShown() const { return hintsShown_; }
    void SetHintsShown(bool on);

    // Mouse commands, as the user gives them on the trace and the scales.
    void ClickAt(int x);        // x relative to the trace
    void MouseOverTrace(int x);
    void DragMeasuringLine(int fromX, int toX);
    void StartDrag(int x);
    void DragTo(int x);
    void EndDrag();

    // Menu commands.
    void MKSScalePopupItemClick();
    void MMScalePopupItemClick();
    void CopyAScanDataClick();
    void CopyAScanImageClick();
    void PrintReportOnThisAScanClick();
    ReportFillPaperForm* PrepareReport() override;
    bool CanReport() const override;
    void ColorsClick();
    void SignalViewClick();
    void FiltersClick();
    void HintsClick();
    // The clipboard picture: the trace at (W − 1) × (H − 1).
    QImage TraceImage() const;
    // The clipboard numbers.
    QString DataText() const;

    QMenu* AScanPopupMenu() const { return popup_; }
    QMenu* AScanDimensionPopupMenu() const { return dimensionPopup_; }
    QAction* HintsAction = nullptr;  // the hints entry the frame appends
    QString PositionText() const;
    QString LevelText() const;
    // Images of the three drawing surfaces, as shown.
    QImage TraceShown() const;
    QImage AmplitudeScaleShown() const;
    QImage TimeScaleShown() const;
    // The two scales as last drawn.
    const calderix::DisplayList& AmplitudeScale() const { return amplitudeScale_; }
    const calderix::DisplayList& TimeScale() const { return timeScale_; }
    QWidget* TraceWidget() const;

signals:
    void Redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void UpdateCaption();
    const SharedForms& shared_;

private:
    void BuildWidgets();
    void Readout();
    void MoveMeasuringLine(int x);
    void PlaceMarks(int column, const calderix::EchoReading& reading);
    // Both scales from the current size of their images.
    void RedrawScales();
    QString UnitText() const;
    int TraceWidth() const;
    int TraceHeight() const;

    std::unique_ptr<calderix::TSingleAScanDataCell> record_;
    // What the last filter pass replaced: its filter list and the changed mark.
    struct UndoStep {
        std::vector<calderix::TAScanFilterFunction> filters;
        bool changed = false;
    };
    std::optional<UndoStep> undo_;
    calderix::TColorScheme* scheme_ = nullptr;
    bool ready_ = false;
    bool dragging_ = false;
    int dragStartX_ = 0;
    int measuredSample_ = 0;
    int lineX_ = 0;
    bool hintsShown_ = false;

    QWidget* MagnPanelPanel = nullptr;
    AScanSurface* MagnImage = nullptr;
    QWidget* RazvertkaPanel = nullptr;
    AScanSurface* RazvertkaImage = nullptr;
    calderix::DisplayList amplitudeScale_, timeScale_;
    QWidget* AScanDRawPanel = nullptr;
    AScanSurface* AScanDXDraw = nullptr;
    QWidget* LevelMeasurerSplitter = nullptr;
    QWidget* MagnitudeMarkerRxSplitter = nullptr;
    QWidget* MagnitudeMarkerRxSplitter2 = nullptr;
    QStatusBar* AScanFormStatusBar = nullptr;
    QLabel* panels_[3] = {};
    QMenu* popup_ = nullptr;
    QMenu* dimensionPopup_ = nullptr;
    QAction* CopyAScanData = nullptr;
    QAction* CopyAScanImage = nullptr;
    QAction* PrintReportOnThisAScan = nullptr;
    QAction* MKSScalePopupItem = nullptr;
    QAction* MMScalePopupItem = nullptr;
};

class TFileDXBaseDrawFormBaseDraw : public TDXBaseDrawForm {
    Q_OBJECT
public:
    TFileDXBaseDrawFormBaseDraw(const SharedForms& shared, QWidget* parent = nullptr);
    void SetRecord(const calderix::TSingleAScanDataCell* record, calderix::TColorScheme* scheme) override;
    QString FileName;

protected:
    void UpdateCaption() override;
};
