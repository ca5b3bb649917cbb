/*
 * Turns a combination record into the texts, cursor positions and chart series its window shows,
 * and takes the user's edits back into the record. An edited value is checked against a table of
 * limits first; areas are stored as pixel counts, so lengths in mm are converted through the
 * reconstruction step in both directions. An edit of the step or the area leaves the image arrays
 * as they are, so they can lag behind the sizes, and the slice and save functions compare sizes
 * for that reason. Apart from the constant table no state is kept between calls.
 */
#include "core/tomography/CombinatWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/common/Errors.h"
#include "core/common/Rounding.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "core/settings/Language.h"

namespace calderix {

namespace {

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Clamps in 64 bits before narrowing, so a huge rounded quotient ends at the upper limit instead
// of wrapping into a small side.
int KeepSide(std::int64_t side) { return static_cast<int>(std::clamp<std::int64_t>(side, kWindowMinSide, kWindowMaxSide)); }

// Both limits are inclusive. NaN fails both comparisons and therefore counts as outside.
bool Within(double v, const ParameterEditRule& s) { return v >= s.minimum && v <= s.maximum; }

}  // namespace

// Pulls the four parameters into the window's limits in place. The arrays are not reallocated, so
// after a side has changed ResultData may no longer fit the area until Allocate runs.
void ForceWindowParameters(TCombinatDataCell& rec) {
    // NaN fails every comparison; it becomes the lower limit too.
    if (!(rec.ReconstrStep >= kWindowMinStep)) rec.ReconstrStep = kWindowMinStep;
    if (rec.ReconstrStep > kWindowMaxStep) rec.ReconstrStep = kWindowMaxStep;
    if (!(rec.SlideShift >= kWindowMinShift)) rec.SlideShift = kWindowMinShift;
    if (rec.SlideShift > kWindowMaxShift) rec.SlideShift = kWindowMaxShift;
    rec.ResultWidth = static_cast<std::uint16_t>(KeepSide(rec.ResultWidth));
    rec.ResultHeight = static_cast<std::uint16_t>(KeepSide(rec.ResultHeight));
}

// Runs ForceWindowParameters on a scratch record and reports each value that it changed, with the
// line of the .gtf file it stands on. Returns an empty string when nothing changed; rec itself
// stays untouched.
std::string WindowParameterNote(const TCombinatDataCell& rec, std::string_view fileName) {
    TCombinatDataCell::ParameterLines lines;
    // The rule itself, on a record of the four values alone.
    const auto scratch = std::make_unique<TCombinatDataCell>();
    // The record lives on the heap because its Diagram alone takes 91 × 181 doubles, about 130 KB.
    TCombinatDataCell& forced = *scratch;
    forced.ReconstrStep = rec.ReconstrStep;
    forced.SlideShift = rec.SlideShift;
    forced.ResultWidth = rec.ResultWidth;
    forced.ResultHeight = rec.ResultHeight;
    ForceWindowParameters(forced);
    std::string out;
    auto add = [&](std::int64_t line, const char* key, const std::string& was, const std::string& limits,
                   const std::string& now) {
        // The texts are compared, not the numbers: a change too small to show in two decimals is
        // not reported, since the note would name the same value twice.
        if (was == now) return;
        // The first entry brings the colon that follows the introductory words added at the end,
        // later ones a semicolon, so the pieces join into one sentence.
        out += out.empty() ? ": " : "; ";
        out += "line " + std::to_string(line) + " " + key + " " + was + " (" + limits + ") is taken as " + now;
    };
    add(lines.step, "RECONSTR_STEP", Fixed(rec.ReconstrStep, 2), Fixed(kWindowMinStep, 1) + ".." + Fixed(kWindowMaxStep, 1),
        Fixed(forced.ReconstrStep, 2));
    add(lines.shift, "SLIDE_SHIFT", Fixed(rec.SlideShift, 2), Fixed(kWindowMinShift, 1) + ".." + Fixed(kWindowMaxShift, 1),
        Fixed(forced.SlideShift, 2));
    const std::string sides = std::to_string(kWindowMinSide) + ".." + std::to_string(kWindowMaxSide);
    add(lines.height, "TOMOGR_ARRAY_HEIGHT", std::to_string(rec.ResultHeight), sides, std::to_string(forced.ResultHeight));
    add(lines.width, "TOMOGR_ARRAY_WIDTH", std::to_string(rec.ResultWidth), sides, std::to_string(forced.ResultWidth));
    if (out.empty()) return out;
    // Both kinds of slash end the folder part; a name without either is used whole.
    const auto sep = fileName.find_last_of("/\\");
    const std::string_view name = sep == std::string_view::npos ? fileName : fileName.substr(sep + 1);
    return std::string(name) + " holds values a window cannot take" + out + ".";
}

CombinatParameterTexts ParameterTexts(const TCombinatDataCell& rec) {
    CombinatParameterTexts t;
    const double step = rec.ReconstrStep;
    t.step = Fixed(step, 1);
    // The length in mm is rounded after adding 0.9: 100 rows at a step of 1.5 give 150.9, shown as
    // 151. CurrentValue uses the same formula, so the edit dialog starts from the number shown
    // here.
    t.areaDepth = std::to_string(RoundHalfEven(static_cast<long double>(rec.ResultHeight) * step + 0.9L));
    t.areaWidth = std::to_string(RoundHalfEven(static_cast<long double>(rec.ResultWidth) * step + 0.9L));
    t.slideShift = Fixed(rec.SlideShift, 1);
    t.longitVelocity = std::to_string(rec.LongitWaveVelocity);
    t.transvVelocity = std::to_string(rec.TransvWaveVelocity);
    t.saftDelay = std::to_string(rec.SAFTDelay);
    t.baseLength = std::to_string(rec.BaseLength);
    // The names of the wave types are consecutive language texts: type 0 takes text 164, type 2
    // takes 166.
    t.waveType = LangText(static_cast<std::uint16_t>(164 + rec.WaveType));
    return t;
}

// Only a partial acquisition gets the total beside it, as in "298 of 631"; zero and a full count
// stand alone.
std::string AcquiredCountText(int count) {
    if (count <= 0 || count >= kCombinatSlots) return std::to_string(count);
    std::string of = LangText(320);
    if (of.empty()) of = "of";
    return std::to_string(count) + " " + of + " " + std::to_string(kCombinatSlots);
}

// The enumerator's value is the index into the table, so the rows must keep the order of
// CombinatParameter. The table is static, which keeps the returned reference valid after the call.
const ParameterEditRule& EditRule(CombinatParameter p) {
    static const ParameterEditRule rules[] = {
        {ParameterDialogKind::Real, 173, "", 1, 50},                 // step
        {ParameterDialogKind::Real, 174, "", 50, 1500},              // area depth, mm
        {ParameterDialogKind::Real, 175, "", 50, 1500},              // area width, mm
        {ParameterDialogKind::Real, 0, "Slice shift", -300, 300},    // slice shift
        {ParameterDialogKind::Integer, 177, "", 900, 9990},          // longitudinal velocity
        {ParameterDialogKind::Integer, 178, "", 900, 9990},          // transverse velocity
        {ParameterDialogKind::Integer, 176, "", 0, 100},             // SAFT delay
        {ParameterDialogKind::Integer, 0, "Base length", 1, 200},    // base-signal length
        {ParameterDialogKind::List, 179, "", 0, 2},                  // wave type
    };
    return rules[static_cast<int>(p)];
}

// A text number of 0 in the rule means there is no language text, and the literal caption is used.
std::string EditCaption(CombinatParameter p) {
    const ParameterEditRule& s = EditRule(p);
    return s.captionText ? LangText(static_cast<std::uint16_t>(s.captionText)) : std::string(s.caption);
}

double CurrentValue(const TCombinatDataCell& rec, CombinatParameter p) {
    switch (p) {
        case CombinatParameter::Step: return rec.ReconstrStep;
        case CombinatParameter::AreaDepth:
            return static_cast<double>(RoundHalfEven(static_cast<long double>(rec.ResultHeight) * rec.ReconstrStep + 0.9L));
        case CombinatParameter::AreaWidth:
            return static_cast<double>(RoundHalfEven(static_cast<long double>(rec.ResultWidth) * rec.ReconstrStep + 0.9L));
        case CombinatParameter::SlideShift: return rec.SlideShift;
        case CombinatParameter::LongitVelocity: return rec.LongitWaveVelocity;
        case CombinatParameter::TransvVelocity: return rec.TransvWaveVelocity;
        case CombinatParameter::SaftDelay: return rec.SAFTDelay;
        case CombinatParameter::BaseLength: return rec.BaseLength;
        case CombinatParameter::WaveType: return rec.WaveType;
    }
    // Reached only for a value that is none of the enumerators above.
    return 0;
}

// Converts a length to a pixel count: 200 mm at a step of 1.5 give 133.33 + 0.9 = 134.23, so 134
// before the clamp. The negated test also catches a NaN step, which would otherwise reach the
// division.
int SideFromLength(double mm, double step) {
    if (!(step > 0)) return kWindowMinSide;
    return KeepSide(RoundHalfEven(static_cast<long double>(mm) / step + 0.9L));
}

// Keeps the area's extent in mm while the step changes: 200 pixels at step 1 become 100 + 0.9,
// rounded to 101, at step 2. Without a positive new step the side is only clamped.
int SideForNewStep(double oldStep, int side, double newStep) {
    if (!(newStep > 0)) return KeepSide(side);
    return KeepSide(RoundHalfEven(static_cast<long double>(oldStep) * side / newStep + 0.9L));
}

// Stores one edited value and tells the caller what kind of change it was. A value outside its
// rule returns Rejected with the record unchanged.
EditEffect ApplyParameterEdit(TCombinatDataCell& rec, CombinatParameter p, double value) {
    const ParameterEditRule& rule = EditRule(p);
    // The check comes before the rounding. The limits of the integer and list rules are whole
    // numbers, so rounding cannot leave the range, and the narrowing casts below lose nothing.
    if (!Within(value, rule)) return EditEffect::Rejected;
    // Integer and list dialogs store the rounded value.
    const auto whole = [&] { return RoundHalfEven(value); };
    switch (p) {
        case CombinatParameter::Step: {
            // Both sides are converted from the step that was in force before the edit, so width
            // and height keep their lengths in mm.
            const double old = rec.ReconstrStep;
            rec.ResultWidth = static_cast<std::uint16_t>(SideForNewStep(old, rec.ResultWidth, value));
            rec.ResultHeight = static_cast<std::uint16_t>(SideForNewStep(old, rec.ResultHeight, value));
            rec.ReconstrStep = value;
            return EditEffect::Sizes;
        }
        case CombinatParameter::AreaDepth:
            rec.ResultHeight = static_cast<std::uint16_t>(SideFromLength(value, rec.ReconstrStep));
            return EditEffect::Sizes;
        case CombinatParameter::AreaWidth:
            rec.ResultWidth = static_cast<std::uint16_t>(SideFromLength(value, rec.ReconstrStep));
            return EditEffect::Sizes;
        case CombinatParameter::SlideShift:
            rec.SlideShift = value;
            return EditEffect::Plain;
        case CombinatParameter::LongitVelocity:
            rec.LongitWaveVelocity = static_cast<std::uint16_t>(whole());
            return EditEffect::Plain;
        case CombinatParameter::TransvVelocity:
            rec.TransvWaveVelocity = static_cast<std::uint16_t>(whole());
            return EditEffect::Plain;
        case CombinatParameter::SaftDelay:
            rec.SAFTDelay = static_cast<std::uint16_t>(whole());
            return EditEffect::Plain;
        case CombinatParameter::BaseLength:
            // The base length sets the size of every pixel's window in SummData, so this edit
            // reallocates at once, and the base signal is built afterwards for the new length.
            // Allocate throws MemoryLimitError when memory is short, and the record then keeps its
            // old arrays.
            rec.Allocate(rec.ResultWidth, rec.ResultHeight, rec.ReconstrStep, static_cast<std::uint8_t>(whole()));
            rec.BuildBaseSignal();
            return EditEffect::BaseSignal;
        case CombinatParameter::WaveType:
            // The directivity table depends on the wave type and is rebuilt with it. Velocity()
            // follows the type too: 0 selects the longitudinal velocity, other types the
            // transverse one.
            rec.WaveType = static_cast<std::uint8_t>(whole());
            rec.BuildDiagram();
            return EditEffect::Diagram;
    }
    return EditEffect::Rejected;
}

// Finds the tomogram cell under a surface pixel. The last pixel lies exactly on the far edge: with
// a surface 401 wide and 100 columns a cell is 4 pixels, x = 399 gives column 99, and x = 400
// gives 100, which the clamp brings back to 99.
TomogramCell CursorCell(int x, int y, int surfaceWidth, int surfaceHeight, int resultWidth, int resultHeight) {
    TomogramCell cell;
    if (resultWidth <= 0 || resultHeight <= 0) return cell;
    const double cw = static_cast<double>(surfaceWidth - 1) / resultWidth;
    const double ch = static_cast<double>(surfaceHeight - 1) / resultHeight;
    // A surface of one pixel has a cell size of 0; the test avoids dividing by it and picks cell
    // 0.
    const std::int64_t c = cw > 0 ? Trunc(x / cw) : 0;
    const std::int64_t r = ch > 0 ? Trunc(y / ch) : 0;
    cell.column = static_cast<int>(std::clamp<std::int64_t>(c, 0, resultWidth - 1));
    cell.row = static_cast<int>(std::clamp<std::int64_t>(r, 0, resultHeight - 1));
    return cell;
}

namespace {
// The pixel in the middle of a cell's pixels, found with the very division
// CursorCell makes, so that it gives the cell back.
int CellMiddle(int index, int surfaceSize, int cells) {
    // With 401 pixels and 100 cells, cell 3 starts at 3.5 × 4 = pixel 14, which maps back to 3, so
    // neither loop moves. The loops correct the guess when truncation lands in a neighbouring
    // cell. With more cells than pixels a cell may own no pixel: for 51 pixels and 100 cells, cell
    // 3 ends at pixel 2, which belongs to cell 4.
    if (cells <= 0 || surfaceSize <= 1) return 0;
    const double size = static_cast<double>(surfaceSize - 1) / cells;
    const auto cellOf = [size](int x) { return Trunc(x / size); };
    int x = static_cast<int>(std::clamp<std::int64_t>(Trunc((index + 0.5) * size), 0, surfaceSize - 1));
    while (x > 0 && cellOf(x) > index) --x;
    while (x < surfaceSize - 1 && cellOf(x) < index) ++x;
    return x;
}
}  // namespace

// Brings a remembered cell back inside the image after its size has changed. The inner max keeps
// the upper limit from falling below 0 for an empty image, where std::clamp would be undefined.
TomogramCell HeldCell(TomogramCell cell, int resultWidth, int resultHeight) {
    cell.column = std::clamp(cell.column, 0, std::max(resultWidth - 1, 0));
    cell.row = std::clamp(cell.row, 0, std::max(resultHeight - 1, 0));
    return cell;
}

CursorPoint CursorPointOf(TomogramCell cell, int surfaceWidth, int surfaceHeight, int resultWidth, int resultHeight) {
    cell = HeldCell(cell, resultWidth, resultHeight);
    return {CellMiddle(cell.column, surfaceWidth, resultWidth), CellMiddle(cell.row, surfaceHeight, resultHeight)};
}

std::string CursorHint(double value) { return LangText(199) + ":" + Fixed(value, 3); }

// The right limit is applied first and the left one last, so the left one wins when the image is
// too narrow for both: a panel of 200 and an image ending at 201 give 202. std::clamp would be
// undefined with its limits crossed like this.
int ColumnCursorLeft(int mouseX, int panelWidth, int imageRight) {
    return std::max(panelWidth + 2, std::min(mouseX, imageRight - 1));
}

int RowCursorTop(int mouseY, int imageBottom) { return std::max(2, std::min(mouseY, imageBottom - 1)); }

// One row of the image: x in mm from the first column, y as the pixel value times 1000. A row
// outside the area gives an empty series.
ChartSeries HorizontalSlice(const TCombinatDataCell& rec, int row) {
    ChartSeries s;
    if (row < 0 || row >= rec.ResultHeight) return s;
    const std::size_t w = rec.ResultWidth;
    for (std::size_t c = 0; c < w; ++c) {
        const std::size_t p = static_cast<std::size_t>(row) * w + c;
        // ResultData may still have the size from before an edit of the area; the series then ends
        // early instead of reading past the array.
        if (p >= rec.ResultData.size()) break;
        s.x.push_back(static_cast<double>(c) * rec.ReconstrStep);
        s.y.push_back(rec.ResultData[p] * 1000.0);
    }
    return s;
}

// The same for one column: consecutive points lie a whole row width apart in the row-major array.
ChartSeries VerticalSlice(const TCombinatDataCell& rec, int column) {
    ChartSeries s;
    if (column < 0 || column >= rec.ResultWidth) return s;
    const std::size_t w = rec.ResultWidth;
    for (std::size_t r = 0; r < rec.ResultHeight; ++r) {
        const std::size_t p = r * w + static_cast<std::size_t>(column);
        if (p >= rec.ResultData.size()) break;
        s.x.push_back(static_cast<double>(r) * rec.ReconstrStep);
        s.y.push_back(rec.ResultData[p] * 1000.0);
    }
    return s;
}

// The synthesised window of one pixel, plotted by sample index.
ChartSeries PixelSignal(const TCombinatDataCell& rec, int row, int column) {
    ChartSeries s;
    if (row < 0 || column < 0 || row >= rec.ResultHeight || column >= rec.ResultWidth) return s;
    const std::size_t p = static_cast<std::size_t>(row) * rec.ResultWidth + static_cast<std::size_t>(column);
    // The whole window must lie inside SummData, so the test uses the end of the window, not its
    // start. Unallocated sums give an empty series.
    if ((p + 1) * rec.BaseLength > rec.SummData.size()) return s;
    for (int i = 0; i < rec.BaseLength; ++i) {
        s.x.push_back(i);
        s.y.push_back(rec.Summ(p, static_cast<std::size_t>(i)));
    }
    return s;
}

// Plots the first column of the directivity table over its 91 rows.
ChartSeries DirectivitySeries(const TCombinatDataCell& rec) {
    ChartSeries s;
    for (int p = 0; p <= 90; ++p) {
        s.x.push_back(p);
        s.y.push_back(rec.Diagram[p][0]);
    }
    return s;
}

// Returns the smallest step of the form 1, 2 or 5 times a power of ten that is not below span /
// maxTicks. For 0..100 and 8 ticks the raw step is 12.5, and 20 is the first that reaches it. An
// empty, reversed or non-finite range gives 1.
double NiceTickInterval(double lo, double hi, int maxTicks) {
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || maxTicks < 1) return 1.0;
    const double raw = span / maxTicks;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0})
            if (m * power >= raw * (1 - 1e-12)) return m * power;
        // Needed when the raw step exceeds five times the power: 60 passes over 10, 20 and 50 and
        // gets 100.
        power *= 10;
    }
}

// Finds the fewest decimals that show both the first tick and the tick distance exactly, at most
// 3. For 0..1 with 5 ticks the distance is 0.25; only the scale of 100 makes it whole, so the
// answer is 2.
int AxisLabelDecimals(double lo, double hi, int ticks) {
    if (!(hi > lo) || ticks < 2 || !std::isfinite(hi - lo)) return 0;
    const double step = (hi - lo) / (ticks - 1);
    if (step >= 10) return 0;
    double scale = 1;
    for (int d = 0; d < 3; ++d, scale *= 10) {
        const double s = step * scale, start = lo * scale;
        // The start counts as well as the distance: ticks at 0.5, 1.5, 2.5 are one apart but need
        // one decimal. The tolerance grows with the value to absorb binary rounding.
        if (std::fabs(s - std::round(s)) < 1e-6 * std::max(1.0, s) &&
            std::fabs(start - std::round(start)) < 1e-6 * std::max(1.0, std::fabs(start)))
            return d;
    }
    return 3;
}

ChartSeries BaseSignalSeries(const TCombinatDataCell& rec) {
    ChartSeries s;
    for (std::size_t i = 0; i < rec.BaseSignal.size(); ++i) {
        s.x.push_back(static_cast<double>(i));
        s.y.push_back(rec.BaseSignal[i]);
    }
    return s;
}

ChartSeries AScanSeries(const TCombinatDataCell& rec, int slot) {
    ChartSeries s;
    // A record without A-scans, or with an empty slot, gives an empty series.
    if (slot < 0 || slot >= static_cast<int>(rec.AScans.size()) || !rec.AScans[slot]) return s;
    const auto samples = rec.SlotSamples(slot);
    const std::size_t n = std::min<std::size_t>(samples.size(), kCombinatSamples);
    s.x.reserve(n);
    s.y.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.x.push_back(static_cast<double>(i));
        s.y.push_back(samples[i]);
    }
    return s;
}

// Reads the A-scan number from the masked edit: "7__" gives slot 7 and the text "007". Text that
// is not an integer gives nothing, while an integer outside 0..630 falls back to slot 0.
std::optional<AScanLineNumber> ParseAScanLineNumber(const std::string& text) {
    // The edit's mask lets blanks through where no digit was typed.
    std::string digits;
    for (char ch : text)
        if (ch != ' ' && ch != '_') digits += ch;
    const auto v = ParseStrictInt(digits);
    if (!v) return std::nullopt;
    if (*v >= kCombinatSlots || *v < 0) return AScanLineNumber{0, "000"};
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(*v));
    return AScanLineNumber{static_cast<int>(*v), buf};
}

// A signal type outside 0..3 leaves both marks off.
PresentationChecks PresentationFor(int genSignalType) {
    PresentationChecks c;
    c.bipolar = genSignalType == 2;
    c.unipolar = genSignalType == 0 || genSignalType == 1 || genSignalType == 3;
    return c;
}

// Returns -1, no item, for a mode outside 0..2.
int GradationItemFor(int gradationMode) { return gradationMode >= 0 && gradationMode <= 2 ? gradationMode : -1; }

// Tells whether a .gtf file holds all its lines: the configuration, the parameters and 631 × 2048
// = 1,292,288 samples. It counts lines, not readings: gaps are written as zeros and named after
// the samples, where this function does not read, so a file with gaps also returns true.
bool SourceFileComplete(const std::string& fileName) {
    TextLineReader in(fileName);
    TPetravoxConfigCell config;
    try {
        if (config.ReadText(in) != 0) return false;
    } catch (const ConversionError&) {
        return false;  // cut inside the configuration
    }
    constexpr std::size_t kParameterLines = 9;
    if (in.SkipLines(kParameterLines) != kParameterLines) return false;
    constexpr std::size_t kLines = static_cast<std::size_t>(kCombinatSlots) * kCombinatSamples;
    std::vector<std::int32_t> samples(kLines);
    return in.ReadIntLines(samples.data(), kLines) == kLines;
}

// The order of the two entries fixes the filter indices, 1 for .gtf and 2 for .rtf, which
// CombinatSaveExtension and CombinatSaveAllowed rely on.
std::string CombinatSaveFilter() {
    return LangText(163) + "(*.gtf)|*.gtf" + "|" + LangText(192) + "(*.rtf)|*.rtf";
}

std::string CombinatSaveExtension(int filterIndex) {
    return filterIndex == 1 ? "gtf" : filterIndex == 2 ? "rtf" : std::string();
}

// False after an area edit that changed the pixel count, until the image is computed again for the
// new size.
bool TomogramMatchesArea(const TCombinatDataCell& rec) {
    return rec.ResultWidth != 0 && rec.ResultHeight != 0 &&
           rec.ResultData.size() == static_cast<std::size_t>(rec.ResultHeight) * rec.ResultWidth;
}

bool CombinatSaveAllowed(const TCombinatDataCell& rec, int filterIndex) {
    if (!rec.Config) return false;
    // One reading is enough to save a source; an incomplete acquisition may be saved with its
    // gaps.
    if (filterIndex == 1) return !rec.AScans.empty() && rec.AScanCount > 0;
    if (filterIndex == 2) {
        // The tomogram (or composite) must match the area it is saved with.
        const std::size_t h = rec.ResultHeight;
        // With a height of 0 an empty array would match the expected size, so this case is refused
        // first.
        if (h == 0) return false;
        // The composite goes first because SaveResultFile writes it in place of the image when
        // there is one; the image's own size then does not matter.
        if (!rec.MultiData.empty() && rec.MultiWidth != 0) return rec.MultiData.size() == h * rec.MultiWidth;
        return TomogramMatchesArea(rec);
    }
    return false;
}

}  // namespace calderix
