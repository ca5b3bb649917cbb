/*
 * Finds the row of the kind list that fits a path or a core file kind, and provides the helpers
 * with which rows set up their instrument commands. MarkInstrumentCommand and
 * InstrumentCommandTool are a pair joined by one property name, which must stay the same in both.
 */
#include "gui/common/DocumentKinds.h"

#include <QFileInfo>
#include <QMenu>
#include <QObject>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include "core/common/Commands.h"
#include "core/settings/Language.h"
#include "gui/common/DocumentWindow.h"

const DocumentKind* DocumentKindOfPath(const QString& path) {
    // Only the path is lowered, so a row's extension must itself be lower case to match. The last
    // suffix counts: "a.old.BTF" gives "btf".
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty()) return nullptr;
    for (const auto& k : DocumentKinds())
        if (k.extension == ext) return &k;
    return nullptr;
}

const DocumentKind* DocumentKindOf(calderix::FileKind kind) {
    // Refused up front because a row without a core file kind also holds None and would otherwise
    // match.
    if (kind == calderix::FileKind::None) return nullptr;
    for (const auto& k : DocumentKinds())
        if (k.fileKind == kind) return &k;
    return nullptr;
}

bool MayReplaceWithRecord(DocumentHost& host, QMdiSubWindow* window, int entryText, int n, bool unsavedCounts) {
    const QString name = QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(entryText)));
    // The host's dialogs pointer is dereferenced, so it must be set before this is called.
    return MayReplaceWindow(window, *host.Shared().dialogs, host.DialogParent(), name + " " + QString::number(n),
                            unsavedCounts);
}

void MarkInstrumentCommand(QObject* buttonOrAction, calderix::ToolWindow tool) {
    buttonOrAction->setProperty("instrumentCommand", static_cast<int>(tool));
}

std::optional<calderix::ToolWindow> InstrumentCommandTool(const QObject* buttonOrAction) {
    const QVariant v = buttonOrAction->property("instrumentCommand");
    // An unmarked object gives an invalid variant, which keeps it distinct from a tool whose value
    // is 0.
    if (!v.isValid()) return std::nullopt;
    return static_cast<calderix::ToolWindow>(v.toInt());
}

QToolButton* AddInstrumentButton(const InstrumentPlace& place, const char* name, const QIcon& icon, const QString& text,
                                 calderix::ToolWindow tool, const char* menuName) {
    auto* b = new QToolButton(place.toolBar);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIcon(icon);
    b->setText(text);
    if (menuName) {
        // setMenu does not take ownership, so the menu is made a child of the button. It starts
        // empty for the caller to fill.
        auto* menu = new QMenu(b);
        menu->setObjectName(menuName);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
    } else {
        b->setPopupMode(QToolButton::DelayedPopup);
    }
    MarkInstrumentCommand(b, tool);
    place.toolBar->addWidget(b);
    return b;
}
