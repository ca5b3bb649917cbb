#pragma once
// What the window hands core's trace pictures: the record's current samples
// with their time-gain factors and the configuration fields that shape the
// picture, and the A-scan part of the shared colour scheme. Only fields are
// passed on; every number the pictures show is computed in core.
#include <vector>

#include "core/ascan/AScanRender.h"

namespace calderix {
class TSingleAScanDataCell;
class TColorScheme;
}

calderix::AScanTrace TraceSourceOf(const calderix::TSingleAScanDataCell& record, std::vector<double>& gainStore);
calderix::AScanColours TraceColoursOf(const calderix::TColorScheme& scheme);
// Peak magnitude of a pixel column; with store, the record keeps its position
// and amplitude (PeakPosition, PeakAmplitude).
int MeasureRecordPeak(calderix::TSingleAScanDataCell& record, int column, int columns, bool store);
double MeasureRecordLevel(calderix::TSingleAScanDataCell& record, int column, int columns, bool store);
