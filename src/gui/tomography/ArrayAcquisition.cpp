#include "gui/tomography/ArrayAcquisition.h"

#include <QAction>
#include <QMdiArea>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>

#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatWindow.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/LangActions.h"
#include "gui/common/RecordChange.h"
#include "gui/tomography/ArrayAcquisitionRun.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

constexpr int kFirstTickMs = 1000;
constexpr int kTickMs = 100;

// What a fresh acquisition starts with: a 400 mm square section at 2 mm pixels.
constexpr std::uint16_t kFreshSide = 200;
constexpr double kFreshStep = 2.0;

// The one acquisition sequence of core, with its messages to the user.
ArrayAcquisitionRun Acquisition(DocumentHost& host) {
    return ArrayAcquisitionRun(*host.Link(), *host.Shared().dialogs, host.DialogParent());
}

QString AcquisitionCaption() { return L(170).isEmpty() ? QString("Acquisition") : L(170); }

}  // namespace

ArrayAcquisition::ArrayAcquisition(DocumentHost& host, QToolButton* button)
    : QObject(button), host_(host), button_(button), timer_(new QTimer(this)) {
    setObjectName("ArrayAcquisition");
    timer_->setObjectName("CombinatTimer");
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &ArrayAcquisition::CombinatTimerTimer);
    button_->setCheckable(true);
    connect(button_, &QToolButton::clicked, this, &ArrayAcquisition::ArrayCombinatoreToolButtonClick);
}

void ArrayAcquisition::ArrayCombinatoreToolButtonClick() {
    if (ArrayCombinatoreMarker == 1) {
        if (CombinationWindow) CombinationWindow->close();
        CombinationWindow = nullptr;
        ArrayCombinatoreMarker = 0;
        button_->setChecked(false);
        return;
    }
    if (!host_.DevicePresent()) {
        button_->setChecked(false);
        return;
    }
    TCombinatDataCell temp;
    temp.CreateAScans();
    temp.EnsureConfig(nullptr);
    temp.ResultWidth = kFreshSide;
    temp.ResultHeight = kFreshSide;
    temp.ReconstrStep = kFreshStep;
    // Without the instrument's configuration there is no acquisition and no window.
    const bool running = Acquisition(host_).Start(temp, true);
    if (temp.Acquisition.state == AcquisitionState::NoConfiguration) {
        button_->setChecked(false);
        return;
    }
    auto* w = new TCombinatControlForm(host_.Shared());
    CombinationWindow = w;
    MarkUnsaved(w, true);
    // Closed by any means, the window releases the button (unless another took its place).
    QObject* self = w;
    connect(w, &QObject::destroyed, this, [this, self] {
        if (QObject* tracked = reinterpret_cast<const QPointer<QObject>&>(CombinationWindow).data();
            tracked && tracked != self)
            return;
        ArrayCombinatoreMarker = 0;
        button_->setChecked(false);
    });
    ArrayCombinatoreMarker = 1;
    button_->setChecked(true);
    connect(w, &TCombinatControlForm::ReAcquireRequested, this, &ArrayAcquisition::ReAcquireCombination);
    host_.AddWindow(w);
    w->SetCombination(&temp, host_.Scheme());
    w->RefreshWindow();
    if (running) timer_->start(kFirstTickMs);
}

void ArrayAcquisition::CombinatTimerTimer() {
    // A tick that arrives while the previous one still runs (a message box
    // of the link shown inside a reading runs the event loop) is skipped:
    // it would find the link busy, and two ticks at once would count one
    // reading twice and run the count past its last slot.
    if (inTick_) return;
    const QScopedValueRollback<bool> running(inTick_, true);
    // Only the live window takes readings, and only while it is the window in
    // front of the frame. That is the MDI area's current window: its active
    // window is none at all while another program (or a top-level window of
    // this one) has the keyboard, which stopped acquisitions in mid-run.
    TCombinatControlForm* w = CombinationWindow;
    QMdiArea* area = w ? w->mdiArea() : nullptr;
    if (!w || !area || area->currentSubWindow() != w || w->Record()->AScanCount > kPairCount) return;
    if (!host_.DevicePresent() || host_.Link()->USBStatus() == 0) {
        timer_->stop();
        Acquisition(host_).Abandon(*w->Record(), "The instrument was disconnected during the acquisition.");
        w->RefreshWindow();
        return;
    }
    if (Acquisition(host_).Tick(*w->Record())) {
        timer_->stop();
        // An acquisition that stopped because the instrument went: the frame shows it gone.
        if (!w->Record()->IsComplete() && (!host_.DevicePresent() || host_.Link()->USBStatus() == 0))
            host_.InstrumentLost();
    }
    w->RefreshWindow();
    timer_->setInterval(kTickMs);
}

void ArrayAcquisition::ReAcquireCombination(TCombinatControlForm* w) {
    if (!w) return;
    // The acquisition in the window cannot be read again: asked about first.
    if (!MayReplaceWindow(w, *host_.Shared().dialogs, host_.DialogParent(), LangOr(431, "a new acquisition"), true)) {
        w->ReGetDataBitBtn->setEnabled(true);
        return;
    }
    if (!host_.DevicePresent()) {
        host_.Shared().dialogs->Error(host_.DialogParent(), AcquisitionCaption(),
                                      "The instrument is not connected; the A-scans in the window are kept.");
        w->ReGetDataBitBtn->setEnabled(true);
        return;
    }
    const bool running = Acquisition(host_).Start(*w->Record(), false);
    MarkUnsaved(w, true);
    w->RefreshWindow();
    if (running) timer_->start(kFirstTickMs);
}

ArrayAcquisition* ArrayAcquisitionOf(const QObject* frame) {
    return frame ? frame->findChild<ArrayAcquisition*>("ArrayAcquisition") : nullptr;
}
