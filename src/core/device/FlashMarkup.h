#pragma once
// The flash markup editor's numbers: the legend, the four area bars with
// their hints, and the working copy of the memory directory that the user
// edits by dragging the boundary between the map and band areas or by
// clearing the record areas. The window paints what is computed here and
// routes its mouse and button events to FlashMarkupEditor.
#include <array>
#include <cstdint>
#include <string>

#include "core/common/DisplayList.h"
#include "core/device/PetravoxAbsConfigCell.h"

namespace calderix {

enum class FlashArea { Configs = 0, AScans = 1, Maps = 2, Bands = 3 };

// Area colours (0x00BBGGRR): configurations green, A-scans yellow, maps olive, bands blue.
inline constexpr std::array<Colour, 4> kFlashAreaColours{0x00008000, 0x0000FFFF, 0x00008080, 0x00FF0000};

// Language texts of the legend labels, in area order.
inline constexpr std::array<std::uint16_t, 4> kFlashLegendTexts{77, 78, 80, 79};

// One area bar inside the flash space panel.
struct FlashAreaBar {
    int Left = 0;
    int Width = 0;
    bool operator==(const FlashAreaBar&) const = default;
};
using FlashAreaBars = std::array<FlashAreaBar, 4>;

// The last flash address of the directory's memory size.
std::uint32_t FlashTotal(const TPetravoxAbsConfigCell& d);

// The four bars in a flash space panel of this width: P = width - 6, each
// bar P × (end - start) div T wide, side by side from x = 1 with gaps of 1,
// 2 and 1 pixels.
FlashAreaBars FlashMarkupBars(const TPetravoxAbsConfigCell& d, int panelWidth);

// The hint of an area bar ("255 KB:12 A-scans", "2/256 KB:3 maps", ...).
std::string FlashAreaHint(const TPetravoxAbsConfigCell& d, FlashArea area);

// The numbers of an area in words: "A-scans: 255 KB, 17 KB used, records: 4".
// The configuration area is always full: its size and its 20 configurations.
std::string FlashAreaNumbers(const TPetravoxAbsConfigCell& d, FlashArea area);

// One legend image: a white picture a - 1 wide (a = legend width div 4) with
// its colour swatch and its label.
struct FlashLegendImage {
    int Left = 0;
    int Width = 0;
    int Height = 0;
    DisplayList Picture;  // in the image's own coordinates
};
// The legend's four images in a legend panel of this size; labels in the
// given font (a scheme font size: negative = pixel height).
std::array<FlashLegendImage, 4> FlashMarkupLegend(int panelWidth, int panelHeight, const std::string& fontName,
                                                   int fontSize);

// The working copy and its flags, with the editing rules.
//
// Moving the boundary never cuts into records that are kept: the map area
// keeps at least MapsUsed bytes and the band area at least BandsUsed bytes,
// so the drag stops there until the areas are cleared. A directory that was
// not valid when it was read cannot be applied until it is cleared, and
// clearing it starts again from the default layout of its flash size.
class FlashMarkupEditor {
public:
    // Takes a copy of the directory (defaults when none). readValid: the
    // directory came from a successful read (false: the instrument's page was
    // not valid and defaults stand in for it).
    void SetRecord(const TPetravoxAbsConfigCell* directory, bool readValid = true);
    const TPetravoxAbsConfigCell& Directory() const { return directory_; }

    // Set by a drag that moved the boundary or by clearing.
    bool Changed() const { return changed_; }
    // Set when the user confirmed the change (Apply, or Yes to the closing
    // question): the records are cleared and the copy may be written.
    bool Accepted() const { return accepted_; }
    bool Dragging() const { return dragging_; }
    // False while the directory shown stands in for an invalid one and has
    // not been cleared yet.
    bool CanApply() const { return !invalid_; }
    bool ReadInvalid() const { return readInvalid_; }

    // Mouse on the flash space panel (x in panel pixels).
    bool MouseDown(int x, int panelWidth);
    // Moves the boundary; true when the directory changed.
    bool MouseMove(int x, int panelWidth);
    // Why the last move of the drag stopped short of the mouse: the records
    // kept in the area it would cut into ("Maps 1–2 are stored here"); empty
    // when the boundary followed the mouse.
    const std::string& Refusal() const { return refusal_; }
    void MouseUp() { dragging_ = false; }
    // The horizontal-resize cursor shows where a drag can start; the bars
    // themselves show the arrow.
    bool ResizeCursorAt(int x, int panelWidth) const;

    // Clear (after the user said Yes): empties the record areas.
    void Clear();
    // Apply (after the user said Yes): clears the records and marks the copy
    // as accepted for writing.
    void Accept();
    // Cancel: nothing will be written.
    void Cancel();
    // The copy that closing writes: only an accepted, valid change.
    bool ShouldWrite() const { return changed_ && accepted_ && !invalid_ && directory_.IsValid(); }

private:
    TPetravoxAbsConfigCell directory_;
    bool changed_ = false;
    bool accepted_ = false;
    bool dragging_ = false;
    bool invalid_ = false;
    bool readInvalid_ = false;
    std::string refusal_;
};

// "Maps 1–2 are stored here", "Band 1 is stored here" (count at least 1).
std::string StoredRecordsText(FlashArea area, int count);

}  // namespace calderix
