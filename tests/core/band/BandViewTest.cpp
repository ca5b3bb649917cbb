// The band window's numbers: layout, scroll range, cursor and marker
// positions, drag limits and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ascan/AScanImage.h"
#include "core/band/BandView.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"
#include "support/TempDir.h"
#include "support/TestBand.h"

using namespace calderix;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

using test::TestBand;

// A language file whose text n is "T<n>", current while the object lives.
struct NumberedLanguage {
    TempDir dir;
    NumberedLanguage() {
        std::string s = "0:Numbered\r\n";
        for (int n = 1; n <= 261; ++n) s += std::to_string(n) + ":T" + std::to_string(n) + "\r\n";
        WriteAll(dir.Path("t.txt"), s);
        SetCurrentLanguageFile(dir.Path("t.txt"));
    }
    ~NumberedLanguage() { SetCurrentLanguageFile(""); }
};

}  // namespace

TEST(BandViewLayout, PanelsTileTheClientAreaAroundTheScrollBar) {
    for (const bool scroll : {false, true}) {
        BandViewFrame f;
        f.clientWidth = 1600;
        f.clientHeight = 1000;
        f.scrollVisible = scroll;
        // Band : A-scan = 2 : 1 of what the strip leaves.
        f.stripWidth = 70;
        const BandViewLayout l = LayoutBandView(f);
        EXPECT_EQ(l.band.width, 1020);  // Round(1530 × 2 / 3)
        EXPECT_EQ(l.strip.left, 1020);
        EXPECT_EQ(l.ascan.left, 1020 + f.stripWidth);
        EXPECT_EQ(l.ascan.Right(), 1600);
        EXPECT_EQ(l.top.width, l.band.width + l.strip.width);
        EXPECT_EQ(l.colourBar.left, l.ascan.left);
        EXPECT_EQ(l.colourBar.width, l.ascan.width);
        const int middle = 1000 - f.topHeight - f.bottomHeight - f.statusHeight - (scroll ? f.scrollHeight : 0);
        for (const ViewRect& r : {l.band, l.strip, l.ascan}) {
            EXPECT_EQ(r.top, f.topHeight);
            EXPECT_EQ(r.height, middle);
        }
        EXPECT_EQ(l.bottom.top, l.band.Bottom());
        EXPECT_EQ(l.bottom.width, 1600);
        EXPECT_EQ(l.scroll.top, l.bottom.Bottom());
        EXPECT_EQ(l.scroll.height, scroll ? f.scrollHeight : 0);
        EXPECT_EQ(l.status.top, l.scroll.Bottom());
        EXPECT_EQ(l.status.Bottom(), 1000);
    }
    // A window smaller than its strips gives empty panels, never negative ones.
    BandViewFrame tiny;
    tiny.clientWidth = 40;
    tiny.clientHeight = 50;
    const BandViewLayout t = LayoutBandView(tiny);
    for (const ViewRect& r : {t.band, t.strip, t.ascan}) {
        EXPECT_GE(r.width, 0);
        EXPECT_EQ(r.height, 0);
    }
    EXPECT_EQ(t.band.width + t.strip.width + t.ascan.width, 40);
}

TEST(BandViewScroll, RangeReachesTheFirstAndTheLastAScan) {
    // 200 A-scans in a 479-pixel image.
    const struct {
        int elementWidthIndex, W;
        bool visible;
        int maximum;
    } cases[] = {
        {1, 479, false, 0},  // 2 px: 400 px needed, the band fits
        {2, 479, true, 81},  // 4 px: 119 shown, positions 0..81 show A-scans 0..118 up to 81..199
        {1, 399, true, 1},   // one column short of 200 × 2: the last A-scan needs a scroll
        {1, 400, false, 0},
        {3, 80, true, 190},  // 8 px: 10 shown
    };
    for (const auto& c : cases) {
        TestBand b(200, 64, c.elementWidthIndex);
        const BandScrollRange r = BandScroll(b.picture, c.W);
        EXPECT_EQ(r.visible, c.visible) << c.W;
        EXPECT_EQ(r.minimum, 0);
        EXPECT_EQ(r.maximum, c.maximum) << c.W;
        if (!r.visible) continue;
        // At the far end the last A-scan is at the right edge, at 0 the first at the left.
        b.picture.firstVisible = r.maximum;
        EXPECT_EQ(XToAScan(b.picture, c.W - 1, c.W), 199) << c.W;
        b.picture.firstVisible = r.minimum;
        EXPECT_EQ(XToAScan(b.picture, 0, c.W), 0);
    }
    // A position left over from a narrower window is held inside the range.
    TestBand b(200, 64, 2);
    b.picture.firstVisible = 150;
    EXPECT_EQ(BandScroll(b.picture, 479).position, 81);
    // No configuration or no A-scans: no scroll bar.
    b.picture.hasConfig = false;
    EXPECT_FALSE(BandScroll(b.picture, 10).visible);
    TestBand empty(0, 64, 2);
    EXPECT_FALSE(BandScroll(empty.picture, 10).visible);
}

TEST(BandViewScroll, CurrentAScanMarkerStaysOnItsAScanOrHides) {
    TestBand b(200, 64, 2);  // 4-px columns, 119 shown in 479 px
    const int W = 479;
    b.picture.currentAScan = 60;
    ASSERT_EQ(CurrentAScanMarkerX(b.picture, W), CurrentAScanX(b.picture, W));
    const int atStart = *CurrentAScanMarkerX(b.picture, W);
    EXPECT_EQ(XToAScan(b.picture, atStart, W), 60);
    // Scrolled by 20: the marker moves left with its A-scan and still points at it.
    b.picture.firstVisible = 20;
    const auto scrolled = CurrentAScanMarkerX(b.picture, W);
    ASSERT_TRUE(scrolled);
    EXPECT_LT(*scrolled, atStart);
    EXPECT_EQ(XToAScan(b.picture, *scrolled, W), 60);
    // Scrolled past it: hidden; the current A-scan itself is unchanged.
    b.picture.firstVisible = 61;
    EXPECT_FALSE(CurrentAScanMarkerX(b.picture, W));
    b.picture.firstVisible = 0;
    b.picture.currentAScan = 119;  // the first A-scan right of the view
    EXPECT_FALSE(CurrentAScanMarkerX(b.picture, W));
    b.picture.currentAScan = 118;
    EXPECT_TRUE(CurrentAScanMarkerX(b.picture, W));
}

TEST(BandViewDrag, CursorsStopAtTheImageEdges) {
    const DragRange r = CursorDragRange(300);
    const struct {
        int proposed, expected;
    } cases[] = {{150, 150}, {2, 2}, {1, 2}, {-40, 2}, {299, 299}, {300, 299}, {5000, 299}};
    for (const auto& c : cases) EXPECT_EQ(DragPosition(c.proposed, r), c.expected) << c.proposed;
    // An image too small to hold a cursor position leaves the cursor where it is.
    EXPECT_FALSE(DragPosition(1, CursorDragRange(2)));
    // Clicks are held to the image.
    EXPECT_EQ(ClickColumn(-3, 300), 0);
    EXPECT_EQ(ClickColumn(300, 300), 299);
    EXPECT_EQ(ClickColumn(17, 300), 17);
}

TEST(BandViewDrag, ColourMarkersKeepMoreThanSixPixelsApart) {
    const int bar = 200;
    // Upper marker dragged down onto the lower one (at 50): it stops 7 px right of it.
    EXPECT_EQ(DragPosition(30, UpperColourMarkerRange(50, bar)), 57);
    EXPECT_EQ(DragPosition(57, UpperColourMarkerRange(50, bar)), 57);
    EXPECT_EQ(DragPosition(120, UpperColourMarkerRange(50, bar)), 120);
    EXPECT_EQ(DragPosition(400, UpperColourMarkerRange(50, bar)), 199);
    // The lower one stops 7 px left of the upper one and never leaves the bar.
    EXPECT_EQ(DragPosition(190, LowerColourMarkerRange(120, bar)), 113);
    EXPECT_EQ(DragPosition(-5, LowerColourMarkerRange(120, bar)), 1);
    // Lower marker at the left edge: the upper one still keeps off the bar's first pixels.
    EXPECT_EQ(DragPosition(0, UpperColourMarkerRange(-5, bar)), 2);
    // Markers already closer than the gap cannot move toward each other at all.
    EXPECT_FALSE(DragPosition(3, LowerColourMarkerRange(5, bar)));
}

TEST(BandViewMarkers, LevelsAndColumnsOfTheColourBar) {
    const struct {
        int strobe;
        int upper;
    } strobes[] = {{60, 153}, {100, 255}, {0, 0}, {1, 2}, {-10, 0}, {127, 255}};
    for (const auto& s : strobes) EXPECT_EQ(UpperMarkerFromStrobe(s.strobe), s.upper) << s.strobe;
    EXPECT_EQ(ColourMarkerColumn(153, 255), 153);
    EXPECT_EQ(ColourMarkerColumn(153, 100), 60);
    EXPECT_EQ(ColourMarkerColumn(1, 300), 1);    // 1.18
    EXPECT_EQ(ColourMarkerLevel(60, 100), 153);
    EXPECT_EQ(ColourMarkerLevel(57, 200), 73);   // 72.675
    EXPECT_EQ(ColourMarkerLevel(250, 200), 255); // held to the last level
    EXPECT_EQ(ColourMarkerLevel(10, 0), 0);
    // Column and level agree both ways on a bar wider than 255 pixels.
    for (int level : {1, 77, 153, 254}) EXPECT_EQ(ColourMarkerLevel(ColourMarkerColumn(level, 400), 400), level);
}

TEST(BandViewMeasure, DepthAmplitudeAndMagnifierMarks) {
    const struct {
        double samples;
        int dimension, velocity;
        double value;
    } depths[] = {{100, 1, 3250, 162.5}, {100, 0, 3250, 100.0}, {500, 1, 4000, 1000.0}, {33.5, 0, 4000, 33.5}};
    for (const auto& d : depths) EXPECT_DOUBLE_EQ(BandDepthValue(d.samples, d.dimension, d.velocity), d.value);

    const struct {
        double amplitude;
        int width, y;
        MagnifierMarks marks;
    } marks[] = {
        {64, 200, 50, {102, 48, 100, 49}},
        {-64, 200, 50, {102, 48, 100, 49}},
        {0, 200, 0, {2, -2, 0, -1}},
        {127, 128, 10, {129, 8, 127, 9}},
    };
    for (const auto& m : marks) EXPECT_EQ(MagnifierMarkPositions(m.amplitude, m.width, m.y), m.marks);
}

TEST(BandViewTexts, StatusPanelsInBothScaleUnits) {
    NumberedLanguage lang;
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.BAND_STEP = 10;
    c.OBJ_USONIC_VELOCITY = 3250;
    c.ASCAN_SCALE_DIMENSION = 1;
    BandStatusTexts t = BandStatus(c, LangText(208), 37, 100, 41.25);
    EXPECT_EQ(t.x, "T208 X=370 T59");
    EXPECT_EQ(t.z, "T208 Z=162.50 T59");
    EXPECT_EQ(t.amplitude, "T209=41.2 T108");
    c.ASCAN_SCALE_DIMENSION = 0;
    t = BandStatus(c, LangText(207), 0, 12.346, 0);
    EXPECT_EQ(t.x, "T207 X=0 T59");
    EXPECT_EQ(t.z, "T207 Z=12.35 T58");
    EXPECT_EQ(t.amplitude, "T209=0.0 T108");
}

TEST(BandViewTexts, CaptionsAndHint) {
    NumberedLanguage lang;
    TPetravoxConfigCell c;
    c.SetDefaults(2);
    c.SetNameUtf8("Wall A");
    c.BAND_STEP = 10;
    EXPECT_EQ(BandCaption(c), "T82" + std::to_string(c.ConfigNumber + 1) + ":Wall A");
    EXPECT_EQ(FileBandCaption("/data/wall.btf", c), "/data/wall.btf : T82" + std::to_string(c.ConfigNumber + 1));
    const std::string hint = BandHintText(c, 450);
    const std::string summary = ConfigSummaryText(&c);
    ASSERT_EQ(hint.substr(0, summary.size()), summary);
    const std::string rest = hint.substr(summary.size());
    // Two more lines, each padded to 45 characters: 450 × 10 mm = 4.50 m, step 10 mm.
    const std::string lengthLine = "T226" + std::string(45 - 4 - 9, ' ') + "4.50 T227";
    const std::string stepLine = "T224" + std::string(45 - 4 - 7, ' ') + "10 T225";
    EXPECT_EQ(rest, "\r" + lengthLine + "\r" + stepLine);
}
