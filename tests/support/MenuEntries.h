#pragma once
// The entries of a menu as a user sees them: every action but the separators.
#include <QAction>
#include <QList>
#include <QMenu>

namespace calderix::test {

inline QList<QAction*> Entries(QMenu* menu) {
    QList<QAction*> out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a;
    return out;
}

}  // namespace calderix::test
