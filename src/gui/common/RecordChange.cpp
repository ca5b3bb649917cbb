/*
 * Keeps two separate marks on a document window: Qt's modified state for a record with changes,
 * and the property "unsavedRecord" for one not yet saved. An event filter owned by the window
 * keeps the title ready to show the first mark. MayReplaceRecord reads both marks to decide
 * whether the user must be asked.
 */
#include "gui/common/RecordChange.h"

#include <QEvent>
#include <QWidget>

#include "gui/common/Dialogs.h"
#include "gui/common/LangActions.h"

namespace {

// "Band 1  [*]" becomes "Band 1": the place holder goes first, so the padding before it is then at
// the end and can be cut.
QString WithoutPlaceHolder(QString title) {
    title.remove(QStringLiteral("[*]"));
    qsizetype end = title.size();
    while (end > 0 && title.at(end - 1).isSpace()) --end;
    title.truncate(end);
    return title;
}

// Puts the "[*]" place holder back into a title that a window set anew.
class ChangeMarkKeeper : public QObject {
public:
    explicit ChangeMarkKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName("RecordChangeMark");
        window->installEventFilter(this);
    }

    static void Keep(QWidget* window) {
        if (!window->findChild<ChangeMarkKeeper*>("RecordChangeMark", Qt::FindDirectChildrenOnly))
            new ChangeMarkKeeper(window);
        AddPlaceHolder(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowTitleChange) AddPlaceHolder(window_);
        return QObject::eventFilter(watched, event);
    }

private:
    // The mark follows the name at once: a padded configuration name would
    // leave a wide gap before the "*".
    static void AddPlaceHolder(QWidget* window) {
        const QString title = window->windowTitle();
        // Setting the title sends another title change through the filter; this test ends that
        // second pass.
        if (!title.contains("[*]")) window->setWindowTitle(WithoutPlaceHolder(title) + "[*]");
    }

    QWidget* window_;
};

}  // namespace

void MarkRecordChanged(QWidget* window, bool changed) {
    if (!window) return;
    ChangeMarkKeeper::Keep(window);
    window->setWindowModified(changed);
}

bool RecordChanged(const QWidget* window) { return window && window->isWindowModified(); }

void MarkUnsaved(QWidget* window, bool unsaved) {
    if (!window) return;
    window->setProperty("unsavedRecord", unsaved);
    // Only a changed window is touched, so one that never had changes gets no filter or place
    // holder.
    if (RecordChanged(window)) MarkRecordChanged(window, false);
}

bool MarkedUnsaved(const QWidget* window) { return window && window->property("unsavedRecord").toBool(); }
QString DocumentName(const QWidget* window) { return window ? WithoutPlaceHolder(window->windowTitle()) : QString(); }

QString DocumentNameMarked(const QWidget* window) {
    return DocumentName(window) + (RecordChanged(window) ? QStringLiteral("*") : QString());
}

bool MayReplaceRecord(QWidget* window, Dialogs& dialogs, QWidget* parent, const QString& replacement,
                      const std::function<bool()>& save, bool unsavedCounts) {
    if (!window) return true;
    if (!RecordChanged(window) && !(unsavedCounts && MarkedUnsaved(window))) return true;
    const QString title = DocumentName(window);
    // Both names go in with one arg call, so a "%2" inside the title is not taken for a place
    // holder.
    const auto answer = dialogs.AskSaveChanges(
        parent, LangOr(391, "Unsaved records"),
        LangOr(430, "%1 holds changes that are not saved. Save them before %2 takes its place?").arg(title, replacement));
    if (answer == Dialogs::SaveAnswer::Cancel) return false;
    if (answer == Dialogs::SaveAnswer::Discard) return true;
    // A save that reports false keeps the window from being replaced.
    return save();
}
