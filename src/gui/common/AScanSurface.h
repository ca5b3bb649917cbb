#pragma once
// A plain widget that shows one off-screen image, copied in one operation.
#include <QImage>
#include <QWidget>

class AScanSurface : public QWidget {
    Q_OBJECT
public:
    explicit AScanSurface(QWidget* parent, const QString& name) : QWidget(parent) {
        setObjectName(name);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }
    void SetImage(QImage image) {
        image_ = std::move(image);
        update();
    }
    const QImage& Image() const { return image_; }
    void SetBackground(const QColor& c) { background_ = c; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    QColor background_ = Qt::black;
};

// A small yellow mark of a w × h pixels that shows the magnitude beside an
// A-scan; mouse events pass through it to the A-scan below.
QWidget* MakeMagnitudeMark(QWidget* parent, const char* name, int w, int h);
