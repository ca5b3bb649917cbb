#pragma once
// What a document window serves of the frame's commands, and how. A window
// class derives from DocumentWindow next to QMdiSubWindow; the frame enables
// Save, Save As, the exports, the copies and the report commands from
// Commands() and CanReport() through the one rule of core/common/Commands.h,
// and each of its handlers is one call on the active window.
#include <QString>
#include <functional>

#include "core/common/Commands.h"

class Dialogs;
class QMdiSubWindow;
class QWidget;
class ReportFillPaperForm;

class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;
    virtual calderix::DocumentCommands Commands() const = 0;

    // File > Save: writes the record, asking for the file where the kind does.
    virtual void SaveDocument() {}
    // File > Save As: the same record under a name the user chooses, with the
    // kind's extension; always asks.
    virtual void SaveDocumentAs() { SaveDocument(); }
    // File > Export: SEG-Y, raw 16-bit binary (reversed: low byte first) and CSV.
    virtual void ExportDocumentSegy() {}
    virtual void ExportDocumentBinary(bool reversed) {}
    virtual void ExportDocumentCsv() {}
    // Edit > Copy image and Copy data.
    virtual void CopyDocumentImage() {}
    virtual void CopyDocumentData() {}
    // The report: the window's fill-in dialog holding its record, or null
    // after telling the user why no report can be made.
    virtual ReportFillPaperForm* PrepareReport() { return nullptr; }
    // Whether the window holds what a report needs, for enabling the commands.
    virtual bool CanReport() const { return false; }
    // The file name a save, export or report dialog suggests for the record
    // (kind, number and configuration name; no folder, no extension); empty: none.
    virtual QString SuggestedFileName() const { return {}; }
    // Edit > Undo (Ctrl+Z): takes back the last change to the record's
    // samples or view (a filter pass, the smoothing); one level at least.
    // False when there is nothing to take back.
    virtual bool CanUndo() const { return false; }
    virtual bool Undo() { return false; }
};

// The window as a DocumentWindow, or null.
DocumentWindow* AsDocumentWindow(QMdiSubWindow* window);

// The commands a window serves; none for a window that is not a DocumentWindow.
calderix::DocumentCommands CommandsOf(const QMdiSubWindow* window);

// Before `window` gives way to another record (`replacement` names it,
// "Band 3"): a changed record, or (`unsavedCounts`) one that cannot be read
// again, is asked about as on exit: Save (the window's own Save), Discard or
// Cancel. True: go ahead. The caller reads the new record before it closes
// anything, so an empty or unreadable record never costs the open window.
bool MayReplaceWindow(QMdiSubWindow* window, Dialogs& dialogs, QWidget* parent, const QString& replacement,
                      bool unsavedCounts = false);

// File > Print... and File > Print preview...: the window's report dialog,
// with its Preview button the default for the preview.
void PrintDocument(DocumentWindow& window, Dialogs& dialogs, bool preview);

// What a report dialog prepared for `window` suggests as its PDF's name: the
// window's suggestion while it lives.
std::function<QString()> SuggestedNameOf(QMdiSubWindow* window);
