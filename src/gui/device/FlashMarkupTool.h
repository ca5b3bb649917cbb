#pragma once
// The flash markup command of the frame: FlashMarkupToolButton opens the
// editor on the instrument's memory directory and, when it closes with an
// accepted change, writes the edited directory to the instrument; the record
// menus then follow the directory read back, whatever the write answered.
#include <QObject>
#include <QPointer>

#include "gui/common/DocumentKinds.h"
#include "gui/device/FlashMarkupForm.h"

class QToolButton;

class FlashMarkupTool : public QObject {
    Q_OBJECT
public:
    FlashMarkupTool(DocumentHost& host, QToolButton* button);

    // Toggles the editor; closing it writes an accepted change.
    void FlashMarkupExecute();
    // Closes an open editor without writing anything (the instrument has gone).
    void CloseUnwritten();

    QPointer<TFlashMarkupForm> FlashMarkupWindow;
    int FlashMarkupMarker = 0;

private:
    bool WriteFlashMarkup(TFlashMarkupForm& window);
    DocumentHost& host_;
    QToolButton* button_;
};

// The frame's flash markup command, or null.
FlashMarkupTool* FlashMarkupToolOf(const QObject* frame);

FrameTool FlashMarkupFrameTool();
