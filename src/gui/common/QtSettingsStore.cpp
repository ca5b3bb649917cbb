/*
 * Reads and writes single named strings in QSettings, opening the store afresh for each call.
 */
#include "gui/common/QtSettingsStore.h"

#include <QSettings>

std::optional<std::string> QtSettingsStore::ReadString(const std::string& name) {
    QSettings s;
    s.beginGroup("2.0");
    const QString key = QString::fromStdString(name);
    // A missing key gives nullopt, which the caller can tell from a stored empty text.
    if (!s.contains(key)) return std::nullopt;
    return s.value(key).toString().toStdString();
}

void QtSettingsStore::WriteString(const std::string& name, const std::string& value) {
    QSettings s;
    s.beginGroup("2.0");
    s.setValue(QString::fromStdString(name), QString::fromStdString(value));
    s.sync();
}
