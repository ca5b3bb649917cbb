#pragma once
// The map as pixels: the plan (C-scan) at one depth, the B-section through
// the cursor row and the D-section through the cursor column, their
// smoothing, the marks of the measured nodes, the report overlays, and the
// row and column scales beside the plan as display lists.
//
// The builders read a map through MapPicture: the current samples of every
// node and the configuration fields that shape the pictures. MapPictureOf()
// fills one from a map record.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ascan/AScanImage.h"
#include "core/band/BandImage.h"  // Palette, ImageByte
#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"

namespace calderix {

class TMapDataCell;
class TColorScheme;

struct MapPicture {
    int rows = 0;                 // R, MAP_VERTIC_POINTS_QUAN
    int columns = 0;              // C, MAP_HORIZ_POINTS_QUAN
    int samples = 0;              // N, ASCAN_PIXEL_LENGTH
    std::vector<std::span<const std::int32_t>> nodes;  // current samples, row-major (r × C + c)
    int cursorRow = 0;            // MAP_KURSOR_VERTICAL_POINT
    int cursorColumn = 0;         // MAP_KURSOR_HORIZON_POINT
    int signalType = 0;           // GEN_SIGNAL_TYPE
    int verticStep = 0;           // MAP_VERTIC_STEP
    int horizStep = 0;            // MAP_HORIZ_STEP
    double currentDepth = 0.0;    // CurrentDepth (samples)
    std::vector<double> gains;    // time-gain factors g_0 … g_N; missing factors count as 1

    std::span<const std::int32_t> Node(int r, int c) const {
        return nodes[static_cast<std::size_t>(r) * columns + c];
    }
    bool Sized() const {
        return rows > 0 && columns > 0 && samples > 0 && nodes.size() == static_cast<std::size_t>(rows) * columns;
    }
};

// Fills a MapPicture from a record (its A-scans must outlive the picture).
MapPicture MapPictureOf(const TMapDataCell& map);

// Colours and font of the map pictures.
struct MapColours {
    Colour planBackground = 0xFFFFFF;     // CScanBackground
    Colour sectionBackground = 0xFFFFFF;  // BScanBackground
    Colour kursor = 0x000000;             // CScanKursor
    Colour nodeMark = 0x0000FF;           // CScanGrid
    Colour dimensionText = 0x000000;      // CScanDimensionText
    std::string fontName = "MS Sans Serif";  // CScanGridFontName
    int fontSize = -11;                   // CScanGridFontSize
};
MapColours MapColoursOf(const TColorScheme& scheme);

// A node counts as measured when any of its first N div 2 + 1 samples is not 0.
bool IsMeasuredNode(std::span<const std::int32_t> samples, int sampleCount);

// Round(sample × g / 4) held to −127..127.
int MapToByte(std::int32_t sample, double g);

// Node marks help only while they stand apart: they are drawn while
// neighbouring nodes are at least kNodeMarkSpacing pixels apart across and
// down; on a denser grid they would bury the plan under a mesh.
inline constexpr int kNodeMarkSpacing = 6;
bool NodeMarksShown(int W, int H, int columns, int rows);

// Plan at depth sample D, W × H pixels, with the node marks when they fit.
RasterImage BuildPlanImage(const MapPicture& map, int W, int H, int smoothing, int depth, const Palette& palette,
                           const MapColours& colours);
// Section of the cursor row (depth down, columns across), W × H pixels.
RasterImage BuildBSectionImage(const MapPicture& map, int W, int H, int smoothing, const Palette& palette,
                               const MapColours& colours);
// Section of the cursor column (depth across, rows down), W × H pixels.
RasterImage BuildDSectionImage(const MapPicture& map, int W, int H, int smoothing, const Palette& palette,
                               const MapColours& colours);

// Box mean over ky rows × kx columns anchored at the top-left pixel, on a
// W × H buffer (the plan smoothing). A window below 1 or not smaller than
// the image skips the pass.
void SmoothPlan(std::vector<std::int8_t>& buffer, int W, int H, int ky, int kx, int signalType);
// One-dimensional box mean of `lines` lines of `length` values each; values
// of a line lie `stride` apart, lines `lineStride` apart (the section smoothing).
void SmoothLines(std::vector<std::int8_t>& buffer, int lines, int length, std::ptrdiff_t lineStride,
                 std::ptrdiff_t stride, int k, int signalType);

// Report pictures: the image at the picture's size, then the dashed cursor lines.
void DrawPlanForReport(RasterImage& image, const MapPicture& map, int smoothing, int depth, const Palette& palette,
                       const MapColours& colours);
void DrawBSectionForReport(RasterImage& image, const MapPicture& map, int smoothing, const Palette& palette,
                           const MapColours& colours);
void DrawDSectionForReport(RasterImage& image, const MapPicture& map, int smoothing, const Palette& palette,
                           const MapColours& colours);

// The label step of the map scales: the first of 20, 10, 5, 2, 1 giving at
// least three labels.
int MapLabelStep(int count);
// Row scale beside the plan (W × H image, margins top and bottom).
DisplayList DrawVerticalScale(const MapPicture& map, int W, int H, const std::string& caption, int topMargin,
                              int bottomMargin, const MapColours& colours);
// Column scale under the plan (W × H image, margins left and right). The
// report form spreads the columns over W − l − r pixels instead of W − l − r − 1,
// which is what a picture W − l − r pixels wide starting at l needs.
DisplayList DrawHorizontalScale(const MapPicture& map, int W, int H, const std::string& caption, int leftMargin,
                                int rightMargin, const MapColours& colours, bool reportForm = false);

// Depth scale of the D-section (W × H image right under it): the D-section's
// depth runs across, sample k ending at x = k × W / N as DepthIndexAt reads
// it; the ticks hang from the top edge at the divisions of the A-scans'
// own axis (SweepAxisOf: microseconds, or millimetres of the depth model), each
// labelled below, and the caption "Z, <unit>" sits at the right end.
DisplayList DrawDSectionDepthScale(const AScanTrace& trace, int W, int H, const std::string& unitText,
                                   const MapColours& colours, Colour background);

}  // namespace calderix
