#pragma once
// The numbers of the volume window: its panes (plan at a depth, x–z section,
// y–z section, 3-D view), where the three cursors sit and which voxel a
// pixel means, the pictures of plan and sections in the shared scheme's
// gradation between the two level markers, the depth scales and the colour
// bar, and the status texts. The window routes events here and paints.
#include <optional>
#include <string>

#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"
#include "core/map/MapView.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/TomogramImage.h"
#include "core/volume/TomographyVolume.h"

namespace calderix {

// The voxel the three cursors meet at: the plan shows depth iz, the x–z
// section line iy, the y–z section column ix.
struct VolumeCursor {
    int ix = 0, iy = 0, iz = 0;
    bool operator==(const VolumeCursor&) const = default;
};

// The voxel of largest magnitude (the first on ties): where the window opens.
VolumeCursor BrightestVoxel(const TomographyVolume& v);
// Where the brightest reflector lies: the largest voxel of the volume's
// envelope along depth. A voxel holds the signed sum of an echo's carrier, and
// an echo of a few periods shows two or three crests of nearly equal size half
// a period apart; the envelope peaks once, where the echo is.
VolumeCursor BrightestReflectorVoxel(const TomographyVolume& v, unsigned threads = 0);
// A cursor held inside the volume.
VolumeCursor ClampCursor(const TomographyVolume& v, VolumeCursor c);

// ---- levels and pictures ----
// Voxels are shown by magnitude against the volume's largest: level =
// Round(|value| / scale × 127) (at most 127), palette entry 2 × level, so the
// full range of the gradation spans zero to the strongest echo.
int VolumePaletteIndex(float value, float scale);

struct VolumeColours {
    TomogramColours tomogram;  // palette between the markers, background, rulers' colours and font
    int lower = 0, upper = 255;
};
// The scheme's colours with the palette BuildGradation(lower, upper) of its
// gradation mode (levels outside 0..255 or too close keep the full range).
VolumeColours VolumeColoursOf(const TColorScheme& scheme, int lower, int upper);

// One pixel per voxel: the plan at depth iz is nx × ny (x to the right, y
// down), the x–z section at line iy nx × nz, the y–z section at column ix
// ny × nz (depth down).
RasterImage VolumePlanImage(const TomographyVolume& v, int iz, const VolumeColours& c);
RasterImage VolumeXZImage(const TomographyVolume& v, int iy, const VolumeColours& c);
RasterImage VolumeYZImage(const TomographyVolume& v, int ix, const VolumeColours& c);
// The same against a largest magnitude the caller already knows (a window
// keeps its volume's MaxMagnitude rather than scan every voxel per picture).
RasterImage VolumePlanImage(const TomographyVolume& v, int iz, const VolumeColours& c, float scale);
RasterImage VolumeXZImage(const TomographyVolume& v, int iy, const VolumeColours& c, float scale);
RasterImage VolumeYZImage(const TomographyVolume& v, int ix, const VolumeColours& c, float scale);

// Which picture of a volume: the plan at a depth, the x–z section at a y,
// the y–z section at an x.
enum class VolumeSlice { Plan, XZ, YZ };
// The largest |voxel| of one picture (0 when it has none).
float VolumeSliceMaxMagnitude(const TomographyVolume& v, VolumeSlice slice, int index);
// The index of the plane (depth), line (y) or column (x) at `mm`: the
// nearest voxel, or nothing when mm lies more than half a step outside the
// volume.
std::optional<int> VolumeIndexAt(const TomographyVolume& v, VolumeSlice slice, double mm);
// The size a picture of voxelsAcross × voxelsDown voxels is drawn at when
// the caller does not say: square voxels, whole pixels per voxel until the
// longer side has 300 pixels, at most 1200 pixels along either side (less
// than a pixel per voxel beyond), at least 16.
struct PictureSize {
    int width = 0, height = 0;
};
PictureSize VolumePictureSize(int voxelsAcross, int voxelsDown);

// ---- window layout ----
struct VolumeWindowLayout {
    PaneRect plan;         // top left, right of its y scale
    PaneRect yzSection;    // top right
    PaneRect xzSection;    // bottom left, under the plan
    PaneRect view3d;       // bottom right
    PaneRect planYScale;   // left of the plan
    PaneRect planXScale;   // under the plan (its x is the x–z section's too)
    PaneRect yzYScale;     // under the y–z section
    PaneRect yzDepthScale; // left of the y–z section
    PaneRect xzDepthScale; // right of the x–z section
    PaneRect colourBar;    // across the window under the panes
    PaneRect statusBar;
};
inline constexpr int kVolumeScaleWidth = 60;
inline constexpr int kVolumePlanScaleHeight = 34;
inline constexpr int kVolumeColourBarHeight = 28;
inline constexpr int kVolumeStatusHeight = 22;
inline constexpr int kVolumeCursorThickness = 2;
// Four equal panes in a 2 × 2 grid: a strip of scales left of each column
// (the plan's y scale, the y–z section's depth scale; the x–z section's
// depth scale right of it) and one between the rows (the plan's x scale, the
// y–z section's y scale), the colour bar and the status bar below.
// Negative sizes are 0.
VolumeWindowLayout ArrangeVolumePanes(int clientWidth, int clientHeight);

// Pixel line of voxel i in a pane `size` pixels across n voxels: the middle
// of its cell, Trunc(size / n × (i + 0.5)).
int VoxelLine(int i, int paneSize, int n);
// Voxel under pixel `pos`: Trunc(pos × n / size), held to 0..n − 1.
int VoxelAt(int pos, int paneSize, int n);

// Which pane a window position falls in (and the cursor a click there moves).
enum class VolumePane { None, Plan, XZ, YZ, View3D, ColourBar };
VolumePane PaneAt(const VolumeWindowLayout& l, int x, int y);
// The cursor after a click or drag at window position (x, y): in the plan it
// moves ix and iy, in the x–z section ix and iz, in the y–z section iy and iz.
VolumeCursor CursorAfterPointer(const TomographyVolume& v, const VolumeWindowLayout& l, VolumeCursor c, int x, int y);

// ---- scales ----
// Depth scale of a section: the tomogram's depth ruler over nz voxels of the
// step, captioned "Z,mm" at its top as the plan's scales are.
DisplayList VolumeDepthScale(const TomographyVolume& v, const PaneRect& scale, const VolumeColours& c,
                             const std::string& mmUnit = "mm");
// Block millimetres of the voxels of the x axis (nx voxels from originX) or
// the y axis, on the map plan's scale: across a strip under a picture
// `scale.width` pixels wide, or down a strip beside one `scale.height` high.
// Labels fall on round millimetres as close as they fit; the caption is
// "X,mm" or "Y,mm" (`mm` the language's unit). The labels are fitted.
DisplayList VolumeAxisScale(const TomographyVolume& v, char axis, bool vertical, const PaneRect& scale,
                            const VolumeColours& c, const std::string& mmUnit);
// The colour bar: the palette from level 0 to 255 across the strip and the
// two level markers (triangles at LevelMarkerX of the map window's bar).
DisplayList VolumeColourBar(const PaneRect& bar, const VolumeColours& c);

// ---- status texts ----
// "X=10.0 mm", "Y=…", "Z=…" (one decimal, `mm` the language's unit) and the
// value as a fraction of the largest magnitude, "<amplitude>=0.912".
std::string VolumeAxisText(char axis, double mm, const std::string& mm_unit);
std::string VolumeValueText(const TomographyVolume& v, VolumeCursor c, const std::string& amplitudeWord);
// The same against the volume's largest magnitude, already known.
std::string VolumeValueText(const TomographyVolume& v, VolumeCursor c, const std::string& amplitudeWord, float scale);
// The caption: "<volume word> <file name>: nx × ny × nz, step mm".
std::string VolumeCaption(const TomographyVolume& v, const std::string& volumeWord, const std::string& fileName);
// The data copy: the plan at the cursor's depth as TAB-separated values
// (rows = y, columns = x), each as the fraction of the largest magnitude with
// four decimals, every row ended by LF.
std::string VolumePlanText(const TomographyVolume& v, int iz);

// The reconstruction parameters in words for the report and the info command.
std::string VolumeParametersText(const TomographyVolume& v);

}  // namespace calderix
