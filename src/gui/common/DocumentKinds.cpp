#include "gui/common/DocumentKinds.h"

#include <QFileInfo>
#include <QObject>
#include <QVariant>

#include "core/common/Commands.h"

const DocumentKind* DocumentKindOfPath(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty()) return nullptr;
    for (const auto& k : DocumentKinds())
        if (k.extension == ext) return &k;
    return nullptr;
}

const DocumentKind* DocumentKindOf(calderix::FileKind kind) {
    if (kind == calderix::FileKind::None) return nullptr;
    for (const auto& k : DocumentKinds())
        if (k.fileKind == kind) return &k;
    return nullptr;
}

void MarkInstrumentCommand(QObject* buttonOrAction, calderix::ToolWindow tool) {
    buttonOrAction->setProperty("instrumentCommand", static_cast<int>(tool));
}

std::optional<calderix::ToolWindow> InstrumentCommandTool(const QObject* buttonOrAction) {
    const QVariant v = buttonOrAction->property("instrumentCommand");
    if (!v.isValid()) return std::nullopt;
    return static_cast<calderix::ToolWindow>(v.toInt());
}
