/*
 * Brings core's pictures, display lists and report pages onto Qt paint devices. For the screen,
 * RenderDisplayList rasterises fills and lines in core and adds the labels with Qt's fonts. Report
 * pages go through one walk over the page's elements, with k as device pixels per millimetre; the
 * paint device overload and the PDF writer differ in how they find k and where the result goes.
 * Qt's fonts need an application object, which ScopedPaintApplication supplies when the process
 * has none.
 */
#include "paint/Paint.h"

#include "core/common/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace calderix;

QColor SchemeColour(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The sign of size chooses the unit: -12 is 12 pixels high, 9 is 9 points, and 0 leaves Qt's
// default size.
QFont SchemeFont(const std::string& name, int size) {
    QFont f(QString::fromStdString(name));
    f.setStyleHint(QFont::SansSerif);
    if (size < 0)
        f.setPixelSize(-size);
    else if (size > 0)
        f.setPointSize(size);
    return f;
}

QRgb ScreenPixel(Colour c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// Wraps the pixels without copying them. They are taken as they are, so they must already be in
// the form ScreenPixel gives; ToQImage is the one that converts.
QImage AdoptScreenPixels(RasterImage image) {
    if (image.Empty()) return {};
    // The QImage only points into this object, so it lives on the heap until Qt calls the cleanup
    // function, when the last copy sharing the pixels is gone.
    auto* held = new RasterImage(std::move(image));
    return QImage(
        reinterpret_cast<uchar*>(held->Pixels().data()), held->Width(), held->Height(),
        static_cast<qsizetype>(held->Width()) * 4, QImage::Format_RGB32,
        [](void* p) { delete static_cast<RasterImage*>(p); }, held);
}

QImage ToQImage(const RasterImage& image, qreal devicePixelRatio) {
    if (image.Empty()) return {};
    QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.Height(); ++y) {
        auto row = image.Row(y);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) {
            dst[x] = ScreenPixel(row[static_cast<std::size_t>(x)]);
        }
    }
    // Only marks the image; its pixel count stays that of the source.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

namespace {

void PaintLabel(QPainter& p, const DisplayLabel& lab, int dx, int dy) {
    const QFont f = SchemeFont(lab.fontName, lab.fontSize);
    p.setFont(f);
    p.setPen(SchemeColour(lab.colour));
    const QString text = QString::fromStdString(lab.text);
    const QFontMetrics fm(f);
    int x = lab.x + dx;
    // The anchor says which part of the text lies at x: a text 40 pixels wide at x = 100 starts at
    // 80 when centred and at 60 when right-aligned.
    if (lab.anchor == LabelAnchor::Centre) x -= fm.horizontalAdvance(text) / 2;
    if (lab.anchor == LabelAnchor::Right) x -= fm.horizontalAdvance(text);
    // A label's y is the top of its text while drawText expects the baseline, hence the ascent: y
    // = 10 with an ascent of 12 draws at 22.
    p.drawText(QPoint(x, lab.y + dy + fm.ascent()), text);
}

}  // namespace

// Fills come first, then lines, then labels, so text stays on top. The right and bottom of a fill
// are not covered: left 2 and right 5 fill columns 2, 3 and 4.
void PaintDisplayList(QPainter& p, const DisplayList& list) {
    for (const auto& f : list.fills)
        if (f.right > f.left && f.bottom > f.top)
            p.fillRect(QRect(f.left, f.top, f.right - f.left, f.bottom - f.top), SchemeColour(f.colour));
    for (const auto& l : list.lines) {
        QPen pen(SchemeColour(l.colour));
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        // Qt counts dash lengths in pen widths, and the pen is 1 wide, so these are the
        // rasteriser's own dash lengths.
        if (l.style == PenStyle::Dash) pen.setDashPattern({double(RasterImage::kDashOn), double(RasterImage::kDashOff)});
        if (l.style == PenStyle::Dot) pen.setDashPattern({1.0, 1.0});
        p.setPen(pen);
        // A line without length draws nothing; skipping it also keeps steps above zero for the
        // divisions below.
        if (l.x0 == l.x1 && l.y0 == l.y1) continue;
        // The last point is not covered: stop one pixel short along the line.
        const int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        // From (0, 0) to (10, 5) there are 10 steps, so the line ends at (9, 4.5).
        const double ex = l.x0 + dx * double(steps - 1) / steps;
        const double ey = l.y0 + dy * double(steps - 1) / steps;
        // With one step the shortened line would end where it starts, so its single pixel is drawn
        // as a point.
        if (steps == 1)
            p.drawPoint(l.x0, l.y0);
        else
            p.drawLine(QPointF(l.x0 + 0.5, l.y0 + 0.5), QPointF(ex + 0.5, ey + 0.5));
    }
    for (const auto& lab : list.labels) PaintLabel(p, lab, 0, 0);
}

// Paints the labels alone, moved by (dx, dy) and cut at the list's own area, for a picture whose
// fills and lines are already there. The caller's clip comes back with restore.
void PaintLabels(QPainter& p, const DisplayList& list, int dx, int dy) {
    p.save();
    p.setClipRect(dx, dy, list.width, list.height);
    for (const auto& lab : list.labels) PaintLabel(p, lab, dx, dy);
    p.restore();
}

QImage RenderDisplayList(const DisplayList& list, qreal devicePixelRatio) {
    // Fills and lines go through core's rasteriser so the screen shows exactly
    // the pixels the tests check; only the labels need Qt's fonts.
    RasterImage raster(std::max(list.width, 1), std::max(list.height, 1), 0);
    list.Render(raster);
    QImage img = ToQImage(raster);
    if (devicePixelRatio != 1.0) {
        // Pixels are repeated and not blended, so lines stay sharp. The ratio is set afterwards: a
        // list 100 wide at ratio 2 has 200 pixels, yet the labels are still placed in coordinates
        // 0 to 100.
        img = img.scaled(qRound(img.width() * devicePixelRatio), qRound(img.height() * devicePixelRatio),
                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
        img.setDevicePixelRatio(devicePixelRatio);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Only the labels are copied over, or Qt would paint the fills and lines a second time.
    calderix::DisplayList labels;
    labels.labels = list.labels;
    PaintDisplayList(p, labels);
    return img;
}

// ---- Report pages ----------------------------------------------------------------

namespace {

QRectF DeviceRect(const ReportRect& r, double k) { return QRectF(r.x * k, r.y * k, r.width * k, r.height * k); }

// Lays a text out in lines of the given width; returns the height it needs.
double LayOut(QTextLayout& layout, double width) {
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how much text the line takes, so it must be set before the height is
        // read and the next line created.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

void PaintText(QPainter& p, const ReportText& t, double k) {
    const QRectF box = DeviceRect(t.box, k);
    if (box.width() <= 0 || box.height() <= 0 || t.text.empty()) return;
    QFont font(QString::fromStdString(t.fontName));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(t.bold);
    const Qt::Alignment h = t.align == ReportAlign::Centre ? Qt::AlignHCenter
                            : t.align == ReportAlign::Right ? Qt::AlignRight
                                                            : Qt::AlignLeft;
    QTextOption option(h);
    option.setWrapMode(t.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // A QTextLayout holds one paragraph, so each part between line breaks gets its own and they
    // are stacked by height.
    const QStringList paragraphs = QString::fromStdString(t.text).split('\n');
    // Shrink a text that does not fit its box, down to a third of its size;
    // what still does not fit is cut at the box.
    double size = t.pointSize * 25.4 / 72.0 * k;  // pixel height on the device
    const double smallest = size / 3;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<double> heights;
    double total = 0;
    for (;;) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
        layouts.clear();
        heights.clear();
        total = 0;
        double widest = 0;
        for (const QString& para : paragraphs) {
            // Measured for the painter's own device, so line breaks and heights match what is
            // drawn there.
            auto layout = std::make_unique<QTextLayout>(para, font, p.device());
            layout->setTextOption(option);
            heights.push_back(LayOut(*layout, box.width()));
            total += heights.back();
            // Without wrapping a line may run past the box although the height fits, so the widest
            // line is tested too.
            for (int i = 0; i < layout->lineCount(); ++i) widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
            layouts.push_back(std::move(layout));
        }
        // The size is tested after laying out, so the last attempt is kept and drawn whether it
        // fits or not. At 0.92 a step, 100 pixels reach about 31 after 14 steps, just under the
        // third, which bounds the loop.
        if ((total <= box.height() && widest <= box.width() + 0.5) || size <= smallest) break;
        size *= 0.92;
    }
    p.save();
    p.setClipRect(box);
    p.setPen(Qt::black);
    // One line is centred vertically in its box; several lines start at the top.
    const bool oneLine = t.middle && layouts.size() == 1 && layouts[0]->lineCount() == 1;
    double y = box.top() + (oneLine ? (box.height() - total) / 2 : 0);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        layouts[i]->draw(&p, QPointF(box.left(), y));
        y += heights[i];
    }
    p.restore();
}

}  // namespace

// Elements are painted in the page's order, so later ones cover earlier ones. Each branch restores
// the painter, which keeps a clip, scale or pen from reaching the next element.
void PaintReportPage(QPainter& p, const ReportPage& page, double k) {
    for (const auto& element : page.elements) {
        if (const auto* pic = std::get_if<ReportPicture>(&element)) {
            if (pic->image.Empty()) continue;
            p.save();
            // Enlarged pixels keep hard edges, as on the screen.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(DeviceRect(pic->box, k), ToQImage(pic->image));
            p.restore();
        } else if (const auto* g = std::get_if<ReportGraphic>(&element)) {
            if (g->list.width <= 0 || g->list.height <= 0) continue;
            const QRectF r = DeviceRect(g->box, k);
            p.save();
            p.setClipRect(r);
            p.translate(r.topLeft());
            // From here the painter works in the list's coordinates. A list 400 by 200 in a box of
            // 100 by 50 mm at k = 8 is drawn at scale 2; the two axes may differ.
            p.scale(r.width() / g->list.width, r.height() / g->list.height);
            // Label sizes in points are meant at 96 pixels per inch, the
            // list's own pixels; as pixel heights they scale with the list.
            DisplayList list = g->list;
            // A negative size is what SchemeFont reads as pixels. The change is made on a copy
            // because the page is const.
            for (auto& label : list.labels)
                if (label.fontSize > 0) label.fontSize = -FontPixels(label.fontSize);
            PaintDisplayList(p, list);
            p.restore();
        } else if (const auto* f = std::get_if<ReportFrame>(&element)) {
            QPen pen(SchemeColour(f->colour));
            // Thickness scales like every length on the page: 0.2 mm at 600 dots per inch is about
            // 4.7 pixels.
            pen.setWidthF(f->thickness * k);
            pen.setJoinStyle(Qt::MiterJoin);
            p.save();
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(DeviceRect(f->box, k));
            p.restore();
        } else if (const auto* r = std::get_if<ReportRule>(&element)) {
            QPen pen(SchemeColour(r->colour));
            pen.setWidthF(r->thickness * k);
            pen.setCapStyle(Qt::FlatCap);
            p.save();
            p.setPen(pen);
            p.drawLine(QPointF(r->x0 * k, r->y0 * k), QPointF(r->x1 * k, r->y1 * k));
            p.restore();
        } else if (const auto* t = std::get_if<ReportText>(&element)) {
            PaintText(p, *t, k);
        }
    }
}

void PaintReportPage(QPaintDevice& device, const ReportPage& page) {
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The device's own size in millimetres decides the scale; a page narrower
    // or shorter than A4 gets the page fitted whole.
    const double kx = device.widthMM() > 0 ? device.width() / double(device.widthMM()) : device.logicalDpiX() / 25.4;
    const double ky = device.heightMM() > 0 ? device.height() / double(device.heightMM()) : kx;
    // The smallest factor serves both axes, so nothing is distorted. For a page 210 wide on a
    // device of 740 pixels and 148 mm, kx is 5 but the fit gives 740 / 210, about 3.52, and that
    // is used.
    const double k = std::min({kx, ky, device.width() / page.width, device.height() / page.height});
    PaintReportPage(p, page, k);
}

// Returns false when painting cannot begin or the write throws; the reason goes to error, which
// may be null.
bool WriteReportPdf(const ReportPage& page, const std::string& path, const std::string& title, std::string* error) {
    // The page is made in memory, then saved by the rule of every file
    // (ReplacingFile): a full disk or a refused target never leaves a torn
    // PDF where the old one was.
    QByteArray bytes;
    {
        // The inner block ends the painter, writer and buffer before bytes is read, so the PDF is
        // complete by then.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QString::fromStdString(title));
        pdf.setCreator("Calderix");
        pdf.setResolution(600);
        // Without margins the page's millimetres count from the corner of the sheet.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p;
        if (!p.begin(&pdf)) {
            if (error) *error = "cannot write " + path + ": the page could not be drawn";
            return false;
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        PaintReportPage(p, page, pdf.resolution() / 25.4);
        p.end();
    }
    try {
        // The length is passed along because PDF data may contain zero bytes.
        calderix::WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

// ---- Application object for command-line painting ----------------------------------

struct ScopedPaintApplication::Impl {
    // QGuiApplication keeps references to argc and argv, so they must outlive it. Members are
    // destroyed in reverse order, so app stays declared last.
    int argc = 1;
    char name[16] = "calderix-cli";
    char* argv[2] = {name, nullptr};
    std::optional<QGuiApplication> app;
};

namespace {
QtMessageHandler previousHandler = nullptr;

// The command line paints without a desktop session; Qt's remark that the
// session's runtime folder is missing says nothing to its user and would
// stand among the command's own messages.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: "))) return;
    if (previousHandler) previousHandler(type, context, message);
    else fprintf(stderr, "%s\n", qPrintable(message));
}
}  // namespace

ScopedPaintApplication::ScopedPaintApplication() {
    // Qt allows one application object per process. An existing one is used as it is, and impl_
    // stays empty.
    if (QGuiApplication::instance()) return;
    previousHandler = qInstallMessageHandler(QuietHandler);
    // The offscreen platform is chosen only when the environment names neither a platform nor a
    // display. This must come before the application is constructed, since Qt picks its platform
    // then.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    impl_ = std::make_unique<Impl>();
    // Built inside the finished Impl, so the references to argc and argv point at their final
    // place on the heap.
    impl_->app.emplace(impl_->argc, impl_->argv);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ScopedPaintApplication::~ScopedPaintApplication() = default;
