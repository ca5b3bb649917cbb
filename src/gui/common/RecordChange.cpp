#include "gui/common/RecordChange.h"

#include <QEvent>
#include <QWidget>

namespace {

constexpr const char* kMarkSuffix = " [*]";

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
    static void AddPlaceHolder(QWidget* window) {
        const QString title = window->windowTitle();
        if (!title.contains("[*]")) window->setWindowTitle(title + kMarkSuffix);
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
    if (RecordChanged(window)) MarkRecordChanged(window, false);
}

bool MarkedUnsaved(const QWidget* window) { return window && window->property("unsavedRecord").toBool(); }
