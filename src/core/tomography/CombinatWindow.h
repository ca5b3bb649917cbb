#pragma once
// The numbers of the combination windows as functions of the record: the
// limits a window keeps its parameters in, the parameter edits with their
// dialogs and the area-keeping step rule, the value labels, the cursor cell
// with its hint, the slice and chart series, the A-scan line numbers and the
// save row. The windows only route events here and show the results.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tomography/CombinatDataCell.h"

namespace calderix {

// Limits a window keeps the record's parameters in.
inline constexpr double kWindowMinStep = 1.0;
inline constexpr double kWindowMaxStep = 50.0;
inline constexpr double kWindowMinShift = -300.0;
inline constexpr double kWindowMaxShift = 300.0;
inline constexpr int kWindowMinSide = 10;
inline constexpr int kWindowMaxSide = 500;  // rows or columns a window loads

// Forces step, slice shift, width and height of a record loaded into a window
// into the window's limits.
void ForceWindowParameters(TCombinatDataCell& rec);
// What ForceWindowParameters would change in a record read from the source
// file `fileName`, as one line naming the file, each value's line and what the
// window takes instead: "odd.gtf holds values a window cannot take: line 168
// TOMOGR_ARRAY_HEIGHT 600 (10..500) is taken as 500." Empty when nothing changes.
std::string WindowParameterNote(const TCombinatDataCell& rec, std::string_view fileName);

// The value labels of the parameter group.
struct CombinatParameterTexts {
    std::string step, areaDepth, areaWidth, slideShift, longitVelocity, transvVelocity, saftDelay, baseLength,
        waveType;
};
CombinatParameterTexts ParameterTexts(const TCombinatDataCell& rec);

// The count of readings beside the re-acquisition button: "n of 631" (text
// 320 between) while an acquisition runs, the bare count otherwise.
std::string AcquiredCountText(int count);

enum class CombinatParameter {
    Step,
    AreaDepth,
    AreaWidth,
    SlideShift,
    LongitVelocity,
    TransvVelocity,
    SaftDelay,
    BaseLength,
    WaveType
};
enum class ParameterDialogKind { Integer, Real, List };

struct ParameterEditRule {
    ParameterDialogKind kind;
    int captionText;          // language text of the caption, 0: `caption`
    const char* caption;      // fixed caption when there is no text number
    double minimum, maximum;  // list: index range
};
const ParameterEditRule& EditRule(CombinatParameter p);
// The caption the dialog shows.
std::string EditCaption(CombinatParameter p);
// The value the dialog opens with (area depth and width in mm).
double CurrentValue(const TCombinatDataCell& rec, CombinatParameter p);

// What the window has to redo after an accepted edit.
enum class EditEffect {
    Rejected,    // outside the limits: nothing changed
    Plain,       // a value only
    Sizes,       // width or height changed
    BaseSignal,  // Allocate and BuildBaseSignal ran: redraw the algorithm tab
    Diagram      // BuildDiagram ran: redraw the algorithm tab
};

// Rows or columns for a length in mm: Round(mm / step + 0.9), kept within the
// window's 10..500 so that what is saved can be opened again.
int SideFromLength(double mm, double step);
// Rows or columns that keep the area when the step changes:
// Round(old step × side / new step + 0.9), kept within 10..500.
int SideForNewStep(double oldStep, int side, double newStep);

// Applies a confirmed dialog value. A value outside the limits changes
// nothing. The base length runs Allocate, which throws MemoryLimitError when
// the arrays would not fit (the record keeps its arrays then).
EditEffect ApplyParameterEdit(TCombinatDataCell& rec, CombinatParameter p, double value);

// ---- Cursors ----
struct TomogramCell {
    int row = 0, column = 0;
};
// The pixel under the crossing point (x, y) of the two cursors on a surface of
// surfaceWidth × surfaceHeight: column = Trunc(x / ((surfaceWidth − 1) / width)),
// row likewise; kept inside the array.
TomogramCell CursorCell(int x, int y, int surfaceWidth, int surfaceHeight, int resultWidth, int resultHeight);
// The cursors' crossing point of a cell: the middle of its pixels on the
// surface, so CursorCell gives the cell back wherever the pixels are at least
// one wide. The cell is what the cursors hold; a resize only moves the pixels.
struct CursorPoint {
    int x = 0, y = 0;
};
CursorPoint CursorPointOf(TomogramCell cell, int surfaceWidth, int surfaceHeight, int resultWidth, int resultHeight);
// The cell held to a resultWidth × resultHeight array.
TomogramCell HeldCell(TomogramCell cell, int resultWidth, int resultHeight);
// The hint of both cursors: text 199 + ":" + the value with three decimals.
std::string CursorHint(double value);
// Left edge of the column cursor dragged to mouseX: right of the depth-scale
// panel (left > panel width + 1) and left of the image's right edge.
int ColumnCursorLeft(int mouseX, int panelWidth, int imageRight);
// Top of the row cursor dragged to mouseY: top > 1 and above the image's bottom edge.
int RowCursorTop(int mouseY, int imageBottom);

// ---- Chart series ----
struct ChartSeries {
    std::vector<double> x, y;
};
ChartSeries HorizontalSlice(const TCombinatDataCell& rec, int row);     // value × 1000 against column × step
ChartSeries VerticalSlice(const TCombinatDataCell& rec, int column);    // value × 1000 against row × step
ChartSeries PixelSignal(const TCombinatDataCell& rec, int row, int column);  // SummData of the pixel
ChartSeries DirectivitySeries(const TCombinatDataCell& rec);            // Diagram[p][0], p = 0..90
ChartSeries BaseSignalSeries(const TCombinatDataCell& rec);             // BaseSignal[i]
ChartSeries AScanSeries(const TCombinatDataCell& rec, int slot);        // the 2048 working samples

// Decimals of the labels of a chart axis from lo to hi with `ticks` evenly
// spaced labels: as many as show every label exactly (0.25 steps: 2), at
// most 3; none for steps of 10 and more. Neighbouring labels never read alike.
int AxisLabelDecimals(double lo, double hi, int ticks);

// The distance of chart ticks at round numbers (1, 2 or 5 times a power of
// ten) that puts at most maxTicks intervals between lo and hi; 1 for an
// empty or broken range.
double NiceTickInterval(double lo, double hi, int maxTicks);

// The number typed into an A-scan line's edit. Not an integer: nullopt (the
// line stays as it was). 631 or more: slot 0 and the edit shows "000".
struct AScanLineNumber {
    int slot = 0;
    std::string shownText;  // what the edit shows afterwards
};
std::optional<AScanLineNumber> ParseAScanLineNumber(const std::string& text);

// ---- Presentation and colour menus ----
struct PresentationChecks {
    bool unipolar = false, bipolar = false;
};
PresentationChecks PresentationFor(int genSignalType);
// The checked colour item (0 B/W Direct, 1 B/W Inverse, 2 Thermo) or -1.
int GradationItemFor(int gradationMode);

// ---- Opening ----
// Whether a .gtf file holds all 631 × 2048 sample lines after its
// configuration and parameters. The reader fills a file that ends early with
// zeros; a window refuses such a file instead of showing it as complete.
bool SourceFileComplete(const std::string& fileName);

// ---- Save row ----
// The filter of the save dialog: .gtf as entry 1, .rtf as entry 2.
std::string CombinatSaveFilter();
// "gtf" for entry 1, "rtf" for entry 2, empty otherwise.
std::string CombinatSaveExtension(int filterIndex);
// Whether the record holds a tomogram of its own area (ResultData has
// ResultHeight × ResultWidth values, neither zero).
bool TomogramMatchesArea(const TCombinatDataCell& rec);
// Whether the record has what the chosen form writes: acquired A-scans (.gtf)
// or a tomogram (.rtf).
bool CombinatSaveAllowed(const TCombinatDataCell& rec, int filterIndex);

}  // namespace calderix
