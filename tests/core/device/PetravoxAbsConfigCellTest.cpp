/*
 * Checks how the flash directory is converted to and from its 256-byte page, which layouts count
 * as consistent, and what clearing and copying leave behind. Page contents are read at fixed
 * offsets by separate little-endian helpers, so an error made alike in packing and unpacking
 * cannot cancel out. The tests share no state: each starts from a default directory, or from one
 * with distinctive values, and changes only what it examines.
 */
#include "core/device/PetravoxAbsConfigCell.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using calderix::TPetravoxAbsConfigCell;

namespace {

using Page = std::array<std::uint8_t, 256>;

// Least significant byte first: 04 03 02 01 reads as 0x01020304. The top byte is widened to
// unsigned before the shift, because a promoted int would run into the sign bit for values from
// 0x80 up.
std::uint32_t At32(const Page& p, int at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | std::uint32_t(p[at + 3]) << 24; }
std::uint16_t At16(const Page& p, int at) { return std::uint16_t(p[at] | p[at + 1] << 8); }

// Values chosen so that a lost or swapped field shows: the address has four different bytes and
// the three record counts differ. The used A-scan bytes agree with the count, 7 × 4352.
TPetravoxAbsConfigCell Odd() {
    TPetravoxAbsConfigCell d;
    d.Flag0 = 1;
    d.Address1 = 0x01020304;
    d.AScansUsed = 4352 * 7;
    d.AScansCount = 7;
    d.MapsCount = 3;
    d.BandsCount = 2;
    d.Count55 = 1;
    d.Byte57 = 0xA5;
    d.Byte58 = 0x5A;
    d.Byte59 = 0xFF;
    return d;
}

}  // namespace

TEST(PetravoxAbsConfigCell, DefaultsAreValidAndHoldSixtyAScans) {
    TPetravoxAbsConfigCell d;
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.AScansEnd - d.AScansStart, 60u * 4352u);
    EXPECT_EQ(d.BandsEnd, 0x20FFFFu);
    EXPECT_EQ(d.Byte58, 18);
}

TEST(PetravoxAbsConfigCell, PageLayoutAndRoundTrip) {
    const auto d = Odd();
    Page page;
    // A filler that is neither zero nor the erased value exposes bytes PackPage fails to write;
    // the unused tail must come out as zeros.
    page.fill(0xEE);
    d.PackPage(page);
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(At32(page, 1), 0x01020304u);
    EXPECT_EQ(At32(page, 5), 65u);
    EXPECT_EQ(At32(page, 9), 5185u);
    // The three areas have the same 14-byte shape, with the start at +0, the end at +4 and the
    // count at +12. For bands at 41 that gives 45 and 53.
    EXPECT_EQ(At32(page, 13), d.AScansStart);  // areas in flash order on the page
    EXPECT_EQ(At32(page, 27), d.MapsStart);
    EXPECT_EQ(At32(page, 41), d.BandsStart);
    EXPECT_EQ(At32(page, 45), 0x20FFFFu);
    EXPECT_EQ(At16(page, 25), 7);
    EXPECT_EQ(At16(page, 39), 3);
    EXPECT_EQ(At16(page, 53), 2);
    EXPECT_EQ(At16(page, 55), 1);
    EXPECT_EQ(page[57], 0xA5);
    EXPECT_EQ(page[58], 0x5A);
    EXPECT_EQ(page[59], 0xFF);
    for (int i = 60; i < 256; ++i) ASSERT_EQ(page[i], 0) << i;

    TPetravoxAbsConfigCell back;
    back.UnpackPage(page);
    EXPECT_EQ(back, d);
}

TEST(PetravoxAbsConfigCell, BandsEndSelectsFlashSize) {
    struct Case { std::uint32_t onPage; std::uint8_t index; std::uint32_t bandsEnd; };
    // Unpacking does not keep the stored end but snaps it to one of two flash sizes. Up to
    // 0x20FFFF selects the small one and 0x210000 already the large one, so 0x100000 is raised and
    // 0xFFFFFFFF is lowered.
    for (auto c : {Case{0x300000, 1, 0x41FFFF}, Case{0x100000, 0, 0x20FFFF}, Case{0x20FFFF, 0, 0x20FFFF},
                   Case{0x210000, 1, 0x41FFFF}, Case{0xFFFFFFFF, 1, 0x41FFFF}}) {
        TPetravoxAbsConfigCell d;
        // FlashSizeIndex is left at its default, so the index after unpacking can come only from
        // the end address on the page.
        d.BandsEnd = c.onPage;
        Page page;
        d.PackPage(page);
        TPetravoxAbsConfigCell back;
        back.UnpackPage(page);
        EXPECT_EQ(back.FlashSizeIndex, c.index) << std::hex << c.onPage;
        EXPECT_EQ(back.BandsEnd, c.bandsEnd) << std::hex << c.onPage;
    }
}

TEST(PetravoxAbsConfigCell, ErasedPageIsInvalid) {
    Page page;
    page.fill(0xFF);
    TPetravoxAbsConfigCell d;
    d.UnpackPage(page);
    // The bands end alone would pass, since unpacking normalises it to the large flash. The flag
    // and the configuration boundaries, read as all ones, are what make the page invalid.
    EXPECT_FALSE(d.IsValid());
}

TEST(PetravoxAbsConfigCell, ConsistencyRules) {
    using Edit = std::function<void(TPetravoxAbsConfigCell&)>;
    struct Case { const char* what; Edit edit; bool valid; };
    // Limits are tried on both sides where possible, such as 60 and 61 A-scans. The last case
    // moves both map boundaries, so the area keeps its 80 bytes and only the overlap with the
    // A-scans is wrong.
    const Case cases[] = {
        {"configs start 64", [](auto& d) { d.ConfigsStart = 64; }, false},
        {"configs end 5186", [](auto& d) { d.ConfigsEnd = 5186; }, false},
        {"60 A-scans", [](auto& d) { d.AScansCount = 60; }, true},
        {"61 A-scans", [](auto& d) { d.AScansCount = 61; }, false},
        {"21 maps", [](auto& d) { d.MapsCount = 21; }, false},
        {"20 bands", [](auto& d) { d.BandsCount = 20; }, true},
        {"21 bands", [](auto& d) { d.BandsCount = 21; }, false},
        {"flag 2", [](auto& d) { d.Flag0 = 2; }, false},
        {"maps touch bands", [](auto& d) { d.MapsEnd = d.BandsStart; }, true},
        {"maps overlap bands", [](auto& d) { d.MapsEnd = d.BandsStart + 1; }, false},
        {"A-scans start inside configs", [](auto& d) { d.AScansStart = 5184; }, false},
        {"A-scan area overfull", [](auto& d) { d.AScansUsed = d.AScansEnd - d.AScansStart + 1; }, false},
        {"A-scan area exactly full", [](auto& d) { d.AScansUsed = d.AScansEnd - d.AScansStart; }, true},
        {"map area overfull", [](auto& d) { d.MapsUsed = 81; }, false},
        {"band area overfull", [](auto& d) { d.BandsUsed = d.BandsEnd - d.BandsStart + 1; }, false},
        {"bands beyond small flash", [](auto& d) { d.BandsEnd = 0x210000; }, false},
        {"bands in large flash", [](auto& d) { d.FlashSizeIndex = 1; d.BandsEnd = 0x41FFFF; }, true},
        {"maps before A-scans end", [](auto& d) { d.MapsStart = d.AScansEnd - 1; d.MapsEnd = d.MapsStart + 80; }, false},
    };
    for (const auto& c : cases) {
        // A new default directory per case is valid before the edit, so a refusal is due to that
        // edit alone.
        TPetravoxAbsConfigCell d;
        c.edit(d);
        EXPECT_EQ(d.IsValid(), c.valid) << c.what;
    }
}

TEST(PetravoxAbsConfigCell, ClearRecordsKeepsBoundaries) {
    auto d = Odd();
    // Moving the shared boundary away from its default makes a reset to the default layout
    // visible.
    d.MapsEnd = 300000;
    d.MapsUsed = 1000;
    d.BandsStart = 300000;
    d.ClearRecords();
    EXPECT_EQ(d.AScansCount + d.MapsCount + d.BandsCount + d.Count55, 0);
    EXPECT_EQ(d.AScansUsed, 0u);
    // Cleared maps and bands areas still count 80 used bytes, while the A-scans area goes down to
    // 0.
    EXPECT_EQ(d.MapsUsed, 80u);
    EXPECT_EQ(d.BandsUsed, 80u);
    EXPECT_EQ(d.MapsEnd, 300000u);
    EXPECT_EQ(d.BandsStart, 300000u);
    EXPECT_EQ(d.Byte57, 0xA5);
}

TEST(PetravoxAbsConfigCell, CopyFromTakesFlashSizeAndNullGivesDefaults) {
    auto src = Odd();
    src.FlashSizeIndex = 1;
    src.BandsEnd = 0x41FFFF;
    TPetravoxAbsConfigCell d;
    d.CopyFrom(&src);
    EXPECT_EQ(d, src);
    // The target holds the copied values at this point, so null must actively reset them, flash
    // size included.
    d.CopyFrom(nullptr);
    EXPECT_EQ(d, TPetravoxAbsConfigCell{});
}
