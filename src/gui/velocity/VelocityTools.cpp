/*
 * Supplies the velocity tools' texts, attaches a tool to each kind of window that has one, and
 * runs the form that shows a velocity estimate. VelocityFrameTool bundles the callbacks through
 * which the main frame attaches tools, adds menus and changes their language. The form does not
 * change a record itself: it calls applier, undoer, storer and canceller, which its owner sets.
 * previous_ carries its state: it is set while an estimate is applied, and Apply, Undo and Store
 * depend on it.
 */
#include "gui/velocity/VelocityTools.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "core/settings/Language.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/velocity/AcquisitionCheckPanel.h"
#include "gui/velocity/ProbeCalibrationsForm.h"
#include "gui/velocity/VelocityWindowTools.h"

using namespace calderix;

// The language's own text wins and the English one below stands in when that is empty. With no
// language text, 453 gives "Apply"; a number in neither place gives an empty string, so a new text
// needs a case here to have a fallback.
QString VelocityText(int n) {
    const QString text = QString::fromStdString(LangText(static_cast<std::uint16_t>(n)));
    if (!text.isEmpty()) return text;
    switch (n) {
        case 450: return "Fit velocity here";
        case 451: return "Find velocity";
        case 452: return "Velocity from thickness…";
        case 453: return "Apply";
        case 454: return "Undo";
        case 455: return "Cancel";
        case 456: return "Velocity";
        case 457: return "Thickness, mm";
        case 458: return "Sharpness";
        case 459: return "Velocity, m/s";
        case 460: return "Finding the velocity…";
        case 461: return "coarse";
        case 462: return "fine";
        case 463: return "Acquisition check";
        case 464: return "Time zero";
        case 465: return "Leave out lost elements";
        case 466: return "left out";
        case 467: return "Element";
        case 468: return "good";
        case 469: return "weak";
        case 470: return "lost";
        case 471: return "not judged";
        case 472: return "Running the focus sweep…";
        case 473: return "Applied to the velocity and the SAFT delay.";
        case 474: return "Checked once all readings are in.";
        // The ellipsis suits the menu entry; ProbeCalibrationsForm strips it from this text and
        // from 538 for its window titles.
        case 536: return "Probe calibrations…";
        case 537: return "Store for this probe";
        case 538: return "Rename…";
        case 539: return "Delete";
        case 540: return "Close";
        case 541: return "Name";
        case 542: return "Probe";
        case 543: return "Velocity, m/s";
        case 544: return "Time zero, µs";
        case 545: return "How";
        case 546: return "Made";
        case 547: return "Calibration name";
        case 548: return "&Tools";
        // Returned with %1, %2 and %3 still in it; filling them is left to the caller.
        case 549: return "The probe's stored calibration \u201c%1\u201d is applied: %2 m/s, SAFT delay %3 µs.";
        default: return {};
    }
}

void AttachVelocityTools(QMdiSubWindow* window, const SharedForms& shared) {
    // A window that already has a direct child of this name is left alone, so attaching twice adds
    // no second tool. The search skips deeper children.
    if (!window || window->findChild<QObject*>("VelocityTool", Qt::FindDirectChildrenOnly)) return;
    // The first cast that fits decides, and a window that fits none gets no tool.
    if (auto* band = qobject_cast<TBandControlForm*>(window))
        new BandVelocityTool(band, shared);
    else if (auto* combination = qobject_cast<TCombinatControlForm*>(window))
        new AcquisitionCheckTool(combination, new CombinatVelocityTool(combination, shared));
    else if (auto* ascan = qobject_cast<TDXBaseDrawForm*>(window))
        new AScanVelocityTool(ascan, shared);
}

FrameTool VelocityFrameTool() {
    FrameTool t;
    t.name = "Velocity";
    t.attach = &AttachVelocityTools;
    // The stored probe calibrations: the user's file, and Tools › Probe calibrations.
    t.addMenus = [](QMainWindow* frame, Dialogs* dialogs, const QString& configDir) {
        // Opening the store here fills it before the user can reach the menu entry. The current
        // folder is read at this moment, so a later change of folder does not move the store.
        ProbeCalibrationStore::Program().Open(QDir::currentPath(), configDir);
        AddProbeCalibrationsMenu(frame, dialogs);
    };
    // A language switch relabels the Tools menu and its entry.
    t.relabel = [](QWidget* frame) {
        // Both are looked up by object name, which stays the same when the title changes language.
        if (auto* tools = frame->findChild<QMenu*>("Tools1")) tools->setTitle(VelocityText(548));
        if (auto* item = frame->findChild<QAction*>("ProbeCalibrationsItem")) item->setText(VelocityText(536));
    };
    return t;
}

// ---- the result form ----

VelocityResultForm::VelocityResultForm(QWidget* parent, bool withChart) : QDialog(parent) {
    // Without a chart the series, chart view, progress bar and Cancel button are not created,
    // which is why ShowEstimate and ShowRunning test those pointers before use.
    setObjectName("VelocityResultForm");
    setWindowTitle(VelocityText(456));
    setModal(false);
    auto* v = new QVBoxLayout(this);
    VelocityEstimateLabel = new QLabel(this);
    VelocityEstimateLabel->setObjectName("VelocityEstimateLabel");
    VelocityEstimateLabel->setWordWrap(true);
    VelocityEstimateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    VelocityEstimateLabel->setMinimumWidth(360);
    v->addWidget(VelocityEstimateLabel);
    if (withChart) {
        auto* chart = new QChart;
        chart->setTitle(VelocityText(458));
        coarse_ = new QLineSeries;
        coarse_->setName(VelocityText(461));
        fine_ = new QLineSeries;
        fine_->setName(VelocityText(462));
        chart->addSeries(coarse_);
        chart->addSeries(fine_);
        auto* x = new QValueAxis;
        x->setTitleText(VelocityText(459));
        x->setLabelFormat("%.0f");
        auto* y = new QValueAxis;
        y->setTitleText(VelocityText(458));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        // attachAxis works only when the series and the axis are already in the same chart, so
        // this comes after addSeries and addAxis.
        for (QLineSeries* s : {coarse_, fine_}) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
        SharpnessChartView = new QChartView(chart, this);
        SharpnessChartView->setObjectName("SharpnessChartView");
        SharpnessChartView->setRenderHint(QPainter::Antialiasing);
        SharpnessChartView->setMinimumSize(480, 300);
        v->addWidget(SharpnessChartView, 1);
        VelocityProgressBar = new QProgressBar(this);
        VelocityProgressBar->setObjectName("VelocityProgressBar");
        v->addWidget(VelocityProgressBar);
    }
    auto* buttons = new QHBoxLayout;
    VelocityApplyButton = new QPushButton(VelocityText(453), this);
    VelocityApplyButton->setObjectName("VelocityApplyButton");
    VelocityUndoButton = new QPushButton(VelocityText(454), this);
    VelocityUndoButton->setObjectName("VelocityUndoButton");
    buttons->addStretch(1);
    if (withChart) {
        VelocityCancelButton = new QPushButton(VelocityText(455), this);
        VelocityCancelButton->setObjectName("VelocityCancelButton");
        buttons->addWidget(VelocityCancelButton);
        // The callback is looked up at the click, so the owner may set canceller after the form is
        // built.
        connect(VelocityCancelButton, &QPushButton::clicked, this, [this] {
            if (canceller) canceller();
        });
    }
    buttons->addWidget(VelocityApplyButton);
    buttons->addWidget(VelocityUndoButton);
    VelocityStoreButton = new QPushButton(VelocityText(537), this);
    VelocityStoreButton->setObjectName("VelocityStoreButton");
    VelocityStoreButton->setEnabled(false);
    buttons->addWidget(VelocityStoreButton);
    connect(VelocityStoreButton, &QPushButton::clicked, this, &VelocityResultForm::StoreClick);
    v->addLayout(buttons);
    connect(VelocityApplyButton, &QPushButton::clicked, this, &VelocityResultForm::ApplyClick);
    connect(VelocityUndoButton, &QPushButton::clicked, this, &VelocityResultForm::UndoClick);
    VelocityApplyButton->setEnabled(false);
    VelocityUndoButton->setEnabled(false);
}

// A refused estimate yields only its refusal. Otherwise the time zero and the velocity take a line
// each, and a note follows after a blank line.
QString VelocityResultForm::EstimateText() const {
    const VelocityEstimate& e = estimate_;
    if (!e.ok) return QString::fromStdString(e.refusal);
    QString text = QString::fromStdString(TimeZeroLine(e)) + "\n" + QString::fromStdString(VelocityLine(e));
    if (!e.note.empty()) text += "\n\n" + QString::fromStdString(e.note);
    return text;
}

// Shows a finished estimate and starts a new apply cycle. Resetting previous_ means Undo refers
// only to an apply made from this estimate, and Apply is offered only if the estimate is ok.
void VelocityResultForm::ShowEstimate(const VelocityEstimate& e) {
    estimate_ = e;
    previous_.reset();
    VelocityEstimateLabel->setText(EstimateText());
    VelocityApplyButton->setEnabled(e.ok);
    VelocityUndoButton->setEnabled(false);
    VelocityStoreButton->setEnabled(false);
    if (VelocityCancelButton) VelocityCancelButton->setEnabled(false);
    if (VelocityProgressBar) VelocityProgressBar->setValue(VelocityProgressBar->maximum());
    if (fine_ && coarse_) {
        auto fill = [](QLineSeries* s, const FocusMap& m) {
            QList<QPointF> points;
            // Entry i is the best value for velocities[i], so the two lists are walked with one
            // index. replace swaps out all points, so an earlier estimate's curve does not remain.
            const auto best = m.BestPerVelocity();
            for (std::size_t i = 0; i < best.size(); ++i) points.append(QPointF(m.velocities[i], best[i]));
            s->replace(points);
        };
        fill(coarse_, e.coarseFocus);
        fill(fine_, e.focus);
        auto axes = SharpnessChartView->chart()->axes();
        // The start values are reversed on purpose: with two empty maps x1 stays below x0 and the
        // axes are left as they are, as they also are with a single velocity. For velocities 3000
        // to 5000 and a peak of 2, the ranges become 3000 to 5000 and 0 to 2.1; a peak of 0 gives
        // 0 to 1.
        double x0 = 1e9, x1 = 0, y1 = 0;
        for (const FocusMap* m : {&e.coarseFocus, &e.focus}) {
            const auto best = m->BestPerVelocity();
            for (std::size_t i = 0; i < best.size(); ++i) {
                x0 = std::min(x0, m->velocities[i]);
                x1 = std::max(x1, m->velocities[i]);
                y1 = std::max(y1, best[i]);
            }
        }
        if (x1 > x0) {
            SharpnessChartView->chart()->axes(Qt::Horizontal).front()->setRange(x0, x1);
            SharpnessChartView->chart()->axes(Qt::Vertical).front()->setRange(0, y1 > 0 ? y1 * 1.05 : 1);
        }
    }
    show();
    raise();
}

void VelocityResultForm::ShowRunning(int done, int total) {
    if (VelocityProgressBar) {
        // A total of 0 would make the range 0 to 0, which Qt draws as a busy bar with no position;
        // the maximum of at least 1 avoids that.
        VelocityProgressBar->setRange(0, std::max(total, 1));
        VelocityProgressBar->setValue(done);
    }
    if (VelocityCancelButton) VelocityCancelButton->setEnabled(true);
    VelocityApplyButton->setEnabled(false);
    VelocityUndoButton->setEnabled(false);
    VelocityEstimateLabel->setText(VelocityText(460));
    show();
}

void VelocityResultForm::ApplyClick() {
    // The test of previous_ blocks a second apply, which would replace the values to go back to
    // with the applied ones.
    if (!estimate_.ok || previous_ || !applier) return;
    VelocityValues previous;
    const std::string error = applier(estimate_, previous);
    // On an error the message goes under the estimate, previous_ stays unset and Apply stays
    // enabled, so the user can try again.
    if (!error.empty()) {
        VelocityEstimateLabel->setText(EstimateText() + "\n\n" + QString::fromStdString(error));
        return;
    }
    previous_ = previous;
    VelocityApplyButton->setEnabled(false);
    VelocityUndoButton->setEnabled(true);
    // Store stays disabled when the owner has set no storer.
    VelocityStoreButton->setEnabled(static_cast<bool>(storer));
}

void VelocityResultForm::StoreClick() {
    if (!previous_ || !storer) return;
    // The text is built from the estimate each time, so storing twice replaces the message and
    // does not add a second one.
    VelocityEstimateLabel->setText(EstimateText() + "\n\n" + storer());
    adjustSize();
}

void VelocityResultForm::UndoClick() {
    if (!previous_ || !undoer) return;
    // The undoer needs the saved values, so previous_ is reset only afterwards. The estimate
    // itself is kept, and Apply can be used again.
    undoer(*previous_);
    previous_.reset();
    VelocityApplyButton->setEnabled(estimate_.ok);
    VelocityUndoButton->setEnabled(false);
    VelocityStoreButton->setEnabled(false);
}
