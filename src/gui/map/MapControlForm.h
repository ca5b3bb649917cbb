#pragma once
// The map window: the plan, the B-section through the cursor row, the
// D-section through the cursor column and the A-scan of the cursor node,
// with three linked cursors (row, column, depth), the row, column and depth
// scales, the colour-scale bar with its two level markers and a five-panel
// status bar. TMapControlForm shows a map read from the instrument;
// TFileMapControlForm one read from a file.
//
// Every position, size, node, sample and text comes from core (MapView.h,
// MapImage.h); the window routes mouse events there and paints the results.
#include <QImage>
#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <optional>

#include "core/map/MapImage.h"
#include "core/map/MapView.h"
#include "core/map/MapDataCell.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/SharedForms.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QWidget;
class AScanSurface;
class MapCursorLine;
class TMapBScanFiltersForm;

namespace calderix {
class TMapDataCell;
class TColorScheme;
struct AScanTrace;
}

class TMapControlForm : public QMdiSubWindow, public DocumentWindow {
    Q_OBJECT
public:
    // Save, SEG-Y and both binary exports and the copies act on a sized map; a map has no CSV form.
    calderix::DocumentCommands Commands() const override;
    // The frame's commands on this window.
    void SaveDocument() override;
    void ExportDocumentSegy() override;
    void ExportDocumentBinary(bool reversed) override;
    void CopyDocumentImage() override;
    void CopyDocumentData() override;
    QString SuggestedFileName() const override;
    // Undo of the last filter pass or smoothing.
    bool CanUndo() const override { return undo_.has_value(); }
    bool Undo() override;
    TMapControlForm(const SharedForms& shared, QWidget* parent = nullptr);
    ~TMapControlForm() override;

    // Takes a private copy of `map` (none: an empty map sized from default
    // settings) and remembers the shared scheme; nothing without a scheme.
    virtual void Open(const calderix::TMapDataCell* map, calderix::TColorScheme* scheme);
    // The same for a map the caller no longer needs (a record just read): it
    // is taken over instead of copied, which gives the same window state.
    void Open(calderix::TMapDataCell&& map, calderix::TColorScheme* scheme);
    // Rebuilds the D-section, B-section, A-scan and plan; `full` also the
    // column, row and depth scales and the colour-scale bar.
    void Redraw(bool full);
    // Takes the current language's texts: caption, menus, scales, status and hint.
    Q_INVOKABLE void ApplyLanguage();

    // ---- state ----
    calderix::TMapDataCell* Map() const { return map_.get(); }
    calderix::TColorScheme* Scheme() const { return scheme_; }
    bool Sized() const;
    std::uint8_t UpperLevel = 254;
    std::uint8_t LowerLevel = 1;
    std::uint16_t DepthIndex = 0;
    std::uint8_t SmoothLevel = 0;
    int CursorRow() const;
    int CursorColumn() const;
    const calderix::MapPaneLayout& Layout() const { return layout_; }
    // The plan within its pane: square millimetres, letterboxed, unless
    // "Stretch to fit" is ticked in the plan's menu.
    calderix::PaneRect PlanRect() const { return planRect_; }
    bool StretchToFit() const { return stretch_; }
    void SetStretchToFit(bool on);
    QAction* StretchItem = nullptr;

    // ---- cursor lines, positions within their panes ----
    int ColumnLineX() const { return columnX_; }
    int RowLineY() const { return rowY_; }
    int DepthLineY() const { return depthY_; }
    int UpperMarkerX() const { return upperX_; }
    int LowerMarkerX() const { return lowerX_; }

    // ---- mouse handlers (pane coordinates) ----
    void MapDXDrawClick(int x, int y);
    void BScanDXDrawClick(int x, int y);
    void DScanDXDrawClick(int x, int y);
    void AScanDXDrawClick(int y);
    void MapDXDrawMouseMove(int x, int y);
    void BScanDXDrawMouseMove(int x, int y);
    void DScanDXDrawMouseMove(int x, int y);
    void AScanDXDrawMouseMove(int y);
    // Drags of the lines; `within` is the mouse position inside the line
    // along its moving axis.
    void MapHorizSplitterMouseDown();
    void MapHorizSplitterMouseMove(int within);
    void MapHorizSplitterMouseUp();
    void MapVerticSplitterMouseDown();
    void MapVerticSplitterMouseMove(int within);
    void MapVerticSplitterMouseUp();
    void SelectDepthSplitterMouseDown();
    void SelectDepthSplitterMouseMove(int within);
    void SelectDepthSplitterMouseUp();
    void ThreshLevelSplitterMouseDown();
    void ThreshLevelSplitterMouseMove(int within);
    void ThreshLevelSplitterMouseUp();
    void ColorGradatorSplitterMouseDown();
    void ColorGradatorSplitterMouseMove(int within);
    void ColorGradatorSplitterMouseUp();
    void ColorLowerGradatorSplitterMouseDown();
    void ColorLowerGradatorSplitterMouseMove(int within);
    void ColorLowerGradatorSplitterMouseUp();
    // The cursor status of the five panels.
    void ShowCursorStatus();

    // ---- menu commands ----
    void CopyCScanDataClick();
    void CopyCScanImageClick();
    void PrintMapReportClick();
    ReportFillPaperForm* PrepareReport() override;
    bool CanReport() const override;
    void CopyVertBScanDataClick();
    void CopyVertBScanImageClick();
    void CopyBScanDataClick();
    void CopyBScanImageClick();
    void CopyAScanDataClick();
    void CopyAScanImageClick();
    void SetGradation(int mode);  // BWDirectClick … BERBinaryClick
    void ShowGradationTick();
    void MKSScalePopupItemClick();
    void MMScalePopupItemClick();
    // Fixed entries that the opener appends.
    void ColorsClick();
    void SignalViewClick();
    void HintsClick();
    void MapFiltersClick();
    void BScanFiltersClick();
    void DScanFiltersClick();
    void SmoothClick();
    bool HintsShown() const { return hintsShown_; }
    QAction* HintsAction = nullptr;

    // ---- what the panes and the status bar show ----
    QString StatusText(int panel) const;
    QImage PlanShown() const;
    QImage BSectionShown() const;
    QImage DSectionShown() const;
    QImage AScanShown() const;
    QImage ColorScaleShown() const;
    // The scales as last drawn (column, row, depth, the D-section's depth),
    // each with the image it is painted on.
    struct ScaleShown {
        const QWidget* image = nullptr;
        calderix::DisplayList list;
    };
    std::vector<ScaleShown> ScalesShown() const;
    QImage PlanImage() const;
    QImage BSectionImage() const;
    QImage DSectionImage() const;
    QImage AScanImage() const;
    QString HintText() const;
    int RedrawCount() const { return redraws_; }

    QMenu* CScanPopupMenu() const { return cscanMenu_; }
    QMenu* VerticBScanPopupMenu() const { return vertMenu_; }
    QMenu* HorizBScanPopupMenu() const { return horizMenu_; }
    QMenu* AScanPopupMenu() const { return ascanMenu_; }
    QMenu* ColorGradePopupMenu() const { return gradeMenu_; }
    QMenu* AScanDimensionPopupMenu() const { return dimensionMenu_; }

    // Lays the panes out for the current client size and places the lines.
    void ArrangePanes();

signals:
    void Redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The cursor keys of every window: columns along, rows across, depth
    // samples with Page Up and Page Down.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the last filter pass or smoothing replaced, and the changed mark.
    struct UndoStep {
        std::optional<calderix::MapSamplesKept> samples;  // none: the smoothing alone
        std::uint8_t smoothLevel = 0;
        bool changed = false;
    };
    std::optional<UndoStep> undo_;
    void KeepForUndo(std::optional<calderix::MapSamplesKept::Part> part, std::size_t index = 0);
    void RunSectionFilters(TMapBScanFiltersForm* dialog,
                           std::vector<calderix::TBScanFilterEntry> calderix::TMapDataCell::*list,
                           calderix::MapSamplesKept::Part part, std::size_t index,
                           void (calderix::TMapDataCell::*all)(), void (calderix::TMapDataCell::*one)(std::size_t));

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void UpdateCaption();
    const SharedForms& shared_;

private:
    void BuildWidgets();
    void OpenSteps();
    void BuildMenus();
    void SetMenuTexts();
    void PlaceCursorLines();
    void PlaceLevelMarkers();
    void MoveColumnLine(int x);
    void MoveRowLine(int y);
    void MoveDepthLine(int y);
    void SetColumnFromLine();
    void SetRowFromLine();
    void SetDepthFromLine(bool storeInMap);
    void DrawPlan();
    void DrawBSection();
    void DrawDSection();
    void DrawAScan();
    void DrawScales();
    void DrawColorScale();
    void PlaceAmplitudeMarkers(int y);
    void SetStatus(int panel, const std::string& text);
    void RefreshPicture();
    void RefreshHint();
    calderix::AScanTrace CursorTrace() const;
    calderix::Palette CurrentPalette() const;
    calderix::MapStatusSource StatusSource() const;
    calderix::MapUnits Units() const;
    // The plan's place in its pane: the shape of the ground unless stretched.
    // The B-section takes its width and place across, the D-section its
    // height and place down.
    int ColumnsWidth() const { return planRect_.width; }
    int RowsHeight() const { return planRect_.height; }
    void PlaceSurfaces();

    std::unique_ptr<calderix::TMapDataCell> map_;
    calderix::TColorScheme* scheme_ = nullptr;
    calderix::MapPicture picture_;
    calderix::MapPaneLayout layout_;
    calderix::PaneRect planRect_;  // within the plan's pane
    bool stretch_ = false;
    calderix::DisplayList scales_[4];  // column, row, depth and D-section depth scale as drawn
    calderix::DepthDragFilter depthDrag_;
    bool rowDrag_ = false, columnDrag_ = false, depthDragging_ = false, gateDrag_ = false;
    bool upperDrag_ = false, lowerDrag_ = false;
    int columnX_ = 0, rowY_ = 0, depthY_ = 0, gateX_ = 0, upperX_ = 0, lowerX_ = 0;
    bool hintsShown_ = false;
    int redraws_ = 0;

    QWidget* body_ = nullptr;
    QWidget* MapControlPanel = nullptr;
    AScanSurface* MapDXDraw = nullptr;
    QWidget* BScanControlPanel = nullptr;
    AScanSurface* BScanDXDraw = nullptr;
    QWidget* DScanControlPanel = nullptr;
    AScanSurface* DScanDXDraw = nullptr;
    QWidget* AScanControlPanel = nullptr;
    AScanSurface* AScanDXDraw = nullptr;
    QWidget* HorizMapMarkupPanel = nullptr;
    AScanSurface* HorizMapMarkupImage = nullptr;
    AScanSurface* ColorScaleImage = nullptr;
    AScanSurface* DScanMarkupImage = nullptr;  // the D-section's depth scale
    QWidget* VerticMapMarkupPanel = nullptr;
    AScanSurface* VerticMapMarkupImage = nullptr;
    QWidget* AScanMarkupPanel = nullptr;
    AScanSurface* AScanMarkupImage = nullptr;
    MapCursorLine* MapVerticSplitter = nullptr;
    MapCursorLine* MapHorizSplitter = nullptr;
    MapCursorLine* BScanVerticSplitter = nullptr;
    MapCursorLine* SelectDepthBScanSplitter = nullptr;
    MapCursorLine* DScanHorizSplitter = nullptr;
    MapCursorLine* SelectDepthSplitter = nullptr;
    MapCursorLine* ThreshLevelSplitter = nullptr;
    MapCursorLine* ColorGradatorSplitter = nullptr;
    MapCursorLine* ColorLowerGradatorSplitter = nullptr;
    QWidget* MagMarkerRxSplitter = nullptr;
    QWidget* MagMarkerRxSplitter2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* panels_[5] = {};

    QMenu* cscanMenu_ = nullptr;
    QMenu* vertMenu_ = nullptr;
    QMenu* horizMenu_ = nullptr;
    QMenu* ascanMenu_ = nullptr;
    QMenu* gradeMenu_ = nullptr;
    QMenu* dimensionMenu_ = nullptr;
    QAction* CopyCScanData = nullptr;
    QAction* CopyCScanImage = nullptr;
    QAction* PrintMapReport = nullptr;
    QAction* CopyVertBScanData = nullptr;
    QAction* CopyVertBScanImage = nullptr;
    QAction* CopyBScanData = nullptr;
    QAction* CopyBScanImage = nullptr;
    QAction* CopyAScanData = nullptr;
    QAction* CopyAScanImage = nullptr;
    QAction* BWDirect = nullptr;
    QAction* BWInverse = nullptr;
    QAction* BERDirect = nullptr;
    QAction* BERBinary = nullptr;
    QAction* MKSScalePopupItem = nullptr;
    QAction* MMScalePopupItem = nullptr;
};

class TFileMapControlForm : public TMapControlForm {
    Q_OBJECT
public:
    TFileMapControlForm(const SharedForms& shared, QWidget* parent = nullptr);
    using TMapControlForm::Open;
    void Open(const calderix::TMapDataCell* map, calderix::TColorScheme* scheme) override;
    QString FileName;

protected:
    void UpdateCaption() override;
};
