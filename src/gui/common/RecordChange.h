#pragma once
// A document window whose record was changed since it was opened or last
// saved (filtered, a velocity applied): its title carries the "*" of Qt's
// "[*]" mark, and closing the program asks before the change is lost.
// The mark survives a new caption (a language switch, another record shown
// in the window) until Save or Undo takes it away.
class QWidget;

void MarkRecordChanged(QWidget* window, bool changed = true);
bool RecordChanged(const QWidget* window);

// The window holds a record as it came: downloaded or acquired and not yet
// saved (unsaved), or just saved. Either way it holds no changes of its own.
// Closing the program asks about windows marked unsaved.
void MarkUnsaved(QWidget* window, bool unsaved);
bool MarkedUnsaved(const QWidget* window);
