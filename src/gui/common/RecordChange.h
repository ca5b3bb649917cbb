#pragma once
// A document window whose record was changed since it was opened or last
// saved (filtered, a velocity applied): its title carries the "*" of Qt's
// "[*]" mark, and closing the program asks before the change is lost.
// The mark survives a new caption (a language switch, another record shown
// in the window) until Save or Undo takes it away.
#include <QString>
#include <functional>

class QWidget;
class Dialogs;

void MarkRecordChanged(QWidget* window, bool changed = true);
bool RecordChanged(const QWidget* window);

// The window holds a record as it came: downloaded or acquired and not yet
// saved (unsaved), or just saved. Either way it holds no changes of its own.
// Closing the program asks about windows marked unsaved.
void MarkUnsaved(QWidget* window, bool unsaved);
bool MarkedUnsaved(const QWidget* window);
// The window's title as the name of its record, for the Window menu, report
// footers and questions: without the place holder of the changed mark and
// without the padding of a configuration name. The mark itself is Qt's
// window-modified state, never text in a name.
QString DocumentName(const QWidget* window);
// The same with "*" after it while the record is changed (the Window menu).
QString DocumentNameMarked(const QWidget* window);

// Before `window` gives way to another record (another band chosen from the
// instrument, a record of its file, a new acquisition): a record with changes
// of its own, or (`unsavedCounts`) one that cannot be read again, such as an
// acquisition, is asked about as on exit: Save, Discard or Cancel. `save`
// saves the window and says whether it did. True when the window may be
// replaced; the caller reads the new record before it closes anything, so an
// empty or unreadable record never costs the open window.
bool MayReplaceRecord(QWidget* window, Dialogs& dialogs, QWidget* parent, const QString& replacement,
                      const std::function<bool()>& save, bool unsavedCounts = false);
