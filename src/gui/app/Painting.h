#pragma once
// Paints what core computed: raster images become QImages, display lists
// are drawn with a QPainter, scheme colours and fonts become Qt's.
#include <QColor>
#include <QFont>
#include <QImage>
#include <string>

#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"

class QPainter;

QColor SchemeColour(calderix::Colour c);
// The scheme's font by name, falling back to a present sans-serif family;
// a negative size is a character height in pixels.
QFont SchemeFont(const std::string& name, int size);
// A raster made at `devicePixelRatio` times the logical size is shown at its
// logical size with every device pixel its own (sharp on high-density screens).
QImage ToQImage(const calderix::RasterImage& image, qreal devicePixelRatio = 1.0);
// Paints fills, lines and labels in that order at the painter's origin.
void PaintDisplayList(QPainter& painter, const calderix::DisplayList& list);
// The list's fills and lines as core rasterises them, each pixel widened to
// `devicePixelRatio` device pixels, with the labels drawn at device resolution.
QImage RenderDisplayList(const calderix::DisplayList& list, qreal devicePixelRatio = 1.0);
