#pragma once
// The document window of one array combination: the acquisition progress,
// the source A-scans, the reconstruction parameters, the reconstruction run
// in the background and the tomogram with its cursors and slices.
// TCombinatControlForm is the live window of an acquisition;
// TFileCombinatControlForm shows a .gtf file and adds the composite of a file
// sequence; TFileTomoResultForm shows a .rtf file read-only.
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

#include "core/tomography/CombinatWindow.h"
#include "core/tomography/TomogramEnvelope.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/SharedForms.h"

class QTabWidget;
class QWidget;
class QPushButton;
class QCheckBox;
class QLineEdit;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QProgressBar;
class QMenu;
class QAction;
class QActionGroup;
class QTimer;
class QStatusBar;
class QChartView;
class QLineSeries;
class TEditParForm;
class TEditFloatParForm;
class TEditStrListForm;
class TEditStrParForm;
class TomogramSurface;
class BackgroundJob;
class DocumentHost;
class StandaloneHost;
class DragLine;

namespace calderix {
class TColorScheme;
}

// A value label that opens its parameter's dialog when clicked.
class ParameterValueLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The state a reconstruction running on a worker shares with its window.
struct ReconstructionJob;

class TCombinatControlForm : public QMdiSubWindow, public DocumentWindow {
    Q_OBJECT
public:
    explicit TCombinatControlForm(const SharedForms& shared, QWidget* parent = nullptr);
    ~TCombinatControlForm() override;

    // Save for any combination; the source exports (SEG-Y of the 631
    // A-scans, binary in both byte orders) once all of them are there.
    calderix::DocumentCommands Commands() const override;
    // The frame's commands on this window.
    void SaveDocument() override;
    void ExportDocumentSegy() override;
    void ExportDocumentBinary(bool reversed) override;
    QString SuggestedFileName() const override;
    bool SourceComplete() const;
    // The tomogram report of this window.
    ReportFillPaperForm* PrepareReport() override;
    bool CanReport() const override;
    void PrintReportClick();

    // Loads a source record (or a fresh one without) with the shared scheme.
    virtual void SetCombination(const calderix::TCombinatDataCell* source, calderix::TColorScheme* scheme);
    void ShowParameters();
    // Widens a window not maximised so that its row of control groups shows
    // whole (as far as the workspace has room): it scrolls across only in a
    // window made narrower than that.
    void ShowControlGroupsWhole();
    void RefreshWindow();
    // Takes the current language's texts: caption, labels, menus and dialogs.
    Q_INVOKABLE void ApplyLanguage();
    calderix::TCombinatDataCell* Record() const { return record_.get(); }
    calderix::TColorScheme* Scheme() const { return scheme_; }

    // ---- parameters ----
    // Clicking a value label: the matching dialog at the mouse pointer.
    void EditParameter(calderix::CombinatParameter p);
    virtual bool ParametersEditable() const { return true; }

    // ---- reconstruction ----
    void StartTomogrBitBtnClick();
    // Stops a running reconstruction; the window keeps the tomogram it had.
    void CancelReconstruction();
    bool Reconstructing() const { return job_ != nullptr; }
    // Says so and returns true when the record has slots without their reading.
    bool RefuseIncompleteSource();
    // The measure of the run: the low byte of the measure choice's index.
    std::uint8_t Measure() const;

    // ---- acquisition ----
    void ReGetDataBitBtnClick();

    // ---- A-scan lines (n = 1..3) ----
    void UpdateLine(int n);
    QLineSeries* LineSeries(int n) const { return lineSeries_[n - 1]; }
    QLineEdit* LineNumberEdit(int n) const { return lineEdits_[n - 1]; }
    QCheckBox* LineDrawBox(int n) const { return lineDraw_[n - 1]; }
    void ExportToBinaryClick();

    // ---- image menus ----
    void CopyImageDataClick();
    void CopyMultiDataClick();
    void ExportToSEGYClick();
    void SetGradation(int mode);
    void SetPresentation(int genSignalType);
    // The envelope as a view: shown in place of the picture, or the picture back.
    void HilbertApplyClick();
    bool EnvelopeShown() const { return envelope_.Shown(); }
    // The coherence weighting of the sums (0 none, 1 sign, 2 phase): a whole
    // tomogram is reconstructed again with it.
    void SetWeighting(int weighting);

    // ---- cursors (coordinates relative to the tomogram surface) ----
    void MoveColumnCursor(int x);
    void MoveRowCursor(int y);
    // A click on the tomogram puts both cursors, and so both slices, there.
    void ClickTomogram(QPoint p);
    // The status bar's readout of the point under the mouse (empty outside the tomogram).
    void ShowReadout(QPoint p);
    QString ReadoutText() const;
    // Where the tomogram lies on its surface: square pixels, centred, unless stretched.
    QRect ImageRect() const;
    bool StretchToFit() const { return stretch_; }
    void SetStretchToFit(bool on);
    // The cell the cursors cross at; the cursors hold it, the pixels follow.
    calderix::TomogramCell CursorCell() const;

    // ---- what is shown ----
    QImage TomogramShown() const;
    QImage CompositeShown() const;
    QImage DepthScaleShown() const;
    QImage ColourScaleShown() const;
    void DrawTomogram();
    void DrawComposite();

    // The menu entries of the image popups, for the frame and the tests.
    QMenu* ImagePopupMenu() const { return imagePopup_; }
    QMenu* CompositePopupMenu() const { return multiPopup_; }

    // The parameter dialogs of this window.
    TEditParForm* IntegerDialog() const { return editPar_; }
    TEditFloatParForm* RealDialog() const { return editFloat_; }
    TEditStrListForm* ListDialog() const { return editList_; }
    TEditStrParForm* StringDialog() const { return editStr_; }

signals:
    void ReAcquireRequested(TCombinatControlForm* window);
    // A reconstruction has ended (finished, failed or cancelled).
    void ReconstructionEnded();
    void Redrawn();
    // All 631 readings are in: once per acquisition (and once for a source
    // opened complete), before the window draws them.
    void AcquisitionCompleted();
    // The user set a parameter through its dialog.
    void ParameterEdited(calderix::CombinatParameter p);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void UpdateCaption();
    void SetTexts();
    void ApplyEditEffect(calderix::EditEffect effect);
    // The default area for the acquisition just completed (ChooseReconstructionArea).
    void ApplyDefaultArea();
    // The default area (ChooseReconstructionArea), drawn.
    void FitAreaToBlock();
    void DrawTomogram(bool scales);  // the image, and the scales when asked
    void DrawAlgorithmTab();
    void DrawSlices();
    void ShowReconstructionProgress(int done);
    void FinishReconstruction(const std::string& error);
    void EndRun();
    void PlaceCursors();
    void AllowSmallerTomogram();
    void ShowCursorCell();
    calderix::TomogramCell CellAt(QPoint p) const;  // the cell under a point of the tomogram surface
    void BuildWeightingMenu();
    void ShowWeightingChoice();
    void AppendEnvelopeCaption();
    // Emits AcquisitionCompleted when the record has just become complete.
    void NoteAcquisitionState();

    // The frame that shows the kinds' views of the acquisition (one of the
    // window's own when it stands alone).
    DocumentHost& Host();

    const SharedForms& shared_;
    std::unique_ptr<StandaloneHost> ownHost_;
    calderix::TomogramEnvelopeView envelope_;
    std::unique_ptr<calderix::TCombinatDataCell> record_;
    calderix::TColorScheme* scheme_ = nullptr;
    std::shared_ptr<ReconstructionJob> job_;  // the run's data while it runs
    BackgroundJob* reconstruction_ = nullptr;
    // The copy the last finished run worked on; reused while the samples stay.
    std::shared_ptr<calderix::TCombinatDataCell> spare_;
    QElapsedTimer sinceRepaint_;
    unsigned tomogramDraws_ = 0;  // drawings of the tomogram pane so far
    QString baseCaption_;
    bool stretch_ = false;
    bool columnDragging_ = false;
    bool rowDragging_ = false;
    bool fittedOnce_ = false;  // grown on its first showing to give the open page its minimum
    bool areaEdited_ = false;     // the area was chosen in the window's fields
    calderix::TomogramCell cursorCell_;  // what the cursors hold
    int cursorX_ = 0, cursorY_ = 0;      // their pixels on the tomogram surface, from the cell
    bool completeSeen_ = false;  // AcquisitionCompleted was emitted for the readings the record holds

public:
    // ---- components ----
    QTabWidget* PageControl1 = nullptr;
    QWidget* SAFTTabSheet = nullptr;
    QWidget* SingleAScanTabSheet = nullptr;
    QWidget* TomogrAlgorythmParams = nullptr;
    QWidget* MultiFilesTabSheet = nullptr;
    QWidget* SyntheisedSlicesTabSheet = nullptr;
    TomogramSurface* DXDraw1 = nullptr;
    TomogramSurface* DepthScaleImage = nullptr;
    TomogramSurface* WidthScaleImage = nullptr;
    TomogramSurface* ColourScaleImage = nullptr;
    QStatusBar* TomogramStatusBar = nullptr;
    QWidget* DepthScalePanel = nullptr;
    QWidget* WidthScalePanel = nullptr;
    DragLine* ColumnRxSplitter = nullptr;
    DragLine* RowRxSplitter = nullptr;
    TomogramSurface* DXDraw2 = nullptr;
    TomogramSurface* MultiDepthScaleImage = nullptr;
    TomogramSurface* MultiWidthScaleImage = nullptr;
    QChartView* SingleAScanChart = nullptr;
    QChartView* DiagrammChart = nullptr;
    QChartView* Chart1 = nullptr;
    QChartView* Chart2 = nullptr;
    QChartView* HorizSliceChart = nullptr;
    QChartView* VerticSliceChart = nullptr;
    QGroupBox* AlgorithmChooseRadioGroup = nullptr;
    QRadioButton* EnergyRadio = nullptr;
    QRadioButton* CovariationRadio = nullptr;
    QCheckBox* ConsequentalDrawCheckBox = nullptr;
    QPushButton* ExportToBinary = nullptr;
    QCheckBox* ReorderBox1 = nullptr;
    QGroupBox* ConnectControlGroupBox = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* CombNameLabel = nullptr;
    QPushButton* ReGetDataBitBtn = nullptr;
    QGroupBox* TomographControlGroupBox = nullptr;
    QPushButton* StartTomogrBitBtn = nullptr;
    QPushButton* OpenSequenceBitBtn = nullptr;
    QPushButton* CancelTomogrBitBtn = nullptr;
    QProgressBar* ReconstructionProgressBar = nullptr;
    // Value labels of the parameters, indexed by CombinatParameter.
    ParameterValueLabel* ValueLabels[9] = {};
    QLabel* CaptionLabels[9] = {};
    QAction* UnipolarItem = nullptr;
    QAction* BipolarItem = nullptr;
    QAction* HilbertItem = nullptr;
    QAction* StretchItem = nullptr;
    QAction* ReportItem = nullptr;
    QAction* WeightingItems[3] = {};       // none, sign coherence, phase coherence
    QAction* GradationItems[3] = {};       // image popup
    QAction* MultiGradationItems[3] = {};  // composite popup

private:
    void RedrawInLanguage();
    void BuildWidgets();
    void BuildMenus();
    QWidget* BuildTomogramTab();
    QWidget* BuildAScanTab();
    QWidget* BuildAlgorithmTab();
    QWidget* BuildCompositeTab();
    QWidget* BuildSlicesTab();
    QWidget* BuildControlGroups();
    void PaintScales(TomogramSurface* depth, TomogramSurface* width, bool composite);

    TEditParForm* editPar_ = nullptr;
    TEditFloatParForm* editFloat_ = nullptr;
    TEditStrListForm* editList_ = nullptr;
    TEditStrParForm* editStr_ = nullptr;
    QLineSeries* lineSeries_[3] = {};
    QLineEdit* lineEdits_[3] = {};
    QComboBox* lineColours_[3] = {};
    QCheckBox* lineDraw_[3] = {};
    QGroupBox* lineGroups_[3] = {};
    QLabel* lineNumberCaptions_[3] = {};
    QLabel* lineColourCaptions_[3] = {};
    QAction* CopyDataItem = nullptr;
    QAction* ExportToSEGYItem = nullptr;
    QAction* CopyMultiDataItem = nullptr;
    QMenu* imagePopup_ = nullptr;
    QMenu* multiPopup_ = nullptr;
    QActionGroup* presentationGroup_ = nullptr;
};

class TFileCombinatControlForm : public TCombinatControlForm {
    Q_OBJECT
public:
    explicit TFileCombinatControlForm(const SharedForms& shared, QWidget* parent = nullptr);
    void SetCombination(const calderix::TCombinatDataCell* source, calderix::TColorScheme* scheme) override;
    // The composite of the numbered file sequence this file starts.
    void OpenSequenceBitBtnClick();
    QString FileName;

protected:
    void UpdateCaption() override;
};

class TFileTomoResultForm : public TCombinatControlForm {
    Q_OBJECT
public:
    explicit TFileTomoResultForm(const SharedForms& shared, QWidget* parent = nullptr);
    // Reads the .rtf file into the window's record. A damaged file throws and
    // leaves the record as it was.
    void LoadResult(const QString& fileName);
    bool ParametersEditable() const override { return false; }
    QString FileName;

protected:
    void UpdateCaption() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool drawn_ = false;
};
