#pragma once
// Menu entries whose text is a language text (and a record number), so a
// language switch can relabel them in windows that are already open.
#include <QAction>
#include <QMenu>
#include <QWidget>
#include <QString>
#include <string>
#include <functional>
#include <utility>

#include "core/settings/Language.h"

// Text n of the language file, or `builtIn` when the file has none: the
// program's later texts keep their English words with an older language file.
inline QString LangOr(int text, const char* builtIn) {
    const std::string s = calderix::LangText(static_cast<std::uint16_t>(text));
    return s.empty() ? QString::fromUtf8(builtIn) : QString::fromStdString(s);
}

// A hint "short|long" as its two parts: the tooltip and the status-bar text.
// A hint without a bar is both.
inline std::pair<QString, QString> SplitHint(const QString& hint) {
    const int bar = hint.indexOf('|');
    if (bar < 0) return {hint, hint};
    return {hint.left(bar), hint.mid(bar + 1)};
}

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

// A fixed entry of a window's menu: after a separator, language text
// `text`, named `name`, running `slot` of `window`.
template <class Window>
QAction* AddFixedEntry(QMenu* menu, const char* name, int text, Window* window, void (Window::*slot)()) {
    menu->addSeparator();
    QAction* a = AddLangAction(menu, text);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, window, slot);
    return a;
}

// The fixed hints entry: checked while the window shows its hints.
template <class Window>
QAction* AddHintsEntry(QMenu* menu, Window* window) {
    QAction* hints = AddFixedEntry(menu, "HintsItem", 206, window, &Window::HintsClick);
    hints->setCheckable(true);
    hints->setChecked(window->HintsShown());
    window->HintsAction = hints;
    return hints;
}

// A hint "short|long" on an action or a widget: the tooltip and the status-bar text.
inline void SetHintTexts(QObject* target, const QString& hint) {
    const auto [tip, status] = SplitHint(hint);
    if (auto* a = qobject_cast<QAction*>(target)) {
        a->setToolTip(tip);
        a->setStatusTip(status);
    } else if (auto* w = qobject_cast<QWidget*>(target)) {
        w->setToolTip(tip);
        w->setStatusTip(status);
    }
}

// The hint of language text n, where the language has it.
inline void SetLangHint(QObject* target, int text) {
    if (const QString hint = QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(text))); !hint.isEmpty())
        SetHintTexts(target, hint);
}

// Re-reads the texts of every such entry below root.
inline void RelabelLanguageActions(QObject* root) {
    for (QAction* a : root->findChildren<QAction*>()) {
        const QVariant text = a->property("langText");
        if (text.isValid()) a->setText(LangActionText(text.toInt(), a->property("langNumber").toInt()));
    }
}

// The numbered record entries of a window's menu ("Band 1" … "Band N"),
// after their own separator. The first call appends them; a later call
// replaces them in place (the entries after them stay), so the menus follow
// the instrument's directory when it changes.
inline void SetRecordEntries(QMenu* menu, int text, int count, const std::function<void(int)>& open) {
    QAction* separator = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->property("recordSeparator").toBool()) separator = a;
        if (a->property("recordEntry").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    if (!separator) {
        separator = menu->addSeparator();
        separator->setProperty("recordSeparator", true);
    }
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(separator) + 1;
    QAction* before = at < actions.size() ? actions[at] : nullptr;
    for (int k = 1; k <= count; ++k) {
        auto* a = new QAction(LangActionText(text, k), menu);
        a->setProperty("langText", text);
        a->setProperty("langNumber", k);
        a->setProperty("recordEntry", true);
        QObject::connect(a, &QAction::triggered, menu, [open, k] { open(k); });
        menu->insertAction(before, a);
    }
}
