#pragma once
// Kinds of document that live in a folder of their own (gui/<kind>/) and
// plug into the main window: File > Open offers their files and opens them
// through the kind, the File menu takes their commands, and a combination
// window offers the kind's view of its acquisition. The main window routes;
// the kind's folder does the rest.
#include <QString>
#include <functional>
#include <vector>

#include "gui/common/SharedForms.h"

class QMdiArea;
class QMenu;
class QWidget;

namespace calderix {
class TColorScheme;
class TCombinatDataCell;
}  // namespace calderix

// What a kind's commands reach of the program.
struct DocumentKindContext {
    SharedForms shared;
    QMdiArea* area = nullptr;
    calderix::TColorScheme* scheme = nullptr;
    QWidget* parent = nullptr;  // for dialogs and messages
};

struct DocumentKind {
    QString extension;                   // lower case, without the dot: "vti"
    std::function<QString()> filterText; // the open dialog's entry: "Tomography volumes (*.vti)"
    // Opens a file in a new window; false (after telling the user) when it cannot.
    std::function<bool(const QString& path, const DocumentKindContext&)> open;
    // Adds the kind's commands to the File menu (above Export).
    std::function<void(QMenu* fileMenu, std::function<DocumentKindContext()> context)> addFileCommands;
    // Gives those commands the texts of the language now chosen.
    std::function<void(QMenu* fileMenu)> relabelFileCommands;
    // The kind's window for the acquisition shown in a combination window;
    // empty when the kind has none. The button's object name and text come with it.
    QString acquisitionButtonName;
    std::function<QString()> acquisitionButtonText;
    std::function<void(const calderix::TCombinatDataCell& record, const QString& fileName, const DocumentKindContext&)>
        openFromAcquisition;
};

// Every kind this build has.
const std::vector<DocumentKind>& DocumentKinds();
// The kind whose extension `path` has (case-insensitive), or null.
const DocumentKind* DocumentKindOfPath(const QString& path);
