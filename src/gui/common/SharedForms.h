#pragma once
// What every document window reaches of the program: the dialogs seam, the
// notifier and the progress window, the single instances of the dialogs all
// kinds share, the program's folder and settings, and the frame that shows
// windows (none for a window built on its own). A kind's own single-instance
// dialogs (its filters and its report) are children of `owner`, made once by
// the kind's row and found by their object names.
#include <QString>
#include <QWidget>

class Dialogs;
class DocumentHost;
class GuiNotifier;
class TColorSchemeSelectorForm;
class TProgressForm;
class TSignalViewTypeForm;
class TSmoothControlForm;

namespace calderix {
class SettingsStore;
}

struct SharedForms {
    Dialogs* dialogs = nullptr;
    GuiNotifier* notifier = nullptr;
    TProgressForm* progress = nullptr;
    calderix::SettingsStore* settings = nullptr;  // where report fields are kept; null: not kept
    TColorSchemeSelectorForm* colorSelector = nullptr;
    TSignalViewTypeForm* signalView = nullptr;
    TSmoothControlForm* smoothControl = nullptr;  // the one smoothing dialog of band and map windows
    QWidget* owner = nullptr;                     // parent of the single-instance dialogs
    DocumentHost* host = nullptr;                 // the frame; null for a window on its own
    QString programDir;

    // The single-instance dialog of that class and object name, or null.
    template <class Form>
    Form* Find(const char* objectName) const {
        return owner ? owner->findChild<Form*>(QString::fromLatin1(objectName), Qt::FindDirectChildrenOnly) : nullptr;
    }
};
