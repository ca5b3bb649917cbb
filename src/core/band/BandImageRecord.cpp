// The band pictures on the band record and the colour scheme.
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/SchemeColours.h"

namespace calderix {

// Takes only the fields that place the axis, so a map section can use it without a band record.
// The caller's other picture fields stay as they are.
void TakeDepthAxis(BandPicture& p, const TPetravoxConfigCell& c) {
    p.samplesPerAScan = c.ASCAN_PIXEL_LENGTH;
    p.scaleDimension = c.ASCAN_SCALE_DIMENSION;
    p.indexMarkMks = c.GEN_INDEX_MARK_MKS;
    p.indexMarkMm = c.GEN_INDEX_MARK_MM;
    p.dotsPerCell = c.GEN_DOTS_PER_CELL;
    p.velocity = c.OBJ_USONIC_VELOCITY;
    // A picture may be filled again from another configuration. The reset drops the earlier
    // calibration, so Depth() falls back to the velocity just taken instead of an outdated model.
    if (const DepthModel depth = DepthOf(c); depth.Calibrated()) p.calibration = depth;
    else p.calibration.reset();
}

BandPicture BandPictureOf(const TBandDataCell& band) {
    BandPicture p;
    for (const auto& a : band.AScans) p.ascans.push_back(a.Samples.span());
    p.firstVisible = band.FirstVisible;
    p.currentDepth = band.CurrentDepth;
    p.hasConfig = band.Config != nullptr;
    // Without configuration the picture keeps the struct's defaults: samplesPerAScan 0 and no
    // gains, which count as factor 1.
    if (!band.Config) return p;
    const TPetravoxConfigCell& c = *band.Config;
    p.samplesPerAScan = c.ASCAN_PIXEL_LENGTH;
    p.signalType = c.GEN_SIGNAL_TYPE;
    p.elementWidthIndex = c.BAND_ELEMENT_WIDTH_INDEX;
    p.lastAScan = c.BAND_LAST_ASCAN;
    p.currentAScan = c.BAND_CURRENT_ASCAN;
    p.step = c.BAND_STEP;
    p.strobeY = c.ASCAN_STROB1_Y;
    TakeDepthAxis(p, c);
    // Factors are computed for the configured sample count, the same L as samplesPerAScan, giving
    // L + 1 entries.
    p.gains = band.GainFactors(c.ASCAN_PIXEL_LENGTH);
    return p;
}

BandColours BandColoursOf(const TColorScheme& s) {
    BandColours c;
    c.background = ColourOf(s.BScanBackground);
    c.kursor = ColourOf(s.BScanKursor);
    c.dimensionBackground = ColourOf(s.BScanDimensionBackground);
    c.dimensionText = ColourOf(s.BScanDimensionText);
    c.fontName = s.BScanGridFontName;
    c.fontSize = s.BScanGridFontSize;
    return c;
}

}  // namespace calderix
