#pragma once
// Tells the user when a filter plug-in stopped working in its host process
// and was switched off: one message per filter, shown on the window thread
// once the call that met the crash has returned (the window keeps its samples).
#include <QObject>

#include "gui/common/DocumentKinds.h"

class Dialogs;
class QWidget;

class PluginFailureMessages : public QObject {
    Q_OBJECT
public:
    // Lives as long as `frame` (its parent); only one is installed at a time.
    PluginFailureMessages(QWidget* frame, Dialogs& dialogs);
    ~PluginFailureMessages() override;

private:
    QWidget* frame_;
    Dialogs& dialogs_;
};

// The frame tool that installs the messages for the frame's life.
FrameTool PluginFailureFrameTool();
