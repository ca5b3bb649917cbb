#pragma once
// The drawing surface of the combination windows: a widget that shows an
// off-screen picture.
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
