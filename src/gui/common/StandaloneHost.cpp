/*
 * Makes the shared dialogs and hosts document windows for a program without a main frame. Windows
 * are tracked by guarded pointers that turn null when a window is destroyed, so closing one needs
 * no notice to the host. With an MDI area the area decides which window is active; without one,
 * the order of adding does.
 */
#include "gui/common/StandaloneHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/common/ColorSchemeSelectorForm.h"
#include "gui/common/Dialogs.h"
#include "gui/common/ProgressForm.h"
#include "gui/common/ReadProblem.h"
#include "gui/common/SignalViewTypeForm.h"
#include "gui/common/SmoothControlForm.h"

SharedForms MakeSharedForms(QWidget* owner, Dialogs* dialogs, const QString& programDir,
                            calderix::SettingsStore* settings) {
    SharedForms s;
    s.owner = owner;
    s.dialogs = dialogs;
    s.programDir = programDir;
    s.settings = settings;
    s.colorSelector = new TColorSchemeSelectorForm(owner);
    s.signalView = new TSignalViewTypeForm(owner, programDir);
    s.smoothControl = new TSmoothControlForm(owner);
    s.progress = new TProgressForm(owner);
    // The kinds come last, so that each receives the struct with the owner, settings and common
    // dialogs already filled in.
    for (const DocumentKind& k : DocumentKinds())
        if (k.makeSharedForms) k.makeSharedForms(s);
    return s;
}

StandaloneHost::StandaloneHost(const SharedForms& shared, calderix::TColorScheme* scheme, QMdiArea* area)
    : shared_(shared), scheme_(scheme), area_(area) {
    // Only the host's own copy of the struct is changed. It points back to this object, so windows
    // given it must not use it after the host is gone.
    shared_.host = this;
}

QWidget* StandaloneHost::DialogParent() { return area_ ? static_cast<QWidget*>(area_) : shared_.owner; }

void StandaloneHost::AddWindow(QMdiSubWindow* window) {
    // Drops the entries of windows destroyed since the last call.
    windows_.removeAll(nullptr);
    windows_ << window;
    for (const FrameTool& t : FrameTools())
        if (t.attach) t.attach(window, shared_);
    if (area_) area_->addSubWindow(window);
    window->show();
    if (area_) area_->setActiveSubWindow(window);
}

QList<QMdiSubWindow*> StandaloneHost::Windows() const {
    QList<QMdiSubWindow*> out;
    for (const auto& w : windows_)
        if (w) out << w.data();
    return out;
}

QMdiSubWindow* StandaloneHost::ActiveWindow() const {
    if (area_) return area_->activeSubWindow();
    // The newest window still alive counts as active: after adding A, B and C and destroying C,
    // the answer is B.
    const auto all = Windows();
    return all.isEmpty() ? nullptr : all.back();
}

void StandaloneHost::ReportReadProblem(const std::exception& e) {
    if (shared_.dialogs) shared_.dialogs->Error(DialogParent(), "File read error", ReadProblemMessage(e, ReadOutcome::ShowsWhatWasRead));
}
