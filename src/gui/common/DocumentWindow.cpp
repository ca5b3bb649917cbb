#include "gui/common/DocumentWindow.h"

#include <QMdiSubWindow>
#include <QPointer>

#include "gui/common/Dialogs.h"
#include "gui/common/ReportFillPaperForm.h"

DocumentWindow* AsDocumentWindow(QMdiSubWindow* window) { return dynamic_cast<DocumentWindow*>(window); }

calderix::DocumentCommands CommandsOf(const QMdiSubWindow* window) {
    if (const auto* d = dynamic_cast<const DocumentWindow*>(window)) return d->Commands();
    return {};
}

void PrintDocument(DocumentWindow& window, Dialogs& dialogs, bool preview) {
    ReportFillPaperForm* form = window.PrepareReport();
    if (!form) return;
    if (preview)
        form->PreviewNow();
    else
        dialogs.Exec(form);
}

std::function<QString()> SuggestedNameOf(QMdiSubWindow* window) {
    return [w = QPointer<QMdiSubWindow>(window)] {
        const DocumentWindow* d = w ? dynamic_cast<const DocumentWindow*>(w.data()) : nullptr;
        return d ? d->SuggestedFileName() : QString();
    };
}
