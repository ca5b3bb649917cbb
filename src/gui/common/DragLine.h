#pragma once
// A thin line the user drags: a cursor, a measuring line or a level marker
// over a picture. It paints itself in its palette's window colour and tells
// its owner where the mouse is, in the line's own coordinates, while the left
// button is down; the owner moves it.
#include <QColor>
#include <QPoint>
#include <QWidget>
#include <functional>

class DragLine : public QWidget {
    Q_OBJECT
public:
    // A vertical line moves left and right, a horizontal one up and down;
    // the pointer shows which.
    DragLine(QWidget* parent, const QString& objectName, Qt::Orientation orientation, const QColor& colour);
    Qt::Orientation Orientation() const { return orientation_; }
    // The mouse position inside the line along the axis it moves on.
    int Along(const QPoint& local) const { return orientation_ == Qt::Vertical ? local.x() : local.y(); }
    void SetColour(const QColor& colour);

    std::function<void(const QPoint& local)> pressed, moved;
    std::function<void()> released;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Orientation orientation_;
};
