#include "gui/plugins/PluginFailureMessages.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "core/plugins/HostedFilter.h"
#include "gui/common/Dialogs.h"

namespace {
// The frame whose messages the plug-in host's handler shows (the last one made).
PluginFailureMessages* installed = nullptr;
}  // namespace

PluginFailureMessages::PluginFailureMessages(QWidget* frame, Dialogs& dialogs)
    : QObject(frame), frame_(frame), dialogs_(dialogs) {
    installed = this;
    QPointer<PluginFailureMessages> self(this);
    calderix::HostedFilter::SetFailureHandler([self](const std::string& fileName, const std::string& why) {
        // From whatever thread ran the filter, after the call has returned.
        QMetaObject::invokeMethod(
            self.data(),
            [self, fileName, why] {
                if (!self) return;
                self->dialogs_.Error(self->frame_, "Filter",
                                     QString::fromStdString(calderix::HostedFilter::SwitchedOffMessage(fileName, why)));
            },
            Qt::QueuedConnection);
    });
}

PluginFailureMessages::~PluginFailureMessages() {
    if (installed != this) return;  // a later frame has taken over
    installed = nullptr;
    calderix::HostedFilter::SetFailureHandler({});
}

FrameTool PluginFailureFrameTool() {
    FrameTool t;
    t.name = "PluginFailures";
    // A crashed filter plug-in is said once, over the frame.
    t.start = [](QMainWindow* frame, Dialogs& dialogs) { new PluginFailureMessages(frame, dialogs); };
    return t;
}
