/*
 * Shows one combination record in an MDI window and makes tomograms of its A-scans. The window
 * owns record_; a run works on a copy inside a shared ReconstructionJob on a worker, and
 * FinishReconstruction swaps the results back on the window's side. Edits, colours, presentation
 * and weighting change record_ or the scheme and then redraw through DrawTomogram. The cursors are
 * stored as a cell, from which their pixels, the slices and the pixel signal are derived.
 * SetCombination must supply the scheme before anything is drawn. Two subclasses adapt the window
 * to source files and to finished tomograms.
 */
#include "gui/tomography/CombinatControlForm.h"

#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <atomic>
#include <optional>
#include <functional>
#include <cstring>
#include <mutex>

#include "core/common/Errors.h"
#include "core/common/LabelFit.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "core/tomography/ReconstructionArea.h"
#include "core/tomography/TomogramImage.h"
#include "core/tomography/ReconstructionRun.h"
#include "gui/common/BackgroundJob.h"
#include "gui/common/Dialogs.h"
#include "gui/common/CursorKeyEvents.h"
#include "gui/common/DragLine.h"
#include "gui/common/Icons.h"
#include "gui/tomography/ArrayDocumentKinds.h"
#include "gui/tomography/ArrayAcquisitionRun.h"
#include "gui/common/DocumentFiles.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/StandaloneHost.h"
#include "gui/common/ReadProblem.h"
#include "gui/common/RecordChange.h"
#include "gui/common/ProgressForm.h"
#include "gui/common/StandardColours.h"
#include "gui/common/LangActions.h"
#include "paint/Paint.h"
#include "gui/config/EditParForms.h"
#include "gui/tomography/TomogramReportFillPaperForm.h"
#include "gui/tomography/TomogramSurface.h"

using namespace calderix;

namespace {

// Callers that have an English text of their own test the result for being empty and then keep
// theirs.
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// The two panel sizes are used when the tab is built, when it is laid out in eventFilter and when
// the cursors are placed, so the three places agree as long as they share these constants.
constexpr int kDepthPanelWidth = 65;
constexpr int kWidthPanelHeight = 41;
constexpr int kSurfaceWidth = 843;
constexpr int kSurfaceHeight = 500;
// The throttle is applied in ShowReconstructionProgress; progress itself arrives more often, at
// the poll interval below.
constexpr int kRepaintIntervalMs = 100;  // a pair-by-pair run repaints at most this often
constexpr int kPollIntervalMs = 20;

// The control groups of a window narrower than they are (tiled with many
// others) scroll across instead of being cut off; the area is as tall as the
// groups, and their scroll bar, while it shows.
class ScrollingAcross : public QScrollArea {
public:
    // The fixed vertical policy makes the layout take the height from sizeHint, so that function
    // has to account for the scroll bar itself.
    explicit ScrollingAcross(QWidget* content) {
        setObjectName("ControlGroupsScrollArea");
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // With groups 150 high and a visible bar of 15 the hint is 165; without the bar it is 150.
    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
        return {content.width(), content.height() + bar};
    }
    // The small width lets the window shrink below its groups; the height is not negotiable, so it
    // repeats the hint's.
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // A resize can make the scroll bar appear or go, which changes sizeHint. Comparing before
        // and after asks for a new layout only then; without it the bar would take its height from
        // the groups.
        const bool before = horizontalScrollBar()->isVisible();
        QScrollArea::resizeEvent(event);
        if (horizontalScrollBar()->isVisible() != before) updateGeometry();
    }
    bool event(QEvent* e) override {
        // Groups shown or hidden, or a new language's texts, change the height.
        if (e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::event(e);
    }
};

// The lines start in olive, navy and purple; each colour box offers every standard colour.
const char* const kLineColourNames[3] = {"Olive", "Navy", "Purple"};

// The order matters: createDefaultAxes builds axes for the series the chart already has, so the
// series are added first. They stay in the chart for good and are refilled later through
// SetSeries.
QChartView* MakeChart(const QString& name, int seriesCount, QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    for (int i = 0; i < seriesCount; ++i) chart->addSeries(new QLineSeries(chart));
    chart->createDefaultAxes();
    for (QAbstractAxis* a : chart->axes())
        if (auto* v = qobject_cast<QValueAxis*>(a)) v->setLabelFormat("%.0f");
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing, false);
    return view;
}

// The unchecked cast holds because MakeChart adds nothing but line series. The index must be below
// the count given to MakeChart: three for the A-scan chart, one for the others.
QLineSeries* SeriesOf(QChartView* view, int i = 0) {
    return static_cast<QLineSeries*>(view->chart()->series().at(i));
}

// Null when the chart has no axis in that direction or it is not a value axis; callers test before
// they use it.
QValueAxis* Axis(QChartView* view, Qt::Orientation o) {
    const auto axes = view->chart()->axes(o);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

// Replaces the points in one call, so the chart is updated once and not for each point. The data
// needs a y for every x.
void SetSeries(QLineSeries* s, const ChartSeries& data) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(data.x.size()));
    for (std::size_t i = 0; i < data.x.size(); ++i) points.append(QPointF(data.x[i], data.y[i]));
    s->replace(points);
    // A short window (a base length of a few samples) shows its points.
    s->setPointsVisible(points.size() <= 50);
}

// The range, with labels of as many decimals as it needs.
void SetAxisRange(QValueAxis* axis, double lo, double hi) {
    // The decimals depend on the tick count as well as on the range, so the format is worked out
    // again whenever the range changes.
    axis->setRange(lo, hi);
    axis->setLabelFormat(QString("%.%1f").arg(AxisLabelDecimals(lo, hi, axis->tickCount())));
}

// Axis ranges that show every visible series of the chart.
void FitAxes(QChartView* view, bool fitY = true) {
    // These limits stay in force when no visible series has a point: x from 0 to 1, y from -1 to
    // 1.
    double x0 = 0, x1 = 1, y0 = -1, y1 = 1;
    bool any = false;
    for (QAbstractSeries* a : view->chart()->series()) {
        auto* s = static_cast<QLineSeries*>(a);
        if (!s->isVisible()) continue;
        for (const QPointF& p : s->points()) {
            // The first point sets all four limits. Starting from the defaults instead would force
            // 0 into the range: samples from 500 to 600 would be drawn from 0 to 600.
            if (!any) {
                x0 = x1 = p.x();
                y0 = y1 = p.y();
                any = true;
            }
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
    }
    // A range of no width cannot be drawn. A single point at x = 7 gets 7 to 8, and a constant
    // signal of 5 gets 4 to 6 on the y axis.
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) {
        y0 -= 1;
        y1 += 1;
    }
    if (auto* ax = Axis(view, Qt::Horizontal)) SetAxisRange(ax, x0, x1);
    // The slice charts pass false, which keeps the fixed scale from -1000 to 1000 they were built
    // with, so slices can be compared by eye.
    if (fitY)
        if (auto* ay = Axis(view, Qt::Vertical)) SetAxisRange(ay, y0, y1);
}

}  // namespace

// What a reconstruction on a worker shares with its window. The worker
// works on its own copy of the record, so the window's tomogram stays as it
// was until the run has finished, and closing the window never leaves the
// worker with freed memory.
struct ReconstructionJob {
    // Filled before the run starts and changed by the worker during it. The window takes the
    // result arrays out of it in FinishReconstruction, then keeps the record as the spare for the
    // next run.
    std::shared_ptr<TCombinatDataCell> rec;
    // As Measure gives it: 0 for energy, 1 for covariation. It is read from the radio buttons
    // before the start, since a worker must not touch widgets.
    std::uint8_t measure = 0;
    bool consequential = false;
    // Guards the snapshot and its flag, which the worker writes while the window reads them. The
    // fields below that describe the picture need no lock: they are set before the start, and the
    // picture is read after the end.
    std::mutex mutex;
    std::vector<double> snapshot;  // the latest image of a pair-by-pair run
    // Set with each new image and cleared when the window takes it, so an image is not drawn
    // twice.
    bool snapshotNew = false;
    // The finished tomogram is drawn by the worker at the pane's size and in
    // the colours of the start; the window shows it unless the pane was
    // redrawn (resized, recoloured) meanwhile.
    bool drawPicture = false;
    int pictureWidth = 0, pictureHeight = 0;  // the tomogram's part of the pane
    // The whole pane, where the two numbers above are the picture inside it; FinishReconstruction
    // compares both.
    QSize paneSize;
    TomogramColours pictureColours;
    // The window's draw counter at the start. If it has moved by the end, the pane was drawn again
    // meanwhile and the worker's picture is dropped.
    unsigned drawsAtStart = 0;
    QImage picture;
};

namespace {

// The colours as Qt holds pixels: a picture drawn in them is already the
// pixels of a screen image (AdoptScreenPixels).
TomogramColours ScreenColours(TomogramColours c) {
    // Each palette entry and the background are converted once, here, so the finished pixels need
    // no conversion of their own.
    for (Colour& v : c.palette) v = ScreenPixel(v);
    c.background = ScreenPixel(c.background);
    return c;
}

// The tomogram of r as the pane shows it (colours from ScreenColours).
QImage PaneTomogram(const TCombinatDataCell& r, int width, int height, const TomogramColours& colours) {
    // A record whose result does not fit its current area, for instance after an edit of the
    // sizes, gives a plain background of the same size instead of a picture.
    return AdoptScreenPixels(TomogramMatchesArea(r) ? DrawImage(r, width, height, colours)
                                        : RasterImage(width, height, colours.background));
}

// The run on the worker: the core's sequence of the reconstruction, its
// progress (rows summed, or pairs added pair by pair) and interim images.
void RunJob(ReconstructionJob& job, BackgroundJob::Control& c) {
    // Runs on the worker thread. It touches the job and the control it is given and no member of
    // the window, which may be closed while this is running.
    TCombinatDataCell& r = *job.rec;
    SaftRunControl control;
    control.cancel = c.CancelFlag();
    control.rowsDone = &c.Done();
    ReconstructionSteps steps;
    steps.measure = job.measure;
    steps.pairByPair = job.consequential;
    // The same counter serves both modes: here it holds pairs, otherwise rows.
    // StartTomogrBitBtnClick sets the range of the progress bar to match.
    steps.pairDone = [&c](int n) { c.Done().store(n); };
    steps.interimImage = [&job](const std::vector<double>& image) {
        // The image is copied under the lock, because the window swaps the snapshot out from its
        // own thread.
        std::lock_guard lock(job.mutex);
        job.snapshot = image;
        job.snapshotNew = true;
    };
    // False ends the job without a picture; FinishReconstruction, where it is called, then draws
    // from the record.
    if (!RunReconstructionSteps(r, steps, control)) return;
    if (job.drawPicture && !c.Cancelled())
        job.picture = PaneTomogram(r, job.pictureWidth, job.pictureHeight, job.pictureColours);
}

}  // namespace

DocumentHost& TCombinatControlForm::Host() {
    if (shared_.host) return *shared_.host;
    // A window on its own shows the kinds' views beside it.
    if (!ownHost_) ownHost_ = std::make_unique<StandaloneHost>(shared_, scheme_, mdiArea());
    return *ownHost_;
}

// The label handles the press first, then the signal goes out for the left button alone.
void ParameterValueLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

// ---- construction ----

TCombinatControlForm::TCombinatControlForm(const SharedForms& shared, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared) {
    // The order of construction counts: the record exists before the widgets, the widgets before
    // the menus, and SetTexts comes after all of them and the edit dialogs, because it writes into
    // each.
    setObjectName("CombinatControlForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::ArrayCombinatore());  // the program's icon for its kind, not the toolkit's
    record_ = std::make_unique<TCombinatDataCell>();
    record_->CreateAScans();
    record_->EnsureConfig(nullptr);
    record_->LinkAScanConfigs();
    BuildWidgets();
    BuildMenus();
    editPar_ = new TEditParForm(this);
    editFloat_ = new TEditFloatParForm(this);
    editList_ = new TEditStrListForm(this);
    editStr_ = new TEditStrParForm(this);
    reconstruction_ = new BackgroundJob(this);
    reconstruction_->SetProgressInterval(kPollIntervalMs);
    // Ignores the second number: the window chooses the range of its bar itself when a run starts.
    reconstruction_->progressed = [this](int done, int) { ShowReconstructionProgress(done); };
    // A maximised window takes exactly the area the frame gives it, so it
    // paints all of it: the minimum sizes hold for the normal state only.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        QWidget* tab = SAFTTabSheet;
        if (now & Qt::WindowMaximized) {
            // Stored once per maximising. A second state change while the window is still
            // maximised would otherwise save the 0 x 0 set below as the normal minimum, and the
            // true one would be lost.
            if (!property("normalMinimum").isValid()) {
                setProperty("normalMinimum", minimumSize());
                setProperty("normalTabMinimum", tab->minimumSize());
            }
            setMinimumSize(0, 0);
            tab->setMinimumSize(100, 100);
            // The area's viewport is taken as it is now, since lowering the minimum does not by
            // itself give the window its new size.
            if (QMdiArea* area = mdiArea()) setGeometry(area->viewport()->rect());
        } else if (property("normalMinimum").isValid()) {
            setMinimumSize(property("normalMinimum").toSize());
            tab->setMinimumSize(property("normalTabMinimum").toSize());
            // An invalid QVariant removes the dynamic property, so isValid() is false again and
            // the next maximising stores fresh sizes.
            setProperty("normalMinimum", QVariant());
            setProperty("normalTabMinimum", QVariant());
        }
    });
    SetTexts();
    // The title is set directly, without UpdateCaption: a virtual call from a constructor would
    // not reach the subclasses, whose titles carry a file name.
    baseCaption_ = L(167);
    setWindowTitle(baseCaption_);
}

TCombinatControlForm::~TCombinatControlForm() {
    // The run holds its own copy: it stops and ends on its own.
    reconstruction_->Abandon();
}

// The pages are built before the control groups, because BuildControlGroups styles and connects
// value labels that BuildAlgorithmTab creates.
void TCombinatControlForm::BuildWidgets() {
    auto* body = new QWidget(this);
    body->setObjectName("ClientArea");
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    PageControl1 = new QTabWidget(body);
    PageControl1->setObjectName("PageControl1");
    SAFTTabSheet = BuildTomogramTab();
    SingleAScanTabSheet = BuildAScanTab();
    TomogrAlgorythmParams = BuildAlgorithmTab();
    MultiFilesTabSheet = BuildCompositeTab();
    SyntheisedSlicesTabSheet = BuildSlicesTab();
    PageControl1->addTab(SAFTTabSheet, QString());
    PageControl1->addTab(SingleAScanTabSheet, QString());
    PageControl1->addTab(TomogrAlgorythmParams, QString());
    PageControl1->addTab(MultiFilesTabSheet, QString());
    PageControl1->addTab(SyntheisedSlicesTabSheet, QString());
    // Connected after the pages have been added: inserting the first page already emits
    // currentChanged, and there is nothing to draw yet. From then on a page is brought up to date
    // when the user turns to it.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        QWidget* w = PageControl1->currentWidget();
        if (w == TomogrAlgorythmParams) DrawAlgorithmTab();
        if (w == SyntheisedSlicesTabSheet) DrawSlices();
        if (w == SAFTTabSheet) DrawTomogram();
    });
    v->addWidget(PageControl1, 1);
    v->addWidget(new ScrollingAcross(BuildControlGroups()));
    TomogramStatusBar = new QStatusBar(body);
    TomogramStatusBar->setObjectName("TomogramStatusBar");
    TomogramStatusBar->setSizeGripEnabled(false);
    v->addWidget(TomogramStatusBar);
    setWidget(body);
    // The tomogram tab gives the surface its 843 × 500 pixels.
    SAFTTabSheet->setMinimumSize(kDepthPanelWidth + kSurfaceWidth + kColourScaleWidth, kSurfaceHeight + kWidthPanelHeight);
    resize(919 + 8, 722 + 30);
}

// This page has no layout. Its parts get their places in eventFilter whenever the page is resized,
// which is why the filter is installed at the end.
QWidget* TCombinatControlForm::BuildTomogramTab() {
    auto* tab = new QWidget;
    tab->setObjectName("SAFTTabSheet");
    DepthScalePanel = new QWidget(tab);
    DepthScalePanel->setObjectName("DepthScalePanel");
    DepthScaleImage = new TomogramSurface(DepthScalePanel);
    DepthScaleImage->setObjectName("DepthScaleImage");
    WidthScalePanel = new QWidget(tab);
    WidthScalePanel->setObjectName("WidthScalePanel");
    WidthScaleImage = new TomogramSurface(WidthScalePanel);
    WidthScaleImage->setObjectName("WidthScaleImage");
    DXDraw1 = new TomogramSurface(tab);
    DXDraw1->setObjectName("DXDraw1");
    // Without tracking, Qt reports mouse moves only while a button is held, and the readout in the
    // status bar would not follow the pointer.
    DXDraw1->setMouseTracking(true);
    DXDraw1->setFocusPolicy(Qt::ClickFocus);  // a click on the tomogram gives the cursor keys to the window
    ColourScaleImage = new TomogramSurface(tab);
    ColourScaleImage->setObjectName("ColourScaleImage");
    DXDraw1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DXDraw1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { imagePopup_->popup(DXDraw1->mapToGlobal(p)); });
    ColumnRxSplitter = new DragLine(tab, "ColumnRxSplitter", Qt::Vertical, QColor(Qt::darkGray));
    RowRxSplitter = new DragLine(tab, "RowRxSplitter", Qt::Horizontal, QColor(Qt::darkGray));
    ColumnRxSplitter->setToolTip("0.00");
    RowRxSplitter->setToolTip("0.00");
    // The flag limits the moves that follow to a real drag; a pointer merely passing over the line
    // must not shift the cursor.
    ColumnRxSplitter->pressed = [this](QPoint) { columnDragging_ = true; };
    ColumnRxSplitter->released = [this] { columnDragging_ = false; };
    // The point comes in the line's own coordinates, and the line moves with every step of the
    // drag. Going through the screen position gives the pixel on the tomogram.
    ColumnRxSplitter->moved = [this](QPoint p) {
        if (columnDragging_) MoveColumnCursor(DXDraw1->mapFromGlobal(ColumnRxSplitter->mapToGlobal(p)).x());
    };
    RowRxSplitter->pressed = [this](QPoint) { rowDragging_ = true; };
    RowRxSplitter->released = [this] { rowDragging_ = false; };
    RowRxSplitter->moved = [this](QPoint p) {
        if (rowDragging_) MoveRowCursor(DXDraw1->mapFromGlobal(RowRxSplitter->mapToGlobal(p)).y());
    };
    // Two objects are watched for different reasons: the page for its size, and the tomogram for
    // its size, its mouse events and the pointer leaving it.
    tab->installEventFilter(this);
    DXDraw1->installEventFilter(this);
    return tab;
}

// Builds one chart with three series and three groups of controls, one for each line. The arrays
// of controls are indexed from 0, while the object names and UpdateLine count from 1.
QWidget* TCombinatControlForm::BuildAScanTab() {
    auto* tab = new QWidget;
    tab->setObjectName("SingleAScanTabSheet");
    auto* v = new QVBoxLayout(tab);
    SingleAScanChart = MakeChart("SingleAScanChart", 3, tab);
    v->addWidget(SingleAScanChart, 1);
    auto* row = new QHBoxLayout;
    const char* initial[3] = {"001", "002", "003"};
    for (int i = 0; i < 3; ++i) {
        auto* g = lineGroups_[i] = new QGroupBox(tab);
        g->setObjectName(QString("Line%1GroupBox").arg(i + 1));
        auto* gl = new QGridLayout(g);
        auto* numberCaption = lineNumberCaptions_[i] = new QLabel(g);
        numberCaption->setObjectName(QString("Line%1NumberLabel").arg(i + 1));
        auto* colourCaption = lineColourCaptions_[i] = new QLabel(g);
        colourCaption->setObjectName(QString("Line%1ColorLabel").arg(i + 1));
        lineEdits_[i] = new QLineEdit(g);
        lineEdits_[i]->setObjectName(QString("Line%1NumberEdit").arg(i + 1));
        // Up to three digits, with "_" where a digit is missing. The mask lets a number stay short
        // or empty, so UpdateLine still has to parse the text and may get no number.
        lineEdits_[i]->setInputMask("000;_");
        lineEdits_[i]->setText(initial[i]);
        lineColours_[i] = new QComboBox(g);
        lineColours_[i]->setObjectName(QString("Line%1ColorBox").arg(i + 1));
        lineColours_[i]->setIconSize(QSize(28, 14));
        // The colour is stored as the item's data, where UpdateLine reads it; the name is what the
        // start colours are looked up by.
        for (const NamedColour& c : StandardColours())
            lineColours_[i]->addItem(ColourSwatch(c.value), c.name, SchemeColour(c.value));
        lineColours_[i]->setCurrentIndex(lineColours_[i]->findText(kLineColourNames[i]));
        lineDraw_[i] = new QCheckBox(g);
        lineDraw_[i]->setObjectName(QString("Line%1DrawBox").arg(i + 1));
        // The first and the third line start ticked and the second does not.
        lineDraw_[i]->setChecked(i != 1);
        gl->addWidget(numberCaption, 0, 0);
        gl->addWidget(lineEdits_[i], 0, 1);
        gl->addWidget(colourCaption, 1, 0);
        gl->addWidget(lineColours_[i], 1, 1);
        gl->addWidget(lineDraw_[i], 2, 0, 1, 2);
        row->addWidget(g);
        lineSeries_[i] = SeriesOf(SingleAScanChart, i);
        lineSeries_[i]->setColor(lineColours_[i]->currentData().value<QColor>());
        // The series are empty until UpdateLine fills them; hidden ones are also left out by
        // FitAxes.
        lineSeries_[i]->setVisible(false);
        const int n = i + 1;
        // The signals are connected after the controls have their start values, so building the
        // page does not trigger UpdateLine. The number is captured by value, because the loop
        // variable is gone when the signals arrive.
        connect(lineEdits_[i], &QLineEdit::editingFinished, this, [this, n] { UpdateLine(n); });
        connect(lineColours_[i], &QComboBox::currentIndexChanged, this, [this, n] { UpdateLine(n); });
        connect(lineDraw_[i], &QCheckBox::toggled, this, [this, n] { UpdateLine(n); });
    }
    auto* exportBox = new QVBoxLayout;
    ExportToBinary = new QPushButton("Export", tab);
    ExportToBinary->setObjectName("ExportToBinary");
    ReorderBox1 = new QCheckBox("Reorder", tab);
    ReorderBox1->setObjectName("ReorderBox1");
    exportBox->addWidget(ExportToBinary);
    exportBox->addWidget(ReorderBox1);
    exportBox->addStretch();
    row->addLayout(exportBox);
    v->addLayout(row);
    connect(ExportToBinary, &QPushButton::clicked, this, &TCombinatControlForm::ExportToBinaryClick);
    return tab;
}

// Besides the three charts this page holds two of the nine parameters, base length and slice
// shift. The other seven are in the control groups.
QWidget* TCombinatControlForm::BuildAlgorithmTab() {
    auto* tab = new QWidget;
    tab->setObjectName("TomogrAlgorythmParams");
    auto* grid = new QGridLayout(tab);
    DiagrammChart = MakeChart("DiagrammChart", 1, tab);
    Chart1 = MakeChart("Chart1", 1, tab);
    Chart2 = MakeChart("Chart2", 1, tab);
    DiagrammChart->chart()->setTitle("Diagram");
    Chart1->chart()->setTitle("Base signal");
    Chart2->chart()->setTitle("Synthesised signal");
    grid->addWidget(DiagrammChart, 0, 0);
    grid->addWidget(Chart1, 0, 1);
    grid->addWidget(Chart2, 1, 0);
    auto* side = new QWidget(tab);
    auto* sv = new QVBoxLayout(side);
    AlgorithmChooseRadioGroup = new QGroupBox(side);
    AlgorithmChooseRadioGroup->setObjectName("AlgorithmChooseRadioGroup");
    auto* rv = new QVBoxLayout(AlgorithmChooseRadioGroup);
    EnergyRadio = new QRadioButton("Energy", AlgorithmChooseRadioGroup);
    EnergyRadio->setObjectName("EnergyRadio");
    CovariationRadio = new QRadioButton("Covariation", AlgorithmChooseRadioGroup);
    CovariationRadio->setObjectName("CovariationRadio");
    // One button is ticked from the start, so Measure gives 0 unless the user picks covariation.
    EnergyRadio->setChecked(true);
    rv->addWidget(EnergyRadio);
    rv->addWidget(CovariationRadio);
    sv->addWidget(AlgorithmChooseRadioGroup);
    auto* params = new QGridLayout;
    const struct {
        CombinatParameter p;
        const char* name;
        const char* initial;
    } rows[] = {{CombinatParameter::BaseLength, "BaseLength", "100"}, {CombinatParameter::SlideShift, "SliceShift", "0.0"}};
    int r = 0;
    for (const auto& row : rows) {
        // The labels are stored under the parameter's enum value, not the row number, so
        // ShowParameters and SetTexts find them wherever they sit.
        const int i = static_cast<int>(row.p);
        CaptionLabels[i] = new QLabel(side);
        CaptionLabels[i]->setObjectName(QString(row.name) + "CaptionLabel");
        ValueLabels[i] = new ParameterValueLabel(row.initial, side);
        ValueLabels[i]->setObjectName(QString(row.name) + "ValueLabel");
        params->addWidget(CaptionLabels[i], r, 0);
        params->addWidget(ValueLabels[i], r, 1);
        ++r;
    }
    sv->addLayout(params);
    ConsequentalDrawCheckBox = new QCheckBox("Draw pair by pair", side);
    ConsequentalDrawCheckBox->setObjectName("ConsequentalDrawCheckBox");
    sv->addWidget(ConsequentalDrawCheckBox);
    sv->addStretch();
    grid->addWidget(side, 1, 1);
    return tab;
}

QWidget* TCombinatControlForm::BuildCompositeTab() {
    auto* tab = new QWidget;
    tab->setObjectName("MultiFilesTabSheet");
    auto* grid = new QGridLayout(tab);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    MultiDepthScaleImage = new TomogramSurface(tab);
    MultiDepthScaleImage->setObjectName("MultiDepthScaleImage");
    // The same width as on the tomogram page. PaintScales starts the width ruler of the composite
    // behind this column.
    MultiDepthScaleImage->setFixedWidth(kDepthPanelWidth);
    DXDraw2 = new TomogramSurface(tab);
    DXDraw2->setObjectName("DXDraw2");
    DXDraw2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DXDraw2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { multiPopup_->popup(DXDraw2->mapToGlobal(p)); });
    MultiWidthScaleImage = new TomogramSurface(tab);
    MultiWidthScaleImage->setObjectName("MultiWidthScaleImage");
    MultiWidthScaleImage->setFixedHeight(kWidthPanelHeight);
    grid->addWidget(MultiDepthScaleImage, 0, 0);
    grid->addWidget(DXDraw2, 0, 1);
    // The width ruler spans both columns, so it also has the corner under the depth ruler, where
    // the units are placed.
    grid->addWidget(MultiWidthScaleImage, 1, 0, 1, 2);
    return tab;
}

QWidget* TCombinatControlForm::BuildSlicesTab() {
    auto* tab = new QWidget;
    tab->setObjectName("SyntheisedSlicesTabSheet");
    auto* v = new QVBoxLayout(tab);
    HorizSliceChart = MakeChart("HorizSliceChart", 1, tab);
    VerticSliceChart = MakeChart("VerticSliceChart", 1, tab);
    for (QChartView* c : {HorizSliceChart, VerticSliceChart}) {
        // Fixed here for good: DrawSlices fits only the horizontal axis.
        if (auto* ay = Axis(c, Qt::Vertical)) SetAxisRange(ay, -1000, 1000);
        v->addWidget(c);
    }
    return tab;
}

QWidget* TCombinatControlForm::BuildControlGroups() {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(3, 0, 3, 3);
    ConnectControlGroupBox = new QGroupBox(box);
    ConnectControlGroupBox->setObjectName("ConnectControlGroupBox");
    auto* cg = new QGridLayout(ConnectControlGroupBox);
    CombNameLabel = new QLabel(ConnectControlGroupBox);
    CombNameLabel->setObjectName("CombNameLabel");
    Label1 = new QLabel("0", ConnectControlGroupBox);
    Label1->setObjectName("Label1");
    ReGetDataBitBtn = new QPushButton(ConnectControlGroupBox);
    ReGetDataBitBtn->setObjectName("ReGetDataBitBtn");
    // Stays disabled until RefreshWindow finds that the acquisition has ended, so a running one
    // cannot be started over.
    ReGetDataBitBtn->setEnabled(false);
    cg->addWidget(CombNameLabel, 0, 0);
    cg->addWidget(Label1, 0, 1);
    cg->addWidget(ReGetDataBitBtn, 1, 0, 1, 2);
    connect(ReGetDataBitBtn, &QPushButton::clicked, this, &TCombinatControlForm::ReGetDataBitBtnClick);
    // Commands other kinds of document offer for a live acquisition (the volume's acquisition at a position).
    int liveRow = 2;
    // The click handlers keep a reference to the row they were made from, so the list
    // DocumentKinds() returns has to outlive the window.
    for (const auto& kind : DocumentKinds()) {
        if (!kind.liveAcquisitionCommand) continue;
        auto* b = new QPushButton(kind.liveAcquisitionButtonText(), ConnectControlGroupBox);
        b->setObjectName(kind.liveAcquisitionButtonName);
        cg->addWidget(b, liveRow++, 0, 1, 2);
        connect(b, &QPushButton::clicked, this, [this, &kind] {
            kind.liveAcquisitionCommand(*this, Host());
        });
    }
    h->addWidget(ConnectControlGroupBox);

    TomographControlGroupBox = new QGroupBox(box);
    TomographControlGroupBox->setObjectName("TomographControlGroupBox");
    auto* tg = new QGridLayout(TomographControlGroupBox);
    tg->setVerticalSpacing(2);
    const struct {
        CombinatParameter p;
        const char* name;
    } rows[] = {{CombinatParameter::Step, "Step"},
                {CombinatParameter::AreaDepth, "AreaDepth"},
                {CombinatParameter::AreaWidth, "AreaWidth"},
                {CombinatParameter::SaftDelay, "SAFTDelay"},
                {CombinatParameter::LongitVelocity, "LongitVelocity"},
                {CombinatParameter::TransvVelocity, "TransvVelocity"},
                {CombinatParameter::WaveType, "WaveType"}};
    int k = 0;
    for (const auto& row : rows) {
        const int i = static_cast<int>(row.p);
        CaptionLabels[i] = new QLabel(TomographControlGroupBox);
        CaptionLabels[i]->setObjectName(QString(row.name) + "CaptionLabel");
        ValueLabels[i] = new ParameterValueLabel(TomographControlGroupBox);
        ValueLabels[i]->setObjectName(QString(row.name) + "ValueLabel");
        // Four rows to a column, and two grid columns for each pair of labels. The sixth parameter
        // (k = 5, the transverse velocity) lands in row 1, with its caption in column 2 and its
        // value in column 3.
        tg->addWidget(CaptionLabels[i], k % 4, (k / 4) * 2);
        tg->addWidget(ValueLabels[i], k % 4, (k / 4) * 2 + 1);
        ++k;
    }
    // Covers all nine labels, including the two made by BuildAlgorithmTab. Every entry must exist
    // by now, as none is tested for null.
    for (int i = 0; i < 9; ++i) {
        ValueLabels[i]->setCursor(Qt::PointingHandCursor);
        ValueLabels[i]->setStyleSheet("color: #000080; text-decoration: underline;");
        const auto p = static_cast<CombinatParameter>(i);
        connect(ValueLabels[i], &ParameterValueLabel::clicked, this, [this, p] { EditParameter(p); });
    }
    auto* buttons = new QVBoxLayout;
    StartTomogrBitBtn = new QPushButton("SAFT!", TomographControlGroupBox);
    StartTomogrBitBtn->setObjectName("StartTomogrBitBtn");
    CancelTomogrBitBtn = new QPushButton("Cancel", TomographControlGroupBox);
    CancelTomogrBitBtn->setObjectName("CancelTomogrBitBtn");
    CancelTomogrBitBtn->setVisible(false);
    OpenSequenceBitBtn = new QPushButton(TomographControlGroupBox);
    OpenSequenceBitBtn->setObjectName("OpenSequenceBitBtn");
    OpenSequenceBitBtn->setVisible(false);
    ReconstructionProgressBar = new QProgressBar(TomographControlGroupBox);
    ReconstructionProgressBar->setObjectName("ReconstructionProgressBar");
    ReconstructionProgressBar->setVisible(false);
    ReconstructionProgressBar->setRange(0, kPairCount);
    StyleAsGauge(ReconstructionProgressBar);
    // The progress bar and Cancel keep their place while hidden, so starting
    // and ending a run does not lay out the window and redraw the tomogram.
    for (QWidget* w : {static_cast<QWidget*>(CancelTomogrBitBtn), static_cast<QWidget*>(ReconstructionProgressBar)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    buttons->addWidget(StartTomogrBitBtn);
    buttons->addWidget(CancelTomogrBitBtn);
    buttons->addWidget(OpenSequenceBitBtn);
    buttons->addWidget(ReconstructionProgressBar);
    // Views of the acquisition that other kinds of document offer (the volume under the probe).
    for (const auto& kind : DocumentKinds()) {
        if (!kind.openFromAcquisition) continue;
        auto* b = new QPushButton(kind.acquisitionButtonText(), TomographControlGroupBox);
        b->setObjectName(kind.acquisitionButtonName);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, &kind] {
            // Tested at the click and not when the button is made, because a live window is opened
            // long before its acquisition is complete.
            if (!record_ || !record_->IsComplete()) {
                shared_.dialogs->Error(this, windowTitle(), "The acquisition is not complete yet.");
                return;
            }
            // A window opened from a source file hands its file name on; for a live acquisition
            // the name is empty.
            const auto* file = dynamic_cast<const TFileCombinatControlForm*>(this);
            kind.openFromAcquisition(*record_, file ? file->FileName : QString(), Host());
        });
    }
    // Takes the column to the right of the two pairs of labels, over all four rows.
    tg->addLayout(buttons, 0, 4, 4, 1);
    connect(StartTomogrBitBtn, &QPushButton::clicked, this, &TCombinatControlForm::StartTomogrBitBtnClick);
    connect(CancelTomogrBitBtn, &QPushButton::clicked, this, &TCombinatControlForm::CancelReconstruction);
    h->addWidget(TomographControlGroupBox, 1);
    return box;
}

// Builds the context menus of the tomogram and of the composite. The colour choice is in both;
// presentation, weighting, stretch, SEG-Y export and the report belong to the tomogram's menu.
void TCombinatControlForm::BuildMenus() {
    imagePopup_ = new QMenu(this);
    imagePopup_->setObjectName("CopySingleTomogrammPopupMenu1");
    multiPopup_ = new QMenu(this);
    multiPopup_->setObjectName("CopyMultipleTomogrammPopupMenu1");
    auto* copy = CopyDataItem = imagePopup_->addAction("Copy data");
    copy->setObjectName("CopyDataItem");
    connect(copy, &QAction::triggered, this, &TCombinatControlForm::CopyImageDataClick);
    auto* segy = ExportToSEGYItem = imagePopup_->addAction("Export To SEG-Y");
    segy->setObjectName("ExportToSEGYItem");
    connect(segy, &QAction::triggered, this, &TCombinatControlForm::ExportToSEGYClick);
    auto* multiCopy = CopyMultiDataItem = multiPopup_->addAction("Copy Data");
    multiCopy->setObjectName("CopyMultiDataItem");
    connect(multiCopy, &QAction::triggered, this, &TCombinatControlForm::CopyMultiDataClick);
    imagePopup_->addSeparator();
    multiPopup_->addSeparator();
    // One group for each menu: a single exclusive group over all six actions would leave one of
    // the two menus without a mark. SetGradation ticks the matching entry in both.
    auto* g1 = new QActionGroup(this);
    auto* g2 = new QActionGroup(this);
    const char* names[3] = {"BWDirectItem", "BWInverseItem", "ThermoItem"};
    const char* texts[3] = {"B/W Direct", "B/W Inverse", "Thermo"};
    for (int m = 0; m < 3; ++m) {
        GradationItems[m] = imagePopup_->addAction(texts[m]);
        GradationItems[m]->setObjectName(names[m]);
        MultiGradationItems[m] = multiPopup_->addAction(texts[m]);
        MultiGradationItems[m]->setObjectName(QString("Multi") + names[m]);
        for (QAction* a : {GradationItems[m], MultiGradationItems[m]}) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, m] { SetGradation(m); });
        }
        g1->addAction(GradationItems[m]);
        g2->addAction(MultiGradationItems[m]);
    }
    imagePopup_->addSeparator();
    presentationGroup_ = new QActionGroup(this);
    // ExclusiveOptional lets all three entries be unticked, which SetCombination needs for a
    // signal type that is neither unipolar nor bipolar.
    presentationGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    UnipolarItem = imagePopup_->addAction("Unipolar presentation");
    UnipolarItem->setObjectName("UnipolarItem");
    BipolarItem = imagePopup_->addAction("Bipolar presentation");
    BipolarItem->setObjectName("BipolarItem");
    HilbertItem = imagePopup_->addAction("Hilbert apply");
    HilbertItem->setObjectName("HilbertItem");
    for (QAction* a : {UnipolarItem, BipolarItem, HilbertItem}) {
        a->setCheckable(true);
        presentationGroup_->addAction(a);
    }
    // The arguments are the values stored in the record's GEN_SIGNAL_TYPE: 0 for unipolar and 2
    // for bipolar.
    connect(UnipolarItem, &QAction::triggered, this, [this] { SetPresentation(0); });
    connect(BipolarItem, &QAction::triggered, this, [this] { SetPresentation(2); });
    connect(HilbertItem, &QAction::triggered, this, &TCombinatControlForm::HilbertApplyClick);
    BuildWeightingMenu();
    imagePopup_->addSeparator();
    StretchItem = imagePopup_->addAction("Stretch to fit");
    StretchItem->setObjectName("StretchItem");
    StretchItem->setCheckable(true);
    // SetStretchToFit ticks the entry itself, which emits toggled again. The comparison with
    // stretch_ ends that second call, since the member already has the new value by then.
    connect(StretchItem, &QAction::toggled, this, [this](bool on) {
        if (on != stretch_) SetStretchToFit(on);
    });
    ReportItem = imagePopup_->addAction("Report...");
    ReportItem->setObjectName("ReportItem");
    connect(ReportItem, &QAction::triggered, this, &TCombinatControlForm::PrintReportClick);
}

// Runs in the constructor, at each showing and on a change of language, so it writes texts and
// hints and leaves values, ticks and enabled states as they are.
void TCombinatControlForm::SetTexts() {
    PageControl1->setTabText(PageControl1->indexOf(SAFTTabSheet), L(168));
    // The count keeps the width of its widest text ("630 of 631"): the row of
    // groups does not grow, and scroll, while an acquisition runs.
    Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(
        QString::fromStdString(AcquiredCountText(kCombinatSlots - 1))));
    PageControl1->setTabText(PageControl1->indexOf(SingleAScanTabSheet), L(169));
    PageControl1->setTabText(PageControl1->indexOf(TomogrAlgorythmParams), "SAFT");
    PageControl1->setTabText(PageControl1->indexOf(MultiFilesTabSheet), L(195));
    PageControl1->setTabText(PageControl1->indexOf(SyntheisedSlicesTabSheet), L(196));
    SingleAScanChart->chart()->setTitle(L(182));
    HorizSliceChart->chart()->setTitle(L(197));
    VerticSliceChart->chart()->setTitle(L(198));
    for (int i = 0; i < 3; ++i) {
        lineGroups_[i]->setTitle(L(183 + i));
        lineNumberCaptions_[i]->setText(L(81));
        lineColourCaptions_[i]->setText(L(186));
        lineDraw_[i]->setText(L(187));
        lineDraw_[i]->setToolTip(L(188));
    }
    ConnectControlGroupBox->setTitle(L(170));
    CombNameLabel->setText(L(171));
    ReGetDataBitBtn->setText(L(180));
    ReGetDataBitBtn->setToolTip(L(181));
    TomographControlGroupBox->setTitle(L(172));
    // Indexed by CombinatParameter. A 0 marks a parameter without a caption number here, the slice
    // shift at 3 and the base length at 7; these take the caption their edit dialog shows.
    const int captions[9] = {173, 174, 175, 0, 177, 178, 176, 0, 179};
    for (int i = 0; i < 9; ++i)
        CaptionLabels[i]->setText(captions[i] ? L(captions[i])
                                              : QString::fromStdString(EditCaption(static_cast<CombinatParameter>(i))));
    // An empty language text leaves the button with the text it already has; the menu entries
    // below are treated the same way.
    if (!L(190).isEmpty()) StartTomogrBitBtn->setText(L(190));
    StartTomogrBitBtn->setToolTip(L(191));
    OpenSequenceBitBtn->setText(L(193));
    OpenSequenceBitBtn->setToolTip(L(194));
    for (QAction* a : {CopyDataItem, CopyMultiDataItem})
        if (!L(90).isEmpty()) a->setText(L(90));
    if (!L(201).isEmpty()) ExportToSEGYItem->setText(L(201));
    for (int m = 0; m < 3; ++m)
        if (!L(132 + m).isEmpty()) {
            GradationItems[m]->setText(L(132 + m));
            MultiGradationItems[m]->setText(L(132 + m));
        }
    if (!L(202).isEmpty()) UnipolarItem->setText(L(202));
    if (!L(203).isEmpty()) BipolarItem->setText(L(203));
    if (!L(204).isEmpty()) HilbertItem->setText(L(204));
    if (QMenu* weighting = imagePopup_->findChild<QMenu*>("WeightingMenu")) weighting->setTitle(LangOr(560, "Coherence weighting"));
    const char* weightingTexts[3] = {"None", "Sign coherence", "Phase coherence"};
    for (int w = 0; w < 3; ++w) WeightingItems[w]->setText(LangOr(561 + w, weightingTexts[w]));
    if (!L(348).isEmpty()) StretchItem->setText(L(348));
    if (!L(253).isEmpty()) ReportItem->setText(L(253));
    if (auto* ax = Axis(SingleAScanChart, Qt::Horizontal)) ax->setTitleText(L(352));
    ReorderBox1->setToolTip("Checked:LSB:MSB; Unchecked:MSB:LSB");
    // The four edit dialogs share one window title; the caption of the parameter is passed to them
    // at each edit.
    for (QDialog* d : std::initializer_list<QDialog*>{editPar_, editFloat_, editList_, editStr_})
        if (d) d->setWindowTitle(L(189));
}

// ---- loading ----

void TCombinatControlForm::SetCombination(const TCombinatDataCell* source, TColorScheme* scheme) {
    // Comes first, because a run still under way would otherwise end by swapping its results into
    // the new record.
    CancelReconstruction();
    scheme_ = scheme;
    // The record takes over the source's contents; without a source it keeps its configuration and
    // starts with empty A-scans.
    if (source) {
        record_->CopyFrom(source);
    } else {
        record_->EnsureConfig(nullptr);
        record_->ClearAScans();
        record_->CreateAScans();
    }
    record_->LinkAScanConfigs();
    // The spare copy holds the samples of the previous record. Kept, it would make the next run
    // reconstruct the old data with the new parameters.
    spare_.reset();
    baseCaption_ = L(167);
    // The base length goes back to 1 for each record loaded, before the sizes are allocated with
    // it.
    record_->BaseLength = 1;
    ForceWindowParameters(*record_);
    try {
        // When memory runs out the user is told and the window carries on; the start button is set
        // further down from what the record then allows.
        record_->Allocate(record_->ResultWidth, record_->ResultHeight, record_->ReconstrStep, record_->BaseLength);
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "Memory Error", QString::fromStdString(e.what()));
    }
    record_->BuildBaseSignal();
    record_->BuildDiagram();
    if (scheme_) {
        // The scheme belongs to the caller and may have been changed elsewhere, so the marks are
        // read from it anew.
        const int item = GradationItemFor(scheme_->BScanColorGradator);
        for (int m = 0; m < 3; ++m) {
            GradationItems[m]->setChecked(m == item);
            MultiGradationItems[m]->setChecked(m == item);
        }
    }
    const auto checks = PresentationFor(record_->Config ? record_->Config->GEN_SIGNAL_TYPE : 0);
    UnipolarItem->setChecked(checks.unipolar);
    BipolarItem->setChecked(checks.bipolar);
    if (!checks.unipolar && !checks.bipolar) {
        // Needed because setting one entry to unchecked above does not touch the Hilbert entry,
        // which is in the same group.
        for (QAction* a : presentationGroup_->actions()) a->setChecked(false);
    }
    HilbertItem->setChecked(false);
    // The envelope keeps the picture it replaced. That picture belongs to the former record and
    // must not be put back into this one.
    envelope_.Forget();
    // A new record counts as one whose area the user has not chosen, so ApplyDefaultArea may fit
    // it again.
    areaEdited_ = false;
    ShowWeightingChoice();
    StartTomogrBitBtn->setEnabled(record_->CanReconstruct());
    ShowParameters();
    // A virtual call: the file windows add their file name here, so FileName has to be set before
    // SetCombination is called.
    UpdateCaption();
    DrawTomogram();
}

void TCombinatControlForm::UpdateCaption() { setWindowTitle(baseCaption_); }

// The buttons of other document kinds are looked up by object name, since the window keeps no
// pointers to them. A kind without the command has no such button and is skipped.
void TCombinatControlForm::ApplyLanguage() {
    SetTexts();
    for (const auto& kind : DocumentKinds()) {
        if (auto* b = kind.openFromAcquisition ? findChild<QPushButton*>(kind.acquisitionButtonName) : nullptr)
            b->setText(kind.acquisitionButtonText());
        if (auto* b = kind.liveAcquisitionCommand ? findChild<QPushButton*>(kind.liveAcquisitionButtonName) : nullptr)
            b->setText(kind.liveAcquisitionButtonText());
    }
    baseCaption_ = L(167);
    UpdateCaption();
    ShowParameters();
    RedrawInLanguage();
}

// The rulers' units are words of the language: a tomogram on show is drawn again.
void TCombinatControlForm::RedrawInLanguage() {
    // Without a result there is nothing to redraw; a window that is still empty keeps its pane.
    if (record_->ResultWidth && record_->ResultHeight && !record_->ResultData.empty()) DrawTomogram();
}

void TCombinatControlForm::ShowParameters() {
    // The texts are put in the order of CombinatParameter, the same order as the caption table in
    // SetTexts. The two have to change together, or values would stand beside the wrong captions.
    const auto t = ParameterTexts(*record_);
    const std::string* texts[9] = {&t.step,           &t.areaDepth,      &t.areaWidth, &t.slideShift, &t.longitVelocity,
                                   &t.transvVelocity, &t.saftDelay,      &t.baseLength, &t.waveType};
    for (int i = 0; i < 9; ++i) ValueLabels[i]->setText(QString::fromStdString(*texts[i]));
}

// Reacts to the change from incomplete to complete, not to the state itself. RefreshWindow runs
// after every reading and again later, and each of those calls would otherwise fit the area and
// emit the signal once more.
void TCombinatControlForm::NoteAcquisitionState() {
    const bool complete = record_->IsComplete();  // every slot its own pair's reading, no gaps
    if (complete && !completeSeen_) {
        completeSeen_ = true;
        // Done before the signal, so whoever receives AcquisitionCompleted already finds the
        // fitted area in the record.
        ApplyDefaultArea();
        emit AcquisitionCompleted();
    }
    // A re-acquisition makes the record incomplete again, which arms the step above for its next
    // completion.
    if (!complete) completeSeen_ = false;
}

void TCombinatControlForm::RefreshWindow() {
    spare_.reset();  // the samples may have changed
    // Comes before the start button is set, because fitting the area can change what
    // CanReconstruct answers.
    NoteAcquisitionState();
    Label1->setText(QString::fromStdString(AcquiredCountText(record_->AScanCount)));
    // An acquisition that ended short can be taken again at once, and is no
    // source for a tomogram.
    ReGetDataBitBtn->setEnabled(record_->AcquisitionEnded());
    // Left alone during a run: the button was disabled at the start, and EndRun sets it again.
    if (!Reconstructing()) StartTomogrBitBtn->setEnabled(record_->CanReconstruct());
    // With the last slot reached all lines are brought up to date; before that, only those whose
    // reading is in.
    if (record_->AScanCount == kCombinatSlots) {
        for (int n = 1; n <= 3; ++n) UpdateLine(n);
        if (PageControl1->currentWidget() == SAFTTabSheet && record_->ResultWidth && record_->ResultHeight &&
            !record_->ResultData.empty())
            DrawTomogram();
    } else {
        // The readings as they arrive: every line whose A-scan is already in.
        if (PageControl1->currentWidget() == SingleAScanTabSheet)
            for (int n = 1; n <= 3; ++n) {
                const auto number = ParseAScanLineNumber(lineEdits_[n - 1]->text().toStdString());
                // Slots count from 0 and fill in order. With AScanCount at 5, slots 0 to 4 hold
                // readings, so a line set to slot 5 waits for the next one.
                if (number && number->slot < record_->AScanCount) UpdateLine(n);
            }
        if (ConsequentalDrawCheckBox->isChecked()) DrawTomogram();
    }
}

// ---- parameters ----

void TCombinatControlForm::EditParameter(CombinatParameter p) {
    // Refused during a run, because FinishReconstruction swaps in arrays made for the sizes of the
    // start; a changed area would no longer fit them.
    if (!ParametersEditable() || Reconstructing()) return;
    const ParameterEditRule& rule = EditRule(p);
    const QString caption = QString::fromStdString(EditCaption(p));
    const double current = CurrentValue(*record_, p);
    Dialogs& d = *shared_.dialogs;
    std::optional<double> value;
    // The rule picks the dialog and its limits. A dialog left without a value keeps `value` empty,
    // and the function ends below with the record unchanged.
    switch (rule.kind) {
        case ParameterDialogKind::Integer:
            if (auto v = editPar_->Edit(d, caption, static_cast<int>(rule.minimum), static_cast<int>(rule.maximum),
                                        static_cast<int>(current)))
                value = *v;
            break;
        case ParameterDialogKind::Real:
            value = editFloat_->Edit(d, caption, rule.minimum, rule.maximum, current);
            break;
        case ParameterDialogKind::List:
            // The list works with the index of the entry: the current value selects it, and the
            // chosen index is the new value.
            if (auto v = editList_->Edit(d, caption, {L(164), L(165), L(166)}, static_cast<int>(current))) value = *v;
            break;
    }
    if (!value) return;
    // Starts as rejected, so an exception from the allocation counts as a rejected edit: no area
    // is marked as chosen and no signal goes out.
    EditEffect effect = EditEffect::Rejected;
    try {
        effect = ApplyParameterEdit(*record_, p, *value);
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "Memory Error", QString::fromStdString(e.what()));
    }
    if (effect != EditEffect::Rejected &&
        (p == CombinatParameter::Step || p == CombinatParameter::AreaDepth || p == CombinatParameter::AreaWidth))
        areaEdited_ = true;
    // Also run after a rejected edit, so the labels and the start button show what the record
    // holds now.
    ApplyEditEffect(effect);
    if (effect != EditEffect::Rejected) emit ParameterEdited(p);
}

// Reached when an acquisition becomes complete. Windows on a source file are left out here, as
// they decide about their area in their own SetCombination.
void TCombinatControlForm::ApplyDefaultArea() {
    // A live acquisition's tomogram covers the block under the probe: across
    // the aperture with a margin, down past the back wall its signals show,
    // unless the area was chosen in the window's fields.
    if (areaEdited_ || !ParametersEditable() || dynamic_cast<TFileCombinatControlForm*>(this)) return;
    FitAreaToBlock();
}

void TCombinatControlForm::FitAreaToBlock() {
    // The area is computed from the record's own data, so this makes sense for a complete
    // acquisition; both callers see to that.
    const ReconstructionArea area = ChooseReconstructionArea(*record_);
    try {
        record_->Allocate(area.width, area.height, area.step, record_->BaseLength);
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "Memory Error", QString::fromStdString(e.what()));
        // Leaves before the labels and the picture are touched, as the new sizes did not take
        // effect.
        return;
    }
    ApplyEditEffect(EditEffect::Sizes);
    DrawTomogram();
}

// Common end of every change of a parameter. The rulers follow the record's sizes at once, while
// the picture is left for the caller or the next run to draw.
void TCombinatControlForm::ApplyEditEffect(EditEffect effect) {
    StartTomogrBitBtn->setEnabled(record_->CanReconstruct());
    PaintScales(DepthScaleImage, WidthScaleImage, false);
    ShowParameters();
    // Only these two effects change what the charts on the algorithm page show.
    if (effect == EditEffect::BaseSignal || effect == EditEffect::Diagram) DrawAlgorithmTab();
}

// ---- reconstruction ----

std::uint8_t TCombinatControlForm::Measure() const {
    // Covariation gives 1 and energy 0. With neither ticked the index is -1, which the mask turns
    // into 255.
    const int index = CovariationRadio->isChecked() ? 1 : EnergyRadio->isChecked() ? 0 : -1;
    return static_cast<std::uint8_t>(index & 0xFF);
}

void TCombinatControlForm::StartTomogrBitBtnClick() {
    // The visibility test matters for callers other than the button: a tomogram read from a file
    // hides it, and no run may start there.
    if (Reconstructing() || !StartTomogrBitBtn->isVisible()) return;
    if (RefuseIncompleteSource()) return;
    // The progress indication: pairs added in the pair-by-pair mode, else
    // rows summed.
    ReconstructionProgressBar->setRange(
        0, ConsequentalDrawCheckBox->isChecked() ? kPairCount : std::max(1, record_->ResultHeight - 1));
    // The range set above has a lower bound of 1. A height of 200 rows gives 0 to 199, and a
    // height of 1 gives 0 to 1; a range of 0 to 0 would make Qt show an endless busy bar.
    ReconstructionProgressBar->setValue(0);
    ReconstructionProgressBar->setVisible(true);
    auto job = std::make_shared<ReconstructionJob>();
    job->measure = Measure();
    job->consequential = ConsequentalDrawCheckBox->isChecked();
    // The run works on a copy: Allocate with the record's own sizes here, so
    // memory is checked before anything runs; the worker builds the base
    // signal and the table.
    try {
        // The spare exists after a finished run whose samples are still valid. Using it saves
        // copying all 631 A-scans again when just a parameter was changed.
        if (spare_) {
            // The samples of the last run are still those of the record:
            // only the parameters are brought over.
            job->rec = std::move(spare_);
            // Every parameter that can change between two runs has to be listed here. One that is
            // added to the record and forgotten here would keep its value from the last run, but
            // only from the second run on.
            TCombinatDataCell& r = *job->rec;
            r.EnsureConfig(record_->Config.get());
            r.SlideShift = record_->SlideShift;
            r.LongitWaveVelocity = record_->LongitWaveVelocity;
            r.TransvWaveVelocity = record_->TransvWaveVelocity;
            r.WaveType = record_->WaveType;
            r.SAFTDelay = record_->SAFTDelay;
            r.Weighting = record_->Weighting;
            r.ElementsLeftOut = record_->ElementsLeftOut;
            r.AScanCount = record_->AScanCount;
            // Diagram is a fixed array inside the record, so sizeof covers all of it.
            std::memcpy(r.Diagram, record_->Diagram, sizeof r.Diagram);
        } else {
            job->rec = std::make_shared<TCombinatDataCell>();
            job->rec->CreateAScans();
            job->rec->EnsureConfig(record_->Config.get());
            job->rec->CopyFrom(*record_);
            job->rec->LinkAScanConfigs();
        }
        // Done for both branches. If it throws, the spare has already been moved into this job and
        // goes with it, so the next start makes a full copy.
        job->rec->Allocate(record_->ResultWidth, record_->ResultHeight, record_->ReconstrStep, record_->BaseLength);
    } catch (const std::exception& e) {
        ReconstructionProgressBar->setVisible(false);
        shared_.dialogs->Error(this, "Memory Error", QString::fromStdString(e.what()));
        return;
    }
    // From here on the run counts as started. Failures before this line leave job_ empty, so there
    // is nothing to cancel.
    job_ = job;
    // Size and colours are taken now, on the window's thread. Without a scheme or a pane the
    // worker draws nothing, and DrawTomogram does the work at the end.
    if (scheme_ && DXDraw1->width() > 0 && DXDraw1->height() > 0) {
        job->drawPicture = true;
        const QRect r = ImageRect();
        job->pictureWidth = r.width();
        job->pictureHeight = r.height();
        job->paneSize = DXDraw1->size();
        job->pictureColours = ScreenColours(TomogramColoursOf(*scheme_));
        job->drawsAtStart = tomogramDraws_;
    }
    StartTomogrBitBtn->setEnabled(false);
    CancelTomogrBitBtn->setVisible(true);
    ReGetDataBitBtn->setEnabled(false);
    OpenSequenceBitBtn->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The worker's function holds the job by shared pointer, so the data outlives the window if
    // need be. The end function uses the window itself, which is why the destructor and
    // CancelReconstruction abandon the run.
    reconstruction_->Start([job](BackgroundJob::Control& c) { RunJob(*job, c); },
                           [this](const std::string& error) { FinishReconstruction(error); });
    // The run's controls are painted now, in one pass: the newly shown ones
    // have only asked for a later update, which the event loop would paint
    // in a second pass while the workers run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void TCombinatControlForm::ShowReconstructionProgress(int done) {
    // A progress report may still arrive after a cancel; there is no job to show then.
    if (!job_) return;
    ReconstructionProgressBar->setValue(done);
    if (!job_->consequential) return;
    // In the pair-by-pair mode the title shows the number of pairs done; EndRun puts the caption
    // back.
    setWindowTitle(QString::number(done));
    QElapsedTimer& sinceRepaint = sinceRepaint_;
    // A call that comes too early leaves the snapshot where it is. A later call draws it, or a
    // newer one that has replaced it.
    if (sinceRepaint.isValid() && sinceRepaint.elapsed() < kRepaintIntervalMs) return;
    std::vector<double> image;
    {
        std::lock_guard lock(job_->mutex);
        if (job_->snapshotNew) {
            // Swapped out under the lock and drawn after it, so the worker waits for a swap of
            // pointers and not for the drawing.
            image.swap(job_->snapshot);
            job_->snapshotNew = false;
        }
    }
    if (image.empty() || !scheme_) return;
    // The worker is still running: only the sizes and the signal type of its record are read here,
    // and the pixels come from the snapshot taken above.
    const TCombinatDataCell& r = *job_->rec;
    const QRect shown = ImageRect();
    // Drawn straight to the pane, because record_ still holds the tomogram from before the run.
    // The draw counter is not raised, so interim images do not make FinishReconstruction discard
    // the worker's final picture.
    DXDraw1->SetImage(AdoptScreenPixels(RenderTomogram(image, r.ResultHeight, r.ResultWidth, shown.width(), shown.height(),
                                                       r.Config ? r.Config->GEN_SIGNAL_TYPE : 0,
                                                       ScreenColours(TomogramColoursOf(*scheme_)))),
                      shown.topLeft());
    sinceRepaint.restart();
}

void TCombinatControlForm::FinishReconstruction(const std::string& error) {
    // Taken out of the member first, so the window no longer counts as running when the error box
    // or a signal handler calls back into it.
    std::shared_ptr<ReconstructionJob> job = std::move(job_);
    job_.reset();
    // Before the error box, so the busy cursor and the Cancel button are gone while the user reads
    // it.
    EndRun();
    if (!error.empty()) {
        shared_.dialogs->Error(this, "Reconstruction", QString::fromStdString(error));
    } else {
        TCombinatDataCell& r = *job->rec;
        // Swapping avoids copying whole images. The job's record is left with the old arrays, and
        // Allocate prepares them again when the spare is used.
        record_->ResultData.swap(r.ResultData);
        record_->SummData.swap(r.SummData);
        record_->CoherenceSums.swap(r.CoherenceSums);
        record_->BaseSignal.swap(r.BaseSignal);
        std::memcpy(record_->Diagram, r.Diagram, sizeof r.Diagram);
        record_->MaxValue = r.MaxValue;
        spare_ = job->rec;  // its samples serve the next run
        // A shown envelope is the envelope of the new picture.
        std::string envelopeError;
        // With no envelope shown this leaves the new picture as it is; if the envelope cannot be
        // made again, the menu entry loses its tick.
        if (!envelope_.Refresh(*record_, AnalytixLibraryPath().string(), &envelopeError)) HilbertItem->setChecked(false);
    }
    Label1->setText(QString::fromStdString(AcquiredCountText(record_->AScanCount)));
    // The area cannot be edited during a run and a resize redraws the scales
    // itself, so only the image is new: the worker's picture, unless the pane
    // was redrawn (resized or recoloured) during the run.
    if (!job->picture.isNull() && job->drawsAtStart == tomogramDraws_ && DXDraw1->size() == job->paneSize &&
        ImageRect().size() == QSize(job->pictureWidth, job->pictureHeight)) {
        // Showing the worker's picture is a draw like any other, so it is counted and announced as
        // DrawTomogram would do.
        ++tomogramDraws_;
        DXDraw1->SetImage(job->picture, ImageRect().topLeft());
        emit Redrawn();
    } else {
        // Also taken after an error, where it replaces any interim image by the tomogram the
        // record still holds.
        DrawTomogram(false);
    }
    // Places the cursors again, as their lines must lie above the picture that has just been set.
    PlaceCursors();
    if (PageControl1->currentWidget() == TomogrAlgorythmParams) DrawAlgorithmTab();
    if (PageControl1->currentWidget() == SyntheisedSlicesTabSheet) DrawSlices();
    // Last, so a receiver finds the record, the picture and the controls in their final state.
    emit ReconstructionEnded();
}

void TCombinatControlForm::CancelReconstruction() {
    // Without a run this does nothing and emits nothing, so closing the window or loading a record
    // can call it without a test.
    if (!job_) return;
    // The worker is told to stop but not waited for. It holds its own share of the job, so the
    // reset below does not free data it is still using.
    reconstruction_->Abandon();
    job_.reset();
    EndRun();
    DrawTomogram();  // back to the tomogram the window had
    emit ReconstructionEnded();
}

// The counterpart of the block that starts a run. The two buttons get their state from the record
// and not simply back on, since they may have been disabled before the run as well.
void TCombinatControlForm::EndRun() {
    unsetCursor();
    CancelTomogrBitBtn->setVisible(false);
    ReconstructionProgressBar->setVisible(false);
    StartTomogrBitBtn->setEnabled(record_->CanReconstruct());
    OpenSequenceBitBtn->setEnabled(true);
    ReGetDataBitBtn->setEnabled(record_->AcquisitionEnded());
    // The order of these two calls counts: the first rewrites the whole title, and the second adds
    // the envelope's name to it.
    UpdateCaption();
    AppendEnvelopeCaption();
}

// True means refused, and the user has been told which slots are empty. A record without gaps
// passes silently.
bool TCombinatControlForm::RefuseIncompleteSource() {
    if (record_->NotAcquired.none()) return false;
    shared_.dialogs->Error(this, "Reconstruction",
                           QString("The acquisition is not complete: slots %1 hold no reading. Acquire it again "
                                   "before a tomogram is made of it.")
                               .arg(QString::fromStdString(SlotRangesText(record_->NotAcquired, ", "))));
    return true;
}

void TCombinatControlForm::ReGetDataBitBtnClick() {
    if (Reconstructing()) return;
    // Disabled at once so a second click cannot ask again. Whoever handles the signal enables it
    // when the request is turned down, and otherwise RefreshWindow does when the acquisition ends.
    ReGetDataBitBtn->setEnabled(false);
    emit ReAcquireRequested(this);
}

// ---- drawing ----

void TCombinatControlForm::DrawTomogram() { DrawTomogram(true); }

void TCombinatControlForm::DrawTomogram(bool scales) {
    // Both cases are normal: there is no scheme before SetCombination, and no pane size before the
    // first layout.
    if (!scheme_ || DXDraw1->width() <= 0 || DXDraw1->height() <= 0) return;
    // Counted before drawing. FinishReconstruction compares this number to learn whether the pane
    // changed during a run, so every path that draws the final picture has to raise it.
    ++tomogramDraws_;
    const QRect r = ImageRect();
    DXDraw1->SetImage(PaneTomogram(*record_, r.width(), r.height(), ScreenColours(TomogramColoursOf(*scheme_))),
                      r.topLeft());
    if (scales) PaintScales(DepthScaleImage, WidthScaleImage, false);
    emit Redrawn();
}

void TCombinatControlForm::DrawComposite() {
    // Until a sequence has been composed there is no composite, and SetGradation may call this at
    // any time.
    if (!scheme_ || record_->MultiData.empty()) return;
    const TomogramColours colours = TomogramColoursOf(*scheme_);
    DXDraw2->SetImage(ToQImage(::calderix::DrawMulti(*record_, DXDraw2->width(), DXDraw2->height(), colours)));
    PaintScales(MultiDepthScaleImage, MultiWidthScaleImage, true);
}

void TCombinatControlForm::PaintScales(TomogramSurface* depth, TomogramSurface* width, bool composite) {
    if (!scheme_) return;
    const TomogramColours colours = TomogramColoursOf(*scheme_);
    // The ruler functions take sizes one larger than the surface: a surface 65 wide is passed as
    // 66.
    const int dw = depth->width() + 1, dh = depth->height() + 1;
    const int ww = width->width() + 1, wh = width->height() + 1;
    // A small window or a narrow picture has no room for every number: they thin out evenly.
    const auto show = [](TomogramSurface* surface, DisplayList list, const DisplayList& units = {}) {
        DropCrowdedNumbers(list);
        list.Append(units);
        surface->SetImage(RenderDisplayList(list));
    };
    const DisplayList units = TomogramRulerUnits(depth->width(), wh - 1, colours);
    if (composite) {
        show(depth, TomogramDepthRuler(record_->ResultHeight, record_->ReconstrStep, dw, dh, dh - 1, 1, colours));
        show(width,
             TomogramMultiWidthRuler(record_->MultiWidth, record_->ReconstrStep, ww, wh, ww - 1, depth->width() + 1,
                                     colours),
             units);
        return;
    }
    // The rulers span the tomogram's own part of the pane, so their ticks
    // stand at the rows and columns they name.
    const QRect r = ImageRect();
    // Coordinates count from 1 here. With the picture at the top of a pane 500 high the depth
    // ruler runs from 1 to 500.
    show(depth, TomogramDepthRuler(record_->ResultHeight, record_->ReconstrStep, dw, dh, r.y() + r.height(), r.y() + 1,
                                   colours));
    // The width ruler begins under the depth panel, so its width is added. For a picture 843 wide
    // at x = 0 beside a panel of 65, the ruler runs from 66 to 908.
    const int left = depth->width() + r.x() + 1, right = depth->width() + r.x() + r.width();
    show(width, TomogramWidthRuler(record_->ResultWidth, record_->ReconstrStep, ww, wh, right, left, colours), units);
    // The colour scale depends on the signal type and on whether the result has negative values,
    // so it is drawn together with the rulers.
    const int type = record_->Config ? record_->Config->GEN_SIGNAL_TYPE : 0;
    if (ColourScaleImage->width() > 0 && ColourScaleImage->height() > 0)
        ColourScaleImage->SetImage(
            RenderDisplayList(TomogramColourScale(type, ColourScaleImage->width(), ColourScaleImage->height(), colours,
                                                  HasNegativeValues(record_->ResultData))));
}

// Draws all three charts: directivity, base signal and the signal of the pixel under the cursors.
// The last follows the cursors, so ShowCursorCell also refreshes it on its own.
void TCombinatControlForm::DrawAlgorithmTab() {
    SetSeries(SeriesOf(DiagrammChart), DirectivitySeries(*record_));
    FitAxes(DiagrammChart);
    SetSeries(SeriesOf(Chart1), BaseSignalSeries(*record_));
    FitAxes(Chart1);
    const TomogramCell cell = CursorCell();
    SetSeries(SeriesOf(Chart2), PixelSignal(*record_, cell.row, cell.column));
    FitAxes(Chart2);
}

void TCombinatControlForm::DrawSlices() {
    const TomogramCell cell = CursorCell();
    // The slices index the result by the record's sizes, so they are left as they are while the
    // two do not match.
    if (!TomogramMatchesArea(*record_)) return;
    SetSeries(SeriesOf(HorizSliceChart), HorizontalSlice(*record_, cell.row));
    FitAxes(HorizSliceChart, false);
    SetSeries(SeriesOf(VerticSliceChart), VerticalSlice(*record_, cell.column));
    FitAxes(VerticSliceChart, false);
}

QImage TCombinatControlForm::TomogramShown() const { return DXDraw1->Image(); }
QImage TCombinatControlForm::CompositeShown() const { return DXDraw2->Image(); }
QImage TCombinatControlForm::DepthScaleShown() const { return DepthScaleImage->Image(); }
QImage TCombinatControlForm::ColourScaleShown() const { return ColourScaleImage->Image(); }

// ---- tomogram tab layout and cursors ----

bool TCombinatControlForm::eventFilter(QObject* watched, QEvent* event) {
    // Does the work of a layout: rulers at the left and the bottom, the colour scale at the right,
    // and the tomogram in what remains.
    if (watched == SAFTTabSheet && event->type() == QEvent::Resize) {
        const QSize s = SAFTTabSheet->size();
        // Never below 1, however small the page is. A page 600 high leaves 559 for the picture
        // above the 41 of the width ruler.
        const int sw = std::max(1, s.width() - kDepthPanelWidth - kColourScaleWidth);
        const int sh = std::max(1, s.height() - kWidthPanelHeight);
        DepthScalePanel->setGeometry(0, 0, kDepthPanelWidth, sh);
        DepthScaleImage->setGeometry(0, 0, kDepthPanelWidth, sh);
        // A change of size here sends the tomogram its own resize event, and the branch below then
        // draws it at the new size.
        DXDraw1->setGeometry(kDepthPanelWidth, 0, sw, sh);
        ColourScaleImage->setGeometry(kDepthPanelWidth + sw, 0, kColourScaleWidth, sh);
        WidthScalePanel->setGeometry(0, sh, s.width(), kWidthPanelHeight);
        WidthScaleImage->setGeometry(0, 0, s.width(), kWidthPanelHeight);
        // Called here too, because the page can change while the tomogram keeps its size and so
        // gets no resize event.
        PlaceCursors();
    }
    if (watched == DXDraw1) {
        switch (event->type()) {
            case QEvent::Resize:
                DrawTomogram();
                PlaceCursors();
                break;
            case QEvent::MouseMove:
                ShowReadout(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton) ClickTomogram(e->position().toPoint());
                break;
            }
            case QEvent::Leave:
                TomogramStatusBar->clearMessage();
                break;
            default:
                break;
        }
    }
    // Every event is passed on, so the widgets still handle what was looked at here, such as
    // taking the focus on a click.
    return QMdiSubWindow::eventFilter(watched, event);
}

void TCombinatControlForm::PlaceCursors() {
    // The cursors hold their cell; their pixels follow the picture's size,
    // stay on the tomogram and are as long as it is.
    const QRect r = ImageRect();
    // The cell is what the window remembers. After the area has become smaller it is brought back
    // into the new sizes before any pixel is computed from it.
    cursorCell_ = HeldCell(cursorCell_, record_->ResultWidth, record_->ResultHeight);
    const CursorPoint p = CursorPointOf(cursorCell_, r.width(), r.height(), record_->ResultWidth, record_->ResultHeight);
    // Pixels on the pane, with the offset of the picture inside it; the two move functions use
    // them for the coordinate that stays fixed.
    cursorX_ = r.x() + p.x;
    cursorY_ = r.y() + p.y;
    // The lines are children of the page and not of the tomogram, so the width of the depth panel
    // is added. They are two pixels thick.
    ColumnRxSplitter->setGeometry(kDepthPanelWidth + cursorX_, r.y(), 2, r.height());
    RowRxSplitter->setGeometry(kDepthPanelWidth + r.x(), cursorY_, r.width(), 2);
    // Raised each time, or the tomogram's surface could cover them.
    ColumnRxSplitter->raise();
    RowRxSplitter->raise();
}

TomogramCell TCombinatControlForm::CursorCell() const {
    // Like the step in PlaceCursors, but without storing the result, so drawing code can ask for a
    // valid cell at any time.
    return HeldCell(cursorCell_, record_->ResultWidth, record_->ResultHeight);
}

TomogramCell TCombinatControlForm::CellAt(QPoint p) const {
    // The point is relative to the pane; subtracting the corner of the picture makes it relative
    // to the tomogram.
    const QRect r = ImageRect();
    // Written with its namespace because the member function CursorCell would hide the free
    // function of the same name.
    return ::calderix::CursorCell(p.x() - r.x(), p.y() - r.y(), r.width(), r.height(), record_->ResultWidth,
                                  record_->ResultHeight);
}

QRect TCombinatControlForm::ImageRect() const {
    // In pixels of the pane. Drawing, rulers, cursors and mouse positions all start from this
    // rectangle, which keeps them in step when the picture does not fill the pane.
    const PixelRect r =
        TomogramImageRect(record_->ResultWidth, record_->ResultHeight, DXDraw1->width(), DXDraw1->height(), stretch_);
    return QRect(r.x, r.y, r.width, r.height);
}

void TCombinatControlForm::SetStretchToFit(bool on) {
    // Set before the menu entry is ticked: the entry's toggled signal compares against this member
    // to avoid calling back.
    stretch_ = on;
    StretchItem->setChecked(on);
    DrawTomogram();
    PlaceCursors();
}

void TCombinatControlForm::ClickTomogram(QPoint p) {
    // A click on the margin beside the picture leaves the cursors where they are.
    if (!ImageRect().contains(p)) return;
    cursorCell_ = CellAt(p);
    PlaceCursors();
    ShowCursorCell();
}

QString TCombinatControlForm::ReadoutText() const { return TomogramStatusBar->currentMessage(); }

void TCombinatControlForm::ShowReadout(QPoint p) {
    const QRect r = ImageRect();
    // Stays empty when there is no valid tomogram or the pointer is outside it, and the status bar
    // is then cleared.
    std::optional<TomogramPoint> point;
    if (TomogramMatchesArea(*record_))
        point = TomogramPointAt(*record_, PixelRect{r.x(), r.y(), r.width(), r.height()}, p.x(), p.y());
    if (point)
        TomogramStatusBar->showMessage(QString::fromStdString(TomogramReadoutText(*point)));
    else
        TomogramStatusBar->clearMessage();
}


void TCombinatControlForm::MoveColumnCursor(int x) {
    // The position is limited in coordinates of the page, where the tomogram starts at 65: pixel
    // 100 of the pane is passed as 165. The next line takes the 65 off again.
    const int left = ColumnCursorLeft(x + kDepthPanelWidth, kDepthPanelWidth, kDepthPanelWidth + DXDraw1->width());
    // Only the column is taken from the cell found; the row stays as it was, and cursorY_ merely
    // supplies a valid point.
    cursorCell_.column = CellAt(QPoint(left - kDepthPanelWidth, cursorY_)).column;
    PlaceCursors();
    ShowCursorCell();
}

// The hints, the slices and the pixel's signal follow the cursors' cell.
void TCombinatControlForm::ShowCursorCell() {
    const TomogramCell cell = CursorCell();
    double value = 0;
    // The result is stored row by row: with 200 columns, row 3 and column 5 are at 3 * 200 + 5 =
    // 605. The row is widened before the multiplication so that large images do not overflow an
    // int. Without a matching tomogram the hint shows 0.
    if (TomogramMatchesArea(*record_))
        value = record_->ResultData[static_cast<std::size_t>(cell.row) * record_->ResultWidth + cell.column];
    const QString hint = QString::fromStdString(CursorHint(value));
    ColumnRxSplitter->setToolTip(hint);
    RowRxSplitter->setToolTip(hint);
    DrawSlices();
    SetSeries(SeriesOf(Chart2), PixelSignal(*record_, cell.row, cell.column));
    FitAxes(Chart2);
}

void TCombinatControlForm::MoveRowCursor(int y) {
    // The lower end of the picture limits the drag, as the picture may be shorter than the pane.
    // The column is kept, the mirror image of MoveColumnCursor.
    const QRect r = ImageRect();
    cursorCell_.row = CellAt(QPoint(cursorX_, RowCursorTop(y, r.y() + r.height()))).row;
    PlaceCursors();
    ShowCursorCell();
}

// The cursor keys of every window: Left and Right a column, Up and Down a
// row, Shift ten, Home and End the first and the last column.
void TCombinatControlForm::keyPressEvent(QKeyEvent* event) {
    const CursorMove m = CursorMoveOfEvent(event);
    // Keys that do not move a cursor of this picture go to the base class: other keys, moves in
    // depth, keys pressed on another page, and any key while no tomogram fits the area.
    if (!m.Any() || m.depth || PageControl1->currentWidget() != SAFTTabSheet || !TomogramMatchesArea(*record_)) {
        QMdiSubWindow::keyPressEvent(event);
        return;
    }
    TomogramCell c = CursorCell();
    // Columns and rows go through different helpers because Home and End act along the columns
    // alone.
    c.column = MoveAlong(m, c.column, record_->ResultWidth);
    c.row = StepPosition(c.row, m.across, record_->ResultHeight);
    cursorCell_ = c;
    PlaceCursors();
    ShowCursorCell();
    event->accept();
}

// ---- A-scan lines ----

void TCombinatControlForm::UpdateLine(int n) {
    const int i = n - 1;
    QLineSeries* s = lineSeries_[i];
    // A line that is not drawn is hidden but keeps its points; the axes stay as they are until
    // another line is updated.
    if (!lineDraw_[i]->isChecked()) {
        s->setVisible(false);
        return;
    }
    const auto number = ParseAScanLineNumber(lineEdits_[i]->text().toStdString());
    if (!number) return;  // not an integer: the line stays as it was
    // The field shows the number that is really drawn. It is written only when it differs, which
    // leaves the text cursor alone; setText does not emit editingFinished, so this does not call
    // back.
    if (lineEdits_[i]->text() != QString::fromStdString(number->shownText))
        lineEdits_[i]->setText(QString::fromStdString(number->shownText));
    SetSeries(s, AScanSeries(*record_, number->slot));
    s->setColor(lineColours_[i]->currentData().value<QColor>());
    s->setVisible(true);
    // Must come before the tick settings below: they are computed from the new range, and the
    // label format set here is replaced by whole numbers.
    FitAxes(SingleAScanChart);
    // Samples are a microsecond apart: ticks at round numbers of them.
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical})
        if (auto* ax = Axis(SingleAScanChart, o)) {
            ax->setTickType(QValueAxis::TicksDynamic);
            ax->setTickAnchor(0);
            // Aims at about eight ticks, anchored at 0 so that they fall on multiples of the
            // interval.
            ax->setTickInterval(NiceTickInterval(ax->min(), ax->max(), 8));
            ax->setLabelFormat("%.0f");
        }
}

void TCombinatControlForm::ExportToBinaryClick() {
    const auto choice = shared_.dialogs->SaveFile(this, "BinaryExportSaveDialog", "Binary files (*.lbv)|*.lbv");
    // No choice means the user cancelled; nothing is written and nothing reported.
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "lbv");
    try {
        // The tick selects the byte order, low byte first when set, as the box's hint says.
        // ExportDocumentBinary reaches the same function from the frame's commands.
        record_->ExportRawBinary(path.toStdString(), ReorderBox1->isChecked());
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

// ---- image menus ----

void TCombinatControlForm::CopyImageDataClick() {
    // The text is made from the result by the record's sizes, so an area edited after the last run
    // leaves the clipboard untouched.
    if (!TomogramMatchesArea(*record_)) return;
    QApplication::clipboard()->setText(QString::fromStdString(record_->CopyImageText()));
}

void TCombinatControlForm::CopyMultiDataClick() {
    QApplication::clipboard()->setText(QString::fromStdString(record_->CopyMultiText()));
}

void TCombinatControlForm::ExportToSEGYClick() {
    // Tested before the dialog opens, so the user is not asked for a name when there is no image
    // to write.
    if (!TomogramMatchesArea(*record_)) return;
    const auto choice = shared_.dialogs->SaveFile(this, "SaveDialog1", "SEGY files (*.sgy)|*.sgy");
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "sgy");
    try {
        // A library that is absent and one without the needed export get the same message. A
        // failed write is reported by its own result, while other errors arrive as exceptions.
        switch (record_->ExportImageSegy(path.toStdString())) {
            case SegyExportResult::Written:
                break;
            case SegyExportResult::NotLoaded:
            case SegyExportResult::ExportMissing:
                shared_.dialogs->Error(this, SegyLibrary::kNotFoundCaption, SegyLibrary::kLoadErrorText);
                break;
            case SegyExportResult::Failed:
                shared_.dialogs->Error(this, "File write error", QString::fromStdString(SegyNotWrittenText(path.toStdString())));
                break;
        }
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

void TCombinatControlForm::SetGradation(int mode) {
    // The mode is also the index of the menu entry, so it has to be 0, 1 or 2.
    if (!scheme_ || mode < 0 || mode > 2) return;
    // Written into the scheme the window was given, not into a copy, so others who use that scheme
    // see the choice when they next draw.
    scheme_->BScanColorGradator = static_cast<std::uint8_t>(mode);
    // The click ticked the entry in one menu; this brings the other menu along.
    GradationItems[mode]->setChecked(true);
    MultiGradationItems[mode]->setChecked(true);
    DrawTomogram();
    DrawComposite();
}

void TCombinatControlForm::SetPresentation(int genSignalType) {
    if (!record_->Config) return;
    // Another presentation is chosen over the envelope: the picture comes back first.
    if (envelope_.Shown()) {
        // Hidden before the type is changed: the envelope overwrote the result, and a new
        // presentation has to be drawn from the reconstructed picture.
        envelope_.Hide(*record_);
        HilbertItem->setChecked(false);
        UpdateCaption();
    }
    // The type is kept in the record's configuration, from where the drawing, the colour scale and
    // the next run's copy take it.
    record_->Config->GEN_SIGNAL_TYPE = static_cast<std::uint8_t>(genSignalType);
    (genSignalType == 2 ? BipolarItem : UnipolarItem)->setChecked(true);
    DrawTomogram();
}

void TCombinatControlForm::HilbertApplyClick() {
    if (!TomogramMatchesArea(*record_)) {
        // The click has already flipped the tick, so it is set back to what is really shown.
        HilbertItem->setChecked(envelope_.Shown());
        return;
    }
    if (envelope_.Shown()) {
        // Back to the picture as it was reconstructed, and its presentation.
        envelope_.Hide(*record_);
        const auto checks = PresentationFor(record_->Config ? record_->Config->GEN_SIGNAL_TYPE : 0);
        HilbertItem->setChecked(false);
        UnipolarItem->setChecked(checks.unipolar);
        BipolarItem->setChecked(checks.bipolar);
        UpdateCaption();
        DrawTomogram();
        return;
    }
    const std::string library = AnalytixLibraryPath().string();
    std::string error;
    // On failure the reason and the path of the library are shown, and the tick that the click set
    // is taken away.
    if (!envelope_.Show(*record_, library, &error)) {
        HilbertItem->setChecked(false);
        shared_.dialogs->Error(this, "Hilbert apply",
                               QString("The envelope library %1 could not be used: %2")
                                   .arg(QString::fromStdString(library), QString::fromStdString(error)));
        return;
    }
    HilbertItem->setChecked(true);
    // The caption names what is shown.
    UpdateCaption();
    AppendEnvelopeCaption();
    DrawTomogram();
}

void TCombinatControlForm::AppendEnvelopeCaption() {
    // Adds to whatever the title is now, so UpdateCaption has to run just before it. Without an
    // envelope it changes nothing and can be called freely.
    if (envelope_.Shown()) setWindowTitle(windowTitle() + " - " + (L(204).isEmpty() ? QString("Hilbert envelope") : L(204)));
}

// Called in the middle of BuildMenus, which fixes where the submenu stands. Its texts stay empty
// until SetTexts fills them.
void TCombinatControlForm::BuildWeightingMenu() {
    QMenu* menu = imagePopup_->addMenu("Coherence weighting");
    menu->setObjectName("WeightingMenu");
    auto* group = new QActionGroup(this);
    const char* names[3] = {"WeightingNoneItem", "WeightingSignItem", "WeightingPhaseItem"};
    for (int w = 0; w < 3; ++w) {
        WeightingItems[w] = menu->addAction(QString());
        WeightingItems[w]->setObjectName(names[w]);
        WeightingItems[w]->setCheckable(true);
        group->addAction(WeightingItems[w]);
        connect(WeightingItems[w], &QAction::triggered, this, [this, w] { SetWeighting(w); });
    }
    WeightingItems[0]->setChecked(true);
}

void TCombinatControlForm::ShowWeightingChoice() {
    // A value outside the three entries ticks none of them anew, so the former mark remains.
    const int w = static_cast<int>(record_->Weighting);
    if (w >= 0 && w < 3) WeightingItems[w]->setChecked(true);
    // A tomogram read from a file shows the weighting it was made with.
    for (QAction* a : WeightingItems) a->setEnabled(ParametersEditable());
}

void TCombinatControlForm::SetWeighting(int weighting) {
    if (weighting < 0 || weighting > 2 || !ParametersEditable() || Reconstructing()) {
        // The click has already moved the mark; this puts it back on the weighting in the record.
        ShowWeightingChoice();
        return;
    }
    // Stored at once, even if no picture is made now; the next run copies it from the record.
    record_->Weighting = CoherenceWeightingOf(weighting);
    ShowWeightingChoice();
    // The picture shown is made again with the weighting.
    if (TomogramMatchesArea(*record_) && record_->IsComplete() && StartTomogrBitBtn->isEnabled()) StartTomogrBitBtnClick();
}

// ---- commands of the frame and the report ----

bool TCombinatControlForm::SourceComplete() const {
    // The commands for SEG-Y and binary export write all slots, so each of them must exist and the
    // count must have reached the end, along with a configuration.
    return record_->Config && record_->AScans.size() == static_cast<std::size_t>(kCombinatSlots) &&
           record_->AScanCount == kCombinatSlots;
}

calderix::DocumentCommands TCombinatControlForm::Commands() const {
    calderix::DocumentCommands c;
    // Offered even for an empty window, because SaveDocument checks what can be written once the
    // user has chosen the format.
    c.save = true;
    c.exportSegy = c.exportBinary = SourceComplete();
    return c;
}

// The report shows the tomogram, so a result that no longer fits the area cannot be reported.
bool TCombinatControlForm::CanReport() const { return TomogramMatchesArea(*record_); }

ReportFillPaperForm* TCombinatControlForm::PrepareReport() {
    // A null result means that no report is to be shown: either there is no form for it, or the
    // user has been told below that a tomogram is missing.
    if (!TomogramReportOf(shared_)) return nullptr;
    const int gradation = scheme_ ? scheme_->BScanColorGradator : 0;
    if (!TomogramReportOf(shared_)->SetDataObject(*record_, gradation, stretch_)) {
        shared_.dialogs->Error(this, "Report", "This window holds no tomogram yet; reconstruct one first.");
        return nullptr;
    }
    TomogramReportOf(shared_)->SetSource(DocumentName(this));
    // The form is shared by all windows, so the source and the suggested name are set anew at each
    // call, or they would name the window that used it last.
    TomogramReportOf(shared_)->SuggestName = SuggestedNameOf(this);
    return TomogramReportOf(shared_);
}

void TCombinatControlForm::PrintReportClick() {
    if (ReportFillPaperForm* form = PrepareReport()) shared_.dialogs->Exec(form);
}

// ---- window events ----

void TCombinatControlForm::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    SetTexts();
    // The window's first size is set before its texts and fonts are known;
    // on the first showing it grows to what its pages and controls need, so
    // that the tomogram and its two rulers are not cut off at the bottom or
    // the right.
    if (!fittedOnce_ && widget()) {
        // Set before the resizing, so an event caused by it cannot enter this block again.
        fittedOnce_ = true;
        if (!isMaximized()) {
            // Each direction grows by what it lacks and does not shrink: a content of 919 x 800
            // that needs 930 x 780 gives 11 x 0.
            const QSize missing = (widget()->minimumSizeHint() - widget()->size()).expandedTo(QSize(0, 0));
            if (!missing.isNull()) resize(size() + missing);
            ShowControlGroupsWhole();
            // Once the groups' own layouts have settled (posted with the showing).
            QTimer::singleShot(0, this, [this] { ShowControlGroupsWhole(); });
        }
        // From now on the window may be made smaller (tiled with others): its
        // tomogram is then drawn smaller instead of being cut off.
        AllowSmallerTomogram();
    }
    PlaceCursors();
}

void TCombinatControlForm::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

void TCombinatControlForm::ShowControlGroupsWhole() {
    // A maximised window has the size of its area, so there is nothing to widen.
    if (isMaximized() || !widget()) return;
    auto* across = findChild<QScrollArea*>("ControlGroupsScrollArea");
    if (!across || !across->widget()) return;
    // A wider row lays out anew (texts wrap otherwise): measured again until it holds.
    for (int pass = 0; pass < 3; ++pass) {
        // The cached sizes are thrown away first; otherwise the hints read below could still be
        // those from before the last resize or change of text.
        if (QLayout* row = across->widget()->layout()) {
            row->invalidate();
            row->activate();
        }
        across->widget()->adjustSize();
        across->updateGeometry();
        if (widget()->layout()) {
            widget()->layout()->invalidate();
            widget()->layout()->activate();
        }
        int wider = std::max(across->widget()->sizeHint().width(), across->widget()->minimumSizeHint().width()) -
                    across->viewport()->width();
        // What the scroll bar still has to scroll over is missing too.
        if (QScrollBar* bar = across->horizontalScrollBar(); bar->isVisible()) wider = std::max(wider, bar->maximum());
        // As far as the workspace has room to the right of the window.
        if (QMdiArea* area = mdiArea()) wider = std::min(wider, area->viewport()->width() - geometry().right() - 1);
        // And as tall as the row needs (its groups grow once an acquisition is in).
        const int taller = widget()->minimumSizeHint().height() - widget()->height();
        // Either value may be negative when there is room to spare or none in the workspace; the
        // limit at 0 keeps the window from shrinking.
        if (wider > 0 || taller > 0) resize(width() + std::max(wider, 0), height() + std::max(taller, 0));
        if (wider <= 0 && taller <= 0) break;
    }
}

void TCombinatControlForm::AllowSmallerTomogram() {
    // Small enough for tiled windows, yet with room for both rulers, the colour scale and 40 x 60
    // pixels of picture.
    const QSize tab(kDepthPanelWidth + kColourScaleWidth + 40, kWidthPanelHeight + 60), window(200, 250);
    for (QWidget* t : {SingleAScanTabSheet, TomogrAlgorythmParams, MultiFilesTabSheet, SyntheisedSlicesTabSheet})
        t->setMinimumSize(0, 0);
    if (property("normalMinimum").isValid()) {
        // Shown maximised first: the normal state takes these when it returns.
        setProperty("normalMinimum", window);
        setProperty("normalTabMinimum", tab);
        return;
    }
    // The page is lowered along with the window, because its larger minimum would otherwise keep
    // the window's content from shrinking.
    SAFTTabSheet->setMinimumSize(tab);
    setMinimumSize(window);
}

void TCombinatControlForm::closeEvent(QCloseEvent* event) {
    // Stopped before the base class closes the window, which is deleted on close; cancelling still
    // needs the pane and the buttons.
    CancelReconstruction();
    QMdiSubWindow::closeEvent(event);
}

// ---- the .gtf variant ----

TFileCombinatControlForm::TFileCombinatControlForm(const SharedForms& shared, QWidget* parent)
    : TCombinatControlForm(shared, parent) {
    setObjectName("FileCombinatControlForm");
    // A file has no instrument to read from, so the count and the button for a new acquisition are
    // hidden. In return the button for a sequence of files appears.
    ConnectControlGroupBox->setVisible(false);
    OpenSequenceBitBtn->setVisible(true);
    connect(OpenSequenceBitBtn, &QPushButton::clicked, this, &TFileCombinatControlForm::OpenSequenceBitBtnClick);
}

void TFileCombinatControlForm::SetCombination(const TCombinatDataCell* source, TColorScheme* scheme) {
    // The base class takes the record over first; the test below looks at the sizes it has after
    // that.
    TCombinatControlForm::SetCombination(source, scheme);
    // A source saved with no area chosen (an acquisition keeps the window's
    // first 10 x 10 pixels of 1 mm, far less than the probe spans) opens with
    // the area the command line reconstructs it in: across the probe with a
    // margin, down to the back wall. Any other area is the user's and stays.
    const bool firstArea = record_->ResultWidth == 10 && record_->ResultHeight == 10 && record_->ReconstrStep == 1.0;
    // All conditions have to hold: a real source, the untouched first area, every slot read, and
    // an area that does not span the probe. The fit also draws the window again.
    if (source && firstArea && record_->IsComplete() && !AreaCoversAperture(*record_)) FitAreaToBlock();
    UpdateCaption();
}

void TFileCombinatControlForm::UpdateCaption() {
    setWindowTitle(baseCaption_ + " : " + FileName);
}

void TFileCombinatControlForm::OpenSequenceBitBtnClick() {
    if (Reconstructing() || FileName.isEmpty()) return;
    const std::string file = FileName.toStdString();
    try {
        // Called for its exception alone: a file name that cannot be numbered is reported before
        // the user is asked for a shift.
        SequenceFileName(file, 0);
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "Conversion error", ReadProblemMessage(e));
        return;
    }
    // The dialog takes 40 to 1000, and the work goes on with 40 when it gives no value.
    std::uint16_t shift = 40;
    if (auto v = IntegerDialog()->Edit(*shared_.dialogs, L(200), 40, 1000, 40)) shift = static_cast<std::uint16_t>(*v);
    setCursor(Qt::BusyCursor);
    // The sequence is read into a working copy: the window keeps the samples
    // and the tomogram of its own file and takes over only the composite.
    try {
        // Everything that may throw happens on this copy, so a file of the sequence that cannot be
        // read leaves the window's samples and its former composite as they were.
        TCombinatDataCell work;
        work.CreateAScans();
        work.EnsureConfig(record_->Config.get());
        work.CopyFrom(*record_);
        work.LinkAScanConfigs();
        work.BuildBaseSignal();
        ComposeSequence(work, file, shift, Measure());
        // Reached only when the whole sequence was composed. The arrays, their width and the file
        // data belong together and are taken over as one set.
        record_->MultiData.swap(work.MultiData);
        record_->MultiCounts.swap(work.MultiCounts);
        record_->MultiWidth = work.MultiWidth;
        record_->FileShift = work.FileShift;
        record_->FileCount = work.FileCount;
        record_->MaxValue = work.MaxValue;
        // The composite is drawn by the signal type of its files, which may differ from the one
        // the window had.
        if (record_->Config && work.Config) record_->Config->GEN_SIGNAL_TYPE = work.Config->GEN_SIGNAL_TYPE;
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "Composite", ReadProblemMessage(e));
    }
    // Runs after success and failure alike, so the busy cursor does not stay.
    unsetCursor();
    PageControl1->setCurrentWidget(MultiFilesTabSheet);
    DrawComposite();
    DrawTomogram();
}

// ---- the .rtf variant ----

TFileTomoResultForm::TFileTomoResultForm(const SharedForms& shared, QWidget* parent)
    : TCombinatControlForm(shared, parent) {
    setObjectName("FileTomoResultForm");
    setWindowFlags(Qt::SubWindow);
    ConnectControlGroupBox->setVisible(false);
    OpenSequenceBitBtn->setVisible(false);
    StartTomogrBitBtn->setVisible(false);
    // Removing a tab does not delete its page. The chart and label pointers stay valid, and
    // SetTexts may still address the tabs, as Qt ignores the index -1.
    for (QWidget* tab : {SingleAScanTabSheet, TomogrAlgorythmParams, MultiFilesTabSheet})
        PageControl1->removeTab(PageControl1->indexOf(tab));
    SAFTTabSheet->setMinimumSize(100, 100);
    setMinimumSize(924, 756);
    // The values of a finished tomogram cannot be edited, so they lose the link style and the hand
    // cursor that invite a click.
    for (auto* label : ValueLabels) {
        label->setStyleSheet(QString());
        label->unsetCursor();
    }
}

void TFileTomoResultForm::LoadResult(const QString& fileName) {
    // Read into a new record, so a file that cannot be read leaves the window's record alone.
    // SetCombination must have run before, since the drawing needs its scheme.
    auto loaded = std::make_unique<TCombinatDataCell>();
    loaded->EnsureConfig(nullptr);
    const int code = loaded->LoadResultFile(fileName.toStdString());
    // Turned into an exception so the caller reports it in the same way as errors thrown by the
    // read itself.
    if (code != 0)
        throw std::runtime_error(QString("%1 is not a tomography result file (its configuration cannot be read).")
                                     .arg(fileName)
                                     .toStdString());
    // The whole record is exchanged; nothing may hold a pointer to the old one beyond this line.
    // The envelope's stored picture is forgotten next for that reason.
    record_ = std::move(loaded);
    envelope_.Forget();
    ShowWeightingChoice();
    ShowParameters();
    DrawTomogram();
    // Set at the end, so resize events during construction and loading draw nothing.
    drawn_ = true;
}

void TFileTomoResultForm::UpdateCaption() { setWindowTitle(baseCaption_ + " : " + FileName); }

void TFileTomoResultForm::showEvent(QShowEvent* event) {
    TCombinatControlForm::showEvent(event);
    // Overrides the size the base class fitted, on every showing; a maximised window keeps its
    // area.
    if (!isMaximized()) resize(925, 756);
}

void TFileTomoResultForm::resizeEvent(QResizeEvent* event) {
    TCombinatControlForm::resizeEvent(event);
    if (drawn_) DrawTomogram();
}

// ---- the frame's commands ----

void TCombinatControlForm::SaveDocument() {
    Dialogs& dialogs = *shared_.dialogs;
    const auto choice =
        dialogs.SaveFile(this, "SaveDataDialog", QString::fromStdString(CombinatSaveFilter()), SuggestedFileName());
    if (!choice) return;
    // The chosen filter decides the format, and an index without an extension ends the command
    // without writing.
    const std::string ext = CombinatSaveExtension(choice->filterIndex);
    if (ext.empty()) return;
    // The question concerns the file that is written: the name with its extension.
    const QString path = EnsureExtension(choice->path, QString::fromStdString(ext));
    // Three checks follow the choice of a name, and each can end the command before the file is
    // opened: an existing file, gaps in a source, and contents that do not match the format.
    if (!AskOverwrite(dialogs, this, path)) return;
    if (ext == "gtf" && !ConfirmIncompleteSource(dialogs, this, *record_)) return;
    // For a source this asks for acquired A-scans, and for a tomogram for a result of the current
    // area.
    if (!CombinatSaveAllowed(*record_, choice->filterIndex)) {
        dialogs.Error(this, "Save",
                      ext == "gtf" ? QString("The window holds no acquired A-scans; nothing was written.")
                                   : QString("The window holds no tomogram of its current area; reconstruct it first. "
                                             "Nothing was written."));
        return;
    }
    try {
        if (ext == "gtf")
            record_->SaveSourceFile(path.toStdString());
        else
            record_->SaveResultFile(path.toStdString());
        // Cleared after the write has returned. An exception skips it, so the window still counts
        // as unsaved.
        MarkUnsaved(this, false);
        dialogs.FileSaved(path);
    } catch (const std::exception& e) {
        dialogs.Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

void TCombinatControlForm::ExportDocumentSegy() {
    // The frame offers the command by the same test in Commands(); it is repeated because the
    // window may have changed since.
    if (!SourceComplete()) return;
    // The SEG-Y library of the program's own Lib folder, as the window's image export uses.
    ExportSegyFile(this, *shared_.dialogs, SuggestedFileName(), shared_.programDir,
                   [this](const std::string& path, const std::string&) { return record_->ExportSourceSegy(path); });
}

void TCombinatControlForm::ExportDocumentBinary(bool reversed) {
    // The same rule as for the SEG-Y export: a source with slots still to come is not written.
    if (!SourceComplete()) return;
    // "...to binary" writes high bytes first, "...to binary reversed" low bytes first.
    ExportBinaryFile(this, *shared_.dialogs, SuggestedFileName(),
                     [this, reversed](const std::string& path) { record_->ExportRawBinary(path, reversed); });
}

QString TCombinatControlForm::SuggestedFileName() const {
    // Works without a record as well, by passing no configuration; saving and both exports start
    // from this name.
    return RecordFileName(167, record_ ? record_->Config.get() : nullptr, false);
}
