#pragma once
// What a document window tells the main window about the commands it
// serves. A window class derives from DocumentWindow next to QMdiSubWindow;
// the main window enables Save, the exports and the copies from it through
// the one rule of core/common/Commands.h.
#include "core/common/Commands.h"

class QMdiSubWindow;

class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;
    virtual calderix::DocumentCommands Commands() const = 0;
    // The frame's Save, SEG-Y export and copy commands, for a window that
    // serves them itself; false when it does not (the frame then goes on).
    virtual bool SaveDocument() { return false; }
    virtual bool ExportDocumentSegy() { return false; }
    virtual bool CopyDocumentImage() { return false; }
    virtual bool CopyDocumentData() { return false; }
    // Edit > Undo (Ctrl+Z): takes back the last change to the record's
    // samples or view (a filter pass, the smoothing); one level at least.
    // False when there is nothing to take back.
    virtual bool CanUndo() const { return false; }
    virtual bool Undo() { return false; }
};

// The active window as a DocumentWindow, or null.
DocumentWindow* AsDocumentWindow(QMdiSubWindow* window);

// The commands a window serves; none for a window that is not a DocumentWindow.
calderix::DocumentCommands CommandsOf(const QMdiSubWindow* window);
