#include "core/volume/VolumeView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/common/CellScale.h"
#include "core/common/LabelFit.h"
#include "core/common/Rounding.h"
#include "core/settings/SchemeColours.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

VolumeCursor BrightestVoxel(const TomographyVolume& v) {
    VolumeCursor c;
    // Below any magnitude, so the first voxel wins even in a volume of zeros. NaN fails every
    // comparison and is passed over; an empty volume leaves the cursor at (0, 0, 0).
    float best = -1;
    for (int iz = 0; iz < v.nz; ++iz)
        for (int iy = 0; iy < v.ny; ++iy)
            for (int ix = 0; ix < v.nx; ++ix) {
                const float a = std::fabs(v.At(ix, iy, iz));
                if (a > best) {
                    best = a;
                    c = {ix, iy, iz};
                }
            }
    return c;
}

VolumeCursor BrightestReflectorVoxel(const TomographyVolume& v, unsigned threads) {
    return BrightestVoxel(VolumeEnvelope(v, threads));
}

VolumeCursor ClampCursor(const TomographyVolume& v, VolumeCursor c) {
    // The inner max keeps the upper bound from falling below 0 for an axis without voxels, since
    // std::clamp needs its bounds in order. The cursor is then 0, which is still no valid voxel,
    // so callers test for an empty volume first.
    c.ix = std::clamp(c.ix, 0, std::max(0, v.nx - 1));
    c.iy = std::clamp(c.iy, 0, std::max(0, v.ny - 1));
    c.iz = std::clamp(c.iz, 0, std::max(0, v.nz - 1));
    return c;
}

int VolumePaletteIndex(float value, float scale) {
    // Written as a negation so that a NaN scale ends here along with zero and negative ones.
    if (!(scale > 0) || !std::isfinite(value)) return 0;
    // With scale 1, a value of −0.5 gives 63.5, which rounds to level 64 and so to palette entry
    // 128. A value above the scale stops at level 127, entry 254.
    const double level = std::min<double>(127.0, static_cast<double>(RoundHalfEven(std::fabs(value) / scale * 127.0L)));
    return 2 * static_cast<int>(level);
}

VolumeColours VolumeColoursOf(const TColorScheme& scheme, int lower, int upper) {
    VolumeColours c;
    c.tomogram = TomogramColoursOf(scheme);
    // The range test must come before the casts to uint8_t, which would wrap a level such as 256
    // to 0. Equal or reversed levels fail it too; the markers then stay at 0 and 255 and the
    // palette stays as TomogramColoursOf made it.
    if (lower >= 0 && upper <= 255 && lower < upper) {
        c.lower = lower;
        c.upper = upper;
        c.tomogram.palette = GradationPalette(scheme, static_cast<std::uint8_t>(lower), static_cast<std::uint8_t>(upper));
    }
    return c;
}

namespace {

// VolumePaletteIndex for the pixel loops: |value| / scale is a float, and
// a float times 127 is exact in a double as in extended precision, so the
// level rounds the same (half to even, by the magic-number addition).
inline int FastPaletteIndex(float value, float scale) {
    if (!(scale > 0) || !std::isfinite(value)) return 0;
    const double x = static_cast<double>(std::fabs(value) / scale) * 127.0;
    // Takes the top level and everything above it, including an infinite quotient from a tiny
    // scale, so the addition below sees only 0 up to 127.
    if (!(x < 127.0)) return 254;
    // Near 1.5 × 2^52 neighbouring doubles lie exactly 1 apart, so adding it drops the fraction by
    // rounding and subtracting it returns the whole number: 62.5 becomes 62, entry 124. This
    // relies on the default rounding mode and on a compiler that does not reorder floating-point
    // sums.
    constexpr double kMagic = 0x1.8p52;
    return 2 * static_cast<int>((x + kMagic) - kMagic);
}

// An image of w × h pixels whose pixel (i, j) is the voxel `voxel(i, j)`;
// an empty voxel shows the background, as no value.
template <class F>
RasterImage Slice(int w, int h, const VolumeColours& c, float scale, F voxel) {
    RasterImage img(w, h, c.tomogram.background);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const float value = voxel(i, j);
            if (!TomographyVolume::IsEmptyVoxel(value))
                img.SetPixel(i, j, c.tomogram.palette[FastPaletteIndex(value, scale)]);
        }
    return img;
}

}  // namespace

RasterImage VolumePlanImage(const TomographyVolume& v, int iz, const VolumeColours& c, float scale) {
    // An index outside the volume gives an empty image, so Slice never asks the volume for a voxel
    // it does not have. The two section functions keep the same rule.
    if (v.Empty() || iz < 0 || iz >= v.nz) return {};
    return Slice(v.nx, v.ny, c, scale, [&](int i, int j) { return v.At(i, j, iz); });
}

RasterImage VolumeXZImage(const TomographyVolume& v, int iy, const VolumeColours& c, float scale) {
    if (v.Empty() || iy < 0 || iy >= v.ny) return {};
    return Slice(v.nx, v.nz, c, scale, [&](int i, int j) { return v.At(i, iy, j); });
}

RasterImage VolumeYZImage(const TomographyVolume& v, int ix, const VolumeColours& c, float scale) {
    if (v.Empty() || ix < 0 || ix >= v.nx) return {};
    return Slice(v.ny, v.nz, c, scale, [&](int i, int j) { return v.At(ix, i, j); });
}

float VolumeSliceMaxMagnitude(const TomographyVolume& v, VolumeSlice slice, int index) {
    float m = 0;
    auto take = [&](float x) {
        if (std::fabs(x) > m) m = std::fabs(x);  // an empty voxel compares false
    };
    if (v.Empty()) return 0;
    switch (slice) {
        case VolumeSlice::Plan:
            if (index < 0 || index >= v.nz) return 0;
            for (int iy = 0; iy < v.ny; ++iy)
                for (int ix = 0; ix < v.nx; ++ix) take(v.At(ix, iy, index));
            break;
        case VolumeSlice::XZ:
            if (index < 0 || index >= v.ny) return 0;
            for (int iz = 0; iz < v.nz; ++iz)
                for (int ix = 0; ix < v.nx; ++ix) take(v.At(ix, index, iz));
            break;
        case VolumeSlice::YZ:
            if (index < 0 || index >= v.nx) return 0;
            for (int iz = 0; iz < v.nz; ++iz)
                for (int iy = 0; iy < v.ny; ++iy) take(v.At(index, iy, iz));
            break;
    }
    return m;
}

std::optional<int> VolumeIndexAt(const TomographyVolume& v, VolumeSlice slice, double mm) {
    const double origin = slice == VolumeSlice::Plan ? v.originZ : slice == VolumeSlice::XZ ? v.originY : v.originX;
    const int n = slice == VolumeSlice::Plan ? v.nz : slice == VolumeSlice::XZ ? v.ny : v.nx;
    if (!std::isfinite(mm) || !(v.step > 0) || n <= 0) return std::nullopt;
    // Within half a step of the first or the last voxel.
    const double at = (mm - origin) / v.step;
    if (!(at >= -0.5) || !(at <= n - 0.5)) return std::nullopt;
    return std::clamp(static_cast<int>(std::lround(at)), 0, n - 1);
}

PictureSize VolumePictureSize(int voxelsAcross, int voxelsDown) {
    constexpr long long kLeast = 300, kMost = 1200, kSmallest = 16;
    const long long w = std::max(1, voxelsAcross), h = std::max(1, voxelsDown);
    const long long longer = std::max(w, h);
    // Whole pixels per voxel up to the least size; above the largest, less
    // than a pixel per voxel; square voxels either way.
    const double s = longer < kLeast ? static_cast<double>((kLeast + longer - 1) / longer)
                     : longer <= kMost ? 1.0
                                       : static_cast<double>(kMost) / static_cast<double>(longer);
    PictureSize p;
    p.width = static_cast<int>(std::clamp<long long>(std::llround(w * s), kSmallest, kMost));
    p.height = static_cast<int>(std::clamp<long long>(std::llround(h * s), kSmallest, kMost));
    return p;
}

RasterImage VolumePlanImage(const TomographyVolume& v, int iz, const VolumeColours& c) {
    return VolumePlanImage(v, iz, c, v.MaxMagnitude());
}

RasterImage VolumeXZImage(const TomographyVolume& v, int iy, const VolumeColours& c) {
    return VolumeXZImage(v, iy, c, v.MaxMagnitude());
}

RasterImage VolumeYZImage(const TomographyVolume& v, int ix, const VolumeColours& c) {
    return VolumeYZImage(v, ix, c, v.MaxMagnitude());
}

// The strips and bars have fixed sizes and the panes share what is left. A client area of 800 ×
// 600 gives panes of (800 − 120) / 2 = 340 by (600 − 34 − 28 − 22) / 2 = 258 pixels, the right
// column at x = 460 and the lower row at y = 292. The colour bar then starts at 550 and the status
// bar at 578, ending at 600. An odd remainder leaves one pixel unused at the right or bottom.
VolumeWindowLayout ArrangeVolumePanes(int clientWidth, int clientHeight) {
    VolumeWindowLayout l;
    const int S = kVolumeScaleWidth, Hs = kVolumePlanScaleHeight;
    const int paneW = std::max(0, (clientWidth - 2 * S) / 2);
    const int paneH = std::max(0, (clientHeight - Hs - kVolumeColourBarHeight - kVolumeStatusHeight) / 2);
    const int leftX = S, rightX = 2 * S + paneW, lowerY = paneH + Hs;
    l.planYScale = {0, 0, S, paneH};
    l.plan = {leftX, 0, paneW, paneH};
    // The strip between the columns serves both rows: this ruler beside the upper right section,
    // and the ruler of the lower left section below it at the same x.
    l.yzDepthScale = {leftX + paneW, 0, S, paneH};
    l.yzSection = {rightX, 0, paneW, paneH};
    l.planXScale = {leftX, paneH, paneW, Hs};
    l.yzYScale = {rightX, paneH, paneW, Hs};
    l.xzSection = {leftX, lowerY, paneW, paneH};
    l.xzDepthScale = {leftX + paneW, lowerY, S, paneH};
    l.view3d = {rightX, lowerY, paneW, paneH};
    l.colourBar = {0, lowerY + paneH, std::max(0, clientWidth), kVolumeColourBarHeight};
    l.statusBar = {0, lowerY + paneH + kVolumeColourBarHeight, std::max(0, clientWidth), kVolumeStatusHeight};
    return l;
}

int VoxelLine(int i, int paneSize, int n) {
    if (n <= 0) return 0;
    return static_cast<int>(static_cast<double>(paneSize) / n * (i + 0.5));
}

int VoxelAt(int pos, int paneSize, int n) {
    if (n <= 0 || paneSize <= 0) return 0;
    // Multiplied before dividing to keep the fraction's effect, and in 64 bits so that the product
    // cannot overflow an int.
    const long long v = static_cast<long long>(pos) * n / paneSize;
    return static_cast<int>(std::clamp<long long>(pos < 0 ? 0 : v, 0, n - 1));
}

namespace {
// The left and top edges belong to the rectangle, the right and bottom ones do not, so touching
// panes never claim the same pixel and a pane of zero size holds none.
bool Inside(const PaneRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }
}  // namespace

// The scale strips and the status bar are not tested, so a position over them gives None.
VolumePane PaneAt(const VolumeWindowLayout& l, int x, int y) {
    if (Inside(l.plan, x, y)) return VolumePane::Plan;
    if (Inside(l.xzSection, x, y)) return VolumePane::XZ;
    if (Inside(l.yzSection, x, y)) return VolumePane::YZ;
    if (Inside(l.view3d, x, y)) return VolumePane::View3D;
    if (Inside(l.colourBar, x, y)) return VolumePane::ColourBar;
    return VolumePane::None;
}

// The pane's origin is taken off before VoxelAt, which counts from the pane's own edge. With y–z
// panes starting at x = 460 and 340 wide, x = 500 is 40 pixels in, voxel 11 of 100. The index that
// the pane does not show stays as it was.
VolumeCursor CursorAfterPointer(const TomographyVolume& v, const VolumeWindowLayout& l, VolumeCursor c, int x, int y) {
    switch (PaneAt(l, x, y)) {
        case VolumePane::Plan:
            c.ix = VoxelAt(x - l.plan.x, l.plan.width, v.nx);
            c.iy = VoxelAt(y - l.plan.y, l.plan.height, v.ny);
            break;
        case VolumePane::XZ:
            c.ix = VoxelAt(x - l.xzSection.x, l.xzSection.width, v.nx);
            c.iz = VoxelAt(y - l.xzSection.y, l.xzSection.height, v.nz);
            break;
        case VolumePane::YZ:
            c.iy = VoxelAt(x - l.yzSection.x, l.yzSection.width, v.ny);
            c.iz = VoxelAt(y - l.yzSection.y, l.yzSection.height, v.nz);
            break;
        default:
            break;
    }
    // Done for the other panes as well, so a cursor left over from a larger volume comes back
    // inside even when the click moves nothing.
    return ClampCursor(v, c);
}

namespace {

// Every label inside the list and none written over another: the window
// scales' fitting (crowded numbers thin out evenly), then a label that still
// comes within half a character height of one kept before it goes (its tick
// stays), so a caption never runs into the number beside it. Labels are
// taken in their order along the scale, and a label is compared with the
// captions kept and with the numbers kept that lie within one label's
// extent along the scale, so a long scale costs no more per label than a
// short one.
void KeepLabelsApart(DisplayList& d) {
    FitWindowLabels(d);
    int extent = 0;
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const DisplayLabel& l : d.labels) {
        const LabelBox b = EstimatedLabelBox(l);
        extent = std::max({extent, b.right - b.left, b.bottom - b.top});
        minX = std::min(minX, b.left), maxX = std::max(maxX, b.left);
        minY = std::min(minY, b.top), maxY = std::max(maxY, b.top);
    }
    const bool across = maxX - minX >= maxY - minY;
    auto along = [&](const DisplayLabel& l) {
        const LabelBox b = EstimatedLabelBox(l);
        return across ? b.left : b.top;
    };
    std::stable_sort(d.labels.begin(), d.labels.end(),
                     [&](const DisplayLabel& a, const DisplayLabel& b) { return along(a) < along(b); });
    std::vector<DisplayLabel> kept;
    std::vector<std::size_t> captions;  // indices in kept
    for (DisplayLabel& l : d.labels) {
        const int gap = FontPixels(l.fontSize) / 2;
        DisplayLabel wide = l;
        wide.x -= gap;
        wide.text += std::string(static_cast<std::size_t>(2), ' ');  // the estimate takes spaces as characters
        bool meets = std::any_of(captions.begin(), captions.end(),
                                 [&](std::size_t k) { return LabelsOverlap(kept[k], wide); });
        const int here = along(l);
        for (std::size_t k = kept.size(); !meets && k-- > 0;) {
            if (here - along(kept[k]) > extent + 2 * gap) break;
            meets = LabelsOverlap(kept[k], wide);
        }
        if (meets) continue;
        if (!IsNumberLabel(l.text)) captions.push_back(kept.size());
        kept.push_back(std::move(l));
    }
    d.labels = std::move(kept);
}

}  // namespace

DisplayList VolumeDepthScale(const TomographyVolume& v, const PaneRect& scale, const VolumeColours& c,
                             const std::string& mmUnit) {
    // The ruler covers (width − 1) × (height − 1) pixels; its ticks run over
    // the section's full height.
    DisplayList d = TomogramDepthRuler(v.nz, v.step, scale.width + 1, scale.height + 1, scale.height - 1, 0, c.tomogram);
    // The caption first, so a number that meets it gives way (its tick stays).
    d.labels.insert(d.labels.begin(), DisplayLabel{2, 0, "Z," + mmUnit, c.tomogram.dimensionText, c.tomogram.fontName,
                                                   c.tomogram.fontSize, LabelAnchor::Left});
    KeepLabelsApart(d);
    return d;
}

DisplayList VolumeAxisScale(const TomographyVolume& v, char axis, bool vertical, const PaneRect& scale,
                            const VolumeColours& c, const std::string& mmUnit) {
    // Any letter but X or x is taken as the y axis; there is no depth case here.
    const bool isX = axis == 'X' || axis == 'x';
    const int cells = isX ? v.nx : v.ny;
    const double origin = isX ? v.originX : v.originY;
    const CellScaleStyle style{c.tomogram.dimensionBackground, c.tomogram.dimensionText, c.tomogram.fontName,
                               c.tomogram.fontSize};
    const std::string caption = std::string(1, isX ? 'X' : 'Y') + "," + mmUnit;  // one word, as the map writes "X,mm"
    const int span = vertical ? scale.height : scale.width;
    const CellScaleAxis a = MillimetreCellAxis(cells, origin, v.step, span, vertical, style.fontSize);
    // The cells lie at the middles of the picture's voxels: a list one pixel
    // wider than the strip spreads them over exactly its width.
    // A vertical scale stands left of its picture: ticks on that side only,
    // clear of the numbers.
    DisplayList d = vertical ? DrawVerticalCellScale(a, scale.width, scale.height, caption, 0, 0, style, false)
                             : DrawHorizontalCellScale(a, scale.width + 1, scale.height + 1, caption, 0, 0, style);
    // Must precede KeepLabelsApart, whose fitting holds the labels inside the list's size.
    d.width = scale.width;  // the list one pixel larger than the strip is cut back to it
    d.height = scale.height;
    KeepLabelsApart(d);
    return d;
}

DisplayList VolumeColourBar(const PaneRect& bar, const VolumeColours& c) {
    DisplayList d;
    d.width = bar.width;
    d.height = bar.height;
    d.AddFill(0, 0, bar.width, bar.height, c.tomogram.dimensionBackground);
    // A bar 28 pixels high gives 18 rows of gradient and leaves 10 for the markers.
    const int gradient = bar.height * 2 / 3;
    for (int x = 0; x < bar.width; ++x) {
        // Stretches the columns so that the first is level 0 and the last exactly 255; a bar one
        // pixel wide would divide by zero and takes level 0. With 511 columns, column 255 gives
        // 65025 / 510 = 127.
        const int level = bar.width > 1 ? static_cast<int>(static_cast<long long>(x) * 255 / (bar.width - 1)) : 0;
        d.AddLine(x, 0, x, gradient, c.tomogram.palette[static_cast<std::size_t>(level)]);
    }
    // The markers: small upward triangles under the bar at their levels.
    for (int level : {c.lower, c.upper}) {
        const int mx = LevelMarkerX(level, std::max(0, bar.width - 1), 0);
        // Each row reaches one pixel further to both sides than the one above, so the tip touches
        // the gradient at the level's column.
        for (int k = 0; k < bar.height - gradient; ++k)
            d.AddLine(mx - k, gradient + k, mx + k + 1, gradient + k, c.tomogram.dimensionText);
    }
    return d;
}

std::string VolumeAxisText(char axis, double mm, const std::string& mmUnit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c=%.1f ", axis, mm);
    // The unit is added outside the buffer, so its length, in whatever language, cannot cut the
    // text short.
    return buf + mmUnit;
}

std::string VolumeValueText(const TomographyVolume& v, VolumeCursor c, const std::string& amplitudeWord) {
    return VolumeValueText(v, c, amplitudeWord, v.MaxMagnitude());
}

std::string VolumeValueText(const TomographyVolume& v, VolumeCursor c, const std::string& amplitudeWord, float scale) {
    if (v.Empty()) return amplitudeWord + "=";
    c = ClampCursor(v, c);
    if (TomographyVolume::IsEmptyVoxel(v.At(c.ix, c.iy, c.iz))) return amplitudeWord + "=";  // no value
    const double value = scale > 0 ? v.At(c.ix, c.iy, c.iz) / scale : 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "=%.3f", value);
    return amplitudeWord + buf;
}

std::string VolumeCaption(const TomographyVolume& v, const std::string& volumeWord, const std::string& fileName) {
    char buf[96];
    std::snprintf(buf, sizeof buf, ": %d x %d x %d, %g mm", v.nx, v.ny, v.nz, v.step);
    return volumeWord + (fileName.empty() ? std::string() : " " + fileName) + buf;
}

std::string VolumePlanText(const TomographyVolume& v, int iz) {
    std::string out;
    if (v.Empty() || iz < 0 || iz >= v.nz) return out;
    const float scale = v.MaxMagnitude();
    char buf[32];
    for (int iy = 0; iy < v.ny; ++iy) {
        for (int ix = 0; ix < v.nx; ++ix) {
            if (ix) out += '\t';
            const float voxel = v.At(ix, iy, iz);
            if (TomographyVolume::IsEmptyVoxel(voxel)) continue;  // an empty field: no value
            const double value = scale > 0 ? voxel / scale : 0.0;
            std::snprintf(buf, sizeof buf, "%.4f", value);
            out += buf;
        }
        out += '\n';
    }
    return out;
}

std::string VolumeParametersText(const TomographyVolume& v) {
    const VolumeParameters& p = v.parameters;
    static const char* const kWaves[3] = {"longitudinal", "transverse", "transverse without directivity"};
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "velocity %u m/s, wave type %s, measure %s, base length %u, delay %u samples, weighting %s; "
                  "%d x %d x %d voxels of %g mm from (%g, %g, %g) mm",
                  static_cast<unsigned>(p.WaveType == 0 ? p.LongitWaveVelocity : p.TransvWaveVelocity),
                  kWaves[std::min<int>(p.WaveType, 2)], p.Measure == kMeasureCovariation ? "covariation" : "energy",
                  static_cast<unsigned>(p.BaseLength), static_cast<unsigned>(p.SAFTDelay),
                  CoherenceWeightingName(p.Weighting), v.nx, v.ny, v.nz, v.step,
                  v.originX, v.originY, v.originZ);
    return buf;
}

}  // namespace calderix
