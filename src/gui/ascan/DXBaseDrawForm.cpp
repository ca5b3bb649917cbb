/*
 * Shows one A-scan as a trace with an amplitude scale, a time or depth scale, a measuring line and
 * a status bar. SetRecord copies the record into record_, and the drawing, readout, filter, export
 * and report methods then work on that copy. Mouse events on the drawing surfaces come in through
 * eventFilter, which turns them into clicks, hover readings, menus or redraws, while keys move the
 * same measuredSample_. The sample is the lasting state and lineX_ its pixel at the present width,
 * so a resize works the pixel out again from the sample. Nothing is drawn before SetRecord has
 * supplied a scheme and samples.
 */
#include "gui/ascan/DXBaseDrawForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/LabelFit.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/common/FilterStatus.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DragLine.h"
#include "gui/ascan/AScanDocumentKind.h"
#include "gui/common/DocumentFiles.h"
#include "gui/common/Hints.h"
#include "gui/common/Icons.h"
#include "gui/common/RecordChange.h"
#include "gui/common/StatusPanel.h"
#include "gui/common/CursorKeyEvents.h"
#include "paint/Paint.h"
#include "gui/ascan/AScanFiltersForm.h"
#include "gui/ascan/AScanReportFillPaperForm.h"
#include "gui/common/AScanSurface.h"
#include "gui/common/SignalViewTypeForm.h"
#include "gui/common/ColorSchemeSelectorForm.h"
#include "gui/velocity/ProbeCalibrationsForm.h"

using namespace calderix;

namespace {

// Looks up text n of the current language on each call, so a text set on a widget must be set
// again after a language change; ApplyLanguage does that.
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

}  // namespace

// The window deletes itself when closed, so whoever keeps a pointer to it must expect it to go.
// The record starts empty: HasSamples is false until SetRecord copies one in, and the drawing and
// readout methods return early until then.
TDXBaseDrawForm::TDXBaseDrawForm(const SharedForms& shared, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared), record_(std::make_unique<TSingleAScanDataCell>()) {
    setObjectName("DXBaseDrawForm");
    setAttribute(Qt::WA_DeleteOnClose);
    record_->AttachConfig(nullptr);
    setWindowIcon(Icons::AScans());
    BuildWidgets();
    resize(640, 420);
    new ActiveWindowHintPauses(this);
}

TDXBaseDrawForm::~TDXBaseDrawForm() = default;

// Builds the widget tree once, from the constructor. The measuring line and the two marks are
// children of AScanDRawPanel but stand outside its layout, so MoveMeasuringLine and PlaceMarks
// position them by hand over the trace.
void TDXBaseDrawForm::BuildWidgets() {
    auto* body = new QWidget(this);
    body->setObjectName("AScanBody");
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    MagnPanelPanel = new QWidget(body);
    MagnPanelPanel->setObjectName("MagnPanelPanel");
    MagnPanelPanel->setFixedWidth(65);
    auto* ml = new QVBoxLayout(MagnPanelPanel);
    ml->setContentsMargins(0, 0, 0, 0);
    MagnImage = new AScanSurface(MagnPanelPanel, "MagnImage");
    MagnImage->SetBackground(QColor(0xc0, 0xc0, 0xc0));
    ml->addWidget(MagnImage);

    AScanDRawPanel = new QWidget(body);
    AScanDRawPanel->setObjectName("AScanDRawPanel");
    auto* dl = new QVBoxLayout(AScanDRawPanel);
    dl->setContentsMargins(0, 0, 0, 0);
    AScanDXDraw = new AScanSurface(AScanDRawPanel, "AScanDXDraw");
    AScanDXDraw->setCursor(Qt::CrossCursor);
    AScanDXDraw->setMinimumSize(120, 80);
    dl->addWidget(AScanDXDraw);
    // The measuring line: a thin bar over the trace that the user drags.
    auto* line = new DragLine(AScanDRawPanel, "LevelMeasurerSplitter", Qt::Vertical, QColor(0xff, 0x40, 0x40));
    // The mouse position is mapped to the panel before use. The bar moves under the mouse during a
    // drag, so a position in the bar's own coordinates would shift with it and give wrong
    // distances.
    line->pressed = [this, line](QPoint p) { StartDrag(line->mapToParent(p).x()); };
    line->moved = [this, line](QPoint p) { DragTo(line->mapToParent(p).x()); };
    line->released = [this] { EndDrag(); };
    LevelMeasurerSplitter = line;
    LevelMeasurerSplitter->setFixedWidth(2);
    MagnitudeMarkerRxSplitter = MakeMagnitudeMark(AScanDRawPanel, "MagnitudeMarkerRxSplitter", 5, 3);
    MagnitudeMarkerRxSplitter2 = MakeMagnitudeMark(AScanDRawPanel, "MagnitudeMarkerRxSplitter2", 3, 3);

    RazvertkaPanel = new QWidget(body);
    RazvertkaPanel->setObjectName("RazvertkaPanel");
    RazvertkaPanel->setFixedHeight(41);
    auto* rl = new QVBoxLayout(RazvertkaPanel);
    rl->setContentsMargins(0, 0, 0, 0);
    RazvertkaImage = new AScanSurface(RazvertkaPanel, "RazvertkaImage");
    RazvertkaImage->SetBackground(QColor(0xc0, 0xc0, 0xc0));
    rl->addWidget(RazvertkaImage);

    AScanFormStatusBar = new QStatusBar(body);
    AScanFormStatusBar->setObjectName("AScanFormStatusBar");
    AScanFormStatusBar->setSizeGripEnabled(false);
    const int widths[3] = {150, 150, 50};
    // Panel 0 takes the position text and panel 1 the level text. The last panel has the stretch
    // factor 1 and so takes up the spare width.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new StatusPanel(AScanFormStatusBar, QString("AScanFormStatusPanel%1").arg(i), widths[i]);
        AScanFormStatusBar->addWidget(panels_[i], i == 2 ? 1 : 0);
    }

    grid->addWidget(MagnPanelPanel, 0, 0);
    grid->addWidget(AScanDRawPanel, 0, 1);
    // The lower scale spans both columns and so starts left of the trace, under the amplitude
    // scale. RedrawScales has to allow for this when it lays out the time scale.
    grid->addWidget(RazvertkaPanel, 1, 0, 1, 2);
    grid->addWidget(AScanFormStatusBar, 2, 0, 1, 2);
    // Column 1 and row 0 alone stretch, so extra window space goes to the trace, while the left
    // scale keeps its 65 pixels of width and the lower one its 41 of height.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    setWidget(body);

    // Context menus.
    popup_ = new QMenu(this);
    popup_->setObjectName("AScanPopupMenu");
    // The English menu texts are placeholders; showEvent and ApplyLanguage replace them with texts
    // of the current language.
    CopyAScanData = popup_->addAction("Copy data");
    CopyAScanData->setObjectName("CopyAScanData");
    connect(CopyAScanData, &QAction::triggered, this, &TDXBaseDrawForm::CopyAScanDataClick);
    CopyAScanImage = popup_->addAction("Copy image");
    CopyAScanImage->setObjectName("CopyAScanImage");
    connect(CopyAScanImage, &QAction::triggered, this, &TDXBaseDrawForm::CopyAScanImageClick);
    PrintReportOnThisAScan = popup_->addAction("Report");
    PrintReportOnThisAScan->setObjectName("PrintReportOnThisAScan");
    connect(PrintReportOnThisAScan, &QAction::triggered, this, &TDXBaseDrawForm::PrintReportOnThisAScanClick);
    popup_->addSeparator();

    dimensionPopup_ = new QMenu(this);
    dimensionPopup_->setObjectName("AScanDimensionPopupMenu");
    // An action group is exclusive by default, so ticking one unit unticks the other.
    auto* group = new QActionGroup(this);
    MKSScalePopupItem = dimensionPopup_->addAction("us");
    MKSScalePopupItem->setObjectName("MKSScalePopupItem");
    MMScalePopupItem = dimensionPopup_->addAction("mm");
    MMScalePopupItem->setObjectName("MMScalePopupItem");
    for (QAction* a : {MKSScalePopupItem, MMScalePopupItem}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    MKSScalePopupItem->setChecked(true);
    // The handlers hang on triggered, which setChecked does not emit. SetRecord can therefore set
    // the ticks to match a record without running a unit change.
    connect(MKSScalePopupItem, &QAction::triggered, this, &TDXBaseDrawForm::MKSScalePopupItemClick);
    connect(MMScalePopupItem, &QAction::triggered, this, &TDXBaseDrawForm::MMScalePopupItemClick);

    // The surfaces pass their mouse, menu and resize events to eventFilter. The panel is watched
    // too, because the measuring line takes its height from the panel and not from the trace
    // surface.
    for (QWidget* w : {static_cast<QWidget*>(AScanDXDraw), static_cast<QWidget*>(MagnImage),
                       static_cast<QWidget*>(RazvertkaImage), AScanDRawPanel})
        w->installEventFilter(this);
}

QWidget* TDXBaseDrawForm::TraceWidget() const { return AScanDXDraw; }
int TDXBaseDrawForm::TraceWidth() const { return AScanDXDraw->width(); }
int TDXBaseDrawForm::TraceHeight() const { return AScanDXDraw->height(); }
int TDXBaseDrawForm::MeasuringLineX() const { return lineX_; }

// True when there is a configuration and at least one sample. Most methods test this first, since
// they read both without further checks.
bool TDXBaseDrawForm::HasSamples() const { return record_ && record_->Config.get() && !record_->Samples.empty(); }

QString TDXBaseDrawForm::UnitText() const {
    const int dim = record_->Config.get() ? record_->Config.get()->ASCAN_SCALE_DIMENSION : 0;
    // Text 58 is the time unit and 59 the depth unit. Dimension 0 gives 58, and any other value
    // gives 59; a record without configuration counts as 0.
    return L(58 + (dim != 0 ? 1 : 0));
}

// Takes over a new record and resets what belonged to the old one: the drag and the undo step.
// Without a scheme it stops there. With a scheme but no record, the present copy stays and the
// caption, hint and line are refreshed. It does not draw the trace itself; that is left to Redraw
// or to a resize.
void TDXBaseDrawForm::SetRecord(const TSingleAScanDataCell* record, TColorScheme* scheme) {
    ready_ = true;
    dragging_ = false;
    undo_.reset();  // another record: nothing of it to take back
    if (!scheme) return;
    scheme_ = scheme;
    if (record) {
        record_->CopyFrom(*record);
        record_->AttachConfig(record->Config.get());
        OpenedRecordDepth(record_->Config.get(), AScanFormStatusBar);
        const bool mm = record_->Config.get() && record_->Config.get()->ASCAN_SCALE_DIMENSION != 0;
        MMScalePopupItem->setChecked(mm);
        MKSScalePopupItem->setChecked(!mm);
        // The measuring line stays on its sample (the last one of a shorter record).
        measuredSample_ = std::clamp(measuredSample_, 0, std::max(static_cast<int>(record_->Samples.size()) - 1, 0));
        // Refreshes the texts for the clamped sample and stores its reading in the new copy, so
        // that a report made before any click has values for this record.
        Readout();
    }
    UpdateCaption();
    SetHintsShown(false);
    RefreshHint();
    // The same sample lies at another pixel when the new record has another number of samples, so
    // the line's place is worked out from the sample again.
    MoveMeasuringLine(PixelOfSample(measuredSample_, static_cast<int>(record_->Samples.size()), TraceWidth()));
}

void TDXBaseDrawForm::UpdateCaption() {
    // Configuration numbers are stored from 0 and shown from 1, so a stored 4 reads as 5. Without
    // a configuration the caption shows number 1 and an empty name.
    const TPetravoxConfigCell* c = record_->Config.get();
    setWindowTitle(L(81) + QString::number((c ? c->ConfigNumber : 0) + 1) + ":" +
                   (c ? QString::fromStdString(c->NameUtf8()) : QString()));
}

void TDXBaseDrawForm::RefreshHint() {
    // The summary separates its lines with carriage returns, which are turned into line feeds for
    // the tool tip.
    const QString text = QString::fromStdString(ConfigSummaryText(record_->Config.get())).replace('\r', '\n');
    AScanDXDraw->setToolTip(hintsShown_ ? text : QString());
    // The text is kept as a property even while hints are off, so it can be read without showing
    // the tool tip.
    setProperty("hintText", text);
}

void TDXBaseDrawForm::SetHintsShown(bool on) {
    hintsShown_ = on;
    // HintsAction stays null until the frame has added its entry, hence the test. Setting the tick
    // here keeps the menu right when the change comes from SetRecord and not from the menu.
    if (HintsAction) HintsAction->setChecked(on);
    RefreshHint();
}

// Draws the trace at its present size and, unless signalOnly is set, both scales. It is a no-op
// before SetRecord, after closing and without samples. Redrawn is emitted only when the trace was
// in fact drawn.
void TDXBaseDrawForm::Redraw(bool signalOnly) {
    if (!ready_ || !scheme_ || !HasSamples()) return;
    std::vector<std::string> filters;
    AppendRunningFilterNames(record_->Filters, filters);
    // The filter names are shown before the size test, so the status bar stays right even when the
    // window is too small to draw in.
    ShowFilterStatus(AScanFormStatusBar, filters);
    const int W = TraceWidth(), H = TraceHeight();
    // The renderer is given the width and height less one, so below 2 pixels there would be
    // nothing left to draw.
    if (W < 2 || H < 2) return;
    const AScanTrace trace = AScanTraceOf(*record_);
    const AScanColours colours = AScanColoursOf(*scheme_);
    AScanDXDraw->SetBackground(SchemeColour(colours.background));
    // Drawn at device pixels, so the trace stays sharp on a high-density screen.
    const qreal dpr = AScanDXDraw->devicePixelRatioF();
    // On a screen with ratio 1.5 a surface 400 pixels wide gives dw = 600, and the trace is
    // rendered 599 wide. The ratio goes along to ToQImage so that the picture is shown at the
    // surface's logical size.
    const int dw = qRound(W * dpr), dh = qRound(H * dpr);
    AScanDXDraw->SetImage(ToQImage(RenderTrace(trace, dw - 1, dh - 1, colours, 0, 3, 255), dpr));
    // FiltersClick and Undo pass signalOnly, because a filter pass changes the samples but not the
    // unit or the window size the scales are drawn for.
    if (!signalOnly) RedrawScales();
    emit Redrawn();
}

// The scales are drawn for the size their images have now. The layout
// resizes the trace and the two scale images one after another, so each
// scale is redrawn on its own resize too; a scale never keeps the labels of
// an earlier size.
void TDXBaseDrawForm::RedrawScales() {
    if (!ready_ || !scheme_ || !HasSamples()) return;
    const AScanTrace trace = AScanTraceOf(*record_);
    const AScanColours colours = AScanColoursOf(*scheme_);
    MagnImage->SetBackground(SchemeColour(colours.dimensionBackground));
    RazvertkaImage->SetBackground(SchemeColour(colours.dimensionBackground));
    // Labels at device resolution; lines and fills as core drew them.
    const qreal dpr = MagnImage->devicePixelRatioF();
    // A narrow or low window (tiled with others) thins its numbers instead of printing them over each other.
    amplitudeScale_ = DrawAmplitudeScale(MagnImage->width(), MagnImage->height(), trace.signalType, colours);
    FitWindowLabels(amplitudeScale_);
    // The left panel's width less 2 goes in as well, 63 for the fixed 65, because this image
    // begins at the window's left edge while the trace begins right of that panel.
    timeScale_ = DrawTimeScale(trace, RazvertkaImage->width(), RazvertkaImage->height(), MagnPanelPanel->width() - 2,
                               UnitText().toStdString(), colours);
    FitWindowLabels(timeScale_);
    // The lists are rendered after FitWindowLabels and kept as members, so AmplitudeScale and
    // TimeScale return just what is on the screen.
    MagnImage->SetImage(RenderDisplayList(amplitudeScale_, dpr));
    RazvertkaImage->SetImage(RenderDisplayList(timeScale_, dpr));
}

// Renders the trace anew at logical size, without the screen's pixel ratio, so the copied picture
// has the same size on any screen. It gives a null image without scheme or samples, which
// CopyAScanImageClick tests for.
QImage TDXBaseDrawForm::TraceImage() const {
    if (!scheme_ || !HasSamples()) return {};
    const AScanTrace trace = AScanTraceOf(*record_);
    return ToQImage(RenderTrace(trace, TraceWidth() - 1, TraceHeight() - 1, AScanColoursOf(*scheme_), 0, 3, 255));
}

QImage TDXBaseDrawForm::TraceShown() const { return AScanDXDraw->Image(); }
QImage TDXBaseDrawForm::AmplitudeScaleShown() const { return MagnImage->Image(); }
QImage TDXBaseDrawForm::TimeScaleShown() const { return RazvertkaImage->Image(); }
QString TDXBaseDrawForm::PositionText() const { return panels_[0]->text(); }
QString TDXBaseDrawForm::LevelText() const { return panels_[1]->text(); }

// Puts the two amplitude marks at a trace column, at the height of the reading. With the trace at
// the panel's origin, a height of 300, column 100 and an offset of 50, the first mark goes to (98,
// 247) and the second to (99, 250).
void TDXBaseDrawForm::PlaceMarks(int column, const EchoReading& reading) {
    if (!HasSamples()) return;
    const AScanTrace trace = AScanTraceOf(*record_);
    PeakMeasure peak;
    peak.amplitude = reading.amplitude;
    peak.value = reading.value;
    peak.position = reading.sample;
    const int c = AmplitudeMarkOffset(TraceHeight(), peak, trace.signalType);
    // The marks are children of the panel, so the trace's own position in it is added to convert
    // from trace to panel coordinates.
    const QPoint origin = AScanDXDraw->pos();
    MagnitudeMarkerRxSplitter->move(column + origin.x() - 2, origin.y() + TraceHeight() - c - 3);
    MagnitudeMarkerRxSplitter2->move(column + origin.x() - 1, origin.y() + TraceHeight() - c);
    MagnitudeMarkerRxSplitter->raise();
    MagnitudeMarkerRxSplitter2->raise();
}

// The measuring-line readout: position and level of the measured sample,
// kept in the record for its report.
void TDXBaseDrawForm::Readout() {
    if (!HasSamples()) return;
    // StoreReading also writes into the record, in contrast to the plain ReadingAt used for
    // hovering. Calling Readout therefore sets the values that the next report prints.
    const EchoReading r = StoreReading(*record_, measuredSample_);
    panels_[0]->setText(QString::fromStdString(PositionStatusText(L(208).toStdString(), r.position, UnitText().toStdString())));
    panels_[1]->setText(QString::fromStdString(LevelStatusText(L(209).toStdString(), r.level, L(108).toStdString())));
    PlaceMarks(lineX_, r);
}

// Shows the reading under the mouse without changing measuredSample_ or the stored values. The
// marks follow the mouse until the next Readout brings them back to the measuring line. Text 207
// heads this position and 208 that of the measuring line, so the user can tell them apart.
void TDXBaseDrawForm::MouseOverTrace(int x) {
    if (!HasSamples()) return;
    const AScanTrace trace = AScanTraceOf(*record_);
    const EchoReading r = ReadingAt(trace, SampleAtPixel(x, TraceWidth(), trace.SampleCount()));
    panels_[0]->setText(QString::fromStdString(PositionStatusText(L(207).toStdString(), r.position, UnitText().toStdString())));
    panels_[1]->setText(QString::fromStdString(LevelStatusText(L(209).toStdString(), r.level, L(108).toStdString())));
    PlaceMarks(x, r);
}

// Moves the bar and nothing else; callers set measuredSample_ themselves. x is relative to the
// trace, and the trace's origin is added because the bar belongs to the panel.
void TDXBaseDrawForm::MoveMeasuringLine(int x) {
    lineX_ = x;
    const QPoint origin = AScanDXDraw->pos();
    LevelMeasurerSplitter->setGeometry(origin.x() + x, origin.y(), 2, AScanDRawPanel->height());
    LevelMeasurerSplitter->raise();
}

void TDXBaseDrawForm::ClickAt(int x) {
    const int W = TraceWidth();
    // Clicks on the scales also end up here and may lie outside the trace. With a width of 500, x
    // = -20 becomes 0 and x = 700 becomes 499. The inner max keeps the upper limit from falling
    // below the lower one at width 0.
    x = std::clamp(x, 0, std::max(W - 1, 0));
    // The line moves before Readout runs, because Readout places the marks at lineX_.
    MoveMeasuringLine(x);
    measuredSample_ = SampleAtPixel(x, W, static_cast<int>(record_->Samples.size()));
    Readout();
}

// x may be in any coordinate system as long as DragTo uses the same one, since just the difference
// between the two counts.
void TDXBaseDrawForm::StartDrag(int x) {
    dragging_ = true;
    dragStartX_ = x;
}

void TDXBaseDrawForm::DragTo(int x) {
    if (!dragging_) return;
    // The line moves by the distance since the last event. With the line at 100 and a start of
    // 102, a move to 110 gives 108, and 110 becomes the start of the next step.
    const int nx = lineX_ + (x - dragStartX_);
    dragStartX_ = x;
    // Both limits are exclusive: in a panel 500 wide the line can be dragged to columns 1 to 499.
    if (!(0 < nx && nx < AScanDRawPanel->width())) return;
    MoveMeasuringLine(nx);
    measuredSample_ = SampleAtPixel(nx, TraceWidth(), static_cast<int>(record_->Samples.size()));
    Redraw(false);
    Readout();
}

void TDXBaseDrawForm::EndDrag() { dragging_ = false; }

// Runs a whole drag in one call, through the same three steps as the mouse.
void TDXBaseDrawForm::DragMeasuringLine(int fromX, int toX) {
    StartDrag(fromX);
    DragTo(toX);
    EndDrag();
}

// Handles events of the watched surfaces before they see them. Left presses and context menus are
// consumed by returning true; moves and resizes are acted on and then passed to the base class.
bool TDXBaseDrawForm::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == AScanDXDraw || watched == MagnImage || watched == RazvertkaImage) {
        if (type == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The position is taken through global coordinates into those of the trace, so a click
            // on either scale also picks a column; ClickAt limits it to the trace.
            const int x = AScanDXDraw->mapFromGlobal(me->globalPosition().toPoint()).x();
            if (me->button() == Qt::LeftButton) {
                ClickAt(x);
                return true;
            }
        } else if (type == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (watched == AScanDXDraw)
                MouseOverTrace(static_cast<int>(me->position().x()));
            else
                Readout();
        } else if (type == QEvent::ContextMenu) {
            // The lower scale opens the unit menu, and the trace and the amplitude scale open the
            // copy and report menu.
            auto* ce = static_cast<QContextMenuEvent*>(event);
            (watched == RazvertkaImage ? dimensionPopup_ : popup_)->popup(ce->globalPos());
            return true;
        } else if (type == QEvent::Resize && watched == AScanDXDraw) {
            // The new width changes the pixel of each sample. The trace is redrawn, then the line
            // is placed from measuredSample_, and last Readout sets the marks by the new lineX_.
            // Without this order the marks would stay at the old column.
            if (scheme_ && HasSamples()) {
                Redraw(false);
                MoveMeasuringLine(PixelOfSample(measuredSample_, static_cast<int>(record_->Samples.size()), TraceWidth()));
                Readout();
            }
        } else if (type == QEvent::Resize) {
            RedrawScales();
        }
    } else if (watched == AScanDRawPanel && type == QEvent::Resize) {
        // The column stays, but the bar takes the new panel height.
        MoveMeasuringLine(lineX_);
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TDXBaseDrawForm::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

// Left, Right, Home and End move the measuring line by samples, as in every window.
void TDXBaseDrawForm::keyPressEvent(QKeyEvent* event) {
    // Moves that are neither along the trace nor to an end go to the base class, as do all keys
    // while there are no samples. Here the sample is stepped and the pixel follows, so no sample
    // is skipped when several share one column.
    const CursorMove m = CursorMoveOfEvent(event);
    if (!HasSamples() || !(m.along || m.toFirst || m.toLast)) {
        QMdiSubWindow::keyPressEvent(event);
        return;
    }
    const int count = static_cast<int>(record_->Samples.size());
    measuredSample_ = MoveAlong(m, measuredSample_, count);
    MoveMeasuringLine(PixelOfSample(measuredSample_, count, TraceWidth()));
    Readout();
    event->accept();
}

// Dropping the scheme and ready_ makes Redraw and RedrawScales return early for events that still
// arrive between closing and deletion. The scheme is shared and is not deleted here.
void TDXBaseDrawForm::closeEvent(QCloseEvent* event) {
    scheme_ = nullptr;
    ready_ = false;
    QMdiSubWindow::closeEvent(event);
}

// Sets again whatever holds translated text. The scales are included because the time scale
// carries the unit's name; the trace has no text and is left alone.
void TDXBaseDrawForm::ApplyLanguage() {
    CopyAScanData->setText(L(90));
    CopyAScanImage->setText(L(91));
    PrintReportOnThisAScan->setText(L(253));
    MMScalePopupItem->setText(L(59));
    MKSScalePopupItem->setText(L(58));
    UpdateCaption();
    RefreshHint();
    if (HasSamples()) {
        Readout();
        RedrawScales();
    }
}

calderix::DocumentCommands TDXBaseDrawForm::Commands() const {
    calderix::DocumentCommands c;
    // Save and the exports need samples. The two copy commands stay enabled without them, and
    // their handlers then do nothing.
    c.save = c.exportSegy = c.exportBinary = c.exportCsv = HasSamples();
    c.copyImage = c.copyData = true;
    return c;
}

void TDXBaseDrawForm::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    CopyAScanData->setText(L(90));
    CopyAScanImage->setText(L(91));
    PrintReportOnThisAScan->setText(L(253));
    MMScalePopupItem->setText(L(59));
    MKSScalePopupItem->setText(L(58));
}

void TDXBaseDrawForm::MKSScalePopupItemClick() {
    TPetravoxConfigCell* c = record_->Config.get();
    // The tick is set before the early return, so the menu shows the chosen unit even when there
    // is nothing to change.
    MKSScalePopupItem->setChecked(true);
    if (!c || c->ASCAN_SCALE_DIMENSION == 0) return;
    // The unit is stored in the configuration, where UnitText and the time scale read it. Both the
    // readout and the scales must then be refreshed, or they would disagree on the unit.
    c->ASCAN_SCALE_DIMENSION = 0;
    Readout();
    Redraw(false);
}

void TDXBaseDrawForm::MMScalePopupItemClick() {
    TPetravoxConfigCell* c = record_->Config.get();
    MMScalePopupItem->setChecked(true);
    if (!c || c->ASCAN_SCALE_DIMENSION == 1) return;
    c->ASCAN_SCALE_DIMENSION = 1;
    Readout();
    Redraw(false);
}

QString TDXBaseDrawForm::DataText() const {
    if (!HasSamples()) return {};
    return QString::fromStdString(record_->CopyDataToClipboard());
}

void TDXBaseDrawForm::CopyAScanDataClick() {
    if (!HasSamples()) return;
    QApplication::clipboard()->setText(DataText());
}

void TDXBaseDrawForm::CopyAScanImageClick() {
    const QImage img = TraceImage();
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

void TDXBaseDrawForm::ColorsClick() {
    if (!shared_.colorSelector || !scheme_) return;
    shared_.colorSelector->SetColorScheme(scheme_);
    // The selector works on the shared scheme itself, so after acceptance a redraw is enough to
    // show the new colours here.
    if (shared_.dialogs->Exec(shared_.colorSelector) == QDialog::Accepted) Redraw(false);
}

void TDXBaseDrawForm::SignalViewClick() {
    if (!shared_.signalView || !record_->Config.get()) return;
    shared_.signalView->SetViewTarget(record_->Config.get());
    if (shared_.dialogs->Exec(shared_.signalView) != QDialog::Accepted) return;
    TPetravoxConfigCell* c = record_->Config.get();
    // The dialog has written the chosen type into the configuration. Types below 3 bring back the
    // original samples, type 3 computes the envelope with the chosen function, and higher types
    // leave the samples as they are.
    if (c->GEN_SIGNAL_TYPE < 3) {
        record_->RestoreOriginal();
    } else if (c->GEN_SIGNAL_TYPE == 3) {
        c->EnvelopeFunction = shared_.signalView->EnvelopeFunction();
        record_->ApplyEnvelope();
    }
    Redraw(false);
    Readout();
}

void TDXBaseDrawForm::FiltersClick() {
    if (!AScanFiltersOf(shared_)) return;
    AScanFiltersOf(shared_)->SetFilterTarget(record_.get());
    const bool wasFiltered = !record_->Filters.empty();
    // The filter list and the changed mark are copied before the dialog runs, because the dialog
    // edits the record's own list. The copy moves into undo_ only on acceptance, so cancelling
    // keeps an earlier undo step usable.
    UndoStep step{record_->Filters, RecordChanged(this)};
    if (shared_.dialogs->Exec(AScanFiltersOf(shared_)) != QDialog::Accepted) return;
    undo_ = std::move(step);
    // The samples go back to the originals before the list is applied; otherwise a second pass
    // would filter samples that are already filtered.
    record_->RestoreOriginal();
    record_->ApplyFilters();
    // Removing the last filter is a change as well: a list that goes from one entry to none still
    // marks the record, through wasFiltered.
    if (wasFiltered || !record_->Filters.empty()) MarkRecordChanged(this);
    Redraw(true);
    Readout();
}

// Takes back one filter pass: the former list is put back and run again on the original samples.
// There is a single step, and false means there was nothing to undo.
bool TDXBaseDrawForm::Undo() {
    if (!undo_ || !HasSamples()) return false;
    record_->Filters = std::move(undo_->filters);
    record_->RestoreOriginal();
    record_->ApplyFilters();
    // The former mark is restored rather than cleared, so a record that had other changes before
    // the filter pass still counts as changed. undo_ is emptied after this last use.
    MarkRecordChanged(this, undo_->changed);
    undo_.reset();
    Redraw(true);
    Readout();
    return true;
}

void TDXBaseDrawForm::HintsClick() { SetHintsShown(!hintsShown_); }

// ---- the file window ----

TFileDXBaseDrawFormBaseDraw::TFileDXBaseDrawFormBaseDraw(const SharedForms& shared, QWidget* parent)
    : TDXBaseDrawForm(shared, parent) {
    setObjectName("FileDXBaseDrawFormBaseDraw");
}

void TFileDXBaseDrawFormBaseDraw::SetRecord(const TSingleAScanDataCell* record, TColorScheme* scheme) {
    TDXBaseDrawForm::SetRecord(record, scheme);
    // The base returns before setting a caption when there is no scheme; this call sets it in that
    // case too.
    UpdateCaption();
}

void TFileDXBaseDrawFormBaseDraw::UpdateCaption() {
    // FileName should be set before SetRecord, since the caption is put together from it here. The
    // number is again shown one higher than stored.
    const int number = Record()->Config ? Record()->Config->ConfigNumber : 0;
    setWindowTitle(FileName + " : " + L(81) + QString::number(number + 1));
}

// The report of this A-scan: the page takes the values at the measuring line,
// which the last readout stored in the record.
ReportFillPaperForm* TDXBaseDrawForm::PrepareReport() {
    // Fills the shared report form and returns it, still owned elsewhere, or null when there is no
    // form or no configuration. The form is shared, so its data, source and suggested name are set
    // anew for each report.
    if (!AScanReportOf(shared_)) return nullptr;
    if (!AScanReportOf(shared_)->SetDataObject(this, record_.get())) {
        shared_.dialogs->Error(this, "Report", "This A-scan has no configuration; no report can be made.");
        return nullptr;
    }
    AScanReportOf(shared_)->SetSource(DocumentName(this));
    AScanReportOf(shared_)->SuggestName = SuggestedNameOf(this);
    return AScanReportOf(shared_);
}

void TDXBaseDrawForm::PrintReportOnThisAScanClick() {
    if (ReportFillPaperForm* form = PrepareReport()) shared_.dialogs->Exec(form);
}

// A configuration is enough here, whereas Save and the exports ask for samples too.
bool TDXBaseDrawForm::CanReport() const { return record_ && record_->Config; }

// ---- the frame's commands ----

void TDXBaseDrawForm::SaveDocument() {
    SaveRecordFile(this, *shared_.dialogs, 101, "dtf", SuggestedFileName(), HasSamples(),
                   [this](const std::string& path) { record_->SaveToFile(path); });
}

void TDXBaseDrawForm::ExportDocumentSegy() {
    // The export helper gets a callback that writes the record, so choosing the path and the
    // program directory stay outside this class. The same pattern serves the binary and CSV
    // exports.
    if (!HasSamples()) return;
    ExportSegyFile(this, *shared_.dialogs, SuggestedFileName(), shared_.programDir,
                   [this](const std::string& path, const std::string& programDir) {
                       return record_->ExportSegy(path, programDir);
                   });
}

void TDXBaseDrawForm::ExportDocumentBinary(bool reversed) {
    if (!HasSamples()) return;
    ExportBinaryFile(this, *shared_.dialogs, SuggestedFileName(),
                     [this, reversed](const std::string& path) { record_->ExportBinary(path, reversed); });
}

void TDXBaseDrawForm::ExportDocumentCsv() {
    if (!HasSamples()) return;
    ExportCsvFile(this, *shared_.dialogs, SuggestedFileName(),
                  [this](const std::string& path, char separator) { record_->ExportCsv(path, separator); });
}

void TDXBaseDrawForm::CopyDocumentImage() { CopyAScanImageClick(); }

void TDXBaseDrawForm::CopyDocumentData() { CopyAScanDataClick(); }

// Text 81, which also begins the window caption, goes into the name, and a missing configuration
// is passed on as null.
QString TDXBaseDrawForm::SuggestedFileName() const { return RecordFileName(81, record_ ? record_->Config.get() : nullptr); }
