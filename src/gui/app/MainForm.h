#pragma once
// The program's one top-level window: an MDI frame whose children are the
// document windows.
#include <QMainWindow>

class QMdiArea;
class QMenu;
class QAction;
class QToolBar;
class QToolButton;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    QMdiArea* MdiArea() const { return mdiArea_; }

private:
    QAction* MakeAction(const QString& objectName, const QString& text, QMenu* menu);
    QToolButton* MakeDropDownButton(const QString& objectName, const QString& text, const QString& menuName);
    void BuildMenus();
    void BuildToolBar();

    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};
