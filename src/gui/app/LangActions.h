#pragma once
// Menu entries whose text is a language text (and a record number), so a
// language switch can relabel them in windows that are already open.
#include <QAction>
#include <QMenu>
#include <QString>

#include "core/settings/Language.h"

inline QString LangActionText(int text, int number) {
    QString s = QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(text)));
    return number > 0 ? s + " " + QString::number(number) : s;
}

// Adds an entry showing text n (followed by the number when it is not 0).
inline QAction* AddLangAction(QMenu* menu, int text, int number = 0) {
    QAction* a = menu->addAction(LangActionText(text, number));
    a->setProperty("langText", text);
    a->setProperty("langNumber", number);
    return a;
}

// Re-reads the texts of every such entry below root.
inline void RelabelLanguageActions(QObject* root) {
    for (QAction* a : root->findChildren<QAction*>()) {
        const QVariant text = a->property("langText");
        if (text.isValid()) a->setText(LangActionText(text.toInt(), a->property("langNumber").toInt()));
    }
}
