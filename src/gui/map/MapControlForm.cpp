/*
 * Shows a map record as four linked pictures, the plan at one depth, the B- and D-sections through
 * the cursor and the A-scan of the cursor node, and runs the commands on it. The cursor row and
 * column live in the map's config and the depth in DepthIndex. A click or drag moves a line and
 * reads the index back from its pixel, while a key changes the index and places the line from it;
 * the affected pictures and the status bar follow. Open has to supply a colour scheme before
 * anything is drawn, and a resize of the body lays out and redraws the window.
 */
#include "gui/map/MapControlForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <algorithm>

#include "core/ascan/AScanImage.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/common/LabelFit.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/common/CursorKeyEvents.h"
#include "gui/common/FilterStatus.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DragLine.h"
#include "gui/map/MapDocumentKind.h"
#include "gui/common/DocumentFiles.h"
#include "gui/common/Hints.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/RecordChange.h"
#include "gui/common/StatusPanel.h"
#include "paint/Paint.h"
#include "gui/common/AScanSurface.h"
#include "gui/common/SignalViewTypeForm.h"
#include "gui/map/MapFiltersForms.h"
#include "gui/map/MapReportFillPaperForm.h"
#include "gui/common/SmoothControlForm.h"
#include "gui/common/ColorSchemeSelectorForm.h"
#include "gui/velocity/ProbeCalibrationsForm.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
std::string S(int n) { return LangText(static_cast<std::uint16_t>(n)); }
}  // namespace

// A cursor line or level marker: a thin bar the user drags. The map's
// handlers take the mouse position inside it along the axis it moves on.
class MapCursorLine : public DragLine {
public:
    MapCursorLine(QWidget* parent, const char* name, bool horizontal, QColor colour)
        : DragLine(parent, name, horizontal ? Qt::Horizontal : Qt::Vertical, colour) {}
    // The move handler receives an offset inside the bar, not a position in the pane. The form's
    // handlers combine it with the stored line position, so they must store the new position after
    // an accepted move or the next offset would be applied to a stale one.
    void SetHandlers(std::function<void()> down, std::function<void(int)> move, std::function<void()> up) {
        pressed = [down](QPoint) { down(); };
        moved = [this, move](QPoint p) { move(Along(p)); };
        released = std::move(up);
    }
};

namespace {
void Place(QWidget* w, const PaneRect& r) { w->setGeometry(r.x, r.y, r.width, r.height); }
}  // namespace

// The client area: lays the panes out on every resize.
class MapBody : public QWidget {
public:
    MapBody(TMapControlForm* form) : QWidget(form), form_(form) { setObjectName("MapBody"); }

protected:
    void resizeEvent(QResizeEvent*) override { form_->ArrangePanes(); }

private:
    TMapControlForm* form_;
};

TMapControlForm::TMapControlForm(const SharedForms& shared, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared), map_(std::make_unique<TMapDataCell>()) {
    setObjectName("MapControlForm");
    // Closing the window also deletes it, which is why MapFiltersClick watches itself through a
    // QPointer while its filters run.
    setAttribute(Qt::WA_DeleteOnClose);
    // Gives the empty map a config before the widgets exist, since the caption, hint and status
    // code dereference Config without asking.
    map_->SetConfig(nullptr);
    setWindowIcon(Icons::Maps());
    setMinimumSize(kMapMinWidth, kMapMinHeight);
    BuildWidgets();
    BuildMenus();
    resize(900, 640);
    new ActiveWindowHintPauses(this);
}

// Defined here because unique_ptr needs the complete TMapDataCell to delete it.
TMapControlForm::~TMapControlForm() = default;

void TMapControlForm::BuildWidgets() {
    body_ = new MapBody(this);
    auto surface = [this](QWidget* parent, const char* name) {
        auto* s = new AScanSurface(parent, name);
        s->setCursor(Qt::CrossCursor);
        s->setContextMenuPolicy(Qt::DefaultContextMenu);
        // The form filters the surface's events, so clicks, moves and context menus for the four
        // pictures are all handled in eventFilter.
        s->installEventFilter(this);
        return s;
    };
    auto panel = [this](const char* name) {
        auto* p = new QWidget(body_);
        p->setObjectName(name);
        return p;
    };
    MapControlPanel = panel("MapControlPanel");
    MapDXDraw = surface(MapControlPanel, "MapDXDraw");
    BScanControlPanel = panel("BScanControlPanel");
    BScanDXDraw = surface(BScanControlPanel, "BScanDXDraw");
    DScanControlPanel = panel("DScanControlPanel");
    DScanDXDraw = surface(DScanControlPanel, "DScanDXDraw");
    AScanControlPanel = panel("AScanControlPanel");
    AScanDXDraw = surface(AScanControlPanel, "AScanDXDraw");
    HorizMapMarkupPanel = panel("HorizMapMarkupPanel");
    HorizMapMarkupImage = new AScanSurface(HorizMapMarkupPanel, "HorizMapMarkupImage");
    ColorScaleImage = new AScanSurface(HorizMapMarkupPanel, "ColorScaleImage");
    DScanMarkupImage = new AScanSurface(HorizMapMarkupPanel, "DScanMarkupImage");
    VerticMapMarkupPanel = panel("VerticMapMarkupPanel");
    VerticMapMarkupImage = new AScanSurface(VerticMapMarkupPanel, "VerticMapMarkupImage");
    AScanMarkupPanel = panel("AScanMarkupPanel");
    AScanMarkupImage = new AScanSurface(AScanMarkupPanel, "AScanMarkupImage");
    // The scales and the status bar show the cursor status as the mouse moves over them.
    for (AScanSurface* s : {HorizMapMarkupImage, ColorScaleImage, VerticMapMarkupImage, AScanMarkupImage, DScanMarkupImage}) {
        // Without tracking, Qt sends moves only while a button is held, and passing over a scale
        // would not bring the cursor readings back.
        s->setMouseTracking(true);
        s->installEventFilter(this);
    }

    const QColor lineColour(0xff, 0x40, 0x40), levelColour(0x20, 0x20, 0x20);
    // The lines of the plan and the sections lie on their pictures, which sit
    // in their panes where the plan's shape puts them.
    MapVerticSplitter = new MapCursorLine(MapDXDraw, "MapVerticSplitter", false, lineColour);
    MapHorizSplitter = new MapCursorLine(MapDXDraw, "MapHorizSplitter", true, lineColour);
    BScanVerticSplitter = new MapCursorLine(BScanDXDraw, "BScanVerticSplitter", false, lineColour);
    SelectDepthBScanSplitter = new MapCursorLine(BScanDXDraw, "SelectDepthBScanSplitter", true, lineColour);
    DScanHorizSplitter = new MapCursorLine(DScanDXDraw, "DScanHorizSplitter", true, lineColour);
    // This line lies on the panel, not on the picture; the A-scan surface fills its pane from 0,0,
    // so both use the same coordinates.
    SelectDepthSplitter = new MapCursorLine(AScanControlPanel, "SelectDepthSplitter", true, lineColour);
    ThreshLevelSplitter = new MapCursorLine(AScanControlPanel, "ThreshLevelSplitter", false, lineColour);
    ThreshLevelSplitter->hide();
    ColorGradatorSplitter = new MapCursorLine(HorizMapMarkupPanel, "ColorGradatorSplitter", false, levelColour);
    ColorLowerGradatorSplitter = new MapCursorLine(HorizMapMarkupPanel, "ColorLowerGradatorSplitter", false, levelColour);
    MagMarkerRxSplitter = MakeMagnitudeMark(body_, "MagMarkerRxSplitter", 3, 5);
    MagMarkerRxSplitter2 = MakeMagnitudeMark(body_, "MagMarkerRxSplitter2", 3, 3);

    // The row line appears in the plan and in the D-section. Both bars share one set of handlers
    // and one drag flag, so dragging either moves the pair through MoveRowLine. The column and
    // depth pairs below work the same way.
    for (MapCursorLine* l : {MapHorizSplitter, DScanHorizSplitter}) {
        l->SetHandlers([this] { MapHorizSplitterMouseDown(); }, [this](int v) { MapHorizSplitterMouseMove(v); }, [this] { MapHorizSplitterMouseUp(); });
    }
    for (MapCursorLine* l : {MapVerticSplitter, BScanVerticSplitter}) {
        l->SetHandlers([this] { MapVerticSplitterMouseDown(); }, [this](int v) { MapVerticSplitterMouseMove(v); }, [this] { MapVerticSplitterMouseUp(); });
    }
    // Depth runs downwards in the A-scan and the B-section, so one y serves both bars. In the
    // D-section depth runs across, and no depth line is placed there.
    for (MapCursorLine* l : {SelectDepthSplitter, SelectDepthBScanSplitter}) {
        l->SetHandlers([this] { SelectDepthSplitterMouseDown(); }, [this](int v) { SelectDepthSplitterMouseMove(v); }, [this] { SelectDepthSplitterMouseUp(); });
    }
    ThreshLevelSplitter->SetHandlers([this] { ThreshLevelSplitterMouseDown(); }, [this](int v) { ThreshLevelSplitterMouseMove(v); }, [this] { ThreshLevelSplitterMouseUp(); });
    ColorGradatorSplitter->SetHandlers([this] { ColorGradatorSplitterMouseDown(); }, [this](int v) { ColorGradatorSplitterMouseMove(v); }, [this] { ColorGradatorSplitterMouseUp(); });
    ColorLowerGradatorSplitter->SetHandlers([this] { ColorLowerGradatorSplitterMouseDown(); }, [this](int v) { ColorLowerGradatorSplitterMouseMove(v); }, [this] { ColorLowerGradatorSplitterMouseUp(); });

    StatusBar1 = new QStatusBar(body_);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setMouseTracking(true);
    StatusBar1->installEventFilter(this);
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new StatusPanel(StatusBar1, QString("StatusPanel%1").arg(i), kMapStatusPanelWidths[i]);
        StatusBar1->addWidget(panels_[i]);
    }
    // ArrangePanes reads this height as an input and then sets the bar's geometry; a fixed height
    // keeps the result from feeding back into the next layout.
    StatusBar1->setFixedHeight(StatusBar1->sizeHint().height());
    setWidget(body_);
}

// The English texts given here are only a start: SetMenuTexts replaces them when the window is
// shown and when the language changes. Which menu opens over which pane is decided in eventFilter.
void TMapControlForm::BuildMenus() {
    auto item = [this](QMenu* m, const char* name, const QString& text, void (TMapControlForm::*slot)()) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    cscanMenu_ = new QMenu(this);
    cscanMenu_->setObjectName("CScanPopupMenu");
    CopyCScanData = item(cscanMenu_, "CopyCScanData", "Copy data", &TMapControlForm::CopyCScanDataClick);
    CopyCScanImage = item(cscanMenu_, "CopyCScanImage", "Copy image", &TMapControlForm::CopyCScanImageClick);
    StretchItem = cscanMenu_->addAction("Stretch to fit");
    StretchItem->setObjectName("StretchItem");
    StretchItem->setCheckable(true);
    connect(StretchItem, &QAction::triggered, this, [this](bool on) { SetStretchToFit(on); });
    PrintMapReport = cscanMenu_->addAction("Report");
    PrintMapReport->setObjectName("PrintMapReport");
    connect(PrintMapReport, &QAction::triggered, this, &TMapControlForm::PrintMapReportClick);

    // This menu opens over the B-section and its commands copy the section at the cursor row.
    // HorizBScanPopupMenu below belongs to the D-section, whatever the names suggest.
    vertMenu_ = new QMenu(this);
    vertMenu_->setObjectName("VerticBScanPopupMenu");
    CopyVertBScanData = item(vertMenu_, "CopyVertBScanData", "Copy data", &TMapControlForm::CopyVertBScanDataClick);
    CopyVertBScanImage = item(vertMenu_, "CopyVertBScanImage", "Copy image", &TMapControlForm::CopyVertBScanImageClick);

    horizMenu_ = new QMenu(this);
    horizMenu_->setObjectName("HorizBScanPopupMenu");
    CopyBScanData = item(horizMenu_, "CopyBScanData", "Copy data", &TMapControlForm::CopyBScanDataClick);
    CopyBScanImage = item(horizMenu_, "CopyBScanImage", "Copy image", &TMapControlForm::CopyBScanImageClick);

    ascanMenu_ = new QMenu(this);
    ascanMenu_->setObjectName("AScanPopupMenu");
    CopyAScanData = item(ascanMenu_, "CopyAScanData", "Copy data", &TMapControlForm::CopyAScanDataClick);
    CopyAScanImage = item(ascanMenu_, "CopyAScanImage", "Copy image", &TMapControlForm::CopyAScanImageClick);

    gradeMenu_ = new QMenu(this);
    gradeMenu_->setObjectName("ColorGradePopupMenu");
    auto* grades = new QActionGroup(this);
    // A scheme file may hold a mode no item stands for: then none is ticked.
    grades->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* gradeNames[4] = {"BWDirect", "BWInverse", "BERDirect", "BERBinary"};
    const char* gradeTexts[4] = {"B/W direct", "B/W Inverse", "Thermo", "Binary"};
    QAction** gradeItems[4] = {&BWDirect, &BWInverse, &BERDirect, &BERBinary};
    // The position in these arrays is the mode number that SetGradation stores in the scheme, so
    // item 2, BERDirect, stands for mode 2. Reordering the items would change what saved schemes
    // mean, and ShowGradationTick relies on the same order.
    for (int i = 0; i < 4; ++i) {
        QAction* a = gradeMenu_->addAction(gradeTexts[i]);
        a->setObjectName(gradeNames[i]);
        a->setCheckable(true);
        grades->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SetGradation(i); });
        *gradeItems[i] = a;
    }
    BWDirect->setChecked(true);

    dimensionMenu_ = new QMenu(this);
    dimensionMenu_->setObjectName("AScanDimensionPopupMenu");
    // The group is exclusive, so ticking one unit unticks the other.
    auto* dims = new QActionGroup(this);
    MKSScalePopupItem = item(dimensionMenu_, "MKSScalePopupItem", "mks scale", &TMapControlForm::MKSScalePopupItemClick);
    MMScalePopupItem = item(dimensionMenu_, "MMScalePopupItem", "mm scale", &TMapControlForm::MMScalePopupItemClick);
    for (QAction* a : {MKSScalePopupItem, MMScalePopupItem}) {
        a->setCheckable(true);
        dims->addAction(a);
    }
}

void TMapControlForm::SetMenuTexts() {
    for (QAction* a : {CopyCScanData, CopyVertBScanData, CopyBScanData, CopyAScanData}) a->setText(L(90));
    for (QAction* a : {CopyCScanImage, CopyVertBScanImage, CopyBScanImage, CopyAScanImage}) a->setText(L(91));
    PrintMapReport->setText(L(253));
    StretchItem->setText(LangOr(348, "Stretch to fit"));
    BWDirect->setText(L(132));
    BWInverse->setText(L(133));
    BERDirect->setText(L(134));
    BERBinary->setText(L(215));
    MKSScalePopupItem->setText(L(58));
    MMScalePopupItem->setText(L(59));
}

// Decides whether there is a map to work on; most handlers return at once without it. The last
// test matters because the cursor row is clamped by RowCount but indexes Rows: a count of 64 with
// 63 stored rows is refused instead of reading past the end.
bool TMapControlForm::Sized() const {
    return map_ && map_->Config && map_->RowCount > 0 && map_->ColumnCount > 0 && map_->SampleCount > 0 &&
           map_->Rows.size() == map_->RowCount;
}

DocumentCommands TMapControlForm::Commands() const {
    DocumentCommands c;
    c.save = c.exportSegy = c.exportBinary = c.copyImage = c.copyData = Sized();
    return c;
}

// Clamps on reading and leaves the config as it is. A stored point of 100 in a map of 64 rows
// gives row 63, and an unsized map gives 0. CursorColumn follows the same rule.
int TMapControlForm::CursorRow() const {
    if (!Sized()) return 0;
    return std::clamp<int>(map_->Config->MAP_KURSOR_VERTICAL_POINT, 0, map_->RowCount - 1);
}

int TMapControlForm::CursorColumn() const {
    if (!Sized()) return 0;
    return std::clamp<int>(map_->Config->MAP_KURSOR_HORIZON_POINT, 0, map_->ColumnCount - 1);
}

// The builders of the plan and the sections draw from picture_, so it has to be rebuilt after map_
// receives another record.
void TMapControlForm::RefreshPicture() { picture_ = MapPictureOf(*map_); }

// Copies the given map, or makes a blank one from the default config when map is null. A null
// scheme leaves the window exactly as it was.
void TMapControlForm::Open(const TMapDataCell* map, TColorScheme* scheme) {
    if (!scheme) return;
    scheme_ = scheme;
    if (map) {
        map_->Clear();
        map_->Assign(map);
        if (!map_->Config) map_->SetConfig(nullptr);
    } else {
        if (!map_->Config) map_->SetConfig(nullptr);
        TPetravoxConfigCell& c = *map_->Config;
        c.SetDefaults(0);
        map_->ZeroSamples();
        // The blank map gets its size from the default config, and only when all three dimensions
        // are non-zero.
        if (c.ASCAN_PIXEL_LENGTH && c.MAP_HORIZ_POINTS_QUAN && c.MAP_VERTIC_POINTS_QUAN)
            map_->SetSize(c.ASCAN_PIXEL_LENGTH, c.MAP_HORIZ_POINTS_QUAN, static_cast<std::int16_t>(c.ConfigNumber),
                          c.MAP_VERTIC_POINTS_QUAN);
    }
    OpenSteps();
}

// Takes the record over without copying its samples. A null scheme returns before anything is
// moved, so the caller still has the map, and a map without config, rows or columns goes through
// the copying overload, which supplies a missing config.
void TMapControlForm::Open(TMapDataCell&& map, TColorScheme* scheme) {
    if (!scheme) return;
    if (!map.Config || map.RowCount == 0 || map.ColumnCount == 0) {
        Open(&map, scheme);
        return;
    }
    scheme_ = scheme;
    map_->Clear();
    // A copy would set both sample arrays to the source's current samples and
    // leave the filter lists empty; a record just read (the only kind handed
    // over) has equal arrays, so taking it over ends in the same state
    // without the copy.
    map.MapFilters.clear();
    map.BSectionFilters.clear();
    map.DSectionFilters.clear();
    *map_ = std::move(map);
    OpenSteps();
}

// Brings the window to its starting state for the record now in map_. The order counts: the config
// is linked before it is read, and the depth and surfaces are set before the lines that depend on
// them. The pictures are not drawn here; showEvent does that through ArrangePanes.
void TMapControlForm::OpenSteps() {
    undo_.reset();  // another record: nothing of it to take back
    map_->LinkConfig();
    OpenedRecordDepth(map_->Config.get(), StatusBar1);
    RefreshPicture();
    TPetravoxConfigCell& c = *map_->Config;
    MMScalePopupItem->setChecked(c.ASCAN_SCALE_DIMENSION != 0);
    MKSScalePopupItem->setChecked(c.ASCAN_SCALE_DIMENSION == 0);
    MKSScalePopupItem->setText(L(58));
    MMScalePopupItem->setText(L(59));
    // The levels that bound the colours start at 1 and at a value derived from the record's
    // strobe. From then on the two markers on the colour bar change them.
    LowerLevel = 1;
    UpperLevel = static_cast<std::uint8_t>(InitialUpperLevel(c.ASCAN_STROB1_Y));
    UpdateCaption();
    hintsShown_ = false;
    if (HintsAction) HintsAction->setChecked(false);
    RefreshHint();
    // A drag begun on the previous record must not go on moving the lines of this one.
    rowDrag_ = columnDrag_ = depthDragging_ = gateDrag_ = upperDrag_ = lowerDrag_ = false;
    // The depth starts a third of the way down: 300 samples give index 100, and an empty map gives
    // 0.
    DepthIndex = static_cast<std::uint16_t>(map_->SampleCount / 3);
    PlaceSurfaces();  // the plan takes the shape of this map's ground
    // Line positions are pixels on the surfaces, so they can only be worked out after
    // PlaceSurfaces.
    PlaceCursorLines();
    if (Sized() && layout_.h > 0) {
        map_->CurrentDepth = DepthIndex;
        map_->CurrentAmplitude = ReadingAt(CursorTrace(), DepthIndex).level;
    }
    ShowGradationTick();
    PlaceLevelMarkers();
    SmoothLevel = 0;
    ShowCursorStatus();
}

void TMapControlForm::UpdateCaption() {
    setWindowTitle(QString::fromStdString(MapCaption(S(83), *map_->Config)));
}

void TMapControlForm::RefreshHint() {
    // Carriage returns become newlines so that the tooltip breaks its lines.
    const QString text =
        QString::fromStdString(MapHintText(*map_->Config, S(228), S(229), S(225))).replace('\r', '\n');
    // The text is kept even while hints are off, because HintText reads it from here; the tooltips
    // themselves are emptied to switch them off.
    setProperty("hintText", text);
    for (QWidget* w : {static_cast<QWidget*>(MapDXDraw), static_cast<QWidget*>(BScanDXDraw),
                       static_cast<QWidget*>(DScanDXDraw), static_cast<QWidget*>(AScanDXDraw)})
        w->setToolTip(hintsShown_ ? text : QString());
}

QString TMapControlForm::HintText() const { return property("hintText").toString(); }

// Computes the layout from the body's size, places panels, images and surfaces, then redraws
// everything that depends on pixels. The placing also happens for an empty window, while the
// drawing needs a sized map and a scheme. SetStretchToFit calls it too, since stretching changes
// the plan's rectangle.
void TMapControlForm::ArrangePanes() {
    MapWindowFrame f;
    f.clientWidth = body_->width();
    f.clientHeight = body_->height();
    f.statusBarHeight = StatusBar1->height();
    // Qualified because the plain name would find this member function.
    layout_ = calderix::ArrangePanes(f);
    Place(MapControlPanel, layout_.plan);
    Place(DScanControlPanel, layout_.dSection);
    Place(BScanControlPanel, layout_.bSection);
    Place(AScanControlPanel, layout_.aScan);
    Place(VerticMapMarkupPanel, layout_.verticScale);
    Place(AScanMarkupPanel, layout_.depthScale);
    Place(HorizMapMarkupPanel, layout_.horizPanel);
    Place(HorizMapMarkupImage, layout_.horizScaleImage);
    Place(ColorScaleImage, layout_.colorScaleImage);
    Place(DScanMarkupImage, layout_.dSectionScale);
    Place(StatusBar1, layout_.statusBar);
    PlaceSurfaces();
    Place(VerticMapMarkupImage, {0, 0, layout_.verticScale.width, layout_.h});
    Place(AScanMarkupImage, {0, 0, layout_.depthScale.width, layout_.h});
    // The offsets seen so far in a depth drag belong to the old layout, so the drag starts afresh.
    depthDrag_.Forget();
    if (!Sized() || !scheme_) return;
    PlaceCursorLines();
    Redraw(true);
    PlaceLevelMarkers();
    ShowCursorStatus();
}

void TMapControlForm::PlaceSurfaces() {
    const PaneRect pane{0, 0, layout_.w, layout_.h};
    // The plan keeps the shape of the ground unless stretched, and the sections line up with it:
    // the B-section takes its x and width, the D-section its y and height. With the plan at x 40
    // and 200 pixels wide, the B-section also starts at 40 and is 200 wide, so a column line at x
    // 100 marks the same column in both. An unsized map uses the whole pane.
    planRect_ = Sized() ? MapPlanRect(map_->ColumnCount, map_->RowCount, map_->Config->MAP_HORIZ_STEP,
                                      map_->Config->MAP_VERTIC_STEP, layout_.w, layout_.h, stretch_)
                        : pane;
    Place(MapDXDraw, planRect_);
    Place(BScanDXDraw, {planRect_.x, 0, planRect_.width, layout_.h});
    Place(DScanDXDraw, {0, planRect_.y, layout_.w, planRect_.height});
    Place(AScanDXDraw, pane);
}

void TMapControlForm::SetStretchToFit(bool on) {
    stretch_ = on;
    // setChecked does not emit triggered, so the menu item's connection does not call back into
    // this method.
    StretchItem->setChecked(on);
    ArrangePanes();
}

// The panes are measured from body_, whose own resizeEvent calls ArrangePanes; laying out here as
// well would do the work twice.
void TMapControlForm::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

// Moves the cursor by index instead of by pixel, so a step is possible even where several indices
// share one pixel. Keys that are not cursor moves, or that arrive with nothing to show, go to the
// base class.
void TMapControlForm::keyPressEvent(QKeyEvent* event) {
    const CursorMove m = CursorMoveOfEvent(event);
    if (!m.Any() || !Sized() || !scheme_) {
        QMdiSubWindow::keyPressEvent(event);
        return;
    }
    TPetravoxConfigCell& c = *map_->Config;
    const int column = MoveAlong(m, CursorColumn(), map_->ColumnCount);
    const int row = StepPosition(CursorRow(), m.across, map_->RowCount);
    const int depth = StepPosition(DepthIndex, m.depth, map_->SampleCount);
    // These comparisons must come before the config and DepthIndex are written, as CursorRow and
    // CursorColumn read the stored values.
    const bool columnMoved = column != CursorColumn(), rowMoved = row != CursorRow(), depthMoved = depth != DepthIndex;
    c.MAP_KURSOR_HORIZON_POINT = static_cast<std::uint16_t>(column);
    c.MAP_KURSOR_VERTICAL_POINT = static_cast<std::uint16_t>(row);
    DepthIndex = static_cast<std::uint16_t>(depth);
    PlaceCursorLines();
    // Only what depends on the moved index is redrawn: the A-scan on the node, the D-section on
    // the column, the B-section on the row and the plan on the depth.
    if (columnMoved || rowMoved) DrawAScan();
    if (columnMoved) DrawDSection();
    if (rowMoved) DrawBSection();
    if (depthMoved) DrawPlan();
    ShowCursorStatus();
    event->accept();
}

void TMapControlForm::ApplyLanguage() {
    SetMenuTexts();
    MKSScalePopupItem->setText(L(58));
    MMScalePopupItem->setText(L(59));
    if (!scheme_) return;
    UpdateCaption();
    RefreshHint();
    // A full redraw, because the captions and units on the scales are language texts.
    if (Sized()) Redraw(true);
    ShowCursorStatus();
}

void TMapControlForm::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    // The menu texts are set at showing time, and the layout that follows makes the first drawing
    // of a record opened while the window was hidden.
    SetMenuTexts();
    ArrangePanes();
}

void TMapControlForm::closeEvent(QCloseEvent* event) {
    scheme_ = nullptr;
    QMdiSubWindow::closeEvent(event);
}

// ---- lines ----

void TMapControlForm::MoveColumnLine(int x) {
    // columnX_ is the position that drags start from and that SetColumnFromLine reads; the config
    // is not touched here. One x serves both bars because the plan and the B-section share their
    // left edge and width.
    columnX_ = x;
    MapVerticSplitter->setGeometry(x, 0, kMapCursorThickness, RowsHeight());
    BScanVerticSplitter->setGeometry(x, 0, kMapCursorThickness, layout_.h);
    MapVerticSplitter->raise();
    BScanVerticSplitter->raise();
}

void TMapControlForm::MoveRowLine(int y) {
    // In the plan the bar spans the columns, while in the D-section it spans the full pane width,
    // since depth fills that width.
    rowY_ = y;
    MapHorizSplitter->setGeometry(0, y, ColumnsWidth(), kMapCursorThickness);
    DScanHorizSplitter->setGeometry(0, y, layout_.w, kMapCursorThickness);
    MapHorizSplitter->raise();
    DScanHorizSplitter->raise();
}

void TMapControlForm::MoveDepthLine(int y) {
    depthY_ = y;
    SelectDepthSplitter->setGeometry(0, y, layout_.w, kMapCursorThickness);
    SelectDepthBScanSplitter->setGeometry(0, y, ColumnsWidth(), kMapCursorThickness);
    SelectDepthSplitter->raise();
    SelectDepthBScanSplitter->raise();
}

// Goes from indices to pixels, the reverse of the three methods that read an index from a line. It
// does not read the indices back, so resizing the window cannot shift the cursor through rounding.
void TMapControlForm::PlaceCursorLines() {
    if (!Sized()) return;
    MoveColumnLine(calderix::ColumnLineX(ColumnsWidth(), map_->ColumnCount, CursorColumn()));
    MoveRowLine(calderix::RowLineY(RowsHeight(), map_->RowCount, CursorRow()));
    MoveDepthLine(calderix::DepthLineY(DepthIndex, layout_.h, map_->SampleCount));
    gateX_ = GateLineX(map_->Config->ASCAN_STROB1_Y, layout_.w);
    ThreshLevelSplitter->setGeometry(gateX_, 0, kMapCursorThickness, layout_.h);
}

void TMapControlForm::PlaceLevelMarkers() {
    // Marker positions are pixels of the panel that holds both the column scale and the colour
    // bar, so the conversion needs both widths, not just the bar's.
    const int colW = layout_.horizScaleImage.width, colour = layout_.colorScaleImage.width;
    upperX_ = LevelMarkerX(UpperLevel, colour, colW);
    lowerX_ = LevelMarkerX(LowerLevel, colour, colW);
    const auto& bar = layout_.colorScaleImage;
    ColorGradatorSplitter->setGeometry(upperX_, bar.y, kMapCursorThickness, bar.height);
    ColorLowerGradatorSplitter->setGeometry(lowerX_, bar.y, kMapCursorThickness, bar.height);
    ColorGradatorSplitter->raise();
    ColorLowerGradatorSplitter->raise();
}

// Reads the column from the line's pixel. Several neighbouring pixels can give the same column,
// which the drag handlers use to skip needless drawing.
void TMapControlForm::SetColumnFromLine() {
    map_->Config->MAP_KURSOR_HORIZON_POINT =
        static_cast<std::uint16_t>(ColumnAt(columnX_, ColumnsWidth(), map_->ColumnCount));
}

void TMapControlForm::SetRowFromLine() {
    map_->Config->MAP_KURSOR_VERTICAL_POINT = static_cast<std::uint16_t>(RowAt(rowY_, RowsHeight(), map_->RowCount));
}

void TMapControlForm::SetDepthFromLine(bool storeInMap) {
    // The amplitude stored below is read at the cursor node, so a caller that also changes the row
    // or column has to store that first. With storeInMap false only DepthIndex changes, and
    // ShowCursorStatus brings the map's depth and level up to date at the end of the drag step.
    DepthIndex = static_cast<std::uint16_t>(DepthIndexAt(depthY_, layout_.h, map_->SampleCount));
    if (!storeInMap) return;
    map_->CurrentDepth = DepthIndex;
    map_->CurrentAmplitude = ReadingAt(CursorTrace(), DepthIndex).level;
}

// ---- drawing ----

Palette TMapControlForm::CurrentPalette() const { return GradationPalette(*scheme_, LowerLevel, UpperLevel); }

// The trace under the cursor. It indexes the map's nodes, and an unsized map would yield row 0 and
// column 0 of nothing, so Sized() has to hold first.
AScanTrace TMapControlForm::CursorTrace() const {
    return AScanTraceOf(map_->Node(static_cast<std::size_t>(CursorRow()), static_cast<std::size_t>(CursorColumn())));
}

void TMapControlForm::DrawPlan() {
    // The picture carries its own copy of the map's current depth, which is renewed before the
    // plan is built.
    picture_.currentDepth = map_->CurrentDepth;
    MapColours colours = MapColoursOf(*scheme_);
    MapDXDraw->SetBackground(SchemeColour(colours.planBackground));
    MapDXDraw->SetImage(PlanImage());
}

void TMapControlForm::DrawBSection() { BScanDXDraw->SetImage(BSectionImage()); }
void TMapControlForm::DrawDSection() { DScanDXDraw->SetImage(DSectionImage()); }

void TMapControlForm::DrawAScan() {
    AScanDXDraw->SetBackground(SchemeColour(AScanColoursOf(*scheme_).background));
    AScanDXDraw->SetImage(AScanImage());
}

// Builds the plan at its present size on screen. The copy command uses the same method, so the
// clipboard gets a picture of that size, and a null image means there is nothing to draw.
QImage TMapControlForm::PlanImage() const {
    if (!Sized() || !scheme_ || ColumnsWidth() < 1 || RowsHeight() < 1) return {};
    MapPicture& p = const_cast<MapPicture&>(picture_);
    // The cursor fields are filled in at build time, here and for the two sections, so a cursor
    // move does not have to update picture_ itself.
    p.cursorRow = CursorRow();
    p.cursorColumn = CursorColumn();
    // Keeps the depth inside the samples: with 256 of them the highest index passed on is 255.
    const int depth = std::min<int>(DepthIndex, map_->SampleCount - 1);
    return ToQImage(BuildPlanImage(picture_, ColumnsWidth(), RowsHeight(), SmoothLevel, depth, CurrentPalette(),
                                   MapColoursOf(*scheme_)));
}

QImage TMapControlForm::BSectionImage() const {
    if (!Sized() || !scheme_ || ColumnsWidth() < 1 || layout_.h < 1) return {};
    MapPicture& p = const_cast<MapPicture&>(picture_);
    p.cursorRow = CursorRow();
    p.cursorColumn = CursorColumn();
    return ToQImage(BuildBSectionImage(picture_, ColumnsWidth(), layout_.h, SmoothLevel, CurrentPalette(),
                                       MapColoursOf(*scheme_)));
}

// Rows run down this picture and depth runs across it, so its width is that of the pane and its
// height that of the plan.
QImage TMapControlForm::DSectionImage() const {
    if (!Sized() || !scheme_ || layout_.w < 1 || RowsHeight() < 1) return {};
    MapPicture& p = const_cast<MapPicture&>(picture_);
    p.cursorRow = CursorRow();
    p.cursorColumn = CursorColumn();
    return ToQImage(BuildDSectionImage(picture_, layout_.w, RowsHeight(), SmoothLevel, CurrentPalette(),
                                       MapColoursOf(*scheme_)));
}

QImage TMapControlForm::AScanImage() const {
    // The trace is rendered one pixel smaller each way, so a pane of 1 pixel would leave a size of
    // 0.
    if (!Sized() || !scheme_ || layout_.w < 2 || layout_.h < 2) return {};
    return ToQImage(RenderTraceVertical(CursorTrace(), layout_.w - 1, layout_.h - 1, AScanColoursOf(*scheme_), 0,
                                        0, 0));
}

void TMapControlForm::DrawScales() {
    const MapColours colours = MapColoursOf(*scheme_);
    const BandColours bandColours = BandColoursOf(*scheme_);
    const auto& hs = layout_.horizScaleImage;
    // The depth scale is drawn from the row under the cursor, treated as a band, which makes a
    // sized map a precondition.
    const BandPicture band = BandPictureOf(map_->Rows[static_cast<std::size_t>(CursorRow())]);
    // The columns spread over the plan's width from the plan's left edge, so
    // each tick stands over the middle of its column in the plan and the B-section.
    const int left = layout_.plan.x - hs.x + planRect_.x;
    // The two margins around the columns make up the rest of the image. With the scale at x 50,
    // the plan pane at 60 and the plan 30 pixels inside it, left is 40; a scale 400 wide over 200
    // pixels of columns then leaves 160 on the right. The vertical scale below splits its height
    // in the same way.
    scales_[0] = DrawHorizontalScale(picture_, hs.width, hs.height, S(210) + " X," + S(59), left,
                                     hs.width - left - ColumnsWidth(), colours, true);
    scales_[1] = DrawVerticalScale(picture_, layout_.verticScale.width, layout_.h, S(210) + " Y," + S(59), planRect_.y,
                                   layout_.h - planRect_.y - RowsHeight(), colours);
    // The scale commands set ASCAN_SCALE_DIMENSION to 0 or 1, so the sum selects text 58 or 59,
    // the same texts their menu items carry.
    scales_[2] = DrawDepthScale(band, layout_.depthScale.width, layout_.h, S(210),
                                S(58 + map_->Config->ASCAN_SCALE_DIMENSION), 0, 0, 0, bandColours);
    // The D-section's depth runs across it: its scale lies right under it.
    const auto& ds = layout_.dSectionScale;
    scales_[3] = DrawDSectionDepthScale(CursorTrace(), ds.width, ds.height, S(58 + map_->Config->ASCAN_SCALE_DIMENSION),
                                        colours, colours.planBackground);
    // A window tiled small shortens its captions and leaves out numbers that would run together.
    for (DisplayList& d : scales_) FitWindowLabels(d);
    HorizMapMarkupImage->SetBackground(SchemeColour(colours.planBackground));
    HorizMapMarkupImage->SetImage(RenderDisplayList(scales_[0]));
    VerticMapMarkupImage->SetBackground(SchemeColour(colours.planBackground));
    VerticMapMarkupImage->SetImage(RenderDisplayList(scales_[1]));
    AScanMarkupImage->SetBackground(SchemeColour(bandColours.background));
    AScanMarkupImage->SetImage(RenderDisplayList(scales_[2]));
    DScanMarkupImage->SetBackground(SchemeColour(colours.planBackground));
    DScanMarkupImage->SetImage(RenderDisplayList(scales_[3]));
}

// Pairs the scale images with the display lists last drawn on them, after their labels were fitted
// to the window.
std::vector<TMapControlForm::ScaleShown> TMapControlForm::ScalesShown() const {
    return {{HorizMapMarkupImage, scales_[0]},
            {VerticMapMarkupImage, scales_[1]},
            {AScanMarkupImage, scales_[2]},
            {DScanMarkupImage, scales_[3]}};
}

void TMapControlForm::DrawColorScale() {
    if (!scheme_) return;
    const auto& cs = layout_.colorScaleImage;
    if (cs.width < 2 || cs.height < 2) return;
    ColorScaleImage->SetImage(ToQImage(DrawGradator(cs.width, cs.height, CurrentPalette(), BandColoursOf(*scheme_))));
}

// Redraws the four pictures from the current samples, levels and smoothing. Pass full when the
// size, scheme or language has changed, as only then do the scales, the colour bar and the line
// colours need renewing. Without a sized map, a scheme and a layout of at least 2 by 2 pixels it
// does nothing and emits no signal.
void TMapControlForm::Redraw(bool full) {
    if (!scheme_ || !Sized() || layout_.w < 2 || layout_.h < 2) return;
    std::vector<std::string> filters;
    // The names come from all three filter lists, since whole-map and section passes change the
    // same samples.
    AppendRunningFilterNames(map_->MapFilters, filters);
    AppendRunningFilterNames(map_->BSectionFilters, filters);
    AppendRunningFilterNames(map_->DSectionFilters, filters);
    ShowFilterStatus(StatusBar1, filters);
    DrawDSection();
    DrawBSection();
    DrawAScan();
    DrawPlan();
    ShowGradationTick();
    if (full) {
        DrawScales();
        DrawColorScale();
        // The cursor lines take the scheme's cursor colour.
        const QColor kursor = SchemeColour(MapColoursOf(*scheme_).kursor);
        for (QWidget* l : {static_cast<QWidget*>(MapVerticSplitter), static_cast<QWidget*>(MapHorizSplitter),
                           static_cast<QWidget*>(BScanVerticSplitter), static_cast<QWidget*>(SelectDepthBScanSplitter),
                           static_cast<QWidget*>(DScanHorizSplitter), static_cast<QWidget*>(SelectDepthSplitter)}) {
            QPalette pal = l->palette();
            // Over the A-scan the line takes the trace's cursor colour, as the trace background may be dark.
            pal.setColor(QPalette::Window,
                         l == SelectDepthSplitter ? SchemeColour(AScanColoursOf(*scheme_).kursor1) : kursor);
            l->setPalette(pal);
        }
    }
    // Counted and signalled only for a completed Redraw; the single Draw methods used by clicks
    // and keys do not come here.
    ++redraws_;
    emit Redrawn();
}

// These return what the surfaces hold at the moment, without building a new image.
QImage TMapControlForm::PlanShown() const { return MapDXDraw->Image(); }
QImage TMapControlForm::BSectionShown() const { return BScanDXDraw->Image(); }
QImage TMapControlForm::DSectionShown() const { return DScanDXDraw->Image(); }
QImage TMapControlForm::AScanShown() const { return AScanDXDraw->Image(); }
QImage TMapControlForm::ColorScaleShown() const { return ColorScaleImage->Image(); }
QString TMapControlForm::StatusText(int panel) const { return panels_[panel]->text(); }

// ---- status ----

MapStatusSource TMapControlForm::StatusSource() const { return MapStatusSourceOf(*map_->Config); }

MapUnits TMapControlForm::Units() const { return MapUnits{S(59), S(58)}; }

void TMapControlForm::SetStatus(int panel, const std::string& text) {
    panels_[panel]->setText(QString::fromStdString(text));
}

// The y is a position in the A-scan pane. The two marks are children of the body, not of the pane,
// so they are placed with the help of the pane's rectangle and raised above it.
void TMapControlForm::PlaceAmplitudeMarkers(int y) {
    const int peak = ReadingAt(CursorTrace(), DepthIndexAt(y, layout_.h, map_->SampleCount)).amplitude;
    const AmplitudeMarkers m = MapAmplitudeMarkers(layout_.aScan, y, peak);
    Place(MagMarkerRxSplitter, m.first);
    Place(MagMarkerRxSplitter2, m.second);
    MagMarkerRxSplitter->raise();
    MagMarkerRxSplitter2->raise();
}

// Shows the cursor's row, column, depth and level, and also stores depth and level in the map. It
// is therefore a step of moving the cursor, not just display, and belongs after row, column and
// DepthIndex have their new values.
void TMapControlForm::ShowCursorStatus() {
    if (!Sized()) return;
    const MapStatusSource s = StatusSource();
    const MapUnits u = Units();
    SetStatus(0, ColumnStatusText(S(208), s, CursorColumn(), u));
    SetStatus(1, RowStatusText(S(208), s, CursorRow(), u));
    SetStatus(2, DepthStatusTextAtSample(S(208), s, DepthIndex, u));
    // The reading shown is the one the report prints: the cursor node at the
    // depth line, whichever way the cursors got there.
    const EchoReading r = ReadingAt(CursorTrace(), DepthIndex);
    map_->CurrentDepth = DepthIndex;
    map_->CurrentAmplitude = r.level;
    SetStatus(3, LevelStatusText(S(209), r.level, S(108)));
    SetStatus(4, "");
    PlaceAmplitudeMarkers(depthY_);
}

// Shows where the mouse is, not where the cursor is, hence text 207 in place of 208. Panels for
// which this picture has no value are emptied so that no cursor reading stays beside a mouse
// reading. The other pictures follow the same pattern.
void TMapControlForm::MapDXDrawMouseMove(int x, int y) {
    if (!Sized()) return;
    const MapStatusSource s = StatusSource();
    const MapUnits u = Units();
    SetStatus(0, ColumnStatusText(S(207), s, ColumnAt(x, ColumnsWidth(), map_->ColumnCount), u));
    SetStatus(1, RowStatusText(S(207), s, RowAt(y, RowsHeight(), map_->RowCount), u));
    SetStatus(2, "");
    SetStatus(3, "");
    SetStatus(4, S(222));
}

void TMapControlForm::BScanDXDrawMouseMove(int x, int y) {
    if (!Sized()) return;
    const MapStatusSource s = StatusSource();
    const MapUnits u = Units();
    SetStatus(0, ColumnStatusText(S(207), s, ColumnAt(x, ColumnsWidth(), map_->ColumnCount), u));
    SetStatus(1, "");
    SetStatus(2, DepthStatusText(S(207), s, y, layout_.h, u));
    SetStatus(3, "");
    SetStatus(4, S(221));
}

void TMapControlForm::DScanDXDrawMouseMove(int x, int y) {
    if (!Sized()) return;
    const MapStatusSource s = StatusSource();
    const MapUnits u = Units();
    SetStatus(0, "");
    SetStatus(1, RowStatusText(S(207), s, RowAt(y, RowsHeight(), map_->RowCount), u));
    // Depth is taken from x and the full pane width, because this section lies on its side.
    SetStatus(2, DepthStatusText(S(207), s, x, layout_.w, u));
    SetStatus(3, "");
    SetStatus(4, S(223));
}

void TMapControlForm::AScanDXDrawMouseMove(int y) {
    if (!Sized()) return;
    const MapStatusSource s = StatusSource();
    const MapUnits u = Units();
    SetStatus(0, "");
    SetStatus(1, "");
    SetStatus(2, DepthStatusText(S(207), s, y, layout_.h, u));
    // The depth comes from the mouse but the trace is still that of the cursor node, so this reads
    // the level at another depth of the same node.
    SetStatus(3, LevelStatusText(S(209), ReadingAt(CursorTrace(), DepthIndexAt(y, layout_.h, map_->SampleCount)).level,
                                 S(108)));
    SetStatus(4, S(220));
    // The marks follow the mouse here; ShowCursorStatus puts them back at the depth line when the
    // mouse leaves.
    PlaceAmplitudeMarkers(y);
}

// ---- clicks ----

void TMapControlForm::MapDXDrawClick(int x, int y) {
    if (!Sized()) return;
    // The line moves first and the index is read from its pixel afterwards, exactly as in a drag,
    // so a click and a drag that end on the same pixel select the same node.
    MoveColumnLine(ClampToPane(x, ColumnsWidth()));
    MoveRowLine(ClampToPane(y, RowsHeight()));
    SetColumnFromLine();
    DrawAScan();
    DrawDSection();
    SetRowFromLine();
    DrawAScan();
    DrawBSection();
    ShowCursorStatus();
}

void TMapControlForm::BScanDXDrawClick(int x, int y) {
    if (!Sized()) return;
    MoveColumnLine(ClampToPane(x, ColumnsWidth()));
    MoveDepthLine(ClampToPane(y, layout_.h));
    // The column goes first because SetDepthFromLine(true) stores the amplitude of the cursor
    // node, which has to be the new one.
    SetColumnFromLine();
    SetDepthFromLine(true);
    DrawAScan();
    DrawDSection();
    DrawPlan();
    ShowCursorStatus();
}

// Only the row is taken from the click; the x is ignored, although depth runs along it.
void TMapControlForm::DScanDXDrawClick(int, int y) {
    if (!Sized()) return;
    MoveRowLine(ClampToPane(y, RowsHeight()));
    SetRowFromLine();
    DrawAScan();
    ShowCursorStatus();
    DrawBSection();
    DrawPlan();
}

// Only the depth changes, so the node and its trace stay the same and the A-scan picture needs no
// redrawing.
void TMapControlForm::AScanDXDrawClick(int y) {
    if (!Sized()) return;
    MoveDepthLine(ClampToPane(y, layout_.h));
    SetDepthFromLine(true);
    DrawPlan();
    ShowCursorStatus();
}

// ---- drags ----

void TMapControlForm::MapHorizSplitterMouseDown() { rowDrag_ = true; }
void TMapControlForm::MapHorizSplitterMouseUp() { rowDrag_ = false; }

// Moves the row line by the offset inside the bar. An empty result from the drag calculation means
// the move is refused, and then nothing changes.
void TMapControlForm::MapHorizSplitterMouseMove(int within) {
    if (!rowDrag_ || !Sized()) return;
    // Qualified because DragLine is also the name of the widget class.
    const auto y = calderix::DragLine(rowY_, within, RowsHeight());
    if (!y) return;
    const int before = CursorRow();
    MoveRowLine(*y);
    SetRowFromLine();
    // With 64 rows on 320 pixels about five pixels share a row, so most small moves only shift the
    // line and need no new pictures.
    if (CursorRow() != before) {
        DrawAScan();
        DrawBSection();
    }
    ShowCursorStatus();
}

void TMapControlForm::MapVerticSplitterMouseDown() { columnDrag_ = true; }
void TMapControlForm::MapVerticSplitterMouseUp() { columnDrag_ = false; }

void TMapControlForm::MapVerticSplitterMouseMove(int within) {
    if (!columnDrag_ || !Sized()) return;
    const auto x = calderix::DragLine(columnX_, within, ColumnsWidth());
    if (!x) return;
    const int before = CursorColumn();
    MoveColumnLine(*x);
    SetColumnFromLine();
    // As for the row, the pictures wait until the line reaches another column.
    if (CursorColumn() != before) {
        DrawAScan();
        DrawDSection();
    }
    ShowCursorStatus();
}

void TMapControlForm::SelectDepthSplitterMouseDown() { depthDragging_ = true; }
void TMapControlForm::SelectDepthSplitterMouseUp() { depthDragging_ = false; }

void TMapControlForm::SelectDepthSplitterMouseMove(int within) {
    if (!depthDragging_ || !Sized()) return;
    // An offset that depthDrag_ turns down is ignored, before the line or the depth is touched.
    if (!depthDrag_.Accept(within)) return;
    const auto y = calderix::DragLine(depthY_, within, layout_.h);
    if (!y) return;
    MoveDepthLine(*y);
    // The plan is the only picture that depends on depth, so it alone is redrawn while the line
    // moves.
    SetDepthFromLine(false);
    DrawPlan();
    ShowCursorStatus();
}

void TMapControlForm::ThreshLevelSplitterMouseDown() { gateDrag_ = true; }
void TMapControlForm::ThreshLevelSplitterMouseUp() { gateDrag_ = false; }

void TMapControlForm::ThreshLevelSplitterMouseMove(int within) {
    if (!gateDrag_ || !Sized()) return;
    const auto x = calderix::DragLine(gateX_, within, layout_.w);
    if (!x) return;
    gateX_ = *x;
    ThreshLevelSplitter->move(gateX_, 0);
    // Stores the strobe in the record's config from the line's pixel, the reverse of GateLineX in
    // PlaceCursorLines.
    map_->Config->ASCAN_STROB1_Y = static_cast<std::int8_t>(StrobeAt(gateX_, layout_.w));
    Redraw(false);
}

void TMapControlForm::ColorGradatorSplitterMouseDown() { upperDrag_ = true; }
void TMapControlForm::ColorLowerGradatorSplitterMouseDown() { lowerDrag_ = true; }

// Tests the new position against the lower marker and the two widths before taking it; a refused
// position leaves both the marker and UpperLevel as they were. Only the colour bar is redrawn
// during the drag, and the pictures follow on release. The lower marker mirrors this.
void TMapControlForm::ColorGradatorSplitterMouseMove(int within) {
    if (!upperDrag_) return;
    const int colW = layout_.horizScaleImage.width, colour = layout_.colorScaleImage.width;
    const int x = upperX_ + within;
    if (!UpperMarkerAccepts(x, lowerX_, colour, colW)) return;
    upperX_ = x;
    ColorGradatorSplitter->move(x, layout_.colorScaleImage.y);
    UpperLevel = static_cast<std::uint8_t>(LevelAtMarker(x, colour, colW));
    DrawColorScale();
}

void TMapControlForm::ColorLowerGradatorSplitterMouseMove(int within) {
    if (!lowerDrag_) return;
    const int colW = layout_.horizScaleImage.width, colour = layout_.colorScaleImage.width;
    const int x = lowerX_ + within;
    if (!LowerMarkerAccepts(x, upperX_, colour, colW)) return;
    lowerX_ = x;
    ColorLowerGradatorSplitter->move(x, layout_.colorScaleImage.y);
    LowerLevel = static_cast<std::uint8_t>(LevelAtMarker(x, colour, colW));
    DrawColorScale();
}

void TMapControlForm::ColorGradatorSplitterMouseUp() {
    // A release without a drag of this marker must not cost a redraw of all the pictures.
    if (!upperDrag_) return;
    upperDrag_ = false;
    Redraw(false);
}

void TMapControlForm::ColorLowerGradatorSplitterMouseUp() {
    if (!lowerDrag_) return;
    lowerDrag_ = false;
    Redraw(false);
}

// ---- events of the panes ----

bool TMapControlForm::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        const bool press = type == QEvent::MouseButtonPress;
        // Other buttons go on to the base class, so a right click opens a menu without moving the
        // cursor first.
        if (press && e->button() != Qt::LeftButton) return QMdiSubWindow::eventFilter(watched, event);
        // Positions are relative to the watched surface, which is what the click and move handlers
        // expect. A press moves the cursor and a move only updates the readings. The event is not
        // consumed here and still reaches the base class below.
        if (watched == MapDXDraw) press ? MapDXDrawClick(p.x(), p.y()) : MapDXDrawMouseMove(p.x(), p.y());
        else if (watched == BScanDXDraw) press ? BScanDXDrawClick(p.x(), p.y()) : BScanDXDrawMouseMove(p.x(), p.y());
        else if (watched == DScanDXDraw) press ? DScanDXDrawClick(p.x(), p.y()) : DScanDXDrawMouseMove(p.x(), p.y());
        else if (watched == AScanDXDraw) press ? AScanDXDrawClick(p.y()) : AScanDXDrawMouseMove(p.y());
        else if (!press && (watched == HorizMapMarkupImage || watched == ColorScaleImage ||
                            watched == VerticMapMarkupImage || watched == AScanMarkupImage || watched == StatusBar1))
            ShowCursorStatus();
    } else if (type == QEvent::Leave && (watched == MapDXDraw || watched == BScanDXDraw || watched == DScanDXDraw ||
                                         watched == AScanDXDraw)) {
        // The mouse has left the pictures: the status bar reads the cursor again.
        ShowCursorStatus();
    } else if (type == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // Widgets not listed give null, and their event takes the normal path.
        QMenu* m = watched == MapDXDraw ? cscanMenu_
                   : watched == BScanDXDraw ? vertMenu_
                   : watched == DScanDXDraw ? horizMenu_
                   : watched == AScanDXDraw ? ascanMenu_
                   : watched == ColorScaleImage ? gradeMenu_
                   : (watched == AScanMarkupImage || watched == StatusBar1) ? dimensionMenu_
                                                                           : nullptr;
        if (m) {
            m->popup(e->globalPos());
            // Consuming the event keeps it from travelling on to a parent, which could answer the
            // same click again.
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// ---- menu commands ----

void TMapControlForm::CopyCScanDataClick() {
    if (!Sized()) return;
    QApplication::clipboard()->setText(QString::fromStdString(map_->CopyPlanData(static_cast<std::size_t>(DepthIndex))));
}

void TMapControlForm::CopyCScanImageClick() {
    const QImage img = PlanImage();
    // A null image means there was nothing to draw; the clipboard then keeps what it had. The
    // other image commands do the same.
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

void TMapControlForm::CopyVertBScanDataClick() {
    if (!Sized()) return;
    QApplication::clipboard()->setText(
        QString::fromStdString(map_->CopyBSectionData(static_cast<std::size_t>(CursorRow()))));
}

void TMapControlForm::CopyVertBScanImageClick() {
    const QImage img = BSectionImage();
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

// Copies the D-section at the cursor column, in spite of its name; the B-section is copied by
// CopyVertBScanDataClick.
void TMapControlForm::CopyBScanDataClick() {
    if (!Sized()) return;
    QApplication::clipboard()->setText(
        QString::fromStdString(map_->CopyDSectionData(static_cast<std::size_t>(CursorColumn()))));
}

void TMapControlForm::CopyBScanImageClick() {
    const QImage img = DSectionImage();
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

void TMapControlForm::CopyAScanDataClick() {
    if (!Sized()) return;
    QApplication::clipboard()->setText(QString::fromStdString(
        map_->Node(static_cast<std::size_t>(CursorRow()), static_cast<std::size_t>(CursorColumn()))
            .CopyDataToClipboard()));
}

void TMapControlForm::CopyAScanImageClick() {
    const QImage img = AScanImage();
    if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

// Writes the mode into the scheme, which other windows may share, so they pick it up when they
// next draw. Modes outside 0 to 3 are ignored.
void TMapControlForm::SetGradation(int mode) {
    if (!scheme_ || mode < 0 || mode > 3) return;
    scheme_->BScanColorGradator = static_cast<std::uint8_t>(mode);
    DrawColorScale();
    Redraw(false);
    // Redraw also sets the tick, but it returns early when no map is shown, so the tick is set
    // here as well.
    ShowGradationTick();
}

// The gradation menu ticks the mode the pictures were drawn in; the shared
// scheme may have been changed by another window since.
void TMapControlForm::ShowGradationTick() {
    if (!scheme_) return;
    const int mode = scheme_->BScanColorGradator;
    QAction* items[4] = {BWDirect, BWInverse, BERDirect, BERBinary};
    // setChecked does not emit triggered, so this does not run SetGradation again. A mode outside
    // 0 to 3 unticks all four items.
    for (int i = 0; i < 4; ++i) items[i]->setChecked(i == mode);
}

void TMapControlForm::MKSScalePopupItemClick() {
    MKSScalePopupItem->setChecked(true);
    if (map_->Config->ASCAN_SCALE_DIMENSION != 0) map_->Config->ASCAN_SCALE_DIMENSION = 0;
    // The unit affects texts only, so the status bar and the scales are renewed and the pictures
    // are left alone.
    ShowCursorStatus();
    if (Sized() && scheme_) DrawScales();
}

void TMapControlForm::MMScalePopupItemClick() {
    MMScalePopupItem->setChecked(true);
    if (map_->Config->ASCAN_SCALE_DIMENSION != 1) map_->Config->ASCAN_SCALE_DIMENSION = 1;
    ShowCursorStatus();
    if (Sized() && scheme_) DrawScales();
}

void TMapControlForm::ColorsClick() {
    if (!shared_.colorSelector || !scheme_) return;
    // The dialog is given the window's own scheme, and after OK the redraw is a full one because
    // the scales and the cursor lines take their colours from it too.
    shared_.colorSelector->SetColorScheme(scheme_);
    if (shared_.dialogs->Exec(shared_.colorSelector) == QDialog::Accepted) Redraw(true);
}

void TMapControlForm::SignalViewClick() {
    if (!shared_.signalView || !Sized()) return;
    // The dialog works on this map's config, which is why the signal type is read back from the
    // config after OK.
    shared_.signalView->SetViewTarget(map_->Config.get());
    if (shared_.dialogs->Exec(shared_.signalView) != QDialog::Accepted) return;
    map_->ApplyRepresentation(map_->Config->GEN_SIGNAL_TYPE, shared_.signalView->EnvelopeFunction());
    Redraw(true);
    ShowCursorStatus();
}

void TMapControlForm::HintsClick() {
    hintsShown_ = !hintsShown_;
    if (HintsAction) HintsAction->setChecked(hintsShown_);
    RefreshHint();
}

namespace {
// Whether any filter has been through the map's samples (saving writes them filtered).
bool MapFiltered(const TMapDataCell& map) {
    return !map.MapFilters.empty() || !map.BSectionFilters.empty() || !map.DSectionFilters.empty();
}
}  // namespace

// Lets the user edit the whole-map filter list and then runs it. The dialog works directly on the
// map's own list, so that list has to be put back by hand on each way out that does not filter the
// samples: when the dialog is cancelled and when the pass is broken off.
void TMapControlForm::MapFiltersClick() {
    if (!MapFormsOf(shared_).whole || !Sized()) return;
    MapFormsOf(shared_).whole->SetMap(map_.get());
    // The list as it was: a cancelled pass leaves samples and list as before,
    // so the window never names filters its samples have not been through.
    const auto before = map_->MapFilters;
    if (shared_.dialogs->Exec(MapFormsOf(shared_).whole) != QDialog::Accepted) {
        map_->MapFilters = before;
        return;
    }
    // The pass shows progress and may let other events in, including one that closes and so
    // deletes this window. The pointer is tested straight afterwards, before any member is
    // touched.
    QPointer<TMapControlForm> self(this);
    // The samples as they were, the list as it was before the dialog.
    const auto chosen = map_->MapFilters;
    // The old list is put back while the samples are kept, so that the undo step is taken from a
    // map whose list and samples belong together. The chosen list returns just before the pass.
    map_->MapFilters = before;
    // The earlier undo step is set aside instead of being overwritten, because a pass that is
    // broken off changes nothing and must leave that step usable.
    std::optional<UndoStep> previous = std::move(undo_);
    KeepForUndo(MapSamplesKept::Part::All);
    map_->MapFilters = chosen;
    const bool done = RunWholeMapFilters(*map_, shared_.progress);
    if (!self) return;
    if (done) {
        // Emptying a list changes the record too: going from two filters to none leaves
        // MapFiltered false, yet the samples differ, so the state before the pass counts as well.
        if (!before.empty() || MapFiltered(*map_)) MarkRecordChanged(this);
        Redraw(false);
    } else {
        map_->MapFilters = before;
        undo_ = std::move(previous);
    }
}

// Replaces the single undo step with the state before a change. A change to the samples names the
// part it will overwrite, while smoothing passes nullopt and keeps only its level. It must be
// called before the change, because it reads the level and the changed mark as they are now.
void TMapControlForm::KeepForUndo(std::optional<MapSamplesKept::Part> part, std::size_t index) {
    UndoStep step;
    if (part) step.samples = map_->KeepSamples(*part, index);
    step.smoothLevel = SmoothLevel;
    step.changed = RecordChanged(this);
    undo_ = std::move(step);
}

bool TMapControlForm::Undo() {
    if (!undo_ || !Sized()) return false;
    UndoStep step = std::move(*undo_);
    // The step is taken out before it is applied, so a second Undo finds nothing and returns
    // false.
    undo_.reset();
    if (step.samples) map_->RestoreSamples(*step.samples);
    SmoothLevel = step.smoothLevel;
    // The mark returns to its earlier value instead of being cleared: a record that already had
    // changes before this step is still changed after undoing it.
    MarkRecordChanged(this, step.changed);
    Redraw(false);
    ShowCursorStatus();
    return true;
}

void TMapControlForm::BScanFiltersClick() {
    // A B-section is one row of the map, so the row under the cursor is both filtered and kept for
    // Undo. DScanFiltersClick does the same with the column.
    RunSectionFilters(MapFormsOf(shared_).bscan, &TMapDataCell::BSectionFilters, MapSamplesKept::Part::Row,
                      static_cast<std::size_t>(CursorRow()), &TMapDataCell::ApplyBSectionFiltersToAll,
                      &TMapDataCell::ApplyBSectionFilters);
}

void TMapControlForm::DScanFiltersClick() {
    RunSectionFilters(MapFormsOf(shared_).dscan, &TMapDataCell::DSectionFilters, MapSamplesKept::Part::Column,
                      static_cast<std::size_t>(CursorColumn()), &TMapDataCell::ApplyDSectionFiltersToAll,
                      &TMapDataCell::ApplyDSectionFilters);
}

// A section's filter dialog: the pass runs on the section at the cursor
// (`part` `index`) or on every one; what it replaces is kept for Undo, and
// the changed mark follows the filters.
void TMapControlForm::RunSectionFilters(TMapBScanFiltersForm* dialog, std::vector<TBScanFilterEntry> TMapDataCell::*list,
                                        MapSamplesKept::Part part, std::size_t index, void (TMapDataCell::*all)(),
                                        void (TMapDataCell::*one)(std::size_t)) {
    if (!dialog || !Sized()) return;
    dialog->SetMap(map_.get());
    // Noted before the dialog opens, because the dialog may empty the list and the fact that the
    // samples had been filtered would be lost.
    const bool wasFiltered = MapFiltered(*map_);
    const auto listBefore = (*map_).*list;
    if (shared_.dialogs->Exec(dialog) != QDialog::Accepted) return;
    {
        // As in MapFiltersClick, the old list is in place while the undo step is taken, and the
        // chosen one returns afterwards.
        const auto chosen = (*map_).*list;
        (*map_).*list = listBefore;
        // What is kept matches what the pass below overwrites: all samples when it runs on every
        // section, otherwise only the one row or column.
        if (dialog->ApplyToAll())
            KeepForUndo(MapSamplesKept::Part::All);
        else
            KeepForUndo(part, index);
        (*map_).*list = chosen;
    }
    if (dialog->ApplyToAll())
        ((*map_).*all)();
    else
        ((*map_).*one)(index);
    if (wasFiltered || MapFiltered(*map_)) MarkRecordChanged(this);
    Redraw(false);
}

void TMapControlForm::SmoothClick() {
    if (!shared_.smoothControl) return;
    shared_.smoothControl->SetTarget(TSmoothControlForm::Target::Map);
    shared_.smoothControl->SetSmoothRate(SmoothLevel);
    shared_.dialogs->Exec(shared_.smoothControl);  // OK is its only way out
    // The level is held within 0 to 5, so a rate of 7 would become 5.
    const auto level = static_cast<std::uint8_t>(std::clamp(shared_.smoothControl->SmoothRate(), 0, 5));
    // An unchanged level returns before KeepForUndo, so opening the dialog and pressing OK does
    // not use up the existing undo step.
    if (level == SmoothLevel) return;
    // Smoothing is applied while the pictures are built and never to the samples, so there are
    // none to keep.
    KeepForUndo(std::nullopt);
    SmoothLevel = level;
    Redraw(false);
}

// ---- the file window ----

TFileMapControlForm::TFileMapControlForm(const SharedForms& shared, QWidget* parent) : TMapControlForm(shared, parent) {
    setObjectName("FileMapControlForm");
}

void TFileMapControlForm::Open(const TMapDataCell* map, TColorScheme* scheme) {
    TMapControlForm::Open(map, scheme);
    if (scheme) UpdateCaption();
}

// Uses FileName as it stands at the call, so the name has to be set before Open for the caption to
// show it.
void TFileMapControlForm::UpdateCaption() {
    setWindowTitle(QString::fromStdString(FileMapCaption(FileName.toStdString(), S(83), *Map()->Config)));
}

// The report of this map at its cursors, with the window's smoothing, level
// markers and scheme; the map itself is only read.
ReportFillPaperForm* TMapControlForm::PrepareReport() {
    // Without a report form, a map or a scheme the method gives up silently. A map that the form
    // refuses gets a message instead, since the user asked for the report and would otherwise see
    // nothing happen.
    if (!MapReportOf(shared_) || !map_ || !scheme_) return nullptr;
    calderix::MapReportState state = calderix::MapReportStateOf(*map_, SmoothLevel, LowerLevel, UpperLevel, *scheme_);
    state.stretch = stretch_;  // the page shows the plan as the window does
    if (!MapReportOf(shared_)->SetDataObject(*map_, state)) {
        shared_.dialogs->Error(this, "Report", "This map has no configuration or no nodes; no report can be made.");
        return nullptr;
    }
    // The report form is shared, so the source and the suggested name are set anew for this
    // window; otherwise those of an earlier map would remain.
    MapReportOf(shared_)->SetSource(DocumentName(this));
    MapReportOf(shared_)->SuggestName = SuggestedNameOf(this);
    return MapReportOf(shared_);
}

void TMapControlForm::PrintMapReportClick() {
    if (ReportFillPaperForm* form = PrepareReport()) shared_.dialogs->Exec(form);
}

bool TMapControlForm::CanReport() const { return Sized(); }

// ---- the frame's commands ----

void TMapControlForm::SaveDocument() {
    // The exports below return at once on an empty map, whereas saving passes Sized() on and
    // leaves that case to SaveRecordFile.
    SaveRecordFile(this, *shared_.dialogs, 103, "mtf", SuggestedFileName(), Sized(),
                   [this](const std::string& path) { map_->SaveToFile(path); });
}

void TMapControlForm::ExportDocumentSegy() {
    if (!Sized()) return;
    ExportSegyFile(this, *shared_.dialogs, SuggestedFileName(), shared_.programDir,
                   [this](const std::string& path, const std::string& programDir) {
                       return map_->ExportSegy(path, programDir);
                   });
}

void TMapControlForm::ExportDocumentBinary(bool reversed) {
    if (!Sized()) return;
    ExportBinaryFile(this, *shared_.dialogs, SuggestedFileName(),
                     [this, reversed](const std::string& path) { map_->ExportBinary(path, reversed); });
}

// For the frame's copy commands the plan stands for the whole document, at the depth now selected.
void TMapControlForm::CopyDocumentImage() { CopyCScanImageClick(); }

void TMapControlForm::CopyDocumentData() { CopyCScanDataClick(); }

QString TMapControlForm::SuggestedFileName() const { return RecordFileName(83, map_ ? map_->Config.get() : nullptr); }
