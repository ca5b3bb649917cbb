/*
 * Shows a band of A-scans as an image beside the current A-scan, with scales, a colour bar,
 * draggable cursors and a status bar. SetRecord copies the band into band_, FormResize lays out
 * the panels and draws, and clicks, drags, keys and scrolling then change the current A-scan, the
 * depth sample or the first visible A-scan. Those values live partly in band_ and its
 * configuration, so the drawing and the report read the same state. Cursors are small widgets
 * above the images, so moving one needs no new band image. Most entry points do nothing without a
 * scheme and A-scans.
 */
#include "gui/band/BandControlForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>

#include "core/ascan/AScanImage.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/common/LabelFit.h"
#include "core/band/BandView.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include "gui/common/CursorKeyEvents.h"
#include "gui/common/FilterStatus.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DragLine.h"
#include "gui/band/BandDocumentKind.h"
#include "gui/common/DocumentFiles.h"
#include "gui/common/Hints.h"
#include "gui/common/Icons.h"
#include "gui/common/RecordChange.h"
#include "gui/common/StatusPanel.h"
#include "paint/Paint.h"
#include "gui/common/AScanSurface.h"
#include "gui/common/SignalViewTypeForm.h"
#include "gui/band/BScanFiltersForm.h"
#include "gui/band/BScanReportFillPaperForm.h"
#include "gui/common/SmoothControlForm.h"
#include "gui/common/ColorSchemeSelectorForm.h"
#include "gui/velocity/ProbeCalibrationsForm.h"

using namespace calderix;
using Marker = TBandControlForm::Marker;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
// The same lookup as L but as std::string, for the core functions that build captions and status
// texts.
std::string S(int n) { return LangText(static_cast<std::uint16_t>(n)); }

constexpr int kSplitter = 2;  // thickness of the cursors and markers

// A cursor or marker bar the user drags; it reports the mouse in the
// window's coordinates along its axis.
DragLine* MakeDragBar(QWidget* parent, const char* name, TBandControlForm* form, Marker marker, bool vertical,
                      QColor colour) {
    auto* bar = new DragLine(parent, name, vertical ? Qt::Vertical : Qt::Horizontal, colour);
    bar->setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    // Positions are mapped to the window and not to the bar, because the bar moves during the drag
    // and its own coordinates would move with it. DragTo uses differences alone, so the window's
    // origin does not matter.
    auto along = [bar](QPoint p) { return bar->Along(bar->mapTo(bar->window(), p)); };
    bar->pressed = [form, marker, along](QPoint p) { form->StartDrag(marker, along(p)); };
    bar->moved = [form, along](QPoint p) { form->DragTo(along(p)); };
    bar->released = [form] { form->EndDrag(); };
    return bar;
}

QWidget* MakePanel(QWidget* parent, const char* name) {
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    return p;
}

void Place(QWidget* w, const ViewRect& r) { w->setGeometry(r.left, r.top, r.width, r.height); }

void SetBarColour(QWidget* w, const QColor& c) {
    // Starts from the bar's present palette, so that the other colour roles stay as they are.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

}  // namespace

// The body's resizes drive the window's layout.
class BandBody : public QWidget {
public:
    // The callback runs on each resize and must be callable; there is no test for an empty one.
    BandBody(QWidget* parent, std::function<void()> onResize) : QWidget(parent), onResize_(std::move(onResize)) {
        setObjectName("BandBody");
    }

protected:
    void resizeEvent(QResizeEvent*) override { onResize_(); }

private:
    std::function<void()> onResize_;
};

// Starts with an empty band, so HasAScans is false and the window shows no data until SetRecord is
// called. Closing the window deletes it.
TBandControlForm::TBandControlForm(const SharedForms& shared, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared), band_(std::make_unique<TBandDataCell>()) {
    setObjectName("BandControlForm");
    setAttribute(Qt::WA_DeleteOnClose);
    band_->AttachConfig(nullptr);
    setWindowIcon(Icons::Bands());
    BuildWidgets();
    resize(1000, 640);
    new ActiveWindowHintPauses(this);
}

TBandControlForm::~TBandControlForm() = default;

// Creates the panels without a Qt layout; ApplyLayout sets their geometry from numbers worked out
// in core. A panel added here needs a place there too.
void TBandControlForm::BuildWidgets() {
    // The callback reaches the scroll bar and status bar, which are made further down. Both must
    // exist before the body gets its first resize, so the body is handed to the window only after
    // they are built.
    body_ = new BandBody(this, [this] { FormResize(); });

    UpperBScanMarkUpPanel = MakePanel(body_, "UpperBScanMarkUpPanel");
    UpperBScanMarkUpImage = new AScanSurface(UpperBScanMarkUpPanel, "UpperBScanMarkUpImage");
    BScanDrawPanel = MakePanel(body_, "BScanDrawPanel");
    BScanDrawDXDraw = new AScanSurface(BScanDrawPanel, "BScanDrawDXDraw");
    BScanDrawDXDraw->setCursor(Qt::CrossCursor);
    AScanMarkupPanel = MakePanel(body_, "AScanMarkupPanel");
    AScanMarkupImage = new AScanSurface(AScanMarkupPanel, "AScanMarkupImage");
    AScanDrawPanel = MakePanel(body_, "AScanDrawPanel");
    AScanDrawDXDraw = new AScanSurface(AScanDrawPanel, "AScanDrawDXDraw");
    ColorGradatorPanel = MakePanel(body_, "ColorGradatorPanel");
    ColorGradatorImage = new AScanSurface(ColorGradatorPanel, "ColorGradatorImage");
    BScanMarkupPanel = MakePanel(body_, "BScanMarkupPanel");
    BScanMarkupImage = new AScanSurface(BScanMarkupPanel, "BScanMarkupImage");

    // The two depth bars share Marker::Depth, so dragging either one moves both. The bars in the
    // colour bar set the upper and lower level of the gradation.
    CurrAScanSplitter = MakeDragBar(BScanDrawPanel, "CurrAScanSplitter", this, Marker::CurrentAScan, true, QColor(0xff, 0xff, 0xff));
    CurrDepthSplitter = MakeDragBar(BScanDrawPanel, "CurrDepthSplitter", this, Marker::Depth, false, QColor(0xff, 0xff, 0xff));
    ThreshLevelSplitter = MakeDragBar(AScanDrawPanel, "ThreshLevelSplitter", this, Marker::Threshold, true, QColor(0xff, 0x40, 0x40));
    ThreshLevelSplitter->hide();
    CurrAScanDepthSplitter = MakeDragBar(AScanDrawPanel, "CurrAScanDepthSplitter", this, Marker::Depth, false, QColor(0xff, 0xff, 0xff));
    MagMarkerRxSplitter = MakeMagnitudeMark(AScanDrawPanel, "MagMarkerRxSplitter", 3, 5);
    MagMarkerRxSplitter2 = MakeMagnitudeMark(AScanDrawPanel, "MagMarkerRxSplitter2", 3, 3);
    ColorGradatorSplitter = MakeDragBar(ColorGradatorPanel, "ColorGradatorSplitter", this, Marker::UpperColour, true, QColor(0, 0, 0));
    ColorLowerGradatorSplitter = MakeDragBar(ColorGradatorPanel, "ColorLowerGradatorSplitter", this, Marker::LowerColour, true, QColor(0, 0, 0));

    BandScroll1 = new QScrollBar(Qt::Horizontal, body_);
    BandScroll1->setObjectName("BandScroll1");
    BandScroll1->hide();
    // User scrolling comes in through ScrollTo. Code that sets the bar's value itself blocks its
    // signals first, or it would start a second redraw.
    connect(BandScroll1, &QScrollBar::valueChanged, this, &TBandControlForm::ScrollTo);

    CoordStatusBar = new QStatusBar(body_);
    CoordStatusBar->setObjectName("CoordStatusBar");
    CoordStatusBar->setSizeGripEnabled(false);
    const int widths[4] = {200, 200, 200, 50};
    // The first three panels hold the distance, depth and amplitude texts; the fourth takes up the
    // spare width.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new StatusPanel(CoordStatusBar, QString("CoordStatusPanel%1").arg(i), widths[i]);
        CoordStatusBar->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
    setWidget(body_);

    // Context menus.
    bandPopup_ = new QMenu(this);
    bandPopup_->setObjectName("BScanPopupMenu");
    CopyBScanData = bandPopup_->addAction("Copy data");
    CopyBScanData->setObjectName("CopyBScanData");
    connect(CopyBScanData, &QAction::triggered, this, &TBandControlForm::CopyBScanDataClick);
    CopyBScanImage = bandPopup_->addAction("Copy image");
    CopyBScanImage->setObjectName("CopyBScanImage");
    connect(CopyBScanImage, &QAction::triggered, this, &TBandControlForm::CopyBScanImageClick);
    PrintReportOnThisBScan = bandPopup_->addAction("Report");
    PrintReportOnThisBScan->setObjectName("PrintReportOnThisBScan");
    connect(PrintReportOnThisBScan, &QAction::triggered, this, &TBandControlForm::PrintReportOnThisBScanClick);

    ascanPopup_ = new QMenu(this);
    ascanPopup_->setObjectName("AScanPopupMenu");
    CopyAScanData = ascanPopup_->addAction("Copy data");
    CopyAScanData->setObjectName("CopyAScanData");
    connect(CopyAScanData, &QAction::triggered, this, &TBandControlForm::CopyAScanDataClick);
    CopyAScanImage = ascanPopup_->addAction("Copy image");
    CopyAScanImage->setObjectName("CopyAScanImage");
    connect(CopyAScanImage, &QAction::triggered, this, &TBandControlForm::CopyAScanImageClick);

    gradePopup_ = new QMenu(this);
    gradePopup_->setObjectName("ColorGradePopupMenu");
    auto* grades = new QActionGroup(this);
    // A scheme file may hold a mode no item stands for: then none is ticked.
    grades->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* gradeNames[4] = {"BWDirect", "BWInverse", "BERDirect", "BERBinary"};
    // The index of an item is the gradation mode it stands for, so the order of the names must
    // match the modes in the scheme and the texts in SetMenuTexts.
    for (int i = 0; i < 4; ++i) {
        gradeItems_[i] = gradePopup_->addAction(gradeNames[i]);
        gradeItems_[i]->setObjectName(gradeNames[i]);
        gradeItems_[i]->setCheckable(true);
        grades->addAction(gradeItems_[i]);
        connect(gradeItems_[i], &QAction::triggered, this, [this, i] { SetGradation(i); });
    }

    dimensionPopup_ = new QMenu(this);
    dimensionPopup_->setObjectName("AScanDimensionPopupMenu");
    auto* dims = new QActionGroup(this);
    MKSScalePopupItem = dimensionPopup_->addAction("us");
    MKSScalePopupItem->setObjectName("MKSScalePopupItem");
    MMScalePopupItem = dimensionPopup_->addAction("mm");
    MMScalePopupItem->setObjectName("MMScalePopupItem");
    for (QAction* a : {MKSScalePopupItem, MMScalePopupItem}) {
        a->setCheckable(true);
        dims->addAction(a);
    }
    MKSScalePopupItem->setChecked(true);
    connect(MKSScalePopupItem, &QAction::triggered, this, &TBandControlForm::MKSScalePopupItemClick);
    connect(MMScalePopupItem, &QAction::triggered, this, &TBandControlForm::MMScalePopupItemClick);

    // Tracking makes the surfaces report mouse moves with no button held, which the hover readings
    // depend on.
    for (QWidget* w : std::initializer_list<QWidget*>{BScanDrawDXDraw, AScanDrawDXDraw, AScanMarkupImage, BScanMarkupImage,
                                                      UpperBScanMarkUpImage, ColorGradatorImage}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

// ---- geometry ----

QWidget* TBandControlForm::BandSurface() const { return BScanDrawDXDraw; }
int TBandControlForm::BandWidth() const { return BScanDrawDXDraw->width(); }
int TBandControlForm::BandHeight() const { return BScanDrawDXDraw->height(); }
int TBandControlForm::AScanWidth() const { return AScanDrawDXDraw->width(); }
int TBandControlForm::BarWidth() const { return ColorGradatorImage->width(); }

// True when there is a band with a configuration and at least one A-scan. Code behind this test
// may use Config and clamp an index to size - 1 without further checks.
bool TBandControlForm::HasAScans() const { return band_ && band_->Config && !band_->AScans.empty(); }

calderix::DocumentCommands TBandControlForm::Commands() const {
    calderix::DocumentCommands c;
    const bool on = HasAScans();
    c.save = on;
    c.exportSegy = on;
    c.exportBinary = on;
    c.copyImage = on;
    c.copyData = on;
    return c;
}

// Builds a new picture from the band on each call, so it reflects the present first visible A-scan
// and current A-scan.
BandPicture TBandControlForm::Picture() const { return BandPictureOf(*band_); }

// Applies a finished layout: first the panels, then the images that fill them, then the length of
// each bar. It sets the bars' sizes only; the Place methods set their positions afterwards.
void TBandControlForm::ApplyLayout(const BandViewLayout& l) {
    Place(UpperBScanMarkUpPanel, l.top);
    Place(ColorGradatorPanel, l.colourBar);
    Place(BScanDrawPanel, l.band);
    Place(AScanMarkupPanel, l.strip);
    Place(AScanDrawPanel, l.ascan);
    Place(BScanMarkupPanel, l.bottom);
    Place(BandScroll1, l.scroll);
    Place(CoordStatusBar, l.status);
    // Each image fills its panel.
    for (QWidget* w : std::initializer_list<QWidget*>{UpperBScanMarkUpImage, ColorGradatorImage, BScanDrawDXDraw, AScanMarkupImage,
                                                      AScanDrawDXDraw, BScanMarkupImage})
        w->setGeometry(0, 0, w->parentWidget()->width(), w->parentWidget()->height());
    CurrDepthSplitter->resize(l.band.width, kSplitter);
    CurrAScanDepthSplitter->resize(l.ascan.width, kSplitter);
    CurrAScanSplitter->resize(kSplitter, l.band.height);
    ThreshLevelSplitter->resize(kSplitter, l.ascan.height);
    ColorGradatorSplitter->resize(kSplitter, l.colourBar.height);
    ColorLowerGradatorSplitter->resize(kSplitter, l.colourBar.height);
}

// Lays out the window for the present body size and redraws it. It runs on each body resize and
// from SetRecord, also before there is a band; then it just places the panels.
void TBandControlForm::FormResize() {
    BandViewFrame frame;
    frame.clientWidth = body_->width();
    frame.clientHeight = body_->height();
    frame.widthRatio = widthRatio_;
    frame.scrollHeight = BandScroll1->sizeHint().height();
    frame.statusHeight = CoordStatusBar->sizeHint().height();
    const bool ready = scheme_ && HasAScans();
    BandScrollRange scroll;
    // Whether the scroll bar is needed depends on the band panel's width, and the layout in turn
    // depends on whether the bar is shown. The width is therefore computed from the frame before
    // any widget is moved.
    if (ready) scroll = BandScroll(Picture(), BandPanelWidth(frame));
    frame.scrollVisible = scroll.visible;
    ApplyLayout(LayoutBandView(frame));
    laidOut_ = true;
    {
        // setRange and setValue can change the value and emit valueChanged, which would call
        // ScrollTo and redraw in the middle of the layout.
        const QSignalBlocker block(BandScroll1);
        BandScroll1->setRange(scroll.minimum, scroll.maximum);
        // The page step is the number of A-scans in view, and at least 1 so that paging still
        // moves when none fits.
        BandScroll1->setPageStep(std::max(1, VisibleCount(Picture(), BandWidth())));
        BandScroll1->setValue(scroll.position);
        BandScroll1->setVisible(scroll.visible);
    }
    if (!ready) return;
    // The layout may have limited the scroll position, for example after the window grew. It is
    // written back before Redraw, so that image, scales and scroll bar begin at the same A-scan.
    band_->FirstVisible = static_cast<std::int16_t>(scroll.position);
    Redraw(true);
    if (const auto x = CurrentAScanMarkerX(Picture(), BandWidth())) cursorX_ = *x;
    PlaceCursor();
    // The depth sample is kept and its row computed for the new height, so a resize does not
    // change the measured depth. This comes before StatusUpdate, which places the magnifier marks
    // at depthRow_.
    PlaceDepthCursors(SampleToY(Picture(), depthSample_, BandHeight()));
    PlaceThresholdMarker();
    PlaceColourMarkers();
    StatusUpdate();
}

// Shows the bar while the current A-scan is in view and hides it otherwise. It goes to cursorX_
// and not to the computed column, so after a click it stays exactly where the user clicked.
void TBandControlForm::PlaceCursor() {
    const auto x = CurrentAScanMarkerX(Picture(), BandWidth());
    cursorShown_ = x.has_value();
    CurrAScanSplitter->setVisible(cursorShown_ && HasAScans());
    CurrAScanSplitter->move(cursorX_, 0);
    CurrAScanSplitter->raise();
}

// Puts both depth bars on one row and remembers it for StatusUpdate. It leaves depthSample_ alone;
// callers set that separately.
void TBandControlForm::PlaceDepthCursors(int row) {
    depthRow_ = row;
    CurrDepthSplitter->move(0, row);
    CurrAScanDepthSplitter->move(0, row);
    CurrDepthSplitter->raise();
    CurrAScanDepthSplitter->raise();
}

void TBandControlForm::PlaceThresholdMarker() { ThreshLevelSplitter->move(ThresholdX(Picture(), AScanWidth()), 0); }

void TBandControlForm::PlaceColourMarkers() {
    // The marker levels are the state and the columns follow from them, so the markers keep their
    // levels when the bar changes width.
    ColorGradatorSplitter->move(ColourMarkerColumn(upperMarker_, BarWidth()), 0);
    ColorLowerGradatorSplitter->move(ColourMarkerColumn(lowerMarker_, BarWidth()), 0);
    ColorGradatorSplitter->raise();
    ColorLowerGradatorSplitter->raise();
}

void TBandControlForm::PlaceMagnifiers(double amplitude, int y) {
    const MagnifierMarks m = MagnifierMarkPositions(amplitude, AScanWidth(), y);
    MagMarkerRxSplitter->move(m.x1, m.y1);
    MagMarkerRxSplitter2->move(m.x2, m.y2);
    MagMarkerRxSplitter->raise();
    MagMarkerRxSplitter2->raise();
}

std::optional<int> TBandControlForm::CursorColumn() const {
    // Empty while the current A-scan is scrolled out of view, although cursorX_ still holds its
    // last column.
    if (!cursorShown_) return std::nullopt;
    return cursorX_;
}

// Gives a marker's position along the axis it is dragged on, so for the depth cursor this is a
// row. StartDrag takes it as the starting point.
int TBandControlForm::MarkerColumn(Marker marker) const {
    switch (marker) {
        case Marker::CurrentAScan: return CurrAScanSplitter->x();
        case Marker::Depth: return CurrDepthSplitter->y();
        case Marker::Threshold: return ThreshLevelSplitter->x();
        case Marker::UpperColour: return ColorGradatorSplitter->x();
        case Marker::LowerColour: return ColorLowerGradatorSplitter->x();
    }
    return 0;
}

QPoint TBandControlForm::MagnifierPosition(int which) const {
    return which == 0 ? MagMarkerRxSplitter->pos() : MagMarkerRxSplitter2->pos();
}

QString TBandControlForm::StatusText(int panel) const {
    // A panel number outside 0 to 3 gives an empty text instead of reading past the array.
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

// ---- record ----

void TBandControlForm::SetRecord(const TBandDataCell* band, TColorScheme* scheme) {
    // Without a scheme nothing changes at all, not even the undo step; the window keeps its
    // present band.
    if (!scheme) return;
    scheme_ = scheme;
    dragging_.reset();
    undo_.reset();  // another record: nothing of it to take back
    // A band without configuration or A-scans is not copied. The window instead gets a blank band
    // made from default settings, so that it still has scales and cursors to show.
    if (band && band->Config && !band->AScans.empty()) {
        band_->CopyFrom(band);
        // The signal type is set to 0 after the copy, so a newly opened band starts in that
        // representation whatever type came with it.
        band_->Config->GEN_SIGNAL_TYPE = 0;
    } else {
        band_->AttachConfig(nullptr);
        TPetravoxConfigCell& c = *band_->Config;
        c.SetDefaults(0);
        band_->ZeroAll();
        // BAND_LAST_ASCAN is an index, so one is added for the count: a last index of 9 makes 10
        // A-scans.
        band_->Resize(c.ASCAN_PIXEL_LENGTH, static_cast<std::uint16_t>(c.BAND_LAST_ASCAN + 1),
                      static_cast<std::int16_t>(c.ConfigNumber));
    }
    band_->ShareConfig();
    OpenedRecordDepth(band_->Config.get(), CoordStatusBar);
    const TPetravoxConfigCell& c = *band_->Config;
    const bool mm = c.ASCAN_SCALE_DIMENSION != 0;
    MMScalePopupItem->setChecked(mm);
    MKSScalePopupItem->setChecked(!mm);
    MMScalePopupItem->setText(L(59));
    MKSScalePopupItem->setText(L(58));
    lowerMarker_ = 1;
    // The upper colour level follows from the threshold stored in the configuration, while the
    // lower one starts at 1. Levels chosen for an earlier band are lost here.
    upperMarker_ = UpperMarkerFromStrobe(c.ASCAN_STROB1_Y);
    UpdateCaption();
    SetHintsShown(false);
    // Lays out and draws with the new band. The depth sample is set after it, because turning a
    // sample into a row needs the height that the layout has just given the image.
    FormResize();
    // Depth cursors a third of the way down the A-scans; the current-A-scan cursor on its A-scan.
    SetDepthSample(InitialDepthSample(band_->SamplesPerAScan));
    if (const auto x = CurrentAScanMarkerX(Picture(), BandWidth())) cursorX_ = *x;
    PlaceCursor();
    PlaceThresholdMarker();
    PlaceColourMarkers();
    ShowGradationTick();
    StatusUpdate();
}

// Sets the depth from a sample and moves the bars to its row. Used for keys and for a new band,
// where the sample is known exactly.
void TBandControlForm::SetDepthSample(int sample) {
    depthSample_ = sample;
    band_->CurrentDepth = depthSample_;
    PlaceDepthCursors(SampleToY(Picture(), depthSample_, BandHeight()));
}

// The opposite way, from a row to a sample, for the mouse. It does not move the bars: the caller
// has already put them on the row, and going back through the sample could shift them from where
// the mouse is.
void TBandControlForm::SetDepthFromRow(int row) {
    const BandPicture p = Picture();
    depthSample_ = YToSampleIndex(p, row, BandHeight());
    band_->CurrentDepth = depthSample_;
}

void TBandControlForm::UpdateCaption() { setWindowTitle(QString::fromStdString(BandCaption(*band_->Config))); }

QString TBandControlForm::HintText() const {
    // Without a configuration there is nothing to describe, so the text is empty.
    if (!band_->Config) return {};
    return QString::fromStdString(BandHintText(*band_->Config, static_cast<int>(band_->AScans.size()))).replace('\r', '\n');
}

void TBandControlForm::SetHintsShown(bool on) {
    hintsShown_ = on;
    // HintsAction may still be null when SetRecord calls this. The text is stored as a property
    // whether or not hints are on, and just the tool tips depend on the switch.
    if (HintsAction) HintsAction->setChecked(on);
    const QString text = HintText();
    setProperty("hintText", text);
    BScanDrawDXDraw->setToolTip(on ? text : QString());
    AScanDrawDXDraw->setToolTip(on ? text : QString());
}

// ---- drawing ----

void TBandControlForm::DrawAScanPanel() {
    // Draws the current A-scan upright beside the band. The caller must have checked for a scheme
    // and A-scans: with an empty band the upper limit of the clamp below would be -1, lower than
    // its lower limit.
    const int W = AScanWidth(), H = AScanDrawDXDraw->height();
    if (W < 2 || H < 2) return;
    // The stored index is limited to the A-scans there are, so a value left over from a longer
    // band still picks a valid one, the last.
    const int cur = std::clamp<int>(band_->Config->BAND_CURRENT_ASCAN, 0, static_cast<int>(band_->AScans.size()) - 1);
    const AScanTrace trace = AScanTraceOf(band_->AScans[static_cast<std::size_t>(cur)]);
    const AScanColours colours = AScanColoursOf(*scheme_);
    AScanDrawDXDraw->SetBackground(SchemeColour(colours.background));
    AScanDrawDXDraw->SetImage(ToQImage(RenderTraceVertical(trace, W - 1, H - 1, colours, 0, 3, 0)));
}

// Draws the band from the visible part, the smoothing rate and the palette between the two marker
// levels. A change to any of them needs this call, while a moved cursor does not.
void TBandControlForm::DrawBandImage() {
    const int W = BandWidth(), H = BandHeight();
    if (W < 2 || H < 2) return;
    const BandColours colours = BandColoursOf(*scheme_);
    const Palette palette = GradationPalette(*scheme_, static_cast<std::uint8_t>(lowerMarker_),
                                             static_cast<std::uint8_t>(upperMarker_));
    BScanDrawDXDraw->SetBackground(SchemeColour(colours.background));
    BScanDrawDXDraw->SetImage(ToQImage(BuildImage(Picture(), W, H, smoothing_, 0, palette, colours)));
    ShowGradationTick();
}

// The gradation menu ticks the mode the picture was just drawn in; the
// shared scheme may have been changed by another window since.
void TBandControlForm::ShowGradationTick() {
    // A mode outside 0 to 3 matches no item, so all four lose their tick.
    const int mode = scheme_->BScanColorGradator;
    for (int i = 0; i < 4; ++i) gradeItems_[i]->setChecked(i == mode);
}

void TBandControlForm::DrawColourBar() {
    const int W = BarWidth(), H = ColorGradatorImage->height();
    if (W < 2 || H < 2) return;
    const BandColours colours = BandColoursOf(*scheme_);
    const Palette palette = GradationPalette(*scheme_, static_cast<std::uint8_t>(lowerMarker_),
                                             static_cast<std::uint8_t>(upperMarker_));
    ColorGradatorImage->SetBackground(SchemeColour(colours.dimensionBackground));
    // The gradation above, its percent scale below, for reading the level markers.
    colourBarScale_ = ColourBarPercentScale(W, H, colours);
    // The percent scale is rendered first and the gradation painted over its upper part. Both
    // share one image, so a marker on the bar can be read against the numbers below it.
    QImage bar = RenderDisplayList(colourBarScale_);
    {
        // The painter lives in its own block, so that it has finished with the image before the
        // image is handed to the surface.
        QPainter p(&bar);
        p.drawImage(0, 0, ToQImage(DrawGradator(W, ColourBarHeight(H, colours), palette, colours)));
    }
    ColorGradatorImage->SetImage(bar);
}

void TBandControlForm::Redraw(bool full) {
    // laidOut_ keeps the drawing back until FormResize has run once, since before that the
    // surfaces do not have the sizes the scales are drawn for.
    if (!scheme_ || !HasAScans() || !laidOut_) return;
    std::vector<std::string> filters;
    AppendRunningFilterNames(band_->Filters, filters);
    ShowFilterStatus(CoordStatusBar, filters);
    DrawAScanPanel();
    DrawBandImage();
    // A partial redraw suits changes of the samples, the smoothing or the threshold, which leave
    // the scales as they were. After a change of unit, size, scroll position or colours, pass
    // true.
    if (!full) return;
    // The scales label the A-scans the band image shows, whatever their own widths.
    const BandPicture p = SpreadAsShown(Picture(), BandWidth());
    const BandColours colours = BandColoursOf(*scheme_);
    const QColor background = SchemeColour(colours.background);
    for (AScanSurface* s : {AScanMarkupImage, BScanMarkupImage, UpperBScanMarkUpImage}) s->SetBackground(background);
    const std::string unit = BandDepthUnitText(*band_->Config);
    // A window tiled small shortens its captions and leaves out numbers that would run together.
    DisplayList depth = DrawDepthScale(p, AScanMarkupImage->width(), AScanMarkupImage->height(), S(210), unit, 0, 0, 0, colours);
    FitWindowLabels(depth);
    AScanMarkupImage->SetImage(RenderDisplayList(depth));
    // The distance captions use text 59, the depth unit, whatever unit is chosen, while the unit
    // of the depth scale follows the configuration.
    const std::string caption = S(210) + " X," + S(59);
    const int stripLeft = AScanMarkupPanel->x(), stripWidth = AScanMarkupPanel->width();
    const int bw = BScanMarkupImage->width(), bh = BScanMarkupImage->height();
    DisplayList bottom = DrawPercentScale(bw, bh, kEdgeTop, 3, 1, stripLeft + stripWidth, 5, 25, colours);
    // The distance scale is drawn into the same list as the percent scale. It gets the A-scan
    // panel's and the strip's widths plus one, so 251 for widths of 200 and 50; the upper scale
    // gets the strip's width plus one, so 51.
    bottom.Append(DrawDistanceScale(p, bw, bh, caption, kEdgeTop, AScanDrawPanel->width() + stripWidth + 1, 1, colours));
    FitWindowLabels(bottom);
    BScanMarkupImage->SetImage(RenderDisplayList(bottom));
    const int tw = UpperBScanMarkUpImage->width(), th = UpperBScanMarkUpImage->height();
    // The upper image has no other scale to start from, so its list begins with the cleared
    // background.
    DisplayList top = ClearScaleImage(tw, th, colours);
    top.Append(DrawDistanceScale(p, tw, th, caption, kEdgeBottom, stripWidth + 1, 1, colours));
    // The labels are fitted after the lists are complete, so the fitting sees the labels as they
    // will stand together.
    FitWindowLabels(top);
    UpperBScanMarkUpImage->SetImage(RenderDisplayList(top));
    DrawColourBar();
    // The band's cursors in the scheme's cursor colour, so they stand out on the image.
    SetBarColour(CurrAScanSplitter, SchemeColour(colours.kursor));
    SetBarColour(CurrDepthSplitter, SchemeColour(colours.kursor));
}

// ---- status ----

void TBandControlForm::StatusUpdate() {
    // Shows the reading at the current A-scan and depth sample. It also undoes a hover reading,
    // which is why eventFilter calls it when the mouse moves over a scale.
    if (!HasAScans() || !scheme_) return;
    const int cur = std::clamp<int>(band_->Config->BAND_CURRENT_ASCAN, 0, static_cast<int>(band_->AScans.size()) - 1);
    const AScanTrace trace = AScanTraceOf(band_->AScans[static_cast<std::size_t>(cur)]);
    // The reading the report prints is the one shown here.
    const EchoReading r = ReadingAt(trace, depthSample_);
    // Depth and amplitude are stored in the band as well as shown. Hovering does not store them,
    // so a report does not depend on where the mouse last was.
    band_->CurrentDepth = depthSample_;
    band_->CurrentAmplitude = r.level;
    const BandStatusTexts t = BandStatus(*band_->Config, S(208), cur, depthSample_, r.level);
    panels_[0]->setText(QString::fromStdString(t.x));
    panels_[1]->setText(QString::fromStdString(t.z));
    panels_[2]->setText(QString::fromStdString(t.amplitude));
    PlaceMagnifiers(r.amplitude, depthRow_);
}

// ---- mouse ----

void TBandControlForm::ClickBand(int x, int y) {
    // Chooses the A-scan and the depth under the mouse in one step. The band image is not redrawn,
    // since both cursors are widgets above it; the A-scan panel is, because it now shows another
    // A-scan.
    if (!HasAScans() || !scheme_) return;
    cursorX_ = ClickColumn(x, BandWidth());
    band_->Config->BAND_CURRENT_ASCAN = static_cast<std::uint16_t>(XToAScan(Picture(), cursorX_, BandWidth()));
    PlaceCursor();
    DrawAScanPanel();
    // Moves with the button held can leave the surface. At a height of 400, a y of 450 becomes row
    // 399 and a negative one row 0.
    const int row = std::clamp(y, 0, std::max(BandHeight() - 1, 0));
    PlaceDepthCursors(row);
    SetDepthFromRow(row);
    StatusUpdate();
}

// Moves the depth alone and keeps the current A-scan, for clicks on the A-scan panel and on the
// scales.
void TBandControlForm::ClickDepth(int y) {
    if (!HasAScans() || !scheme_) return;
    const int row = std::clamp(y, 0, std::max(BandHeight() - 1, 0));
    PlaceDepthCursors(row);
    SetDepthFromRow(row);
    StatusUpdate();
}

// Shows the reading under the mouse with text 207, where the cursor reading has 208. It changes
// three texts and nothing else: the cursors, the current A-scan and the stored amplitude stay as
// they are.
void TBandControlForm::MouseOverBand(int x, int y) {
    if (!HasAScans() || !scheme_) return;
    const BandPicture p = Picture();
    const int a = XToAScan(p, ClickColumn(x, BandWidth()), BandWidth());
    const int row = std::clamp(y, 0, std::max(BandHeight() - 1, 0));
    const AScanTrace trace = AScanTraceOf(band_->AScans[static_cast<std::size_t>(a)]);
    const int sample = YToSampleIndex(p, row, BandHeight());
    const BandStatusTexts t = BandStatus(*band_->Config, S(207), a, sample, ReadingAt(trace, sample).level);
    panels_[0]->setText(QString::fromStdString(t.x));
    panels_[1]->setText(QString::fromStdString(t.z));
    panels_[2]->setText(QString::fromStdString(t.amplitude));
}

void TBandControlForm::MouseOverAScan(int y) {
    // Hovering here varies the depth only, so the distance text in panel 0 is left standing. The
    // magnifier marks follow the mouse row until the next StatusUpdate takes them back to the
    // depth cursor.
    if (!HasAScans() || !scheme_) return;
    const int cur = band_->Config->BAND_CURRENT_ASCAN;
    const int row = std::clamp(y, 0, std::max(AScanDrawDXDraw->height() - 1, 0));
    const AScanTrace trace = AScanTraceOf(band_->AScans[static_cast<std::size_t>(std::clamp<int>(cur, 0, static_cast<int>(band_->AScans.size()) - 1))]);
    const int sample = YToSampleIndex(Picture(), row, AScanDrawDXDraw->height());
    const EchoReading r = ReadingAt(trace, sample);
    const BandStatusTexts t = BandStatus(*band_->Config, S(207), cur, sample, r.level);
    panels_[1]->setText(QString::fromStdString(t.z));
    panels_[2]->setText(QString::fromStdString(t.amplitude));
    PlaceMagnifiers(r.amplitude, row);
}

// Remembers the marker, the mouse position and the marker's own position. The mouse value must be
// in the same coordinates as those later given to DragTo.
void TBandControlForm::StartDrag(Marker marker, int mouse) {
    if (!HasAScans() || !scheme_) return;
    dragging_ = marker;
    dragStartMouse_ = mouse;
    dragStartPos_ = MarkerColumn(marker);
}

void TBandControlForm::DragTo(int mouse) {
    if (!dragging_) return;
    // Computed from the start of the drag and not from the last event: a marker that began at 120
    // with the mouse at 300 is proposed at 135 when the mouse reaches 315. A refused move thus
    // leaves no offset behind.
    const int proposed = dragStartPos_ + (mouse - dragStartMouse_);
    switch (*dragging_) {
        case Marker::CurrentAScan: {
            const auto x = DragPosition(proposed, CursorDragRange(BandWidth()));
            // Moves that end in the same column are ignored, which saves redrawing the A-scan
            // panel.
            if (!x || *x == cursorX_) return;
            cursorX_ = *x;
            band_->Config->BAND_CURRENT_ASCAN = static_cast<std::uint16_t>(XToAScan(Picture(), cursorX_, BandWidth()));
            PlaceCursor();
            DrawAScanPanel();
            StatusUpdate();
            break;
        }
        case Marker::Depth: {
            const auto y = DragPosition(proposed, CursorDragRange(BandHeight()));
            if (!y) return;
            PlaceDepthCursors(*y);
            SetDepthFromRow(*y);
            StatusUpdate();
            break;
        }
        case Marker::Threshold: {
            const auto x = DragPosition(proposed, CursorDragRange(AScanWidth()));
            if (!x) return;
            // The column is stored as a percentage of the panel's width, so the threshold holds at
            // other window sizes. Redraw(false) then brings the A-scan and the band image up to
            // date with it.
            band_->Config->ASCAN_STROB1_Y = static_cast<std::int8_t>(XToPercent(*x, AScanWidth()));
            ThreshLevelSplitter->move(*x, 0);
            Redraw(false);
            break;
        }
        case Marker::UpperColour: {
            // Each colour marker's range depends on where the other one stands, so the column of
            // the other is read afresh for each move.
            const int lowerColumn = ColorLowerGradatorSplitter->x();
            const auto x = DragPosition(proposed, UpperColourMarkerRange(lowerColumn, BarWidth()));
            if (!x) return;
            upperMarker_ = ColourMarkerLevel(*x, BarWidth());
            ColorGradatorSplitter->move(*x, 0);
            // While the marker is held, just the colour bar is redrawn. The band image is the
            // larger job and waits for EndDrag.
            DrawColourBar();
            break;
        }
        case Marker::LowerColour: {
            const int upperColumn = ColorGradatorSplitter->x();
            const auto x = DragPosition(proposed, LowerColourMarkerRange(upperColumn, BarWidth()));
            if (!x) return;
            lowerMarker_ = ColourMarkerLevel(*x, BarWidth());
            ColorLowerGradatorSplitter->move(*x, 0);
            DrawColourBar();
            break;
        }
    }
}

void TBandControlForm::EndDrag() {
    if (!dragging_) return;
    // The marker is copied before the reset, because it is still needed to decide whether the band
    // image must be redrawn.
    const Marker m = *dragging_;
    dragging_.reset();
    // The band image follows the colour markers once they are let go.
    if (m == Marker::UpperColour || m == Marker::LowerColour) DrawBandImage();
}

// Runs a complete drag from code, with the same limits and redraws as the mouse.
void TBandControlForm::Drag(Marker marker, int from, int to) {
    StartDrag(marker, from);
    DragTo(to);
    EndDrag();
}

void TBandControlForm::ScrollTo(int position) {
    if (!HasAScans() || !scheme_) return;
    const BandScrollRange r = BandScroll(Picture(), BandWidth());
    // A band that fits the window has no scroll range, so requests to scroll it are ignored.
    if (!r.visible) return;
    band_->FirstVisible = static_cast<std::int16_t>(std::clamp(position, r.minimum, r.maximum));
    // Calls may come from the scroll bar itself or from keys and the wheel. In the second case the
    // bar has to be moved too, with its signals blocked so that it does not call back here.
    if (BandScroll1->value() != band_->FirstVisible) {
        const QSignalBlocker block(BandScroll1);
        BandScroll1->setValue(band_->FirstVisible);
    }
    Redraw(true);
    // The cursor stays on the current A-scan, hidden while it is out of view.
    if (const auto x = CurrentAScanMarkerX(Picture(), BandWidth())) cursorX_ = *x;
    PlaceCursor();
    StatusUpdate();
}

// Moves the current A-scan by delta and scrolls until it is in view. With 10 A-scans, current
// index 8 and delta 5, the result is index 9.
void TBandControlForm::StepAScan(int delta) {
    if (!HasAScans() || !scheme_) return;
    const int count = static_cast<int>(band_->AScans.size());
    const int a = std::clamp(int(band_->Config->BAND_CURRENT_ASCAN) + delta, 0, count - 1);
    band_->Config->BAND_CURRENT_ASCAN = static_cast<std::uint16_t>(a);
    // Scroll by the step until the A-scan is in view (a wide band only).
    for (int guard = 0; !CurrentAScanMarkerX(Picture(), BandWidth()) && guard < count; ++guard) {
        // Ends the loop when ScrollTo could not move any further. Together with the guard counter
        // this keeps it from running forever if the A-scan cannot be brought into view.
        const int before = band_->FirstVisible;
        ScrollTo(before + (delta > 0 ? 1 : -1));
        if (band_->FirstVisible == before) break;
    }
    // The column is worked out after the scrolling, as each scroll step shifts the A-scan on the
    // screen.
    if (const auto x = CurrentAScanMarkerX(Picture(), BandWidth())) cursorX_ = *x;
    PlaceCursor();
    DrawAScanPanel();
    StatusUpdate();
}

// Keys step the depth cursor by samples: its state is the sample, the row follows.
void TBandControlForm::StepDepth(int delta) {
    if (!HasAScans() || !scheme_) return;
    // If 1000 samples share 250 rows, four samples lie on one row. Stepping the sample reaches
    // each of them, whereas stepping by rows would skip three out of four.
    SetDepthSample(StepDepthSample(depthSample_, delta, band_->SamplesPerAScan));
    StatusUpdate();
}

void TBandControlForm::ScrollBy(int ascans) {
    // Gives the wheel a relative move; ScrollTo limits the result to the valid range.
    if (!HasAScans() || !BandScroll(Picture(), BandWidth()).visible) return;
    ScrollTo(band_->FirstVisible + ascans);
}

void TBandControlForm::keyPressEvent(QKeyEvent* event) {
    const CursorMove m = CursorMoveOfEvent(event);
    // Keys that carry no cursor move, or one with depth set, go to the base class, as do all keys
    // while no band is loaded.
    if (!m.Any() || m.depth || !HasAScans()) {
        QMdiSubWindow::keyPressEvent(event);
        return;
    }
    const int current = band_->Config->BAND_CURRENT_ASCAN;
    if (m.along || m.toFirst || m.toLast)
        StepAScan(MoveAlong(m, current, static_cast<int>(band_->AScans.size())) - current);
    // Tested separately from the move along the band, so an event that carries both moves both
    // cursors. StepAScan takes a difference, which is why the current index is subtracted from the
    // target above.
    if (m.across) StepDepth(m.across);
    event->accept();
}

// Turns the events of the six surfaces into commands. Wheel, menus and left presses are consumed
// when handled, while moves are acted on and then passed on.
bool TBandControlForm::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Wheel && watched == BScanDrawDXDraw) {
        // One notch scrolls five A-scans; the vertical wheel scrolls along the band too.
        const QPoint d = static_cast<QWheelEvent*>(event)->angleDelta();
        // A standard wheel notch is 120 units. A delta of -240 gives -2 notches and so scrolls 10
        // A-scans forward; single events below 120 round to 0 and do not scroll.
        const int notches = (d.x() != 0 ? d.x() : d.y()) / 120;
        if (notches != 0) ScrollBy(-notches * 5);
        return true;
    }
    if (type == QEvent::ContextMenu) {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = nullptr;
        if (watched == BScanDrawDXDraw) menu = bandPopup_;
        else if (watched == AScanDrawDXDraw) menu = ascanPopup_;
        else if (watched == AScanMarkupImage) menu = dimensionPopup_;
        else if (watched == ColorGradatorImage) menu = gradePopup_;
        // The upper and lower scales have no menu, so their request goes on to the base class.
        if (menu) {
            menu->popup(ce->globalPos());
            return true;
        }
    } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = me->position().toPoint();
        const bool press = type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton;
        // For a move event button() reports no button, so the held button has to be read from
        // buttons().
        const bool held = type == QEvent::MouseMove && (me->buttons() & Qt::LeftButton);
        if (watched == BScanDrawDXDraw) {
            // A press, or moving with the button held, chooses the A-scan under the mouse.
            if (press || held) ClickBand(pos.x(), pos.y());
            // Runs after ClickBand, so while dragging over the image the status bar ends up with
            // the hover text for the place under the mouse.
            if (type == QEvent::MouseMove) MouseOverBand(pos.x(), pos.y());
            return press;
        }
        // The A-scan panel and every scale image move the depth cursors to the mouse row.
        if (watched == AScanDrawDXDraw || watched == AScanMarkupImage || watched == UpperBScanMarkUpImage ||
            watched == BScanMarkupImage) {
            if (press || held) ClickDepth(pos.y());
            if (type == QEvent::MouseMove && watched == AScanDrawDXDraw) MouseOverAScan(pos.y());
            else if (type == QEvent::MouseMove) StatusUpdate();
            return press;
        }
        // What remains here is the colour bar: moving over it brings back the reading at the
        // cursors.
        if (type == QEvent::MouseMove) StatusUpdate();
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// ---- window events ----

void TBandControlForm::closeEvent(QCloseEvent* event) {
    // Without a scheme the redraw, status and mouse methods return early, which covers events that
    // arrive between closing and deletion. The scheme belongs to others and is just let go.
    scheme_ = nullptr;
    QMdiSubWindow::closeEvent(event);
}

void TBandControlForm::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    // Replaces the English placeholder texts given to the menus when they were built.
    SetMenuTexts();
}

void TBandControlForm::ApplyLanguage() {
    SetMenuTexts();
    UpdateCaption();
    // Called with the present setting in order to rebuild the hint in the new language without
    // switching it on or off.
    SetHintsShown(hintsShown_);
    Redraw(true);
    StatusUpdate();
}

void TBandControlForm::SetMenuTexts() {
    CopyBScanData->setText(L(90));
    CopyBScanImage->setText(L(91));
    PrintReportOnThisBScan->setText(L(253));
    CopyAScanData->setText(L(90));
    CopyAScanImage->setText(L(91));
    // In the order of gradeItems_, so entry i names gradation mode i.
    const int gradeTexts[4] = {132, 133, 134, 215};
    for (int i = 0; i < 4; ++i) gradeItems_[i]->setText(L(gradeTexts[i]));
    MMScalePopupItem->setText(L(59));
    MKSScalePopupItem->setText(L(58));
}

// ---- menus ----

void TBandControlForm::SetGradation(int mode) {
    if (!scheme_ || mode < 0 || mode > 3) return;
    // The scheme is shared, so the new mode holds beyond this window. This window redraws itself,
    // and GradationChanged lets others follow.
    scheme_->BScanColorGradator = static_cast<std::uint8_t>(mode);
    DrawColourBar();
    DrawBandImage();
    emit GradationChanged();
}

void TBandControlForm::MKSScalePopupItemClick() {
    // Clicking the unit already in use leaves its tick in place and returns below without a
    // redraw.
    MKSScalePopupItem->setChecked(true);
    if (!HasAScans() || band_->Config->ASCAN_SCALE_DIMENSION == 0) return;
    band_->Config->ASCAN_SCALE_DIMENSION = 0;
    // Readout, depth scale and stored unit must agree, so the status texts and the scales are both
    // refreshed.
    StatusUpdate();
    Redraw(true);
}

void TBandControlForm::MMScalePopupItemClick() {
    MMScalePopupItem->setChecked(true);
    if (!HasAScans() || band_->Config->ASCAN_SCALE_DIMENSION == 1) return;
    band_->Config->ASCAN_SCALE_DIMENSION = 1;
    StatusUpdate();
    Redraw(true);
}

QString TBandControlForm::BandDataText() const {
    if (!HasAScans()) return {};
    return QString::fromStdString(band_->CopyDataToClipboard());
}

// Renders the visible part of the band with the present smoothing and marker levels. Cursors are
// separate widgets and so do not appear in the copied picture. The image is null without a band or
// scheme.
QImage TBandControlForm::BandImage() const {
    if (!HasAScans() || !scheme_) return {};
    const Palette palette = GradationPalette(*scheme_, static_cast<std::uint8_t>(lowerMarker_),
                                             static_cast<std::uint8_t>(upperMarker_));
    return ToQImage(BuildImage(Picture(), BandWidth(), BandHeight(), smoothing_, 0, palette, BandColoursOf(*scheme_)));
}

QString TBandControlForm::AScanDataText() const {
    if (!HasAScans()) return {};
    // The index is limited in the same way as for drawing, so the copied numbers belong to the
    // A-scan on the screen.
    const int cur = std::clamp<int>(band_->Config->BAND_CURRENT_ASCAN, 0, static_cast<int>(band_->AScans.size()) - 1);
    return QString::fromStdString(band_->AScans[static_cast<std::size_t>(cur)].CopyDataToClipboard());
}

QImage TBandControlForm::AScanImage() const {
    if (!HasAScans() || !scheme_) return {};
    const int cur = std::clamp<int>(band_->Config->BAND_CURRENT_ASCAN, 0, static_cast<int>(band_->AScans.size()) - 1);
    const AScanTrace trace = AScanTraceOf(band_->AScans[static_cast<std::size_t>(cur)]);
    return ToQImage(RenderTraceVertical(trace, AScanWidth() - 1, AScanDrawDXDraw->height() - 1, AScanColoursOf(*scheme_), 0, 3, 0));
}

void TBandControlForm::CopyBScanDataClick() {
    if (HasAScans()) QApplication::clipboard()->setText(BandDataText());
}

void TBandControlForm::CopyBScanImageClick() {
    const QImage img = BandImage();
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

void TBandControlForm::CopyAScanDataClick() {
    if (HasAScans()) QApplication::clipboard()->setText(AScanDataText());
}

void TBandControlForm::CopyAScanImageClick() {
    const QImage img = AScanImage();
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

void TBandControlForm::FiltersClick() {
    if (!BScanFiltersOf(shared_) || !HasAScans()) return;
    BScanFiltersOf(shared_)->SetBand(band_.get());
    const bool wasFiltered = !band_->Filters.empty();
    // Taken before the dialog opens, since the dialog edits the list of this very band. smoothing_
    // is saved too, because filter passes and smoothing changes share one undo step.
    UndoStep step{band_->Filters, smoothing_, RecordChanged(this)};
    if (shared_.dialogs->Exec(BScanFiltersOf(shared_)) != QDialog::Accepted) return;
    undo_ = std::move(step);
    // The list is applied to the restored A-scans, not to the result of the last pass, so filters
    // do not pile up.
    band_->RestoreAll();
    band_->ApplyFilters();
    // Saving writes the filtered A-scans: the band now differs from its source.
    if (wasFiltered || !band_->Filters.empty()) MarkRecordChanged(this);
    Redraw(false);
    StatusUpdate();
}

void TBandControlForm::SmoothClick() {
    if (!shared_.smoothControl) return;
    // The dialog is shared, so its target and rate are set before each use.
    shared_.smoothControl->SetTarget(TSmoothControlForm::Target::Band);
    shared_.smoothControl->SetSmoothRate(smoothing_);
    if (shared_.dialogs->Exec(shared_.smoothControl) != QDialog::Accepted) return;
    // Accepting an unchanged rate keeps the former undo step, which would otherwise be replaced by
    // one that undoes nothing.
    if (shared_.smoothControl->SmoothRate() == smoothing_) return;
    // Records the old rate before it is overwritten. The band is not marked as changed, because
    // smoothing affects the picture and the report page but not the samples.
    undo_ = UndoStep{band_->Filters, smoothing_, RecordChanged(this)};
    smoothing_ = shared_.smoothControl->SmoothRate();
    Redraw(false);
}

bool TBandControlForm::Undo() {
    if (!undo_ || !HasAScans()) return false;
    // The step is moved out and undo_ emptied first, so it can be used once and CanUndo-style
    // tests see it gone during the redraw.
    UndoStep step = std::move(*undo_);
    undo_.reset();
    // The filters are run again only if the list differs, so undoing a smoothing change does not
    // filter the band anew. Sizes are compared first because this form of std::equal expects the
    // second list to be at least as long.
    if (step.filters.size() != band_->Filters.size() ||
        !std::equal(step.filters.begin(), step.filters.end(), band_->Filters.begin(),
                    [](const auto& a, const auto& b) { return a.FileName == b.FileName && a.Function == b.Function; })) {
        band_->Filters = std::move(step.filters);
        band_->RestoreAll();
        band_->ApplyFilters();
    }
    smoothing_ = step.smoothing;
    MarkRecordChanged(this, step.changed);
    Redraw(false);
    StatusUpdate();
    return true;
}

void TBandControlForm::SignalViewClick() {
    if (!shared_.signalView || !HasAScans()) return;
    shared_.signalView->SetViewTarget(band_->Config.get());
    if (shared_.dialogs->Exec(shared_.signalView) != QDialog::Accepted) return;
    // The signal type comes from the configuration the dialog has edited and the envelope function
    // from the dialog itself; both go to the band together.
    band_->ApplyRepresentation(band_->Config->GEN_SIGNAL_TYPE, shared_.signalView->EnvelopeFunction());
    Redraw(true);
    StatusUpdate();
}

void TBandControlForm::ColorsClick() {
    if (!shared_.colorSelector || !scheme_) return;
    shared_.colorSelector->SetColorScheme(scheme_);
    // Colours reach the scales and the cursors as well, hence the full redraw.
    if (shared_.dialogs->Exec(shared_.colorSelector) == QDialog::Accepted) Redraw(true);
}

void TBandControlForm::HintsClick() { SetHintsShown(!hintsShown_); }

// These return the images as last put on the screen, while BandImage and AScanImage render new
// ones from the present state.
QImage TBandControlForm::BandShown() const { return BScanDrawDXDraw->Image(); }
QImage TBandControlForm::AScanShown() const { return AScanDrawDXDraw->Image(); }
QImage TBandControlForm::DepthScaleShown() const { return AScanMarkupImage->Image(); }
QImage TBandControlForm::BottomScaleShown() const { return BScanMarkupImage->Image(); }
QImage TBandControlForm::TopScaleShown() const { return UpperBScanMarkUpImage->Image(); }
QImage TBandControlForm::ColourBarShown() const { return ColorGradatorImage->Image(); }

// ---- the file window ----

TFileBandControlForm::TFileBandControlForm(const SharedForms& shared, QWidget* parent) : TBandControlForm(shared, parent) {
    setObjectName("FileBandControlForm");
}

void TFileBandControlForm::UpdateCaption() {
    // The file's name leads the caption here, so FileName has to be set before the caption is
    // built.
    setWindowTitle(QString::fromStdString(FileBandCaption(FileName.toStdString(), *Band()->Config)));
}

// The report of this band: the page is built from a read-only view of the
// band and the window's smoothing, markers and scheme, so printing changes
// nothing the window shows.
ReportFillPaperForm* TBandControlForm::PrepareReport() {
    // Hands the band and the window's present view to the shared report form. Null means that no
    // report can be made: there is no form, band or scheme, or the form refused the band, in which
    // case an error is shown.
    if (!BandReportOf(shared_) || !band_ || !scheme_) return nullptr;
    // The page prints the A-scans the window shows, under a scale of the same run.
    const calderix::BandReportState state =
        calderix::BandReportStateOf(*band_, smoothing_, static_cast<std::uint8_t>(lowerMarker_),
                                    static_cast<std::uint8_t>(upperMarker_), *scheme_, BandWidth());
    if (!BandReportOf(shared_)->SetDataObject(*band_, state)) {
        shared_.dialogs->Error(this, "Report", "This band has no configuration or no A-scans; no report can be made.");
        return nullptr;
    }
    // The form serves several windows, so the source name and the suggested file name are replaced
    // after the data was accepted.
    BandReportOf(shared_)->SetSource(DocumentName(this));
    BandReportOf(shared_)->SuggestName = SuggestedNameOf(this);
    return BandReportOf(shared_);
}

void TBandControlForm::PrintReportOnThisBScanClick() {
    if (ReportFillPaperForm* form = PrepareReport()) shared_.dialogs->Exec(form);
}

// Stricter than for a single A-scan: a configuration alone is not enough, there must be A-scans to
// print.
bool TBandControlForm::CanReport() const { return HasAScans(); }

// ---- the frame's commands ----

void TBandControlForm::SaveDocument() {
    // HasAScans goes to the helper along with the name and a callback that writes the file. The
    // file holds the band's current A-scans, filtered ones included.
    SaveRecordFile(this, *shared_.dialogs, 102, "btf", SuggestedFileName(), HasAScans(),
                   [this](const std::string& path) { band_->SaveToFile(path); });
}

void TBandControlForm::ExportDocumentSegy() {
    if (!HasAScans()) return;
    ExportSegyFile(this, *shared_.dialogs, SuggestedFileName(), shared_.programDir,
                   [this](const std::string& path, const std::string& programDir) {
                       return band_->ExportSegy(path, programDir);
                   });
}

void TBandControlForm::ExportDocumentBinary(bool reversed) {
    // The reversed flag is captured by value for the callback and passed to the band's own export.
    if (!HasAScans()) return;
    ExportBinaryFile(this, *shared_.dialogs, SuggestedFileName(),
                     [this, reversed](const std::string& path) { band_->ExportBinary(path, reversed); });
}

void TBandControlForm::CopyDocumentImage() { CopyBScanImageClick(); }

void TBandControlForm::CopyDocumentData() { CopyBScanDataClick(); }

// Text 82 goes into the name, where the A-scan window uses 81; a missing configuration is passed
// on as null.
QString TBandControlForm::SuggestedFileName() const { return RecordFileName(82, band_ ? band_->Config.get() : nullptr); }
