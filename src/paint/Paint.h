#pragma once
// The one painter: core's rasters, display lists and report pages onto any
// QPaintDevice (a window, a PNG, a printer, a PDF). Every picture keeps the
// pixels core computed; only the labels need Qt's fonts.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <memory>
#include <string>

#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"
#include "core/common/ReportPage.h"

class QPainter;
class QPaintDevice;

QColor SchemeColour(calderix::Colour c);
// The scheme's font by name, falling back to a present sans-serif family;
// a negative size is a character height in pixels.
QFont SchemeFont(const std::string& name, int size);
// A raster made at `devicePixelRatio` times the logical size is shown at its
// logical size with every device pixel its own (sharp on high-density screens).
QImage ToQImage(const calderix::RasterImage& image, qreal devicePixelRatio = 1.0);
// A core colour (0x00BBGGRR) as Qt holds a pixel of a screen image (0xFFRRGGBB).
QRgb ScreenPixel(calderix::Colour colour);
// An image whose pixels are already ScreenPixel values, taken over without a
// copy (the image owns the raster from then on). For pictures drawn off the
// main thread in screen colours.
QImage AdoptScreenPixels(calderix::RasterImage image);
// Paints fills, lines and labels in that order at the painter's origin, in
// the painter's units (one unit per pixel of the list).
void PaintDisplayList(QPainter& painter, const calderix::DisplayList& list);
// Only the labels of a list, moved by (dx, dy) and clipped to the list's own box.
void PaintLabels(QPainter& painter, const calderix::DisplayList& list, int dx = 0, int dy = 0);
// The list as an image: fills and lines through core's rasteriser (exactly
// the pixels the tests check), labels through Qt's fonts.
// The list's fills and lines as core rasterises them, each pixel widened to
// `devicePixelRatio` device pixels, with the labels drawn at device resolution.
QImage RenderDisplayList(const calderix::DisplayList& list, qreal devicePixelRatio = 1.0);

// A report page onto the painter's device: one millimetre is dotsPerMm
// device units, the page's top-left corner at the painter's origin.
void PaintReportPage(QPainter& painter, const calderix::ReportPage& page, double dotsPerMm);
// The page onto a whole device (a printer page, a PDF page, an image), fitted
// to the device's page size in millimetres.
void PaintReportPage(QPaintDevice& device, const calderix::ReportPage& page);
// A one-page A4 PDF of the page, saved by the rule of every file of the
// program (core's ReplacingFile): a failed write leaves the previous file as
// it was. Returns false and an explanation (the file and the cause) on failure.
bool WriteReportPdf(const calderix::ReportPage& page, const std::string& path, const std::string& title,
                    std::string* error);

// Qt Gui needs an application object for fonts; a command-line program gets
// one (offscreen when there is no display) for as long as this object lives.
class ScopedPaintApplication {
public:
    ScopedPaintApplication();
    ~ScopedPaintApplication();
    ScopedPaintApplication(const ScopedPaintApplication&) = delete;
    ScopedPaintApplication& operator=(const ScopedPaintApplication&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
