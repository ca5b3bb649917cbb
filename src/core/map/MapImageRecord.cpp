// The map pictures on the map record and the colour scheme.
#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/SchemeColours.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"

namespace calderix {

// Without a configuration, or when the row list disagrees with RowCount, only currentDepth is
// filled and the sizes stay 0, so Sized() is false and callers must test it before drawing.
MapPicture MapPictureOf(const TMapDataCell& map) {
    MapPicture p;
    p.currentDepth = map.CurrentDepth;
    if (!map.Config || map.Rows.size() != map.RowCount) return p;
    const TPetravoxConfigCell& c = *map.Config;
    p.rows = map.RowCount;
    p.columns = map.ColumnCount;
    p.samples = map.SampleCount;
    p.nodes.reserve(static_cast<std::size_t>(p.rows) * p.columns);
    for (const auto& row : map.Rows) {
        // Each row contributes exactly p.columns spans, because Node() finds a node at r × C + c.
        // With 3 columns, a row holding 2 A-scans gets one empty span, so the next row still
        // starts at index 3; surplus A-scans are left out.
        for (int col = 0; col < p.columns; ++col)
            p.nodes.push_back(col < static_cast<int>(row.AScans.size()) ? row.AScans[col].Samples.span()
                                                                        : std::span<const std::int32_t>{});
    }
    p.cursorRow = c.MAP_KURSOR_VERTICAL_POINT;
    p.cursorColumn = c.MAP_KURSOR_HORIZON_POINT;
    p.signalType = c.GEN_SIGNAL_TYPE;
    p.verticStep = c.MAP_VERTIC_STEP;
    p.horizStep = c.MAP_HORIZ_STEP;
    p.gains = TvgGainCurve(c, static_cast<std::size_t>(p.samples));
    return p;
}

// Plan and sections differ only in background here; cursor, marks, text and font come from the
// C-scan entries for both.
MapColours MapColoursOf(const TColorScheme& s) {
    MapColours c;
    c.planBackground = ColourOf(s.CScanBackground);
    c.sectionBackground = ColourOf(s.BScanBackground);
    c.kursor = ColourOf(s.CScanKursor);
    c.nodeMark = ColourOf(s.CScanGrid);
    c.dimensionText = ColourOf(s.CScanDimensionText);
    c.fontName = s.CScanGridFontName;
    c.fontSize = s.CScanGridFontSize;
    return c;
}

}  // namespace calderix
