#pragma once
// Windows without the main window: the shared forms of a program made as
// children of any widget, and a DocumentHost that shows windows in an MDI
// area of the caller's (or on their own), has no instrument and reports a
// read problem at once. Tests, benchmarks and a combination window shown on
// its own open documents through the kinds' rows with it.
#include <QList>
#include <QPointer>

#include "gui/common/DocumentKinds.h"

class QMdiArea;

// The dialogs every kind shares and each kind's own single instances, as
// children of `owner`: what the frame makes at start, for a program without one.
SharedForms MakeSharedForms(QWidget* owner, Dialogs* dialogs, const QString& programDir,
                            calderix::SettingsStore* settings = nullptr);

class StandaloneHost : public DocumentHost {
public:
    StandaloneHost(const SharedForms& shared, calderix::TColorScheme* scheme, QMdiArea* area = nullptr);

    const SharedForms& Shared() const override { return shared_; }
    calderix::TColorScheme* Scheme() const override { return scheme_; }
    QWidget* DialogParent() override;
    void AddWindow(QMdiSubWindow* window) override;
    void UpdateCommands() override {}
    QList<QMdiSubWindow*> Windows() const override;
    QMdiSubWindow* ActiveWindow() const override;
    void ReportReadProblem(const std::exception& e) override;
    bool DevicePresent() const override { return false; }
    calderix::TPetravoxUSB* Link() override { return nullptr; }
    const calderix::TPetravoxAbsConfigCell* Directory() const override { return nullptr; }
    bool CheckInstrumentAfter(std::uint8_t) override { return false; }
    void FollowLinkAfter(std::uint8_t) override {}
    void ToggleRecordButton(calderix::FileKind) override {}
    bool DirectoryValid() const override { return false; }
    bool RereadInstrumentRecords() override { return false; }
    void InstrumentLost() override {}

private:
    SharedForms shared_;
    calderix::TColorScheme* scheme_;
    QMdiArea* area_;
    QList<QPointer<QMdiSubWindow>> windows_;
};
