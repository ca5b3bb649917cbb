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
QImage ToQImage(const calderix::RasterImage& image);
// Paints fills, lines and labels in that order at the painter's origin.
void PaintDisplayList(QPainter& painter, const calderix::DisplayList& list);
QImage RenderDisplayList(const calderix::DisplayList& list);
