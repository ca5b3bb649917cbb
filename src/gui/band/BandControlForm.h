#pragma once
// The band window: the colour-graded B-scan on the left, the current A-scan
// standing upright on the right, the time or depth scale between them, the
// distance and percent scales above and below, the colour-scale bar with its
// two level markers, the current-A-scan and depth cursors, a scroll bar for
// bands wider than the view and the coordinate status bar.
// TBandControlForm shows a band read from the instrument,
// TFileBandControlForm one read from a .btf file.
//
// Every position, range and text comes from core (BandView, BandImage,
// BandScale, AScanImage); the window routes events there and paints.
#include <QImage>
#include <QMdiSubWindow>
#include <memory>
#include <optional>
#include <vector>

#include "core/band/BandDataCell.h"
#include "core/common/DisplayList.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/SharedForms.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollBar;
class QStatusBar;
class AScanSurface;

namespace calderix {
class TBandDataCell;
class TColorScheme;
struct BandPicture;
struct BandViewLayout;
}

class TBandControlForm : public QMdiSubWindow, public DocumentWindow {
    Q_OBJECT
public:
    // The draggable cursors and markers.
    enum class Marker { CurrentAScan, Depth, Threshold, UpperColour, LowerColour };

    TBandControlForm(const SharedForms& shared, QWidget* parent = nullptr);
    ~TBandControlForm() override;

    // Takes a copy of the band (null: an empty band) and remembers the shared
    // scheme; nothing happens without a scheme.
    virtual void SetRecord(const calderix::TBandDataCell* band, calderix::TColorScheme* scheme);
    // Takes the current language's texts: caption, menus, scales, status and hint.
    Q_INVOKABLE void ApplyLanguage();
    // Partial: the A-scan panel and the band image; full adds every scale and the colour bar.
    void Redraw(bool full);

    calderix::TBandDataCell* Band() const { return band_.get(); }
    calderix::TColorScheme* Scheme() const { return scheme_; }
    bool HasAScans() const;
    // Save, SEG-Y and binary exports and both copies, while the band holds A-scans.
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

    // ---- view state ----
    int SmoothRate() const { return smoothing_; }
    int UpperMarker() const { return upperMarker_; }
    int LowerMarker() const { return lowerMarker_; }
    int DepthSample() const { return depthSample_; }
    int DepthRow() const { return depthRow_; }
    // Column of the current-A-scan cursor; none while it is scrolled out of view.
    std::optional<int> CursorColumn() const;
    int MarkerColumn(Marker marker) const;
    QPoint MagnifierPosition(int which) const;  // 0: MagMarkerRxSplitter, 1: MagMarkerRxSplitter2
    QString StatusText(int panel) const;
    bool HintsShown() const { return hintsShown_; }
    void SetHintsShown(bool on);
    QString HintText() const;

    // ---- mouse, as the user gives it (positions relative to the surface named) ----
    void ClickBand(int x, int y);         // on the band image
    void ClickDepth(int y);               // on the A-scan panel or the depth scale
    void MouseOverBand(int x, int y);
    void MouseOverAScan(int y);
    void StartDrag(Marker marker, int mouse);  // mouse: x or y in window coordinates
    void DragTo(int mouse);
    void EndDrag();
    void Drag(Marker marker, int from, int to);
    void ScrollTo(int position);
    // Keyboard and wheel: the current-A-scan cursor steps by whole A-scans
    // (the band scrolls to keep it in view), the depth cursors by rows, and
    // the wheel scrolls the band.
    void StepAScan(int delta);
    void StepDepth(int delta);
    void ScrollBy(int ascans);

    // ---- menus ----
    void SetGradation(int mode);  // 0..3
    void ShowGradationTick();
    void MKSScalePopupItemClick();
    void MMScalePopupItemClick();
    void CopyBScanDataClick();
    void CopyBScanImageClick();
    void PrintReportOnThisBScanClick();
    ReportFillPaperForm* PrepareReport() override;
    bool CanReport() const override;
    void CopyAScanDataClick();
    void CopyAScanImageClick();
    void FiltersClick();
    void SmoothClick();
    void SignalViewClick();
    void ColorsClick();
    void HintsClick();
    QString BandDataText() const;
    QImage BandImage() const;   // the band at the view size, with the current smoothing and markers
    QString AScanDataText() const;
    QImage AScanImage() const;  // the current A-scan upright at the panel size

    QMenu* BScanPopupMenu() const { return bandPopup_; }
    QMenu* AScanPopupMenu() const { return ascanPopup_; }
    QMenu* ColorGradePopupMenu() const { return gradePopup_; }
    QMenu* AScanDimensionPopupMenu() const { return dimensionPopup_; }
    QAction* HintsAction = nullptr;  // the hints entry the frame appends

    // What the surfaces show.
    QImage BandShown() const;
    QImage AScanShown() const;
    QImage DepthScaleShown() const;
    QImage BottomScaleShown() const;
    QImage TopScaleShown() const;
    QImage ColourBarShown() const;
    // The percent scale under the colour bar, as last drawn.
    const calderix::DisplayList& ColourBarScale() const { return colourBarScale_; }
    QScrollBar* ScrollBar() const { return BandScroll1; }
    QWidget* BandSurface() const;

signals:
    // The shared scheme's gradation changed: every graded view should redraw.
    void GradationChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void UpdateCaption();
    const SharedForms& shared_;

private:
    void BuildWidgets();
    void SetMenuTexts();
    void FormResize();
    void ApplyLayout(const calderix::BandViewLayout& layout);
    calderix::BandPicture Picture() const;
    void DrawAScanPanel();
    void DrawBandImage();
    void DrawColourBar();
    calderix::DisplayList colourBarScale_;  // the colour bar's percent scale as drawn
    void PlaceCursor();
    void PlaceDepthCursors(int row);
    void PlaceColourMarkers();
    void PlaceThresholdMarker();
    void PlaceMagnifiers(double amplitude, int y);
    void SetDepthFromRow(int row);
    void SetDepthSample(int sample);
    void StatusUpdate();
    int BandWidth() const;
    int BandHeight() const;
    int AScanWidth() const;
    int BarWidth() const;

    std::unique_ptr<calderix::TBandDataCell> band_;
    calderix::TColorScheme* scheme_ = nullptr;
    double widthRatio_ = 2.0;
    int upperMarker_ = 254;
    int lowerMarker_ = 1;
    int smoothing_ = 0;
    // What the last filter pass or smoothing replaced, and the changed mark.
    struct UndoStep {
        std::vector<calderix::TBScanFilterEntry> filters;
        int smoothing = 0;
        bool changed = false;
    };
    std::optional<UndoStep> undo_;
    int depthSample_ = 0;
    int depthRow_ = 0;
    int cursorX_ = 0;
    bool cursorShown_ = true;
    std::optional<Marker> dragging_;
    int dragStartMouse_ = 0;
    int dragStartPos_ = 0;
    bool hintsShown_ = false;
    bool laidOut_ = false;

    QWidget* body_ = nullptr;
    QWidget* UpperBScanMarkUpPanel = nullptr;
    AScanSurface* UpperBScanMarkUpImage = nullptr;
    QWidget* BScanDrawPanel = nullptr;
    AScanSurface* BScanDrawDXDraw = nullptr;
    QWidget* CurrAScanSplitter = nullptr;
    QWidget* CurrDepthSplitter = nullptr;
    QWidget* AScanMarkupPanel = nullptr;
    AScanSurface* AScanMarkupImage = nullptr;
    QWidget* AScanDrawPanel = nullptr;
    AScanSurface* AScanDrawDXDraw = nullptr;
    QWidget* ThreshLevelSplitter = nullptr;
    QWidget* CurrAScanDepthSplitter = nullptr;
    QWidget* MagMarkerRxSplitter = nullptr;
    QWidget* MagMarkerRxSplitter2 = nullptr;
    QWidget* ColorGradatorPanel = nullptr;
    AScanSurface* ColorGradatorImage = nullptr;
    QWidget* ColorGradatorSplitter = nullptr;
    QWidget* ColorLowerGradatorSplitter = nullptr;
    QWidget* BScanMarkupPanel = nullptr;
    AScanSurface* BScanMarkupImage = nullptr;
    QScrollBar* BandScroll1 = nullptr;
    QStatusBar* CoordStatusBar = nullptr;
    QLabel* panels_[4] = {};

    QMenu* bandPopup_ = nullptr;
    QMenu* ascanPopup_ = nullptr;
    QMenu* gradePopup_ = nullptr;
    QMenu* dimensionPopup_ = nullptr;
    QAction* CopyBScanData = nullptr;
    QAction* CopyBScanImage = nullptr;
    QAction* PrintReportOnThisBScan = nullptr;
    QAction* CopyAScanData = nullptr;
    QAction* CopyAScanImage = nullptr;
    QAction* gradeItems_[4] = {};
    QAction* MKSScalePopupItem = nullptr;
    QAction* MMScalePopupItem = nullptr;
};

class TFileBandControlForm : public TBandControlForm {
    Q_OBJECT
public:
    TFileBandControlForm(const SharedForms& shared, QWidget* parent = nullptr);
    QString FileName;

protected:
    void UpdateCaption() override;
};
