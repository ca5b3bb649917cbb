#pragma once
// A document window whose record was changed since it was opened or last
// saved (filtered, a velocity applied): its title carries the "*" of Qt's
// "[*]" mark, and closing the program asks before the change is lost.
// The mark survives a new caption (a language switch, another record shown
// in the window) until Save or Undo takes it away.
class QWidget;

void MarkRecordChanged(QWidget* window, bool changed = true);
bool RecordChanged(const QWidget* window);
