/*
 * Shows how the instrument's flash is divided among four areas, as coloured bars whose boundaries
 * can be dragged, and lets the user clear, apply or cancel the layout. The layout and its rules
 * live in editor_; the form passes it mouse positions together with the panel width, then redraws
 * bars, hints and numbers from editor_.Directory(). Legend images, bars, number labels and colours
 * share one index, the numeric value of FlashArea. Apply and Cancel end by emitting
 * CloseRequested; the form does not close itself.
 */
#include "gui/device/FlashMarkupForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/settings/Language.h"
#include "gui/common/Dialogs.h"
#include "gui/common/Icons.h"
#include "paint/Paint.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// The order must match FlashArea and kFlashAreaColours, because the same index selects the name,
// the colour and the area.
const char* const kLegendNames[4] = {"ConfigsLegendImage", "AScansLegendImage", "MapsLegendImage", "BandsLegendImage"};
const char* const kSpaceNames[4] = {"ConfigsSpaceImage", "AScansSpaceImage", "MapsSpaceImage", "BandsSpaceImage"};

// The font of the legend labels (the form's 8-point sans-serif).
const std::string kLegendFont = "MS Sans Serif";
constexpr int kLegendFontSize = 8;

// A legend image: the picture core computed for it.
class LegendImage : public QWidget {
public:
    using QWidget::QWidget;
    void SetPicture(DisplayList picture) {
        picture_ = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Rendered from the display list at each paint; no bitmap is kept, so a new picture needs
        // only an update().
        p.drawImage(0, 0, RenderDisplayList(picture_));
    }

private:
    DisplayList picture_;
};

// An area bar: filled with its colour; its hint is the tooltip. Mouse
// presses fall through to the panel below.
class AreaImage : public QWidget {
public:
    AreaImage(QWidget* parent, Colour colour) : QWidget(parent), colour_(SchemeColour(colour)) {
        // Without a cursor of its own the bar would inherit the panel's, which FlashSpaceMouseMove
        // switches between arrow and resize.
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

// The flash space panel: a sunken strip holding the bars; it routes mouse
// events to the form and shows the resize cursor where the boundary can be
// grabbed.
class SpacePanel : public QWidget {
public:
    SpacePanel(QWidget* parent, TFlashMarkupForm* form) : QWidget(parent), form_(form) {
        // Delivers moves with no button pressed, which the form needs to change the cursor while
        // the mouse merely hovers.
        setMouseTracking(true);
        setCursor(Qt::SizeHorCursor);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xd4, 0xd0, 0xc8));
        setPalette(pal);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // A press that falls through from a bar arrives with its position mapped to this panel, so
        // x is measured from the panel's left edge in either case.
        if (e->button() == Qt::LeftButton) form_->FlashSpaceMouseDown(e->position().toPoint().x());
    }
    void mouseMoveEvent(QMouseEvent* e) override { form_->FlashSpaceMouseMove(e->position().toPoint().x()); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) form_->FlashSpaceMouseUp();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Grey on the top and left with white on the bottom and right makes the strip look sunken.
        // DrawAreas keeps the bars 3 pixels inside, so they do not cover these lines.
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(Qt::white);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }

private:
    TFlashMarkupForm* form_;
};

}  // namespace

TFlashMarkupForm::TFlashMarkupForm(Dialogs& dialogs, QWidget* parent) : QMdiSubWindow(parent), dialogs_(dialogs) {
    setObjectName("FlashMarkupForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::FlashMarkup());
    // A tool window: no minimise or maximise box.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    LegendPanel = new QWidget(body);
    LegendPanel->setObjectName("LegendPanel");
    LegendPanel->setFixedHeight(LegendHeight);
    for (int i = 0; i < 4; ++i) {
        auto* img = new LegendImage(LegendPanel);
        img->setObjectName(kLegendNames[i]);
        // DrawLegend casts these entries back to LegendImage, so nothing else may be stored here.
        LegendImages[static_cast<std::size_t>(i)] = img;
    }
    column->addWidget(LegendPanel);

    FlashSpacePanel = new SpacePanel(body, this);
    FlashSpacePanel->setObjectName("FlashSpacePanel");
    FlashSpacePanel->setMinimumHeight(40);
    for (int i = 0; i < 4; ++i) {
        auto* bar = new AreaImage(FlashSpacePanel, kFlashAreaColours[static_cast<std::size_t>(i)]);
        bar->setObjectName(kSpaceNames[i]);
        SpaceImages[static_cast<std::size_t>(i)] = bar;
    }
    // The stretch of 1 gives spare window height to the bars; the legend above has a fixed height.
    column->addWidget(FlashSpacePanel, 1);

    auto* numbers = new QWidget(body);
    numbers->setObjectName("AreaNumbersPanel");
    auto* grid = new QGridLayout(numbers);
    grid->setContentsMargins(6, 4, 6, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(numbers);
        label->setObjectName(QString("AreaNumbersLabel%1").arg(i));
        // The text set in DrawAreas contains a span tag for the colour swatch, which must be
        // interpreted and not shown.
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        AreaNumberLabels[static_cast<std::size_t>(i)] = label;
        // Two columns filled row by row: index 1 goes to row 0, column 1, and index 2 to row 1,
        // column 0.
        grid->addWidget(label, i / 2, i % 2);
    }
    column->addWidget(numbers);

    FlashNumbersPanel = new QWidget(body);
    FlashNumbersPanel->setObjectName("FlashNumbersPanel");
    auto* row = new QHBoxLayout(FlashNumbersPanel);
    row->setContentsMargins(6, 6, 6, 6);
    WarningLabel = new QLabel(FlashNumbersPanel);
    WarningLabel->setObjectName("WarningLabel");
    WarningLabel->setWordWrap(true);
    WarningLabel->setStyleSheet("color: #b00000;");
    WarningLabel->hide();
    row->addWidget(WarningLabel, 1);
    row->addStretch();
    ClearMarkUpBitBtn = new QPushButton(FlashNumbersPanel);
    ClearMarkUpBitBtn->setObjectName("ClearMarkUpBitBtn");
    ApplyMarkUpBitBtn = new QPushButton(FlashNumbersPanel);
    ApplyMarkUpBitBtn->setObjectName("ApplyMarkUpBitBtn");
    CancelMarkUpBitBtn = new QPushButton(FlashNumbersPanel);
    CancelMarkUpBitBtn->setObjectName("CancelMarkUpBitBtn");
    for (QPushButton* b : {ClearMarkUpBitBtn, ApplyMarkUpBitBtn, CancelMarkUpBitBtn}) row->addWidget(b);
    connect(ClearMarkUpBitBtn, &QPushButton::clicked, this, &TFlashMarkupForm::ClearMarkUpBitBtnClick);
    connect(ApplyMarkUpBitBtn, &QPushButton::clicked, this, &TFlashMarkupForm::ApplyMarkUpBitBtnClick);
    connect(CancelMarkUpBitBtn, &QPushButton::clicked, this, &TFlashMarkupForm::CancelMarkUpBitBtnClick);
    column->addWidget(FlashNumbersPanel);

    setWidget(body);
    // Must follow the creation of all widgets, since it sets the button texts and draws the legend
    // and the bars.
    ApplyTexts();
    // A 606-pixel flash space panel inside the frame.
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    resize(606 + 2 * frame, 230 + title + frame);
}

// Redraws as well as relabelling, because the legend pictures, bar hints and area numbers carry
// text too. It leaves the button states alone.
void TFlashMarkupForm::ApplyTexts() {
    setWindowTitle(L(84));
    ClearMarkUpBitBtn->setText(L(152));
    ApplyMarkUpBitBtn->setText(L(154));
    CancelMarkUpBitBtn->setText(L(155));
    DrawLegend();
    DrawAreas();
}

// The editor takes the directory first, as both calls below read from it. UpdateButtons is needed
// because the new record can change whether the layout may be applied.
void TFlashMarkupForm::SetRecord(const TPetravoxAbsConfigCell* directory, bool readValid) {
    editor_.SetRecord(directory, readValid);
    ApplyTexts();
    UpdateButtons();
}

// Drawing and mouse handling must use this same width, or a grabbed boundary would not lie where
// its bar is drawn.
int TFlashMarkupForm::PanelWidth() const { return FlashSpacePanel->width(); }

void TFlashMarkupForm::DrawLegend() {
    const auto legend = FlashMarkupLegend(LegendPanel->width(), LegendPanel->height(), kLegendFont, kLegendFontSize);
    for (std::size_t i = 0; i < 4; ++i) {
        auto* img = static_cast<LegendImage*>(LegendImages[i]);
        img->setGeometry(legend[i].Left, 0, legend[i].Width, legend[i].Height);
        img->SetPicture(legend[i].Picture);
    }
}

// keepBitmaps only skips the explicit repaint; positions, visibility, hints and numbers are
// refreshed either way.
void TFlashMarkupForm::DrawAreas(bool keepBitmaps) {
    const FlashAreaBars bars = FlashMarkupBars(editor_.Directory(), PanelWidth());
    const int top = 3;
    // Leaves 3 pixels above and below: a 40-pixel panel gives bars 34 high. The max keeps a very
    // low panel from producing a negative height.
    const int height = std::max(0, FlashSpacePanel->height() - 6);
    for (std::size_t i = 0; i < 4; ++i) {
        QWidget* bar = SpaceImages[i];
        bar->setGeometry(bars[i].Left, top, bars[i].Width, height);
        // An area with no width is hidden altogether, though its numbers still appear in the
        // labels below.
        bar->setVisible(bars[i].Width > 0);
        bar->setToolTip(QString::fromStdString(FlashAreaHint(editor_.Directory(), static_cast<FlashArea>(i))));
        if (!keepBitmaps) bar->update();
        // The same numbers in words below the bars, behind a swatch of the area's colour.
        const QColor colour = SchemeColour(kFlashAreaColours[i]);
        // The numbers are escaped because the label reads rich text, so a "<" or "&" in them shows
        // as a character. Passing both arguments to one arg call keeps a "%1" inside the second
        // from being replaced.
        AreaNumberLabels[i]->setText(
            QString("<span style=\"color:%1\">\u25A0</span> %2")
                .arg(colour.name(), QString::fromStdString(FlashAreaNumbers(editor_.Directory(), static_cast<FlashArea>(i)))
                                        .toHtmlEscaped()));
    }
}

// Also governs the warning line: it hides any refusal message left by a drag, or puts the
// invalid-directory message in its place.
void TFlashMarkupForm::UpdateButtons() {
    ApplyMarkUpBitBtn->setEnabled(editor_.CanApply());
    if (editor_.CanApply()) {
        WarningLabel->hide();
    } else {
        WarningLabel->setText(
            "The memory directory read from the instrument is not valid; the default layout is shown. "
            "Clear the memory to write a valid layout.");
        WarningLabel->show();
    }
}

void TFlashMarkupForm::resizeEvent(QResizeEvent* event) {
    // The base class goes first so that the body is laid out before the drawing code reads the
    // panel sizes.
    QMdiSubWindow::resizeEvent(event);
    DrawLegend();
    DrawAreas();
}

void TFlashMarkupForm::ClearMarkUpBitBtnClick() {
    // A "No" leaves the layout untouched. After a "Yes" the window stays open, showing the cleared
    // layout with its buttons re-evaluated.
    if (!dialogs_.AskYesNo(this, "Warning", L(153))) return;
    editor_.Clear();
    DrawAreas();
    UpdateButtons();
}

void TFlashMarkupForm::ApplyMarkUpBitBtnClick() {
    if (!editor_.CanApply()) return;
    // An unchanged layout closes without a question. If the user declines, the window stays open
    // with the edits intact, since Accept has not run.
    if (editor_.Changed()) {
        if (!dialogs_.AskYesNo(this, "Warning", L(153))) return;
        editor_.Accept();
        DrawAreas();
    }
    emit CloseRequested();
}

void TFlashMarkupForm::CancelMarkUpBitBtnClick() {
    // Comes before the signal, so whoever handles CloseRequested finds the edit already cancelled.
    editor_.Cancel();
    emit CloseRequested();
}

void TFlashMarkupForm::FlashSpaceMouseDown(int x) { editor_.MouseDown(x, PanelWidth()); }

void TFlashMarkupForm::FlashSpaceMouseMove(int x) {
    if (editor_.Dragging()) {
        // MouseMove reports whether the drag changed something to draw, so moves without effect
        // cost no redraw.
        if (editor_.MouseMove(x, PanelWidth())) DrawAreas();
        // A boundary that stops short of the mouse says which records hold it.
        if (!editor_.Refusal().empty()) {
            WarningLabel->setText(QString::fromStdString(editor_.Refusal()));
            WarningLabel->show();
        } else {
            // Once the boundary follows the mouse again, this removes the refusal text and
            // restores whatever warning the layout itself calls for.
            UpdateButtons();
        }
        // The cursor is left alone during a drag, even when the mouse runs ahead of a boundary
        // that has stopped.
        return;
    }
    FlashSpacePanel->setCursor(editor_.ResizeCursorAt(x, PanelWidth()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

// Does not touch the warning line: a refusal shown at the end of a drag stays readable until a
// later drag move, a clear or a new record updates it.
void TFlashMarkupForm::FlashSpaceMouseUp() { editor_.MouseUp(); }
