#include "core/device/FlashMarkup.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/Language.h"

using namespace calderix;

namespace {

// The shipped English texts for the hints and legend labels.
struct FlashMarkupTest : ::testing::Test {
    void SetUp() override { SetCurrentLanguageFile(std::string(CALDERIX_TEST_SOURCE_DIR) + "/langs/English.txt"); }
    void TearDown() override { SetCurrentLanguageFile(""); }
};

// A directory of the demo's kind: records in every area.
TPetravoxAbsConfigCell WithRecords() {
    TPetravoxAbsConfigCell d;
    d.AScansCount = 12;
    d.AScansUsed = 12 * 4352;
    d.MapsEnd = 766385;
    d.BandsStart = 766385;
    d.MapsUsed = 200000;
    d.MapsCount = 3;
    d.BandsUsed = 1000000;
    d.BandsCount = 4;
    return d;
}

}  // namespace

TEST_F(FlashMarkupTest, DefaultDirectoryInA606PixelPanel) {
    const TPetravoxAbsConfigCell d;
    ASSERT_EQ(FlashTotal(d), 2162687u);
    const FlashAreaBars b = FlashMarkupBars(d, 606);
    // Widths 1, 72, 0, 526; left edges 1, wc + 2, wc + wa + 4, wc + wa + wm + 5.
    EXPECT_EQ(b[0], (FlashAreaBar{1, 1}));
    EXPECT_EQ(b[1], (FlashAreaBar{3, 72}));
    EXPECT_EQ(b[2], (FlashAreaBar{77, 0}));
    EXPECT_EQ(b[3], (FlashAreaBar{78, 526}));
}

TEST_F(FlashMarkupTest, BarsOfTheLargeFlashAndOfATinyPanel) {
    TPetravoxAbsConfigCell d;
    d.FlashSizeIndex = 1;
    d.BandsEnd = 0x41FFFF;
    const FlashAreaBars big = FlashMarkupBars(d, 606);
    // T = 4325375: the fixed areas take half the pixels they take on the small flash.
    EXPECT_EQ(big[1].Width, 36);
    EXPECT_EQ(big[3].Width, 600 * (0x41FFFFull - 266385) / 0x41FFFF);
    // A panel narrower than its 6-pixel frame has no room for bars.
    for (const FlashAreaBar& bar : FlashMarkupBars(TPetravoxAbsConfigCell{}, 4)) EXPECT_EQ(bar.Width, 0);
}

TEST_F(FlashMarkupTest, HintTexts) {
    const TPetravoxAbsConfigCell defaults;
    const TPetravoxAbsConfigCell records = WithRecords();
    struct Case {
        const TPetravoxAbsConfigCell* d;
        FlashArea area;
        const char* hint;
    } cases[] = {
        {&defaults, FlashArea::Configs, "5 KB"},
        {&defaults, FlashArea::AScans, "255 KB:0 A-scans"},
        {&defaults, FlashArea::Maps, "0/0 KB:0 maps"},
        {&defaults, FlashArea::Bands, "0/1851 KB:0 bands"},
        {&records, FlashArea::AScans, "255 KB:12 A-scans"},
        {&records, FlashArea::Maps, "195/488 KB:3 maps"},
        {&records, FlashArea::Bands, "976/1363 KB:4 bands"},
    };
    for (const Case& c : cases) EXPECT_EQ(FlashAreaHint(*c.d, c.area), c.hint) << static_cast<int>(c.area);
}

TEST_F(FlashMarkupTest, LegendImagesAndLabels) {
    const auto legend = FlashMarkupLegend(606, 49, "MS Sans Serif", 8);
    // a = 151: images 150 wide at 0, 152, 303 and 454.
    const int lefts[4] = {0, 152, 303, 454};
    // Labels at 75 - 8 × characters div 3, in the order configurations, A-scans, maps, bands.
    const struct {
        const char* text;
        int x;
    } labels[4] = {{"Configurations", 38}, {"A-scans", 57}, {"Maps", 65}, {"Bands", 62}};
    for (int i = 0; i < 4; ++i) {
        const FlashLegendImage& img = legend[static_cast<std::size_t>(i)];
        EXPECT_EQ(img.Left, lefts[i]);
        EXPECT_EQ(img.Width, 150);
        ASSERT_EQ(img.Picture.fills.size(), 2u);
        EXPECT_EQ(img.Picture.fills[0], (DisplayFill{0, 0, 150, 49, 0x00FFFFFF}));
        EXPECT_EQ(img.Picture.fills[1], (DisplayFill{50, 12, 100, 24, kFlashAreaColours[static_cast<std::size_t>(i)]}));
        ASSERT_EQ(img.Picture.labels.size(), 1u);
        EXPECT_EQ(img.Picture.labels[0].text, labels[i].text);
        EXPECT_EQ(img.Picture.labels[0].x, labels[i].x);
        EXPECT_EQ(img.Picture.labels[0].y, 24);
    }
}

TEST_F(FlashMarkupTest, DragGrowsTheMapsAreaAndBandsFollow) {
    FlashMarkupEditor e;
    TPetravoxAbsConfigCell start;
    e.SetRecord(&start);
    EXPECT_TRUE(e.CanApply());
    // The drag starts only in the gap between the maps bar (77, 0 wide) and the bands bar (78).
    EXPECT_FALSE(e.MouseDown(76, 606));
    EXPECT_FALSE(e.MouseMove(200, 606));
    EXPECT_FALSE(e.MouseDown(79, 606));
    ASSERT_TRUE(e.MouseDown(77, 606));

    // x = 200: maps bar 122 pixels -> MapsEnd = 266305 + 122 × T div 599.
    ASSERT_TRUE(e.MouseMove(200, 606));
    EXPECT_EQ(e.Directory().MapsEnd, 706785u);
    EXPECT_EQ(e.Directory().BandsStart, e.Directory().MapsEnd);
    EXPECT_TRUE(e.Changed());
    EXPECT_EQ(FlashMarkupBars(e.Directory(), 606)[2], (FlashAreaBar{77, 122}));
    EXPECT_EQ(FlashMarkupBars(e.Directory(), 606)[3], (FlashAreaBar{200, 403}));

    // Further right, then back left: BandsStart = MapsEnd after every move.
    std::uint32_t last = e.Directory().MapsEnd;
    for (int x : {300, 400, 350, 120, 78}) {
        const bool moved = e.MouseMove(x, 606);
        EXPECT_TRUE(moved) << x;
        EXPECT_EQ(e.Directory().BandsStart, e.Directory().MapsEnd) << x;
        EXPECT_EQ(e.Directory().BandsEnd, 0x20FFFFu);
        EXPECT_TRUE(e.Directory().IsValid()) << x;
        EXPECT_EQ(e.Directory().MapsEnd > last, x >= 300 && x != 350) << x;
        last = e.Directory().MapsEnd;
    }
    EXPECT_EQ(e.Directory().MapsEnd, e.Directory().MapsStart + 80u);  // the 80 used bytes stay
    // Past the middle of the bands bar nothing moves.
    const std::uint32_t before = e.Directory().MapsEnd;
    const FlashAreaBars b = FlashMarkupBars(e.Directory(), 606);
    EXPECT_FALSE(e.MouseMove(b[3].Left + b[3].Width / 2, 606));
    EXPECT_EQ(e.Directory().MapsEnd, before);
    e.MouseUp();
    EXPECT_FALSE(e.MouseMove(300, 606));
}

TEST_F(FlashMarkupTest, DragStopsAtTheRecordsThatAreKept) {
    FlashMarkupEditor e;
    const TPetravoxAbsConfigCell d = WithRecords();
    e.SetRecord(&d);
    const FlashAreaBars b = FlashMarkupBars(d, 606);
    ASSERT_TRUE(e.MouseDown(b[2].Left + b[2].Width, 606));
    // Left as far as it goes: the maps area keeps its 200000 used bytes.
    EXPECT_TRUE(e.MouseMove(b[2].Left + 1, 606));
    EXPECT_EQ(e.Directory().MapsEnd, d.MapsStart + d.MapsUsed);
    EXPECT_TRUE(e.Directory().IsValid());
    // A second move in the same place changes nothing.
    EXPECT_FALSE(e.MouseMove(b[2].Left + 2, 606));
    // Right as far as it goes: the bands area keeps its 1000000 used bytes.
    for (int x = b[2].Left; x < 600; x += 20) e.MouseMove(x, 606);
    EXPECT_EQ(e.Directory().MapsEnd, d.BandsEnd - d.BandsUsed);
    EXPECT_EQ(e.Directory().BandsStart, e.Directory().MapsEnd);
    EXPECT_TRUE(e.Directory().IsValid());
    // After clearing, the used sizes are 80 and the boundary moves freely.
    e.Clear();
    ASSERT_TRUE(e.MouseDown(FlashMarkupBars(e.Directory(), 606)[3].Left, 606));
    EXPECT_TRUE(e.MouseMove(b[2].Left + 1, 606));
    EXPECT_EQ(e.Directory().MapsEnd, d.MapsStart + 80);
}

TEST_F(FlashMarkupTest, ClearApplyCancel) {
    const TPetravoxAbsConfigCell d = WithRecords();
    FlashMarkupEditor e;
    e.SetRecord(&d);
    EXPECT_FALSE(e.Changed());
    EXPECT_FALSE(e.ShouldWrite());

    e.Clear();
    EXPECT_TRUE(e.Changed());
    EXPECT_FALSE(e.ShouldWrite());  // cleared but not applied yet
    e.Accept();
    ASSERT_TRUE(e.ShouldWrite());
    const TPetravoxAbsConfigCell& w = e.Directory();
    EXPECT_EQ(w.AScansCount + w.MapsCount + w.BandsCount + w.Count55, 0);
    EXPECT_EQ(w.AScansUsed, 0u);
    EXPECT_EQ(w.MapsUsed, 80u);
    EXPECT_EQ(w.BandsUsed, 80u);
    // Boundaries do not move.
    EXPECT_EQ(w.MapsEnd, d.MapsEnd);
    EXPECT_EQ(w.BandsStart, d.BandsStart);

    e.Cancel();
    EXPECT_FALSE(e.Changed());
    EXPECT_FALSE(e.ShouldWrite());

    // A new record forgets the earlier flags.
    e.Accept();
    e.SetRecord(nullptr);
    EXPECT_EQ(e.Directory(), TPetravoxAbsConfigCell{});
    EXPECT_FALSE(e.ShouldWrite());
}

TEST_F(FlashMarkupTest, InvalidDirectoryCannotBeAppliedUntilCleared) {
    TPetravoxAbsConfigCell overlapping;
    overlapping.FlashSizeIndex = 1;
    overlapping.BandsEnd = 0x41FFFF;
    overlapping.MapsEnd = overlapping.BandsStart + 100;  // maps run into the bands area
    overlapping.BandsCount = 3;
    ASSERT_FALSE(overlapping.IsValid());
    const TPetravoxAbsConfigCell defaults;

    struct Case {
        const TPetravoxAbsConfigCell* d;
        bool readValid;
    } cases[] = {{&overlapping, true}, {&defaults, false}};
    for (const Case& c : cases) {
        FlashMarkupEditor e;
        e.SetRecord(c.d, c.readValid);
        EXPECT_FALSE(e.CanApply());
        EXPECT_TRUE(e.ReadInvalid());
        e.Clear();
        EXPECT_TRUE(e.CanApply());
        EXPECT_TRUE(e.Directory().IsValid());
        // The default layout of the same flash size.
        EXPECT_EQ(e.Directory().FlashSizeIndex, c.d->FlashSizeIndex);
        EXPECT_EQ(e.Directory().BandsEnd, FlashTotal(*c.d));
        EXPECT_EQ(e.Directory().MapsEnd, TPetravoxAbsConfigCell{}.MapsEnd);
        e.Accept();
        EXPECT_TRUE(e.ShouldWrite());
    }
}

TEST_F(FlashMarkupTest, ResizeCursorOnlyOutsideTheBars) {
    FlashMarkupEditor e;
    e.SetRecord(nullptr);
    // Bars at 1 (1 wide), 3 (72), 77 (0) and 78 (526).
    const struct {
        int x;
        bool resize;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {74, false}, {75, true}, {77, true}, {78, false},
                 {603, false}, {604, true}};
    for (const auto& c : cases) EXPECT_EQ(e.ResizeCursorAt(c.x, 606), c.resize) << c.x;
}

TEST_F(FlashMarkupTest, AreaNumbersInWords) {
    const TPetravoxAbsConfigCell d = WithRecords();
    EXPECT_EQ(FlashAreaNumbers(d, FlashArea::Configs), "Configurations: 5 KB, 5 KB used, records: 20");
    EXPECT_EQ(FlashAreaNumbers(d, FlashArea::AScans), "A-scans: 255 KB, 51 KB used, records: 12");
    EXPECT_EQ(FlashAreaNumbers(d, FlashArea::Maps), "Maps: 488 KB, 195 KB used, records: 3");
    EXPECT_EQ(FlashAreaNumbers(d, FlashArea::Bands), "Bands: " + std::to_string((d.BandsEnd - d.BandsStart) >> 10) +
                                                         " KB, 976 KB used, records: 4");
    // Without a language file the words are the built-in English ones.
    SetCurrentLanguageFile("");
    EXPECT_EQ(FlashAreaNumbers(TPetravoxAbsConfigCell{}, FlashArea::Maps), "Maps: 0 KB, 0 KB used, records: 0");
}

TEST_F(FlashMarkupTest, AStoppedDragSaysWhichRecordsHoldTheBoundary) {
    FlashMarkupEditor e;
    TPetravoxAbsConfigCell d = WithRecords();
    e.SetRecord(&d);
    const FlashAreaBars b = FlashMarkupBars(d, 606);
    ASSERT_TRUE(e.MouseDown(b[2].Left + b[2].Width, 606));
    e.MouseMove(b[2].Left + 1, 606);
    EXPECT_EQ(e.Refusal(), "Maps 1\u20133 are stored here");
    // A move the boundary can follow says nothing.
    e.MouseMove(b[2].Left + b[2].Width + 20, 606);
    EXPECT_EQ(e.Refusal(), "");
    std::string said;
    for (int x = b[2].Left; x < 600; x += 20) {
        e.MouseMove(x, 606);
        if (!e.Refusal().empty()) said = e.Refusal();
    }
    EXPECT_EQ(said, "Bands 1\u20134 are stored here");
    EXPECT_EQ(StoredRecordsText(FlashArea::Bands, 1), "Band 1 is stored here");
    // Once cleared, the boundary stops at the areas' headers without a word.
    e.Clear();
    ASSERT_TRUE(e.MouseDown(FlashMarkupBars(e.Directory(), 606)[3].Left, 606));
    e.MouseMove(b[2].Left + 1, 606);
    EXPECT_EQ(e.Refusal(), "");
}
