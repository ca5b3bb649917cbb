/*
 * Adds a velocity command to the band, combination and A-scan windows and ties it to a result
 * form. Each tool is a child of its window: the command makes an estimate (a curve fit, a focus
 * sweep or a known thickness) and hands it to the form with ShowEstimate, and the form's applier,
 * undoer and storer reach back into the window's record. They fetch that record anew on each call
 * and test it for null rather than keep it. Only the focus sweep runs as a background job, so its
 * tool has to stop the job before it goes.
 */
#include "gui/velocity/VelocityWindowTools.h"

#include "gui/common/BackgroundJob.h"

#include <QAction>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/BandOverlay.h"
#include "core/velocity/DiffractionFit.h"
#include "core/velocity/FocusSweep.h"
#include "core/velocity/ThicknessVelocity.h"
#include "gui/common/SharedForms.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/config/EditParForms.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/velocity/ProbeCalibrationsForm.h"
#include "gui/velocity/VelocityTools.h"

using namespace calderix;

namespace {
// The changed mark after Undo: as it was before Apply, unless the applied
// values were saved since, when the window now differs from its file.
bool UndoneMark(const QWidget* window, bool changedBeforeApply) {
    return RecordChanged(window) ? changedBeforeApply : true;
}
// The window's status bar says where its depths now come from.
void ShowWindowDepth(QWidget* window, const TPetravoxConfigCell& config) {
    ShowDepthOrigin(window->findChild<QStatusBar*>(), DepthOf(config));
}
}  // namespace

// ---- band ----

BandCurveOverlayWidget::BandCurveOverlayWidget(QWidget* surface, TBandControlForm* form)
    : QWidget(surface), form_(form) {
    setObjectName("VelocityCurveOverlay");
    // The overlay covers the whole surface, so clicks have to pass through it to the band image
    // below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(surface->rect());
}

void BandCurveOverlayWidget::paintEvent(QPaintEvent*) {
    if (!estimate_ || !form_->Band() || !form_->Band()->Config) return;
    QWidget* surface = parentWidget();
    if (geometry() != surface->rect()) setGeometry(surface->rect());
    const BandCurveOverlay o = CurveOverlay(BandPictureOf(*form_->Band()), *estimate_, surface->width(), surface->height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fitted curve in a colour no gradation uses, over a dark outline so
    // it stands out on light and dark grades alike.
    for (const auto& run : o.curve) {
        // Each run gets its own path, so no line joins the end of one run to the start of the
        // next. The 4 wide pen goes first and the 2 wide one over it, which leaves 1 of outline on
        // each side.
        QPainterPath path;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const QPointF pt(run[i].x, run[i].y);
            if (i == 0) path.moveTo(pt);
            else path.lineTo(pt);
        }
        p.setPen(QPen(QColor(0, 0, 0, 160), 4));
        p.drawPath(path);
        p.setPen(QPen(QColor(255, 0, 255), 2));
        p.drawPath(path);
    }
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(0, 255, 0));
    for (const auto& pt : o.picks) p.drawEllipse(QPointF(pt.x, pt.y), 2.5, 2.5);
}

BandVelocityTool::BandVelocityTool(TBandControlForm* form, const SharedForms&) : QObject(form), form_(form) {
    setObjectName("VelocityTool");
    FitVelocityHere = new QAction(VelocityText(450), this);
    FitVelocityHere->setObjectName("FitVelocityHere");
    form->BScanPopupMenu()->addSeparator();
    form->BScanPopupMenu()->addAction(FitVelocityHere);
    connect(FitVelocityHere, &QAction::triggered, this, [this] { FitAt(menuAt_.x(), menuAt_.y()); });
    // The menu opens where the user clicked: remember the point first.
    form->BandSurface()->installEventFilter(this);
    overlay_ = new BandCurveOverlayWidget(form->BandSurface(), form);
    overlay_->show();
    result_ = new VelocityResultForm(form, false);
    // The curve and its picks belong to the dialog: closing it takes them off the band.
    connect(result_, &QDialog::finished, this, [this] { overlay_->SetEstimate(nullptr); });
    result_->applier = [this](const VelocityEstimate& e, VelocityValues& previous) {
        TBandDataCell* band = form_->Band();
        if (!band || !band->Config) return std::string("the window holds no band");
        std::string error = ApplyEstimate(*band->Config, e, &previous);
        if (error.empty()) {
            form_->Redraw(true);
            ShowWindowDepth(form_, *band->Config);
            // The mark has to be read before MarkRecordChanged sets it; the other way round Undo
            // would take the record for one that was changed before Apply.
            changedBefore_ = RecordChanged(form_);
            MarkRecordChanged(form_);
        }
        return error;
    };
    result_->undoer = [this](const VelocityValues& previous) {
        if (form_->Band() && form_->Band()->Config && ApplyValues(*form_->Band()->Config, previous).empty()) {
            form_->Redraw(true);
            ShowWindowDepth(form_, *form_->Band()->Config);
            MarkRecordChanged(form_, UndoneMark(form_, changedBefore_));
        }
    };
    result_->storer = [this] {
        const TBandDataCell* band = form_->Band();
        if (!band || !band->Config) return QString("the window holds no band");
        // The depth origin is read from the configuration, not from the estimate in the form, so
        // what gets stored is what the record uses now.
        return StoreProbeCalibration(*band->Config, DepthOf(*band->Config), form_->windowTitle());
    };
}

// The filter sits on the band surface, so pos() is in surface coordinates, as FitAt expects. Qt
// calls it before the surface handles the event, which puts the click in menuAt_ before the menu
// can open. The event is passed on, not consumed.
bool BandVelocityTool::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) menuAt_ = static_cast<QContextMenuEvent*>(event)->pos();
    if (event->type() == QEvent::Resize && watched == form_->BandSurface())
        overlay_->setGeometry(form_->BandSurface()->rect());
    return QObject::eventFilter(watched, event);
}

void BandVelocityTool::FitAt(int x, int y) {
    TBandDataCell* band = form_->Band();
    if (!band || !band->Config || band->AScans.empty()) return;
    const BandPicture picture = BandPictureOf(*band);
    const int w = form_->BandSurface()->width(), h = form_->BandSurface()->height();
    const int ascan = XToAScan(picture, x, w);
    const double sample = YToSample(picture, y, h);
    result_->ShowEstimate(FitDiffractionCurve(*band, ascan, sample));
    // The overlay keeps a pointer to the form's own estimate, not a copy, so ShowEstimate comes
    // first and the pointer is cleared when the dialog finishes. A local estimate here would leave
    // it dangling.
    overlay_->SetEstimate(&result_->Estimate());
    overlay_->raise();
}

// ---- combination ----

QBoxLayout* LayoutHolding(QLayout* root, QWidget* w) {
    // Depth first: a box that holds the widget itself is returned before its children are
    // searched. An item that is a widget has no layout() and is skipped, so layouts inside nested
    // widgets are not entered.
    if (!root) return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(w) >= 0) return box;
    for (int i = 0; i < root->count(); ++i)
        if (QLayout* child = root->itemAt(i)->layout())
            if (QBoxLayout* found = LayoutHolding(child, w)) return found;
    return nullptr;
}

// shared_ is a reference, so the SharedForms passed in must outlive the tool.
CombinatVelocityTool::CombinatVelocityTool(TCombinatControlForm* form, const SharedForms& shared)
    : QObject(form), form_(form), shared_(shared) {
    setObjectName("VelocityTool");
    sweep_ = new BackgroundJob(this);
    sweep_->SetProgressInterval(50);
    // result_ is set further down; the lambda can use it because no sweep starts before the
    // constructor has ended.
    sweep_->progressed = [this](int done, int total) { result_->ShowRunning(done, total); };
    // The new button goes right after the start button, in whichever box layout holds that one. If
    // there is no start button, it becomes a child of the form's widget without a place in a
    // layout.
    auto* start = form->findChild<QPushButton*>("StartTomogrBitBtn");
    QWidget* box = start ? start->parentWidget() : form->widget();
    FindVelocityBitBtn = new QPushButton(VelocityText(451), box);
    FindVelocityBitBtn->setObjectName("FindVelocityBitBtn");
    if (QBoxLayout* l = start ? LayoutHolding(box->layout(), start) : nullptr)
        l->insertWidget(l->indexOf(start) + 1, FindVelocityBitBtn);
    connect(FindVelocityBitBtn, &QPushButton::clicked, this, &CombinatVelocityTool::FindVelocityClick);
    // A run shows its progress in the caption and sets it back afterwards.
    connect(form, &TCombinatControlForm::ReconstructionEnded, this, [this] {
        // changed_ is true from a successful Apply to a successful Undo, so the mark comes back
        // after a run only while an estimate is in force.
        if (changed_) MarkRecordChanged(form_);
    });
    result_ = new VelocityResultForm(form, true);
    result_->canceller = [this] { Cancel(); };
    result_->storer = [this] {
        const TCombinatDataCell* rec = form_->Record();
        if (!rec || !rec->Config || !rec->Config->Calibration) return QString("nothing is applied");
        return StoreProbeCalibration(*rec->Config, rec->Config->Calibration->model, form_->windowTitle());
    };
    result_->applier = [this](const VelocityEstimate& e, VelocityValues& previous) {
        TCombinatDataCell* rec = form_->Record();
        if (!rec) return std::string("the window holds no acquisition");
        // A running reconstruction blocks both Apply and Undo, so neither changes the record's
        // values under it.
        if (form_->Reconstructing()) return std::string("a reconstruction is running");
        std::string error = ApplyEstimate(*rec, e, &previous);
        if (error.empty()) {
            form_->ShowParameters();
            ShowDepthOrigin(form_->findChild<QStatusBar*>(), rec->Depth());
            // Set before the reconstruction below starts, since the handler of ReconstructionEnded
            // reads it to renew the mark.
            changed_ = true;
            changedBefore_ = RecordChanged(form_);
            MarkRecordChanged(form_);
            // The tomogram follows the new velocity and delay.
            if (rec->CanReconstruct()) form_->StartTomogrBitBtnClick();
        }
        return error;
    };
    result_->undoer = [this](const VelocityValues& previous) {
        TCombinatDataCell* rec = form_->Record();
        if (!rec || form_->Reconstructing() || !ApplyValues(*rec, previous).empty()) return;
        form_->ShowParameters();
        ShowDepthOrigin(form_->findChild<QStatusBar*>(), rec->Depth());
        // Cleared before the new run, or its end would mark the record again even where Undo has
        // just taken the mark away.
        changed_ = false;
        MarkRecordChanged(form_, UndoneMark(form_, changedBefore_));
        if (rec->CanReconstruct()) form_->StartTomogrBitBtnClick();
    };
}

// sweep_ is a child object, which QObject deletes only after this class's own part is gone. Its
// callbacks use the tool's members, so the job is stopped here, while the tool is still whole.
CombinatVelocityTool::~CombinatVelocityTool() { sweep_->Stop(); }

bool CombinatVelocityTool::Running() const { return sweep_->Running(); }

void CombinatVelocityTool::Cancel() { sweep_->Cancel(); }

// A second click during a sweep does nothing. An incomplete record is answered with an estimate
// that carries only a method and a refusal text, so the form is given it the same way as a result.
void CombinatVelocityTool::FindVelocityClick() {
    if (Running()) return;
    TCombinatDataCell* rec = form_->Record();
    if (!rec) return;
    VelocityEstimate refused;
    refused.method = VelocityMethod::Focus;
    if (!rec->IsComplete()) {
        refused.refusal = "the acquisition is not complete: all 630 pairs are needed";
        result_->ShowEstimate(refused);
        return;
    }
    // The worker reads its own copy: the window may change its record meanwhile.
    auto copy = std::make_shared<TCombinatDataCell>();
    copy->CopyFrom(*rec);
    FindVelocityBitBtn->setEnabled(false);
    result_->ShowRunning(0, 1);
    // Both lambdas share this object: the worker fills it and the end callback hands it to Done.
    // The shared pointers keep it and the copied record alive after this method has returned.
    auto estimate = std::make_shared<VelocityEstimate>();
    sweep_->Start(
        [copy, estimate](BackgroundJob::Control& c) {
            FocusOptions o;
            o.cancel = c.CancelFlag();
            o.progress = [&c](int done, int total) { c.Progress(done, total); };
            *estimate = FindVelocityByFocus(*copy, o);
        },
        [this, estimate](const std::string&) { Done(*estimate); });
}

void CombinatVelocityTool::Done(const VelocityEstimate& e) {
    FindVelocityBitBtn->setEnabled(true);
    result_->ShowEstimate(e);
    // Emitted last, after the form has been given the new estimate and the button works again.
    emit Finished();
}

// ---- A-scan ----

AScanVelocityTool::AScanVelocityTool(TDXBaseDrawForm* form, const SharedForms& shared)
    : QObject(form), form_(form), shared_(shared) {
    setObjectName("VelocityTool");
    VelocityFromThickness = new QAction(VelocityText(452), this);
    VelocityFromThickness->setObjectName("VelocityFromThickness");
    if (QMenu* menu = form->AScanPopupMenu()) {
        menu->addSeparator();
        menu->addAction(VelocityFromThickness);
    }
    connect(VelocityFromThickness, &QAction::triggered, this, &AScanVelocityTool::VelocityFromThicknessClick);
    result_ = new VelocityResultForm(form, false);
    result_->applier = [this](const VelocityEstimate& e, VelocityValues& previous) {
        TSingleAScanDataCell* a = form_->Record();
        if (!a || !a->Config) return std::string("the window holds no A-scan");
        std::string error = ApplyEstimate(*a->Config, e, &previous);
        if (error.empty()) {
            form_->Redraw(false);
            ShowWindowDepth(form_, *a->Config);
            changedBefore_ = RecordChanged(form_);
            MarkRecordChanged(form_);
        }
        return error;
    };
    result_->undoer = [this](const VelocityValues& previous) {
        TSingleAScanDataCell* a = form_->Record();
        if (a && a->Config && ApplyValues(*a->Config, previous).empty()) {
            form_->Redraw(false);
            ShowWindowDepth(form_, *a->Config);
            MarkRecordChanged(form_, UndoneMark(form_, changedBefore_));
        }
    };
    result_->storer = [this] {
        const TSingleAScanDataCell* a = form_->Record();
        if (!a || !a->Config) return QString("the window holds no A-scan");
        return StoreProbeCalibration(*a->Config, DepthOf(*a->Config), form_->windowTitle());
    };
}

void AScanVelocityTool::VelocityFromThicknessClick() {
    if (!shared_.dialogs || !form_->Record()) return;
    TEditFloatParForm dialog(form_);
    // The menu text may end in an ellipsis, as one character or as three dots: "Velocity from
    // thickness…" becomes the title "Velocity from thickness".
    dialog.setWindowTitle(VelocityText(452).remove(QChar(0x2026)).remove("...").trimmed());
    const auto mm = dialog.Edit(*shared_.dialogs, VelocityText(457), 1.0, 10000.0, 200.0);
    if (mm) EstimateFor(*mm);
}

// Takes the thickness directly, so an estimate can be made without the dialog; hence its own check
// of the record.
void AScanVelocityTool::EstimateFor(double thicknessMm) {
    TSingleAScanDataCell* a = form_->Record();
    if (!a) return;
    // The namespace has to be written out: inside this class the plain name finds the QAction
    // member VelocityFromThickness, which hides the function in spite of the using directive.
    result_->ShowEstimate(calderix::VelocityFromThickness(*a, thicknessMm));
}
