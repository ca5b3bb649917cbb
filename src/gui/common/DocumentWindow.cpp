/*
 * Reaches document windows through a run-time cast to DocumentWindow, so a plain subwindow or null
 * takes the neutral way out: no commands, free to be replaced, an empty name. Printing starts from
 * a DocumentWindow and runs the report form it prepares.
 */
#include "gui/common/DocumentWindow.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "gui/common/Dialogs.h"
#include "gui/common/RecordChange.h"
#include "gui/common/ReportFillPaperForm.h"

DocumentWindow* AsDocumentWindow(QMdiSubWindow* window) { return dynamic_cast<DocumentWindow*>(window); }

calderix::DocumentCommands CommandsOf(const QMdiSubWindow* window) {
    if (const auto* d = dynamic_cast<const DocumentWindow*>(window)) return d->Commands();
    return {};
}

bool MayReplaceWindow(QMdiSubWindow* window, Dialogs& dialogs, QWidget* parent, const QString& replacement,
                      bool unsavedCounts) {
    DocumentWindow* d = AsDocumentWindow(window);
    if (!d) return true;
    return MayReplaceRecord(
        window, dialogs, parent, replacement,
        [window, d] {
            // SaveDocument returns nothing, so success is read from the window afterwards: still
            // marked unsaved or changed counts as not saved.
            d->SaveDocument();
            return !MarkedUnsaved(window) && !RecordChanged(window);
        },
        unsavedCounts);
}

void PrintDocument(DocumentWindow& window, Dialogs& dialogs, bool preview) {
    ReportFillPaperForm* form = window.PrepareReport();
    if (!form) return;
    // The preview goes through the fill-in dialog too, its Preview button the
    // default: the header, notes, object and operator can be filled in first.
    if (preview) form->PrintPreviewReportBitBtn->setDefault(true);
    dialogs.Exec(form);
    // Undone after the dialog closes, or a plain print with the same form would start on Preview.
    if (preview) form->PrintPreviewReportBitBtn->setDefault(false);
}

std::function<QString()> SuggestedNameOf(QMdiSubWindow* window) {
    // QPointer turns null when the window is destroyed, so the returned function may outlive it.
    return [w = QPointer<QMdiSubWindow>(window)] {
        const DocumentWindow* d = w ? dynamic_cast<const DocumentWindow*>(w.data()) : nullptr;
        return d ? d->SuggestedFileName() : QString();
    };
}
