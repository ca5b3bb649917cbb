/*
 * Draws a volume in a 3D graph, or shows a text note where OpenGL or the 3D module is not
 * available. SetVolume turns the voxels into a texture of palette entries, and ApplyColours gives
 * each entry its colour and opacity, so new colours or another threshold need only a new table,
 * not a new texture. The threshold is kept in the view and lasts from one volume to the next. The
 * cursor's slices and the slices-only state sit in the volume item, so they have to be set again
 * after SetVolume.
 */
#include "gui/volume/Volume3DView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QVBoxLayout>

#include "gui/common/LangActions.h"
#include "gui/volume/VolumeTexts.h"
#include "paint/Paint.h"

#if defined(CALDERIX_HAVE_VOLUME_3D)
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QCustom3DVolume>
#include <QtDataVisualization/QValue3DAxis>
#endif

using namespace calderix;

// Empty in a build without the 3D module, so graph_ can be created and deleted the same way in
// both.
struct Volume3DView::Graph {
#if defined(CALDERIX_HAVE_VOLUME_3D)
    Q3DScatter* scatter = nullptr;  // owned by its window container
    QCustom3DVolume* volume = nullptr;  // owned by the graph
#endif
};

namespace {

// A graph needs OpenGL: not on the offscreen platform, nor where no context can be made.
bool OpenGlAvailable() {
    if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal") return false;
    if (!qEnvironmentVariableIsEmpty("CALDERIX_NO_3D")) return false;
    QOpenGLContext context;
    return context.create();
}

}  // namespace

Volume3DView::Volume3DView(QWidget* parent) : QWidget(parent), graph_(new Graph) {
    setObjectName("Volume3DView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
#if defined(CALDERIX_HAVE_VOLUME_3D)
    if (OpenGlAvailable()) {
        graph_->scatter = new Q3DScatter();
        graph_->scatter->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
        graph_->scatter->activeTheme()->setType(Q3DTheme::ThemeQt);
        graph_->scatter->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricRightHigh);
        // The volume item is drawn under an orthographic projection; under
        // perspective Data Visualization left it out on the renderers we
        // tried (Mesa's software one among them), showing only the axes and
        // the slice frames.
        graph_->scatter->setOrthoProjection(true);
        for (auto* axis : {graph_->scatter->axisX(), graph_->scatter->axisY(), graph_->scatter->axisZ()})
            axis->setTitleVisible(true);
        QWidget* container = QWidget::createWindowContainer(graph_->scatter, this);
        container->setObjectName("Volume3DGraph");
        layout->addWidget(container);
        ApplyLanguage();
        return;
    }
#endif
    note_ = new QLabel(this);
    note_->setObjectName("Volume3DNote");
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    ApplyLanguage();
}

void Volume3DView::ApplyLanguage() {
    if (note_) note_->setText(VolumeText(kTextNeedsOpenGl));
#if defined(CALDERIX_HAVE_VOLUME_3D)
    if (graph_->scatter) {
        const QString mm = LangOr(59, "mm");
        graph_->scatter->axisX()->setTitle("X, " + mm);
        // The graph's vertical axis is its Y, so depth goes there and the volume's y goes on the
        // graph's Z.
        graph_->scatter->axisY()->setTitle("Z, " + mm);
        graph_->scatter->axisZ()->setTitle("Y, " + mm);
    }
#endif
}

// Deletes only the struct of pointers; the graph goes with its container when QWidget deletes the
// children.
Volume3DView::~Volume3DView() { delete graph_; }

void Volume3DView::SetVolume(const TomographyVolume& v, const VolumeColours& colours) {
    colours_ = colours;
#if defined(CALDERIX_HAVE_VOLUME_3D)
    if (!graph_->scatter || v.Empty()) return;
    if (graph_->volume) {
        graph_->scatter->removeCustomItem(graph_->volume);  // deletes it
        graph_->volume = nullptr;
    }
    // Texture: width = x (rows padded to 4 bytes), height = depth (up in the
    // graph, so reversed), depth = y; one byte per voxel, its palette entry.
    const int w = (v.nx + 3) / 4 * 4;
    paddedWidth_ = w;
    nz_ = v.nz;
    // Indexed rows must be a multiple of 4 bytes: nx of 5 gives w of 8, nx of 8 stays 8. The
    // padding holds entry 0, which is transparent while the threshold is above 0. The volume item
    // takes ownership of this list in setTextureData.
    auto* data = new QList<uchar>(static_cast<qsizetype>(w) * v.nz * v.ny, 0);
    const float scale = v.MaxMagnitude();
    for (int iy = 0; iy < v.ny; ++iy)
        for (int iz = 0; iz < v.nz; ++iz) {
            // With nz of 100, depth 0 goes to row 99 of its slice and depth 99 to row 0.
            uchar* row = data->data() + (static_cast<qsizetype>(iy) * v.nz + (v.nz - 1 - iz)) * w;
            for (int ix = 0; ix < v.nx; ++ix) row[ix] = static_cast<uchar>(VolumePaletteIndex(v.At(ix, iy, iz), scale));
        }
    auto* vol = new QCustom3DVolume;
    vol->setTextureFormat(QImage::Format_Indexed8);
    vol->setTextureData(data);
    vol->setTextureDimensions(w, v.nz, v.ny);
    // Voxel positions are centres, so the box reaches half a step beyond the outer ones. x1 counts
    // w voxels, padding included, because the texture is stretched over the whole box; with nx
    // here the voxels would be squeezed out of place.
    const float x0 = static_cast<float>(v.X(0) - v.step / 2), x1 = static_cast<float>(v.X(0) + (w - 0.5) * v.step);
    const float y0 = static_cast<float>(v.Y(0) - v.step / 2), y1 = static_cast<float>(v.Y(v.ny - 1) + v.step / 2);
    const float z1 = static_cast<float>(v.Z(v.nz - 1) + v.step / 2);
    graph_->scatter->axisX()->setRange(x0, x1);
    graph_->scatter->axisZ()->setRange(y0, y1);
    graph_->scatter->axisY()->setRange(0, z1);
    graph_->scatter->axisY()->setReversed(true);  // depth grows downwards
    vol->setScalingAbsolute(false);
    vol->setScaling(QVector3D(x1 - x0, z1, y1 - y0));
    vol->setPosition(QVector3D((x0 + x1) / 2, z1 / 2, (y0 + y1) / 2));
    vol->setDrawSliceFrames(true);
    vol->setSliceFrameColor(Qt::red);
    vol->setPreserveOpacity(true);
    vol->setUseHighDefShader(true);
    // Has to be set before ApplyColours, which does nothing without a volume; the item then has
    // its colour table when it is added.
    graph_->volume = vol;
    ApplyColours();
    graph_->scatter->addCustomItem(vol);
#else
    (void)v;
#endif
}

void Volume3DView::SetColours(const VolumeColours& colours) {
    colours_ = colours;
    ApplyColours();
}

void Volume3DView::ApplyColours() {
#if defined(CALDERIX_HAVE_VOLUME_3D)
    if (!graph_->volume) return;
    QList<QRgb> table(256);
    // With a threshold of 55, level 54 gets alpha 0, level 55 gets 60, level 155 gets 60 + 195 *
    // 100 / 200 = 157 and level 255 gets 255. The std::max keeps the divisor from being 0 at a
    // threshold of 255.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = ScreenPixel(colours_.tomogram.palette[static_cast<std::size_t>(i)]);
        // Below the threshold nothing is drawn; above it opacity grows with the level.
        const int alpha = i < threshold_ ? 0 : 60 + (195 * (i - threshold_)) / std::max(1, 255 - threshold_);
        table[i] = qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
    }
    graph_->volume->setColorTable(table);
#endif
}

void Volume3DView::SetCursor(VolumeCursor c) {
#if defined(CALDERIX_HAVE_VOLUME_3D)
    if (!graph_->volume) return;
    graph_->volume->setSliceIndexX(c.ix);
    // Turned round like the texture rows, so depth 0 selects layer nz_ - 1.
    graph_->volume->setSliceIndexY(nz_ - 1 - c.iz);
    graph_->volume->setSliceIndexZ(c.iy);
#else
    (void)c;
#endif
}

void Volume3DView::SetThreshold(int level) {
    threshold_ = std::clamp(level, 0, 255);
    ApplyColours();
}

void Volume3DView::SetSlicesOnly(bool on) {
#if defined(CALDERIX_HAVE_VOLUME_3D)
    if (graph_->volume) graph_->volume->setDrawSlices(on);
#else
    (void)on;
#endif
}
