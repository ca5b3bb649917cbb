/*
 * Shows how the instrument's flash is divided between configurations, A-scans, maps and bands, and
 * lets the user move the boundary between the last two. The free functions compute bars, texts and
 * legend pictures from a directory record. The editor works on its own directory_, filled by
 * SetRecord, which has to come before the mouse calls. MouseDown decides whether a drag starts,
 * and MouseMove turns the pointer position back into an address using the same bars that are
 * drawn.
 */
#include "core/device/FlashMarkup.h"

#include <algorithm>

#include "core/settings/Language.h"

namespace calderix {

namespace {

constexpr Colour kWhite = 0x00FFFFFF;
constexpr Colour kBlack = 0x00000000;

// An empty or reversed area gives 0, which also keeps the unsigned end - start from wrapping. The
// product needs 64 bits: 600 pixels times 8 MB is already 5,033,164,800.
int BarWidth(std::uint32_t start, std::uint32_t end, int p, std::uint32_t t) {
    if (p <= 0 || t == 0 || end <= start) return 0;
    return static_cast<int>(static_cast<std::int64_t>(p) * static_cast<std::int64_t>(end - start) /
                            static_cast<std::int64_t>(t));
}

std::string Kb(std::uint32_t bytes) { return std::to_string(bytes >> 10); }

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx), so a two-byte Cyrillic
// letter counts once.
int CharacterCount(std::string_view text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::uint32_t FlashTotal(const TPetravoxAbsConfigCell& d) {
    // A size index above 1 is read as 1, which keeps a damaged record inside the table.
    return TPetravoxAbsConfigCell::FlashEnd[d.FlashSizeIndex > 1 ? 1 : d.FlashSizeIndex];
}

FlashAreaBars FlashMarkupBars(const TPetravoxAbsConfigCell& d, int panelWidth) {
    // Six pixels are held back for margins and gaps. Widths 10, 20, 100 and 200 put the bars at 1,
    // 12, 34 and 135; positions follow from the widths alone, not from the start addresses.
    const int p = panelWidth - 6;
    const std::uint32_t t = FlashTotal(d);
    FlashAreaBars b;
    b[0].Width = BarWidth(d.ConfigsStart, d.ConfigsEnd, p, t);
    b[1].Width = BarWidth(d.AScansStart, d.AScansEnd, p, t);
    b[2].Width = BarWidth(d.MapsStart, d.MapsEnd, p, t);
    b[3].Width = BarWidth(d.BandsStart, d.BandsEnd, p, t);
    b[0].Left = 1;
    b[1].Left = b[0].Width + 2;
    b[2].Left = b[0].Width + b[1].Width + 4;
    b[3].Left = b[0].Width + b[1].Width + b[2].Width + 5;
    return b;
}

std::string FlashAreaHint(const TPetravoxAbsConfigCell& d, FlashArea area) {
    const std::string kb = " " + LangText(89);
    switch (area) {
        case FlashArea::Configs:
            return Kb(d.ConfigsEnd - d.ConfigsStart) + kb;
        case FlashArea::AScans:
            return Kb(d.AScansEnd - d.AScansStart) + kb + ":" + std::to_string(d.AScansCount) + LangText(149);
        case FlashArea::Maps:
            return Kb(d.MapsUsed) + "/" + Kb(d.MapsEnd - d.MapsStart) + kb + ":" + std::to_string(d.MapsCount) +
                   LangText(150);
        case FlashArea::Bands:
            return Kb(d.BandsUsed) + "/" + Kb(d.BandsEnd - d.BandsStart) + kb + ":" + std::to_string(d.BandsCount) +
                   LangText(151);
    }
    return {};
}

std::string FlashAreaNumbers(const TPetravoxAbsConfigCell& d, FlashArea area) {
    const std::string kb = " " + LangTextOr(89, "KB");
    // The area's value indexes the legend table, so the enumeration and that table must keep the
    // same order.
    const std::string name = LangTextOr(kFlashLegendTexts[static_cast<std::size_t>(area)],
                                        area == FlashArea::Configs   ? "Configurations"
                                        : area == FlashArea::AScans ? "A-scans"
                                        : area == FlashArea::Maps   ? "Maps"
                                                                    : "Bands");
    std::uint32_t size = 0, used = 0;
    int count = 0;
    switch (area) {
        case FlashArea::Configs:
            // The configuration area has a fixed number of records and is reported as fully used.
            size = used = d.ConfigsEnd - d.ConfigsStart;
            count = 20;
            break;
        case FlashArea::AScans:
            size = d.AScansEnd - d.AScansStart;
            used = d.AScansUsed;
            count = d.AScansCount;
            break;
        case FlashArea::Maps:
            size = d.MapsEnd - d.MapsStart;
            used = d.MapsUsed;
            count = d.MapsCount;
            break;
        case FlashArea::Bands:
            size = d.BandsEnd - d.BandsStart;
            used = d.BandsUsed;
            count = d.BandsCount;
            break;
    }
    return name + ": " + Kb(size) + kb + ", " + Kb(used) + kb + " " + LangTextOr(404, "used") + ", " +
           LangTextOr(405, "records") + ": " + std::to_string(count);
}

// Every area other than Maps is worded as bands. MouseMove calls this only for a count above 0, so
// the range can start at 1.
std::string StoredRecordsText(FlashArea area, int count) {
    const bool maps = area == FlashArea::Maps;
    if (count == 1) return LangTextOr(maps ? 83 : 82, maps ? "Map" : "Band") + " 1 " + LangTextOr(400, "is stored here");
    return LangTextOr(maps ? 80 : 79, maps ? "Maps" : "Bands") + " 1\u2013" + std::to_string(count) + " " +
           LangTextOr(399, "are stored here");
}

std::array<FlashLegendImage, 4> FlashMarkupLegend(int panelWidth, int panelHeight, const std::string& fontName,
                                                   int fontSize) {
    // A panel 200 wide gives images 49 wide at 0, 51, 101 and 151. The limits at 0 below keep a
    // very narrow panel from producing negative sizes.
    const int a = panelWidth / 4;
    const int lefts[4] = {0, a + 1, 2 * a + 1, 3 * a + 1};
    std::array<FlashLegendImage, 4> out;
    for (std::size_t i = 0; i < 4; ++i) {
        FlashLegendImage& img = out[i];
        img.Left = lefts[i];
        img.Width = std::max(0, a - 1);
        img.Height = std::max(0, panelHeight);
        DisplayList& pic = img.Picture;
        pic.width = img.Width;
        pic.height = img.Height;
        pic.AddFill(0, 0, img.Width, img.Height, kWhite);
        pic.AddFill(img.Width / 3, img.Height / 4, (img.Width / 3) * 2, img.Height / 2, kFlashAreaColours[i]);
        std::string label = LangText(kFlashLegendTexts[i]);
        // Centres the label by estimate: a character is taken as two thirds of the point size
        // wide, so half the text is points × characters / 3. With 9 points, 6 characters and a
        // width of 90, x is 45 - 18 = 27.
        const int x = img.Width / 2 - FontPoints(fontSize) * CharacterCount(label) / 3;
        pic.AddLabel(x, img.Height / 2, std::move(label), kBlack, fontName, fontSize);
    }
    return out;
}

void FlashMarkupEditor::SetRecord(const TPetravoxAbsConfigCell* directory, bool readValid) {
    directory_.CopyFrom(directory);
    changed_ = false;
    accepted_ = false;
    dragging_ = false;
    // readInvalid_ keeps the verdict on the record as read, while invalid_ is reset once Clear has
    // replaced the layout.
    readInvalid_ = !readValid || !directory_.IsValid();
    invalid_ = readInvalid_;
}

bool FlashMarkupEditor::MouseDown(int x, int panelWidth) {
    const FlashAreaBars b = FlashMarkupBars(directory_, panelWidth);
    const FlashAreaBar& maps = b[2];
    const FlashAreaBar& bands = b[3];
    // The grab zone runs from the first pixel after the maps bar to the first pixel of the bands
    // bar, two pixels in all.
    dragging_ = maps.Left + maps.Width <= x && x <= bands.Left;
    return dragging_;
}

bool FlashMarkupEditor::ResizeCursorAt(int x, int panelWidth) const {
    const FlashAreaBars b = FlashMarkupBars(directory_, panelWidth);
    for (const FlashAreaBar& bar : b)
        if (x >= bar.Left && x < bar.Left + bar.Width) return false;
    return true;
}

bool FlashMarkupEditor::MouseMove(int x, int panelWidth) {
    // A refusal lasts only until the next move, so the text always belongs to the current pointer
    // position.
    refusal_.clear();
    // The width test also keeps the divisor panelWidth - 7 below positive.
    if (!dragging_ || panelWidth <= 7) return false;
    const FlashAreaBars b = FlashMarkupBars(directory_, panelWidth);
    const FlashAreaBar& maps = b[2];
    const FlashAreaBar& bands = b[3];
    if (!(maps.Left < x && x < bands.Left + bands.Width / 2)) return false;
    const std::int64_t mapsWidth = x - maps.Left - 1;
    const std::uint32_t t = FlashTotal(directory_);
    TPetravoxAbsConfigCell& d = directory_;
    // Reverses the bar scaling: on a panel 407 wide, a maps bar of 100 pixels stands for 100 /
    // 400, a quarter of the flash.
    std::int64_t mapsEnd = d.MapsStart + mapsWidth * t / (panelWidth - 7);
    std::uint32_t bandsEnd = d.BandsEnd < t - 1 ? t - 1 : d.BandsEnd;
    // Records that are kept stay inside their areas: the boundary stops where
    // either area would become smaller than its used size.
    const std::int64_t lowest = std::int64_t(d.MapsStart) + d.MapsUsed;
    // Signed 64-bit limits let the subtraction go below zero instead of wrapping. With bands
    // ending at 1,000,000 and 300,000 used, a drag to 800,000 stops at 700,000.
    const std::int64_t highest = std::int64_t(bandsEnd) - d.BandsUsed;
    if (mapsEnd < lowest && d.MapsCount > 0) refusal_ = StoredRecordsText(FlashArea::Maps, d.MapsCount);
    if (mapsEnd > highest && d.BandsCount > 0) refusal_ = StoredRecordsText(FlashArea::Bands, d.BandsCount);
    // std::clamp requires lowest <= highest; when the used sizes leave no room, the layout stays
    // as it is.
    if (lowest > highest) return false;
    mapsEnd = std::clamp(mapsEnd, lowest, highest);
    // Compared after clamping, so pushing on against a limit reports no change. A gap between maps
    // and bands does count as one and is closed below.
    if (static_cast<std::uint32_t>(mapsEnd) == d.MapsEnd && d.BandsStart == d.MapsEnd && bandsEnd == d.BandsEnd)
        return false;
    d.MapsEnd = static_cast<std::uint32_t>(mapsEnd);
    d.BandsStart = d.MapsEnd;
    d.BandsEnd = bandsEnd;
    changed_ = true;
    return true;
}

void FlashMarkupEditor::Clear() {
    if (invalid_) {
        // The layout read was not usable: start from the default layout of the
        // same flash size.
        const std::uint8_t size = directory_.FlashSizeIndex > 1 ? 1 : directory_.FlashSizeIndex;
        directory_.SetDefaults();
        directory_.FlashSizeIndex = size;
        // The end of the bands must match the restored flash size, whatever size the defaults were
        // laid out for.
        directory_.BandsEnd = TPetravoxAbsConfigCell::FlashEnd[size];
        // A second Clear then keeps this layout and only clears the records.
        invalid_ = false;
    }
    directory_.ClearRecords();
    changed_ = true;
}

void FlashMarkupEditor::Accept() {
    // Clear runs first, so accepting also replaces an unusable layout and sets changed_ together
    // with accepted_.
    Clear();
    accepted_ = true;
}

// Resets the flags only; directory_ keeps a moved boundary, and SetRecord is needed to load the
// earlier layout again.
void FlashMarkupEditor::Cancel() {
    changed_ = false;
    accepted_ = false;
    dragging_ = false;
}

}  // namespace calderix
