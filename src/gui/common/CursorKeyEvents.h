#pragma once
// The cursor keys of every document window, read from a key event; what
// each key does is core's (core/common/CursorKeys.h).
#include <QKeyEvent>

#include "core/common/CursorKeys.h"

inline calderix::CursorKey CursorKeyOf(const QKeyEvent* e) {
    using calderix::CursorKey;
    switch (e->key()) {
        case Qt::Key_Left: return CursorKey::Left;
        case Qt::Key_Right: return CursorKey::Right;
        case Qt::Key_Up: return CursorKey::Up;
        case Qt::Key_Down: return CursorKey::Down;
        case Qt::Key_PageUp: return CursorKey::PageUp;
        case Qt::Key_PageDown: return CursorKey::PageDown;
        case Qt::Key_Home: return CursorKey::Home;
        case Qt::Key_End: return CursorKey::End;
        default: return CursorKey::None;
    }
}

inline calderix::CursorMove CursorMoveOfEvent(const QKeyEvent* e) {
    return calderix::CursorMoveOf(CursorKeyOf(e), (e->modifiers() & Qt::ShiftModifier) != 0);
}
