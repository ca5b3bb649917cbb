/*
 * Shows how well each array element took part in an acquisition and puts the velocity and time
 * zero derived from it into the record. When the form reports a complete acquisition, RunCheck
 * fills the check result and then tries up to three sources of values: the record's own estimate,
 * the probe's stored calibration and, for lack of a direct wave, the velocity tool's focus search,
 * whose answer arrives later in FocusFinished. The state shared by these paths is previous_, the
 * values Undo returns to, and stored_, set only while the values in use come from a stored
 * calibration. Applying, undoing or changing the left-out elements writes to the record first and
 * then starts a reconstruction if one is possible. Show rebuilds the panel from that state, so it
 * has to run after a change to it.
 */
#include "gui/velocity/AcquisitionCheckPanel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolTip>

#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/AcquisitionCheck.h"
#include "gui/common/RecordChange.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/velocity/VelocityTools.h"
#include "gui/velocity/VelocityWindowTools.h"
#include "gui/velocity/ProbeCalibrationsForm.h"

using namespace calderix;

namespace {

// Side of one cell in pixels. CellRect and ElementAt both scale by it, so a click finds the
// element that is drawn there; six cells span 102 pixels.
constexpr int kCell = 17;

// Unknown has no case of its own: it takes the grey of the default branch, as would a value added
// to the enumeration later.
QColor HealthColour(ElementHealth h) {
    switch (h) {
        case ElementHealth::Good: return {60, 170, 75};
        case ElementHealth::Weak: return {235, 170, 40};
        case ElementHealth::Lost: return {205, 45, 45};
        default: return {170, 170, 170};
    }
}

QString HealthName(ElementHealth h) {
    switch (h) {
        case ElementHealth::Good: return VelocityText(468);
        case ElementHealth::Weak: return VelocityText(469);
        case ElementHealth::Lost: return VelocityText(470);
        default: return VelocityText(471);
    }
}

}  // namespace

// ---- the grid ----

ElementHealthGrid::ElementHealthGrid(QWidget* parent) : QWidget(parent) {
    setObjectName("ElementHealthGrid");
    setFixedSize(sizeHint());
    setMouseTracking(true);
}

// Keeps the pointer and not a copy, so the check must stay alive as long as the grid may paint or
// show a tooltip. Null means nothing has been checked yet, and the cells are then painted as
// Unknown.
void ElementHealthGrid::SetCheck(const AcquisitionCheck* check, const ElementSet& leftOut) {
    check_ = check;
    leftOut_ = leftOut;
    update();
}

// Elements count from 1 and run down the columns: element 9 gives column 8 / 6 = 1 and row 8 % 6 =
// 2, so its cell starts at (17, 34). A number out of range gives an empty rectangle.
QRect ElementHealthGrid::CellRect(int element) const {
    if (element < 1 || element > kArrayElements) return {};
    const int col = (element - 1) / 6, row = (element - 1) % 6;  // u across, v down
    return {col * kCell, row * kCell, kCell, kCell};
}

// The inverse of CellRect, with 0 for a point on no element: (20, 40) gives column 1 and row 2, so
// 1 * 6 + 2 + 1 = 9. Negative coordinates are turned away before the division, because -5 / 17
// truncates to 0 and would count as the first column.
int ElementHealthGrid::ElementAt(QPoint p) const {
    if (p.x() < 0 || p.y() < 0) return 0;
    const int col = p.x() / kCell, row = p.y() / kCell;
    if (col > 5 || row > 5) return 0;
    return col * 6 + row + 1;
}

void ElementHealthGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(8);
    p.setFont(f);
    for (int e = 1; e <= kArrayElements; ++e) {
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so a
        // 16-pixel rectangle keeps it inside its 17-pixel cell.
        const QRect r = CellRect(e).adjusted(0, 0, -1, -1);
        const ElementHealth h = check_ ? check_->elements[static_cast<std::size_t>(e - 1)].health : ElementHealth::Unknown;
        p.fillRect(r, HealthColour(h));
        p.setPen(QColor(40, 40, 40));
        p.drawRect(r);
        p.setPen(h == ElementHealth::Weak || h == ElementHealth::Unknown ? Qt::black : Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(e));
        // The cross is independent of the health colour: an element with good signals can be left
        // out by hand, and a lost one can still be in use.
        if (leftOut_.test(static_cast<std::size_t>(e - 1))) {
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
            p.drawLine(r.topRight() + QPoint(-2, 2), r.bottomLeft() + QPoint(2, -2));
        }
    }
}

void ElementHealthGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const int e = ElementAt(event->position().toPoint())) emit ElementClicked(e);
}

bool ElementHealthGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int e = ElementAt(help->pos());
        // Off the cells or before a check there is nothing to tell; a tip still open from another
        // cell is hidden, and the event counts as handled.
        if (e == 0 || !check_) {
            QToolTip::hideText();
            return true;
        }
        const ElementCheck& c = check_->elements[static_cast<std::size_t>(e - 1)];
        QString text = QString("%1 %2: %3").arg(VelocityText(467)).arg(e).arg(HealthName(c.health));
        // An Unknown element gets its name only, without figures. Coupling is a fraction shown in
        // per cent, so 0.834 reads as 83 %.
        if (c.health != ElementHealth::Unknown)
            text += QString(", %1 %, %2 µs, %3/35").arg(std::lround(100 * c.coupling)).arg(c.residual, 0, 'f', 2).arg(c.pairsFound);
        if (leftOut_.test(static_cast<std::size_t>(e - 1))) text += " — " + VelocityText(466);
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

// ---- the tool ----

AcquisitionCheckTool::AcquisitionCheckTool(TCombinatControlForm* form, CombinatVelocityTool* velocity)
    : QObject(form), form_(form), velocity_(velocity) {
    setObjectName("AcquisitionCheckTool");
    AcquisitionCheckGroupBox = new QGroupBox(VelocityText(463));
    AcquisitionCheckGroupBox->setObjectName("AcquisitionCheckGroupBox");
    auto* h = new QHBoxLayout(AcquisitionCheckGroupBox);
    h->setContentsMargins(4, 2, 4, 2);
    HealthGrid = new ElementHealthGrid(AcquisitionCheckGroupBox);
    h->addWidget(HealthGrid, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    AcquisitionCheckLabel = new QLabel(AcquisitionCheckGroupBox);
    AcquisitionCheckLabel->setObjectName("AcquisitionCheckLabel");
    AcquisitionCheckLabel->setWordWrap(true);
    // One width whatever it says: the window is sized to the panel once.
    AcquisitionCheckLabel->setFixedWidth(210);
    AcquisitionCheckLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AcquisitionCheckLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A refusal and what stood in for it can run to many lines: they scroll
    // in a box of the grid's height instead of making the row taller (and
    // the tomogram above it smaller).
    auto* textBox = new QScrollArea(AcquisitionCheckGroupBox);
    textBox->setObjectName("AcquisitionCheckTextArea");
    textBox->setFrameShape(QFrame::NoFrame);
    textBox->setWidgetResizable(true);
    textBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textBox->setWidget(AcquisitionCheckLabel);
    // The label keeps its full 210 pixels when the vertical scroll bar appears; without the extra
    // width its right edge would be cut off, as sideways scrolling is off.
    textBox->setFixedWidth(AcquisitionCheckLabel->width() + textBox->verticalScrollBar()->sizeHint().width());
    textBox->setFixedHeight(4 * AcquisitionCheckLabel->fontMetrics().lineSpacing() + 2);
    v->addWidget(textBox);
    auto* buttons = new QHBoxLayout;
    ApplyButton = new QPushButton(VelocityText(453), AcquisitionCheckGroupBox);
    ApplyButton->setObjectName("AcquisitionCheckApplyButton");
    UndoButton = new QPushButton(VelocityText(454), AcquisitionCheckGroupBox);
    UndoButton->setObjectName("AcquisitionCheckUndoButton");
    StoreButton = new QPushButton(VelocityText(537), AcquisitionCheckGroupBox);
    StoreButton->setObjectName("AcquisitionCheckStoreButton");
    buttons->addWidget(ApplyButton);
    buttons->addWidget(UndoButton);
    v->addLayout(buttons);
    v->addWidget(StoreButton);
    LeaveOutLostBox = new QCheckBox(VelocityText(465), AcquisitionCheckGroupBox);
    LeaveOutLostBox->setObjectName("LeaveOutLostBox");
    v->addWidget(LeaveOutLostBox);
    v->addStretch(1);
    h->addLayout(v);
    ApplyButton->setEnabled(false);
    UndoButton->setEnabled(false);
    StoreButton->setEnabled(false);
    LeaveOutLostBox->setEnabled(false);
    AcquisitionCheckLabel->setText(VelocityText(474));

    // Beside the reconstruction's parameters, in the window's bottom row.
    if (QWidget* group = form->TomographControlGroupBox; group && group->parentWidget())
        if (QBoxLayout* l = LayoutHolding(group->parentWidget()->layout(), group))
            l->insertWidget(l->indexOf(group) + 1, AcquisitionCheckGroupBox);
    // The group box was created without a parent, and only insertion into the layout gives it one.
    // Without this fallback, making it visible below would open it as a window of its own.
    if (!AcquisitionCheckGroupBox->parentWidget()) AcquisitionCheckGroupBox->setParent(form->widget());
    // A tomogram file holds no signals to check.
    AcquisitionCheckGroupBox->setVisible(form->ParametersEditable());
    // The panel widens the row; a window already shown makes room for it.
    if (form->isVisible() && form->ParametersEditable()) form->ShowControlGroupsWhole();

    ElementsLeftOutLabel = new QLabel;
    ElementsLeftOutLabel->setObjectName("ElementsLeftOutLabel");
    if (form->TomogramStatusBar) form->TomogramStatusBar->addPermanentWidget(ElementsLeftOutLabel);

    connect(ApplyButton, &QPushButton::clicked, this, &AcquisitionCheckTool::ApplyClick);
    connect(UndoButton, &QPushButton::clicked, this, &AcquisitionCheckTool::UndoClick);
    connect(StoreButton, &QPushButton::clicked, this, &AcquisitionCheckTool::StoreClick);
    // Ticking adds the lost elements to the set and unticking takes just those out. With 3 left
    // out by hand and 7 and 12 lost, on gives 3, 7, 12 and off gives 3 again. The toggled signal
    // also fires when code changes the box, which is why Show blocks it.
    connect(LeaveOutLostBox, &QCheckBox::toggled, this, [this](bool on) {
        ElementSet s = form_->Record() ? form_->Record()->ElementsLeftOut : ElementSet{};
        const ElementSet lost = check_.Lost();
        SetLeftOut(on ? (s | lost) : (s & ~lost));
    });
    connect(HealthGrid, &ElementHealthGrid::ElementClicked, this, &AcquisitionCheckTool::ToggleElement);
    connect(form, &TCombinatControlForm::AcquisitionCompleted, this, &AcquisitionCheckTool::RunCheck);
    // Remembers which values the user chose, so that ApplyClick does not overwrite them and
    // ApplyStoredCalibration stays out of the way. Nothing here clears the flags, so they also
    // hold for later acquisitions in the same window.
    connect(form, &TCombinatControlForm::ParameterEdited, this, [this](CombinatParameter p) {
        if (p == CombinatParameter::LongitVelocity || p == CombinatParameter::TransvVelocity) velocityEdited_ = true;
        if (p == CombinatParameter::SaftDelay) delayEdited_ = true;
    });
    if (velocity_) connect(velocity_, &CombinatVelocityTool::Finished, this, &AcquisitionCheckTool::FocusFinished);
    Show();
}

// Compares the exact class: the file windows derive from TCombinatControlForm, so a cast to it
// would succeed for them as well.
bool AcquisitionCheckTool::Live() const {
    // The window of an acquisition, not of a file.
    return form_->metaObject() == &TCombinatControlForm::staticMetaObject;
}

// Starts afresh for new readings. The undo values and the stored calibration belong to the
// previous ones and must go first, since ApplyClick refuses to work while previous_ is set without
// stored_. After that, previous_ tells whether ApplyClick really took the estimate.
void AcquisitionCheckTool::RunCheck() {
    TCombinatDataCell* rec = form_->Record();
    if (!rec || !form_->ParametersEditable()) return;
    check_ = CheckAcquisition(*rec);
    const bool first = !checked_;
    checked_ = true;
    previous_.reset();
    stored_.reset();
    stored_note_.clear();
    focusFallback_ = false;
    if (check_.directWave && Live()) ApplyClick();
    // A live acquisition the check gave nothing it could take, or a file
    // without values of its own: the probe's stored calibration stands in.
    if (!previous_) ApplyStoredCalibration();
    // The rfind call with position 0 tests whether the refusal begins with the text for a missing
    // direct wave. Other refusals do not start the focus search.
    if (!check_.directWave && check_.estimate.refusal.rfind(kNoDirectWaveText, 0) == 0 && velocity_ &&
        !velocity_->Running()) {
        // Set before the search starts, so that FocusFinished recognises the result even if the
        // signal comes during the call.
        focusFallback_ = true;
        velocity_->FindVelocityClick();
    }
    Show();
    // The panel now says what it found: the window makes room for it once.
    if (first && form_->isVisible()) form_->ShowControlGroupsWhole();
}

// Returns true only when a calibration was put into the record. An edit of either the velocity or
// the delay rules it out as a whole, whereas ApplyClick keeps the edited value and still takes the
// other. When none is applied, the reason given goes into the panel's note.
bool AcquisitionCheckTool::ApplyStoredCalibration() {
    TCombinatDataCell* rec = form_->Record();
    if (!rec || previous_ || velocityEdited_ || delayEdited_ || form_->Reconstructing()) return false;
    VelocityValues before;
    std::string error;
    const ProbeCalibration* c = ApplyProbeCalibration(*rec, ProbeCalibrationStore::Program().calibrations, &before, &error);
    if (!c) {
        stored_note_ = QString::fromStdString(error);
        return false;
    }
    stored_ = *c;
    previous_ = before;
    // Kept so that UndoClick can give a file window back the changed state it had before.
    changedBefore_ = RecordChanged(form_);
    // A file opened is not changed by reading it with its probe's calibration.
    if (Live()) MarkRecordChanged(form_);
    form_->ShowParameters();
    // A file opened without a tomogram only gets the new values; one that has a tomogram is
    // reconstructed so that picture and values agree.
    if (Live() || !rec->ResultData.empty()) Reconstruct();
    return true;
}

// Only a calibration whose depth origin is an estimate from the record can be stored, so one that
// came from the store is not written back as if it had been measured here. The text returned is
// shown as the panel's note.
void AcquisitionCheckTool::StoreClick() {
    const TCombinatDataCell* rec = form_->Record();
    if (!rec || !rec->Config || !rec->Config->Calibration || rec->Depth().origin != DepthOrigin::Estimate) return;
    stored_note_ = StoreProbeCalibration(*rec->Config, rec->Config->Calibration->model, form_->windowTitle());
    Show();
}

// The velocity tool also finishes searches the user started; focusFallback_ singles out the one
// begun by RunCheck and is cleared so that its result is used once.
void AcquisitionCheckTool::FocusFinished() {
    if (!focusFallback_ || !velocity_ || !velocity_->Result()) return;
    focusFallback_ = false;
    const VelocityEstimate& e = velocity_->Result()->Estimate();
    // The focus sweep's answer stands in for the direct wave's.
    check_.estimate.note = e.ok ? e.note : e.refusal;
    if (e.ok) {
        // Copied first, because the assignment below replaces the whole estimate, refusal
        // included, and the note still has to say why the direct wave was not used.
        const std::string refusal = check_.estimate.refusal;
        check_.estimate = e;
        check_.estimate.note = refusal + "; by the focus of the echoes instead";
        // A live window takes the answer at once. In a file window it is only offered, through the
        // Apply button that Show enables.
        if (Live()) ApplyClick();
    }
    Show();
}

// With previous_ set and stored_ empty, the record's own estimate is already in use; applying it
// again would overwrite the undo values with the estimate itself.
void AcquisitionCheckTool::ApplyClick() {
    TCombinatDataCell* rec = form_->Record();
    if (!rec || (previous_ && !stored_) || !check_.estimate.ok || form_->Reconstructing()) return;
    // The record's own estimate takes the place of its probe's calibration.
    if (stored_) {
        // Goes back to the values from before the calibration, so that the copy taken next holds
        // those. If the record had 5900, the calibration 5850 and the estimate 5920, Undo then
        // returns to 5900 and not to 5850. An empty string from ApplyValues means success.
        if (!ApplyValues(*rec, *previous_).empty()) return;
        previous_.reset();
        stored_.reset();
    }
    const VelocityValues before = CurrentValues(*rec);
    VelocityValues values = ValuesOf(check_.estimate, before);
    // What the user set in the window's fields stays.
    if (velocityEdited_) values.velocity = before.velocity;
    if (delayEdited_) values.timeZero = before.timeZero;
    const std::string error = ApplyValues(*rec, values);
    if (!error.empty()) {
        // Show is not called on this path, as it builds the label's text anew and would wipe out
        // the appended error.
        AcquisitionCheckLabel->setText(AcquisitionCheckLabel->text() + "\n" + QString::fromStdString(error));
        return;
    }
    previous_ = before;
    changedBefore_ = RecordChanged(form_);
    MarkRecordChanged(form_);
    form_->ShowParameters();
    Reconstruct();
    Show();
}

// Undoes an applied estimate and a stored calibration alike, since both leave their earlier values
// in previous_. If those values cannot be set, previous_ stays and Undo can be tried again.
void AcquisitionCheckTool::UndoClick() {
    TCombinatDataCell* rec = form_->Record();
    if (!rec || !previous_ || form_->Reconstructing()) return;
    if (!ApplyValues(*rec, *previous_).empty()) return;
    previous_.reset();
    stored_.reset();
    // A live acquisition keeps its changed mark; a file window returns to the mark it had before
    // the values were applied.
    if (!Live()) MarkRecordChanged(form_, changedBefore_);
    form_->ShowParameters();
    Reconstruct();
    Show();
}

// Both the check box and the grid end up here. When the change is refused, Show still has to run,
// because the box has already flipped and must be set back to what the record holds.
void AcquisitionCheckTool::SetLeftOut(const ElementSet& elements) {
    TCombinatDataCell* rec = form_->Record();
    if (!rec || rec->ElementsLeftOut == elements || form_->Reconstructing()) {
        Show();
        return;
    }
    rec->ElementsLeftOut = elements;
    MarkRecordChanged(form_);
    // Without an existing tomogram there is nothing to bring up to date, so the set is just kept
    // in the record.
    if (!rec->ResultData.empty() && rec->IsComplete()) Reconstruct();
    Show();
}

// Element numbers start at 1 and bits at 0, so element 1 flips bit 0; the range check keeps the
// index within the set.
void AcquisitionCheckTool::ToggleElement(int element) {
    TCombinatDataCell* rec = form_->Record();
    if (!rec || element < 1 || element > kArrayElements || !form_->ParametersEditable()) return;
    ElementSet s = rec->ElementsLeftOut;
    s.flip(static_cast<std::size_t>(element - 1));
    SetLeftOut(s);
}

// Does nothing if the record is incomplete, cannot be reconstructed or has a run going, so callers
// need not test for that themselves.
void AcquisitionCheckTool::Reconstruct() {
    TCombinatDataCell* rec = form_->Record();
    if (rec && rec->IsComplete() && rec->CanReconstruct() && !form_->Reconstructing()) form_->StartTomogrBitBtnClick();
}

// Works from the current state alone and can be called at any time, also without a record. The
// left-out list, the depth origin and the Store button are brought up to date even before the
// first check; the rest waits for one.
void AcquisitionCheckTool::Show() {
    const TCombinatDataCell* rec = form_->Record();
    const ElementSet leftOut = rec ? rec->ElementsLeftOut : ElementSet{};
    HealthGrid->SetCheck(checked_ ? &check_ : nullptr, leftOut);
    const QString leftText = QString::fromStdString(ElementsLeftOutText(leftOut));
    ElementsLeftOutLabel->setText(leftText);
    ElementsLeftOutLabel->setVisible(!leftText.isEmpty());
    if (rec) ShowDepthOrigin(form_->findChild<QStatusBar*>(), rec->Depth());
    // The conditions of StoreClick, and in addition a calibration store that can be written to.
    StoreButton->setEnabled(rec && rec->Config && rec->Config->Calibration &&
                            rec->Depth().origin == DepthOrigin::Estimate &&
                            ProbeCalibrationStore::Program().readOnlyReason.isEmpty());
    if (!checked_) {
        ApplyButton->setEnabled(false);
        UndoButton->setEnabled(false);
        LeaveOutLostBox->setEnabled(false);
        return;
    }
    const VelocityEstimate& e = check_.estimate;
    QString text;
    if (e.ok) {
        text = QString::fromStdString(VelocityLine(e) + "\n" + TimeZeroLine(e));
        if (!check_.directWave) text += "\n" + QString::fromStdString(e.note);
        if (previous_ && !stored_) text += "\n" + VelocityText(473);
    } else {
        text = QString::fromStdString(e.refusal);
        if (focusFallback_) text += "\n" + VelocityText(472);
        else if (!e.note.empty()) text += "\n" + QString::fromStdString(e.note);
    }
    // What the record reads with comes first, why it does after.
    if (stored_ && rec)
        text = VelocityText(549).arg(QString::fromStdString(stored_->name)).arg(rec->Velocity()).arg(rec->SAFTDelay) +
               "\n" + text;
    if (!stored_note_.isEmpty()) text += "\n" + stored_note_;
    AcquisitionCheckLabel->setText(text);
    AcquisitionCheckLabel->setToolTip(QString::fromStdString(AcquisitionCheckLine(check_) + "\n" + e.note));
    // Matches the guard in ApplyClick: an estimate may replace a stored calibration but not
    // itself.
    ApplyButton->setEnabled(e.ok && (!previous_ || stored_));
    UndoButton->setEnabled(previous_.has_value());
    const ElementSet lost = check_.Lost();
    LeaveOutLostBox->setEnabled(lost.any());
    LeaveOutLostBox->setText(lost.any() ? VelocityText(465) + QString(" (%1)").arg(QString::fromStdString(ElementListText(lost)))
                                        : VelocityText(465));
    // Without the blocker, setChecked would emit toggled and so call SetLeftOut, changing the
    // record from a mere refresh.
    const QSignalBlocker block(LeaveOutLostBox);
    // Ticked only if every lost element is left out: with 7 and 12 lost, leaving out 7 alone does
    // not tick it, while 3, 7 and 12 does. The test for any lost element is needed because an
    // empty set would pass the comparison.
    LeaveOutLostBox->setChecked(lost.any() && (leftOut & lost) == lost);
}
