#pragma once
// Drawing surfaces of the combination windows: a widget that shows an
// off-screen picture, and the 2-pixel cursor markers dragged over the tomogram.
#include <QImage>
#include <QWidget>

class TomogramSurface : public QWidget {
    Q_OBJECT
public:
    explicit TomogramSurface(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    // The picture at `offset`; the surface shows the window colour around it.
    void SetImage(const QImage& image, QPoint offset);
    const QImage& Image() const { return image_; }
    QPoint Offset() const { return offset_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QPoint offset_;
};

// A cursor line over the tomogram; its owner moves it while it is dragged.
class CursorMarker : public QWidget {
    Q_OBJECT
public:
    CursorMarker(Qt::Orientation orientation, QWidget* parent);
    Qt::Orientation Orientation() const { return orientation_; }

signals:
    void pressed();
    void moved(QPoint globalPos);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Orientation orientation_;
};
