#include "core/volume/VolumeReport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace calderix {

namespace {

constexpr double kMargin = 15.0;
constexpr double kPane = 74.0;       // mm, side of each picture box
constexpr double kScale = 12.0;      // mm, width of a depth scale right of a section
constexpr double kLeftScale = 16.0;  // mm, width of the plan's y scale (numbers clear of its ticks)
constexpr double kAxis = 9.5;        // mm, height of the plan's x scale under it
constexpr double kCaption = 6.0;

ReportText Caption(double x, double y, double w, const std::string& text, double size = 9.0, bool bold = false) {
    ReportText t;
    t.box = {x, y, w, kCaption};
    t.text = text;
    t.pointSize = size;
    t.bold = bold;
    return t;
}

// A picture with the cursor lines drawn over it (column ci of cols, row ri of rows).
void AddPicture(ReportPage& page, const ReportRect& box, RasterImage image, int ci, int cols, int ri, int rows,
                Colour cursor) {
    page.Add(ReportPicture{box, std::move(image)});
    const double x = box.x + box.width * (ci + 0.5) / std::max(1, cols);
    const double y = box.y + box.height * (ri + 0.5) / std::max(1, rows);
    page.Add(ReportRule{x, box.y, x, box.Bottom(), 0.2, cursor});
    page.Add(ReportRule{box.x, y, box.Right(), y, 0.2, cursor});
    page.Add(ReportFrame{box, 0.2, 0});
}

void AddDepthScale(ReportPage& page, const TomographyVolume& v, const ReportRect& box, const VolumeColours& c,
                   const std::string& mm) {
    const PaneRect px{0, 0, MmToReportPixels(box.width), MmToReportPixels(box.height)};
    DisplayList list = VolumeDepthScale(v, px, c, mm);
    list.width = px.width;
    list.height = px.height;
    page.Add(ReportGraphic{box, std::move(list)});
}

// The plan's x or y scale in a box beside the plan, computed in report pixels.
void AddAxisScale(ReportPage& page, const TomographyVolume& v, char axis, bool vertical, const ReportRect& box,
                  const VolumeColours& c, const std::string& mm) {
    const PaneRect px{0, 0, MmToReportPixels(box.width), MmToReportPixels(box.height)};
    page.Add(ReportGraphic{box, VolumeAxisScale(v, axis, vertical, px, c, mm)});
}

std::string At(const std::string& word, char axis, double mm, const std::string& unit) {
    return word + " " + VolumeAxisText(axis, mm, unit);
}

}  // namespace

std::string VolumeSourcesText(const TomographyVolume& v) {
    std::string s;
    char buf[64];
    for (const auto& src : v.sources) {
        if (!s.empty()) s += "; ";
        std::snprintf(buf, sizeof buf, " (%g, %g) mm", src.x, src.y);
        s += (src.file.empty() ? std::string("-") : std::filesystem::path(src.file).filename().string()) + buf;
    }
    return s;
}

ReportPage BuildVolumeReport(const TomographyVolume& v, VolumeCursor cursor, const VolumeColours& colours,
                             const VolumeReportTexts& texts, const VolumeReportInput& input) {
    ReportPage page;
    cursor = ClampCursor(v, cursor);
    const double width = kA4WidthMm - 2 * kMargin;
    double y = kMargin;
    page.Add(Caption(kMargin, y, width, texts.title + (input.fileName.empty() ? "" : ": " + input.fileName), 14.0, true));
    y += 10;
    ReportText header;
    header.box = {kMargin, y, width, 10};
    header.text = input.header;
    header.pointSize = 11.0;
    header.wrap = true;
    page.AddHeader(header);
    y += 12;

    const Colour cursor3 = 0x000000FF;  // red lines at the cursors
    // Left column: the plan's y scale (and the x–z section's depth scale)
    // beside the plan and the x–z section; right column: the y–z section and
    // its depth scale.
    const double scaleX = kMargin, leftX = kMargin + kLeftScale, rightX = leftX + kPane + 4;
    // Top row: plan (x across, y down) with its scales and the y–z section with its scale.
    page.Add(Caption(leftX, y, kPane, At(texts.plan, 'Z', v.Z(cursor.iz), texts.mm)));
    page.Add(Caption(rightX, y, kPane, At(texts.yz, 'X', v.X(cursor.ix), texts.mm)));
    y += kCaption;
    AddPicture(page, {leftX, y, kPane, kPane}, VolumePlanImage(v, cursor.iz, colours), cursor.ix, v.nx, cursor.iy, v.ny,
               cursor3);
    AddAxisScale(page, v, 'Y', true, {scaleX, y, kLeftScale, kPane}, colours, texts.mm);
    AddAxisScale(page, v, 'X', false, {leftX, y + kPane, kPane, kAxis}, colours, texts.mm);
    AddPicture(page, {rightX, y, kPane, kPane}, VolumeYZImage(v, cursor.ix, colours), cursor.iy, v.ny, cursor.iz, v.nz,
               cursor3);
    AddDepthScale(page, v, {rightX + kPane, y, kScale, kPane}, colours, texts.mm);
    y += kPane + kAxis + 3;
    // Second row: the x–z section with its scale.
    page.Add(Caption(leftX, y, kPane, At(texts.xz, 'Y', v.Y(cursor.iy), texts.mm)));
    y += kCaption;
    AddPicture(page, {leftX, y, kPane, kPane}, VolumeXZImage(v, cursor.iy, colours), cursor.ix, v.nx, cursor.iz, v.nz,
               cursor3);
    AddDepthScale(page, v, {scaleX, y, kLeftScale, kPane}, colours, texts.mm);

    // Beside it: the colour bar and the cursor's voxel.
    const double sideX = rightX, sideW = kPane + kScale;
    const PaneRect bar{0, 0, MmToReportPixels(sideW), MmToReportPixels(8)};
    page.Add(ReportGraphic{{sideX, y, sideW, 8}, VolumeColourBar(bar, colours)});
    ReportText voxel;
    voxel.box = {sideX, y + 10, sideW, 24};
    voxel.text = VolumeAxisText('X', v.X(cursor.ix), texts.mm) + "\n" + VolumeAxisText('Y', v.Y(cursor.iy), texts.mm) +
                 "\n" + VolumeAxisText('Z', v.Z(cursor.iz), texts.mm);
    voxel.pointSize = 10.0;
    voxel.wrap = true;
    voxel.middle = false;
    page.Add(voxel);
    y += kPane + 4;

    ReportText params;
    params.box = {kMargin, y, width, 12};
    params.text = VolumeParametersText(v);
    params.pointSize = 9.0;
    params.wrap = true;
    params.middle = false;
    page.Add(params);
    y += 13;
    ReportText sources;
    sources.box = {kMargin, y, width, 12};
    sources.text = texts.sources + ": " + VolumeSourcesText(v);
    sources.pointSize = 8.0;
    sources.wrap = true;
    sources.middle = false;
    page.Add(sources);
    y += 13;
    ReportText notes;
    notes.box = {kMargin, y, width, std::max(10.0, kA4HeightMm - kMargin - y)};
    notes.text = input.notes;
    notes.pointSize = 10.0;
    notes.wrap = true;
    notes.middle = false;
    page.AddNotes(notes);
    return page;
}

}  // namespace calderix
