/*
 * Checks that a configuration cell keeps its values through its outside forms: the binary device
 * page, the 161-line text form and the parameter block. Most tests start from a cell filled by
 * SetDefaults, change some fields, write the cell out and then inspect the bytes or read them back
 * into a second cell. The page form loses detail, such as the sign of some fields, while the text
 * form keeps it, so the two round trips expect different results from the same source cell. The
 * remaining tests cover validity limits, copying, the depth scale, table lookups and the summary,
 * which reads a process-wide language setting.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"
#include "support/RecordFiles.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::SplitCrLf;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

using Page = std::array<std::uint8_t, kConfigPageSize>;

// Gives every caller its own cell, so a change made in one case cannot reach the next. The
// argument ends up in both ConfigNumber and ConfigIndex.
TPetravoxConfigCell Defaults(std::uint16_t n = 0) {
    TPetravoxConfigCell c;
    c.SetDefaults(n);
    return c;
}

// Every field the page carries, changed away from its default.
TPetravoxConfigCell NonDefaultCell() {
    // The values are picked to expose losses as well as copies: negative levels show where a sign
    // is dropped, and BAND_CURRENT_ASCAN stays at 17, below the point where reading a page clamps
    // it. Changing a value here changes the literal expectations of the page and text tests.
    TPetravoxConfigCell c = Defaults(7);
    c.ConfigNumber = 0x1203;  // only the low byte travels
    // 4660 is 0x1234, with two different bytes, so a lost or swapped byte would show after the
    // round trip.
    c.ConfigIndex = 4660;
    c.SetName("Test/name");
    c.MAP_VERTIC_POINTS_QUAN = 40;
    c.MAP_HORIZ_POINTS_QUAN = 201;
    c.MAP_VERTIC_STEP = 990;
    c.MAP_HORIZ_STEP = 10;
    c.MAP_SCANNING_ORDER = 1;
    c.MAP_KURSOR_VERTICAL_POINT = 3;
    c.MAP_KURSOR_HORIZON_POINT = 7;
    c.MAP_AUX_AREA_CONTENT = 2;
    c.BAND_LAST_ASCAN = 399;
    c.BAND_CURRENT_ASCAN = 17;
    c.BAND_STEP = 12;
    c.BAND_ELEMENT_WIDTH_INDEX = 5;
    c.BAND_AUTO_END = 0;
    c.BAND_SHIFT = 650;
    c.ASCAN_STROB1_BEGIN = -300;
    c.ASCAN_STROB2_BEGIN = -2000;  // -1 would put 0xFF into probe byte 64
    c.ASCAN_STROB1_END = 1200;
    c.ASCAN_STROB2_END = -32768;
    c.ASCAN_STROB1_Y = -60;
    c.ASCAN_STROB2_Y = 33;
    c.ASCAN_KURSORS_QUANT = 2;
    c.ASCAN_KURSOR1_ENABLED = 513;
    c.ASCAN_KURSOR2_ENABLED = 65535;
    c.ASCAN_KURSOR1_LUPA_PIXEL_POS = 300;
    c.ASCAN_KURSOR2_LUPA_PIXEL_POS = 301;
    c.ASCAN_KURSOR1_IN_LUPA = 1;
    c.ASCAN_KURSOR2_IN_LUPA = 1;
    c.ASCAN_STROB1_ENABLED = 0;
    c.ASCAN_STROB2_ENABLED = 1;
    c.ASCAN_SCALE_DIMENSION = 0;
    c.ASCAN_FULL_OVR_PRINT = 1;
    c.ASCAN_PIXEL_LENGTH = 2000;
    c.ASCAN_SIGNAL_CATCH_ALGORYTHM = 3;
    c.GEN_SIGNAL_TYPE = 2;
    c.GEN_SCREEN_TYPE = 66;
    c.GEN_PREV_SCREEN_TYPE = 67;
    c.GEN_POISK_LEVEL = 9;
    c.GEN_CUTOFF_LEVEL = 11;
    c.GEN_INDEX_MARK_MKS = -4;
    c.GEN_INDEX_MARK_MM = 9;
    c.GEN_DOTS_PER_CELL = 30.77;
    c.GEN_DOTS_PER_CELL_PREV = 12.5;
    for (int i = 0; i < 32; ++i) {
        c.GEN_TGV_GAIN[i] = static_cast<std::uint8_t>(i * 7);
        // A step of 513 (0x0201) changes both the low and the high byte from one point to the
        // next, so a shifted index or swapped bytes cannot pass. The last value is 1000 + 31 × 513
        // = 16903, well inside 16 bits.
        c.GEN_TGV_POS[i] = static_cast<std::uint16_t>(1000 + i * 513);
    }
    c.GEN_TGV_ENABLED = 1;
    // Kept different from GEN_TGV_ENABLED so that the page test can tell a copied state from a
    // stored one.
    c.GEN_TGV_PREV_STATE = 0;
    c.GEN_TGV_CURSOR_POS = 777;
    c.GEN_TGV_ACTIVE_PTS = 9;
    c.SYS_AUTO_SHUTDWN = 0;
    c.SYS_REFRESH_FREQ = 25;
    c.SYS_WARMING_ON = 1;
    c.PRB_FREQ_INDEX = 15;
    c.PRB_DELAY = -45;
    c.PRB_TYPE = 1;
    c.ANL_ZONDER_VOLTAGE_INDEX = 2;
    c.ANL_ZONDER_PERIODS_QUANT = 3.5;
    c.ANL_FILTER_BAND_INDEX = 0;
    c.ANL_ATTENUATOR_COUNT2 = 41;
    c.ANL_ATTENUATOR_COUNT1 = 62;
    c.ANL_AVERAGER_INDEX = 4;
    c.ANL_BARKER_ORDER = 13;
    c.OBJ_USONIC_VELOCITY = 4500;
    return c;
}

}  // namespace

TEST(ConfigDefaults, FieldsNameAndValidity) {
    TPetravoxConfigCell c;
    // Set before SetDefaults, because the test is about a value that is already there surviving
    // the call.
    c.DEVICE_INDEX = 9;
    c.SetDefaults(12);
    EXPECT_EQ(c.ConfigNumber, 12);
    EXPECT_EQ(c.ConfigIndex, 12);
    EXPECT_EQ(c.DEVICE_INDEX, 9) << "SetDefaults keeps the device index";
    EXPECT_EQ(c.Name.size(), 22u);
    EXPECT_EQ(c.NameUtf8(), "базовая q7781p        ");
    EXPECT_EQ(c.NameBytes[0], 0xE1);
    EXPECT_EQ(c.NameBytes[6], 0xFF);
    EXPECT_EQ(c.NameTerminator, '/');
    EXPECT_EQ(c.GEN_TGV_GAIN[0], 0);
    EXPECT_EQ(c.GEN_TGV_GAIN[1], 30);
    EXPECT_EQ(c.GEN_TGV_GAIN[31], 28);
    EXPECT_EQ(c.GEN_TGV_POS[1], 1600);
    // From point 2 on, the checked positions follow 64 × index (2 gives 128, 31 gives 1984). Point
    // 1 breaks that rule with 1600, so the table cannot be rebuilt from the formula alone.
    EXPECT_EQ(c.GEN_TGV_POS[2], 128);
    EXPECT_EQ(c.GEN_TGV_POS[31], 64 * 31);
    EXPECT_TRUE(c.IsValid());
}

// Each case breaks one field of a cell that is otherwise valid, so a rejection can come only from
// that field. The accepted neighbours, 88 vertical points and sweep index 7, pin the exact upper
// limits.
TEST(ConfigDefaults, IsValidRejectsEachRangeBreak) {
    struct Case {
        const char* what;
        void (*apply)(TPetravoxConfigCell&);
        bool valid;
    } cases[] = {
        {"vertical points 1", [](TPetravoxConfigCell& c) { c.MAP_VERTIC_POINTS_QUAN = 1; }, false},
        {"vertical points 88", [](TPetravoxConfigCell& c) { c.MAP_VERTIC_POINTS_QUAN = 88; }, true},
        {"vertical points 89", [](TPetravoxConfigCell& c) { c.MAP_VERTIC_POINTS_QUAN = 89; }, false},
        {"horizontal points 203", [](TPetravoxConfigCell& c) { c.MAP_HORIZ_POINTS_QUAN = 203; }, false},
        {"vertical step 9", [](TPetravoxConfigCell& c) { c.MAP_VERTIC_STEP = 9; }, false},
        {"horizontal step 991", [](TPetravoxConfigCell& c) { c.MAP_HORIZ_STEP = 991; }, false},
        {"cursor row 89", [](TPetravoxConfigCell& c) { c.MAP_KURSOR_VERTICAL_POINT = 89; }, false},
        {"cursor column 203", [](TPetravoxConfigCell& c) { c.MAP_KURSOR_HORIZON_POINT = 203; }, false},
        {"signal type 3", [](TPetravoxConfigCell& c) { c.GEN_SIGNAL_TYPE = 3; }, false},
        {"screen type 0", [](TPetravoxConfigCell& c) { c.GEN_SCREEN_TYPE = 0; }, false},
        {"sweep index -1", [](TPetravoxConfigCell& c) { c.GEN_INDEX_MARK_MKS = -1; }, false},
        {"sweep index 7", [](TPetravoxConfigCell& c) { c.GEN_INDEX_MARK_MKS = 7; }, true},
        {"sweep index 8", [](TPetravoxConfigCell& c) { c.GEN_INDEX_MARK_MKS = 8; }, false},
        {"division index 12", [](TPetravoxConfigCell& c) { c.GEN_INDEX_MARK_MM = 12; }, false},
    };
    for (const auto& k : cases) {
        auto c = Defaults();
        k.apply(c);
        EXPECT_EQ(c.IsValid(), k.valid) << k.what;
    }
}

TEST(ConfigCopy, CopiesAllButDeviceIndexAndEnvelope) {
    auto src = NonDefaultCell();
    src.DEVICE_INDEX = 4;
    // An invented address that is only compared and never called. It has to be non-null, or the
    // check that the pointer is not copied would prove nothing.
    src.EnvelopeFunction = reinterpret_cast<TFilterFunction>(0x1234);
    TPetravoxConfigCell dst = Defaults();
    dst.DEVICE_INDEX = 8;
    dst.CopyFrom(&src);
    EXPECT_EQ(dst.DEVICE_INDEX, 8);
    EXPECT_EQ(dst.EnvelopeFunction, nullptr);
    std::string a, b;
    // The copy keeps the target's device index, so the source is given the same one before the
    // texts are compared. After that, any difference between the texts is a field that CopyFrom
    // missed.
    src.DEVICE_INDEX = 8;
    src.WriteText(a);
    dst.WriteText(b);
    EXPECT_EQ(a, b);
    dst.CopyFrom(nullptr);  // does nothing
    EXPECT_EQ(dst.OBJ_USONIC_VELOCITY, 4500);
}

TEST(ConfigPage, RoundTripCarriesEveryFieldWithItsTransformation) {
    auto src = NonDefaultCell();
    Page page{};
    src.PackDevicePage(page);
    EXPECT_EQ(page[27], '/');
    EXPECT_EQ(page[0], 0x03);
    EXPECT_EQ(page[69], 60) << "signed gate level written as absolute value";
    EXPECT_EQ(page[98], 4);
    // GEN_DOTS_PER_CELL travels as hundredths, low byte first: 30.77 becomes 3077, which is 5 in
    // byte 102 and 12 in byte 103 (12 × 256 + 5).
    EXPECT_EQ(page[102] | (page[103] << 8), 3077);
    EXPECT_EQ(page[216], 0) << "probe type is inverted on the page";
    // The number of periods is stored doubled, 3.5 as 7, so the page can hold only whole and half
    // periods.
    EXPECT_EQ(page[218], 7);

    TPetravoxConfigCell back;
    // These two fields are set before unpacking to prove that UnpackDevicePage leaves alone what
    // the page does not carry, rather than resetting it.
    back.SYS_ILLUMIN_STATE = 3;
    back.GTM_SNAP_YEAR = 21;
    // The 5 is the number to use when the page looks erased. This page does not, so ConfigNumber
    // comes from byte 0 and is 3.
    back.UnpackDevicePage(page, 5);
    EXPECT_EQ(back.ConfigNumber, 3);
    EXPECT_EQ(back.ConfigIndex, 4660);
    EXPECT_EQ(back.NameUtf8(), "Test name             ") << "a \"/\" is written as a space";
    EXPECT_EQ(back.MAP_HORIZ_POINTS_QUAN, 201);
    EXPECT_EQ(back.BAND_ELEMENT_WIDTH_INDEX, 5);
    EXPECT_EQ(back.BAND_AUTO_END, 0);
    EXPECT_EQ(back.ASCAN_STROB1_BEGIN, -300);
    EXPECT_EQ(back.ASCAN_STROB2_END, -32768);
    EXPECT_EQ(back.ASCAN_STROB1_Y, 60);
    EXPECT_EQ(back.ASCAN_STROB2_Y, 33);
    // The page drops this sign too: -4 comes back as 4. The text form returns -4 for the same
    // source.
    EXPECT_EQ(back.GEN_INDEX_MARK_MKS, 4);
    EXPECT_EQ(back.GEN_INDEX_MARK_MM, 9);
    EXPECT_DOUBLE_EQ(back.GEN_DOTS_PER_CELL, 30.77);
    EXPECT_DOUBLE_EQ(back.GEN_DOTS_PER_CELL_PREV, 12.5);
    EXPECT_EQ(back.GEN_TGV_GAIN, src.GEN_TGV_GAIN);
    EXPECT_EQ(back.GEN_TGV_POS, src.GEN_TGV_POS);
    EXPECT_EQ(back.GEN_TGV_PREV_STATE, 1) << "copied from GEN_TGV_ENABLED";
    // The source had 1 here, so the 0 shows that unpacking sets this field itself instead of
    // restoring it.
    EXPECT_EQ(back.SYS_WARMING_ON, 0);
    EXPECT_EQ(back.SYS_ILLUMIN_STATE, 3) << "not on the page";
    EXPECT_EQ(back.GTM_SNAP_YEAR, 21) << "not on the page";
    EXPECT_EQ(back.PRB_DELAY, -45);
    EXPECT_EQ(back.PRB_TYPE, 1);
    EXPECT_DOUBLE_EQ(back.ANL_ZONDER_PERIODS_QUANT, 3.5);
    EXPECT_EQ(back.ANL_ATTENUATOR_COUNT1, 62);
    EXPECT_EQ(back.ANL_ATTENUATOR_COUNT2, 41);
    EXPECT_EQ(back.OBJ_USONIC_VELOCITY, 4500);
    EXPECT_EQ(back.ASCAN_KURSOR2_ENABLED, 65535);

    // Everything else of the page survives a second round exactly.
    Page again{};
    // The lossy steps settle after one pass: -60 became 60 and stays 60, and probe type 1 gives
    // byte 0 again. The loop leaves out bytes 5 to 26, the 22 characters of the name.
    back.PackDevicePage(again);
    for (std::size_t i = 0; i < kConfigPageSize; ++i)
        if (i < 5 || i > 26) EXPECT_EQ(again[i], page[i]) << "byte " << i;
}

TEST(ConfigPage, ProbeTypeAndPeriodsMapping) {
    // Only zero and non-zero are told apart. Type 2 is written as 0 and read back as 1, so types
    // above 1 do not survive the page.
    struct Case { std::uint8_t type; std::uint8_t pageByte; std::uint8_t back; } cases[] = {
        {0, 1, 0}, {1, 0, 1}, {2, 0, 1}, {255, 0, 1}};
    for (auto k : cases) {
        auto c = Defaults();
        c.PRB_TYPE = k.type;
        Page p{};
        c.PackDevicePage(p);
        EXPECT_EQ(p[216], k.pageByte) << int(k.type);
        c.UnpackDevicePage(p, 0);
        EXPECT_EQ(c.PRB_TYPE, k.back) << int(k.type);
    }
    Page p{};
    Defaults().PackDevicePage(p);
    p[216] = 7;  // any non-zero byte reads as type 0
    TPetravoxConfigCell c;
    c.UnpackDevicePage(p, 0);
    EXPECT_EQ(c.PRB_TYPE, 0);
    // × 2 rounds half to even: 1.25 → 2.5 → 2, 1.75 → 3.5 → 4.
    for (auto [v, want] : {std::pair{1.25, 2}, {1.75, 4}, {2.0, 4}}) {
        // 1.25 is the case that separates the rounding rules: rounding half up would give 3
        // instead of 2. 1.75 rules out always rounding half down, which would give 3 instead of 4.
        auto d = Defaults();
        d.ANL_ZONDER_PERIODS_QUANT = v;
        Page q{};
        d.PackDevicePage(q);
        EXPECT_EQ(q[218], want) << v;
    }
}

TEST(ConfigPage, NameTransformations) {
    // "я" (0xFF) travels as "}" and comes back as "я"; "/" becomes a space on writing.
    auto c = Defaults();
    // Three characters, assigned without padding; packing has to fill the other 19 places with
    // spaces. The hex escape ends at "q" because that is not a hex digit.
    c.Name = std::string("\xFFq/") ;  // я q /
    Page p{};
    c.PackDevicePage(p);
    EXPECT_EQ(p[5], 0x7D);
    EXPECT_EQ(p[6], 'q');
    EXPECT_EQ(p[7], ' ');
    for (int i = 8; i < 27; ++i) EXPECT_EQ(p[i], ' ');
    TPetravoxConfigCell back;
    back.UnpackDevicePage(p, 0);
    EXPECT_EQ(back.NameUtf8(), "яq" + std::string(20, ' '));
    EXPECT_EQ(back.NameBytes[0], 0xFF);

    // A "/" at position 5 on the page: five characters and 17 spaces.
    Page q = p;
    // On the page a "/" ends the name, so "fgh" after it is dropped. The text reader differs: it
    // leaves out the "/" and keeps what follows.
    const char* raw = "abcde/fgh";
    for (int i = 0; i < 9; ++i) q[5 + i] = static_cast<std::uint8_t>(raw[i]);
    back.UnpackDevicePage(q, 0);
    EXPECT_EQ(back.Name, "abcde" + std::string(17, ' '));

    // A name edited as Unicode is stored as Windows-1251 bytes.
    auto u = Defaults();
    u.SetNameUtf8("Опора я/1");
    EXPECT_EQ(u.Name, "\xCE\xEF\xEE\xF0\xE0 \xFF/1");
    EXPECT_EQ(u.NameBytes[6], 0xFF);
    // NameBytes is padded with spaces beyond the nine characters, while Name keeps its own length.
    // The "/" also stays in Name; it is replaced only when a page is packed.
    EXPECT_EQ(u.NameBytes[9], ' ');
    EXPECT_EQ(u.NameUtf8(), "Опора я/1");

    // Longer names are cut to 22.
    auto l = Defaults();
    // The cut happens while packing. Byte 26 is the last place of the name, and byte 27 still
    // receives the terminator, so a long name cannot run into the fields behind it.
    l.Name = std::string(30, 'x');
    l.PackDevicePage(p);
    EXPECT_EQ(p[26], 'x');
    EXPECT_EQ(p[27], '/');
}

TEST(ConfigPage, ErasedPagesGiveDefaultsAndCurrentAScanIsClamped) {
    Page good{};
    NonDefaultCell().PackDevicePage(good);
    // A single 0xFF at one of these offsets is enough for the whole page to count as erased. A
    // legitimate value that puts 0xFF there would therefore make the stored configuration
    // unreadable.
    for (std::size_t offset : {0, 2, 38, 62, 64, 66, 68, 69, 70, 82, 83, 84, 98, 101}) {
        Page p = good;
        p[offset] = 0xFF;
        EXPECT_TRUE(TPetravoxConfigCell::PageLooksErased(p)) << offset;
        TPetravoxConfigCell c;
        c.UnpackDevicePage(p, 6);
        EXPECT_EQ(c.ConfigNumber, 6) << offset;
        // The good page stores 4500, so 3250 proves that the defaults replaced its contents as a
        // whole.
        EXPECT_EQ(c.OBJ_USONIC_VELOCITY, 3250) << offset;
    }
    Page other = good;
    other[37] = 0xFF;  // not a probe byte
    EXPECT_FALSE(TPetravoxConfigCell::PageLooksErased(other));

    auto c = Defaults();
    c.BAND_CURRENT_ASCAN = 300;
    Page p{};
    c.PackDevicePage(p);
    TPetravoxConfigCell back;
    back.UnpackDevicePage(p, 0);
    // An index of 300 is brought down to 199 when the page is read, not when it is packed from the
    // cell's point of view: the cell itself still holds 300 for the text check below.
    EXPECT_EQ(back.BAND_CURRENT_ASCAN, 199);

    // The text form does not clamp.
    TempDir dir;
    c.SaveToFile(dir.Path("c.ctf"));
    TPetravoxConfigCell t;
    ASSERT_EQ(t.LoadFromFile(dir.Path("c.ctf")), 0);
    EXPECT_EQ(t.BAND_CURRENT_ASCAN, 300);
}

TEST(ConfigText, DefaultFormLines) {
    std::string text;
    Defaults().WriteText(text);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    auto lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), 161u);
    struct Case { int line; const char* want; } cases[] = {
        {1, "CONFIG_VERSION:1"},        {2, "DEVICE_INDEX:0"},
        {3, "CONFIGURATION #:0"},       {5, "CONFIGURATION_NAME"},
        {6, "225"},                     {12, "255"},
        {27, "32"},                     {28, "MAP_VERTIC_POINTS_QUAN:13"},
        {42, "ASCAN_STROB1_BEGIN:50"},  {50, "ASCAN_KURSORS_QUANT:0"},
        {68, "GEN_DOTS_PER_CELL:2461"}, {69, "GEN_DOTS_PER_CELL_PREV:2461"},
        {73, "GEN_TGV_GAIN[3]:28"},     {103, "GEN_TGV_POS[1]:1600"},
        {148, "ANL_ZONDER_PERIODS_QUANT:200"}, {150, "ANL_ATTENUATOR_COUNT1:15"},
        {151, "ANL_ATTENUATOR_COUNT2:40"}, {154, "OBJ_USONIC_VELOCITY:3250"},
        {161, "GTM_SNAP_SECOND:0"},
    };
    for (auto k : cases) EXPECT_EQ(lines[k.line - 1], k.want) << "line " << k.line;

    // The file writer writes the same bytes.
    TempDir dir;
    ASSERT_EQ(Defaults().SaveToFile(dir.Path("d.ctf")), 0);
    EXPECT_EQ(ReadAll(dir.Path("d.ctf")), text);
}

TEST(ConfigText, RoundTripKeepsSignedFieldsAndName) {
    auto src = NonDefaultCell();
    src.DEVICE_INDEX = 3;
    // Replaces "Test/name", because a "/" would not come back from the text form. Comparing the
    // texts at the end also shows that the writer pads: the source name has three characters, the
    // loaded one 22.
    src.Name = std::string("\xFFzz");
    TempDir dir;
    src.SaveToFile(dir.Path("r.ctf"));
    TPetravoxConfigCell back;
    ASSERT_EQ(back.LoadFromFile(dir.Path("r.ctf")), 0);
    EXPECT_EQ(back.DEVICE_INDEX, 3);
    EXPECT_EQ(back.ASCAN_STROB1_Y, -60);
    EXPECT_EQ(back.GEN_INDEX_MARK_MKS, -4);
    EXPECT_EQ(back.PRB_DELAY, -45);
    EXPECT_EQ(back.ASCAN_STROB2_END, -32768);
    EXPECT_EQ(back.NameUtf8(), "яzz" + std::string(19, ' '));
    std::string a, b;
    src.WriteText(a);
    back.WriteText(b);
    EXPECT_EQ(a, b);
}

TEST(ConfigText, ReaderIsPositionalAndRefusesValuesOutsideTheirField) {
    std::string text;
    Defaults().WriteText(text);
    auto lines = SplitCrLf(text);
    lines[27] = "ANY KEY:1234";       // MAP_VERTIC_POINTS_QUAN: the key is not read, the position is
    lines[45] = "-100";               // ASCAN_STROB1_Y, a bare value, 8 bits signed
    lines[5] = "47";                  // a "/" in the name field is left out of Name
    lines[1] = "DEVICE_INDEX:a:5";    // only the first colon counts → "a:5" is not a number
    TempDir dir;
    // Captures the line list by reference, so each call writes the file with all edits made up to
    // then.
    auto load = [&](TPetravoxConfigCell& c) {
        std::string joined;
        for (auto& l : lines) joined += l + "\n";  // LF only is accepted too
        WriteAll(dir.Path("p.ctf"), joined);
        return c.LoadFromFile(dir.Path("p.ctf"));
    };
    // FAIL() returns from the function it stands in, so this lambda must return nothing. Both the
    // line and the file of the error are checked, since they are what points a user to the damaged
    // value.
    auto expectConversionErrorAt = [&](int line) {
        TPetravoxConfigCell c = Defaults();
        try {
            load(c);
            FAIL() << "expected a conversion error at line " << line;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.line(), line);
            EXPECT_EQ(e.file(), dir.Path("p.ctf"));
        }
    };
    expectConversionErrorAt(2);
    lines[1] = "X:5";
    // Values outside their field are refused, never wrapped into it.
    lines[27] = "ANY KEY:70000";  // 16 bits unsigned
    // Wrapped into 16 bits, 70000 would pass as 4464.
    expectConversionErrorAt(28);
    lines[27] = "ANY KEY:1234";
    lines[45] = "-200";           // 8 bits signed
    // Wrapped into 8 signed bits, -200 would pass as 56.
    expectConversionErrorAt(46);
    lines[45] = "-100";
    TPetravoxConfigCell c = Defaults();
    ASSERT_EQ(load(c), 0);
    EXPECT_EQ(c.DEVICE_INDEX, 5);
    EXPECT_EQ(c.MAP_VERTIC_POINTS_QUAN, 1234);
    EXPECT_EQ(c.ASCAN_STROB1_Y, -100);
    // Name loses the "/" and has 21 characters, but NameBytes keeps the raw code 47, so the two
    // can differ after a load.
    EXPECT_EQ(c.Name.size(), 21u);
    EXPECT_EQ(c.NameBytes[0], 47);
}

TEST(ConfigText, VersionAndDamagedValues) {
    std::string text;
    NonDefaultCell().WriteText(text);
    TempDir dir;
    // Version 257 has low byte 1 and is accepted; 2 is refused with nothing changed.
    for (auto [version, code] : {std::pair{"257", 0}, {"2", 2}, {"0", 2}}) {
        // Only the first line is exchanged; the rest of the form stays valid, so the result
        // depends on the version alone.
        std::string t = "CONFIG_VERSION:" + std::string(version) + text.substr(text.find("\r\n"));
        WriteAll(dir.Path("v.ctf"), t);
        auto c = Defaults();
        EXPECT_EQ(c.LoadFromFile(dir.Path("v.ctf")), code) << version;
        EXPECT_EQ(c.OBJ_USONIC_VELOCITY, code == 0 ? 4500 : 3250) << version;
    }
    // A letter in line 154 aborts with the fields before it already read.
    auto lines = SplitCrLf(text);
    lines[153] = "OBJ_USONIC_VELOCITY:3x";
    std::string bad;
    for (auto& l : lines) bad += l + "\r\n";
    WriteAll(dir.Path("b.ctf"), bad);
    auto c = Defaults();
    EXPECT_THROW(c.LoadFromFile(dir.Path("b.ctf")), ConversionError);
    // A load that throws leaves the cell half filled: this field comes from the file, the velocity
    // below is still the default. A caller that needs the old values must load into a separate
    // cell.
    EXPECT_EQ(c.ANL_BARKER_ORDER, 13);
    EXPECT_EQ(c.OBJ_USONIC_VELOCITY, 3250);
    // A form cut short is an error at the missing line, not a silent default.
    WriteAll(dir.Path("short.ctf"), text.substr(0, text.find("OBJ_USONIC")));
    try {
        c.LoadFromFile(dir.Path("short.ctf"));
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.line(), 154);
    }
    EXPECT_THROW(c.LoadFromFile(dir.Path("missing.ctf")), FileError);
}

TEST(ConfigFile, CountsAndLoadsRecords) {
    TempDir dir;
    const std::string path = dir.Path("all.ctf");
    {
        TextFileWriter w(path);
        for (int i = 1; i <= 20; ++i) {
            auto c = Defaults(static_cast<std::uint16_t>(i));
            c.OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(1000 + i);
            c.WriteText(w);
        }
        // 100 lines are fewer than the 161 of a record, so they must not count as a 21st one.
        for (int i = 0; i < 100; ++i) w.Line("stray");
        w.Commit();
    }
    EXPECT_EQ(TPetravoxConfigCell::CountFileRecords(path), 20);
    TPetravoxConfigCell c;
    // Records are numbered from 1. Code 3 stands for a number below that range, code 4 for a
    // record the file does not hold.
    EXPECT_EQ(c.LoadFileRecord(path, 0), 3);
    EXPECT_EQ(c.LoadFileRecord(path, 21), 4) << "stray lines are no record";
    ASSERT_EQ(c.LoadFileRecord(path, 13), 0);
    EXPECT_EQ(c.ConfigNumber, 13);
    // Record 13 carries 1013, so the number and a field near the end of the form both have to come
    // from the same record.
    EXPECT_EQ(c.OBJ_USONIC_VELOCITY, 1013);
    ASSERT_EQ(c.LoadFileRecord(path, 20), 0);
    EXPECT_EQ(c.ConfigNumber, 20);

    // Exactly 20 records: record 21 is missing (code 4).
    std::string twenty;
    // WriteText appends to the string, which is how the records are joined here.
    for (int i = 1; i <= 20; ++i) Defaults(static_cast<std::uint16_t>(i)).WriteText(twenty);
    WriteAll(dir.Path("20.ctf"), twenty);
    EXPECT_EQ(c.LoadFileRecord(dir.Path("20.ctf"), 21), 4);
    EXPECT_EQ(c.LoadFileRecord(dir.Path("20.ctf"), 200), 4);
    // A truncated file counts only its complete records.
    WriteAll(dir.Path("cut.ctf"), twenty.substr(0, twenty.size() - 40));
    EXPECT_EQ(TPetravoxConfigCell::CountFileRecords(dir.Path("cut.ctf")), 19);
    WriteAll(dir.Path("empty.ctf"), "");
    EXPECT_EQ(TPetravoxConfigCell::CountFileRecords(dir.Path("empty.ctf")), 0);
    EXPECT_EQ(c.LoadFileRecord(dir.Path("empty.ctf"), 1), 4);
}

TEST(ConfigScale, RecalcScale) {
    auto c = Defaults();
    c.GEN_INDEX_MARK_MKS = 0;
    c.OBJ_USONIC_VELOCITY = 3250;
    c.RecalcScale();
    EXPECT_EQ(c.GEN_INDEX_MARK_MM, 4);  // 50 mm
    // 515.125 is 317 × 3.25 / 2. In divisions of 50 mm that is 10.3025 cells, and 317 dots spread
    // over them give about 30.77 dots per cell. Divisions of 100 mm would give about 61.5, above
    // the ceiling of about 39.87 checked in the loop below.
    EXPECT_NEAR(c.GEN_DOTS_PER_CELL, 317.0 / (515.125 / 50.0), 1e-9);
    EXPECT_NEAR(c.GEN_DOTS_PER_CELL, 30.77, 0.01);
    EXPECT_EQ(c.GEN_DOTS_PER_CELL_PREV, c.GEN_DOTS_PER_CELL);
    EXPECT_EQ(c.ASCAN_PIXEL_LENGTH, 320);

    // Indexed by GEN_INDEX_MARK_MKS, whose valid values are 0 to 7.
    const int lengths[] = {320, 457, 800, 1200, 1600, 2000, 3200, 4000};
    for (int m = 0; m < 8; ++m) {
        auto d = Defaults();
        d.GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(m);
        d.RecalcScale();
        EXPECT_EQ(d.ASCAN_PIXEL_LENGTH, lengths[m]) << m;
        EXPECT_LE(d.GEN_DOTS_PER_CELL, 40.0 * 317.0 / 318.0 + 1e-9) << m;
        EXPECT_TRUE(d.IsValid()) << m;
    }

    // Velocity 0 keeps the previous depth scale instead of an infinite one.
    auto z = Defaults();
    z.GEN_INDEX_MARK_MKS = 2;
    z.OBJ_USONIC_VELOCITY = 0;
    // Only the depth scale depends on the velocity. The pixel length still follows sweep index 2
    // and becomes 800, while the division index and the dots per cell keep their defaults.
    z.RecalcScale();
    EXPECT_EQ(z.ASCAN_PIXEL_LENGTH, 800);
    EXPECT_EQ(z.GEN_INDEX_MARK_MM, 5);
    EXPECT_DOUBLE_EQ(z.GEN_DOTS_PER_CELL, 24.615);
    // A sweep index outside the tables leaves everything alone.
    z.GEN_INDEX_MARK_MKS = 9;
    z.RecalcScale();
    EXPECT_EQ(z.ASCAN_PIXEL_LENGTH, 800);
}

TEST(ConfigParameterBlock, DefaultsAndLimits) {
    auto b = Defaults().BuildParameterBlock();
    // Reads two bytes, low byte first. It refers to b itself, so after b is assigned again below
    // it reads the new block.
    auto u16 = [&](int o) { return b[o] | (b[o + 1] << 8); };
    EXPECT_EQ(u16(0), 550);
    EXPECT_EQ(u16(2), 200);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(u16(5), 3250);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[8], 100);
    EXPECT_EQ(b[9], 4);
    EXPECT_EQ(u16(10), 30);
    EXPECT_EQ(u16(12), 150);
    for (int i = 14; i < 50; ++i) EXPECT_EQ(b[i], 0) << i;

    auto c = Defaults();
    c.PRB_DELAY = -45;
    c.PRB_FREQ_INDEX = 200;  // from a damaged file: no table entry
    c.ANL_ZONDER_VOLTAGE_INDEX = 9;
    b = c.BuildParameterBlock();
    // The delay is written as a magnitude in tenths: -45 becomes 450, so its sign is not in the
    // block.
    EXPECT_EQ(u16(2), 450);
    // An index outside its table gives 0 here and for the voltage in byte 8, instead of a read
    // past the end of the table.
    EXPECT_EQ(u16(0), 0);
    EXPECT_EQ(b[8], 0);
}

TEST(ConfigTables, TextsAndLookups) {
    EXPECT_EQ(ProbeFrequencyText(0), "15.0");
    EXPECT_EQ(ProbeFrequencyText(15), "250.0");
    // Index 15 is the last entry; past the end the lookup returns an empty text, and AveragingAt
    // returns 0.
    EXPECT_EQ(ProbeFrequencyText(16), "");
    EXPECT_EQ(AveragingAt(4), 16);
    EXPECT_EQ(AveragingAt(5), 0);
    EXPECT_STREQ(SweepRangeTable[4], "1600");
    EXPECT_EQ(ScaleDivisionTable[11], 4000);
}

TEST(ConfigSummary, SpacingAndContent) {
    // A line is filled with spaces to 45 characters: 2 + 42 + 1, or 7 + 37 + 1 for the Cyrillic
    // label. When label and value already reach 45 or more, they are joined with no space and
    // nothing is cut.
    EXPECT_EQ(SummaryLine(std::string(40, 'L'), std::string(10, 'V')), std::string(40, 'L') + std::string(10, 'V'));
    EXPECT_EQ(SummaryLine(std::string(35, 'L'), std::string(10, 'V')), std::string(35, 'L') + std::string(10, 'V'));
    EXPECT_EQ(SummaryLine("Ab", "1"), "Ab" + std::string(42, ' ') + "1");
    EXPECT_EQ(SummaryLine("Частота", "1"), "Частота" + std::string(37, ' ') + "1") << "characters, not bytes";
    EXPECT_EQ(ConfigSummaryText(nullptr), "");

    // With a language file the lines take their labels and units from it.
    TempDir dir;
    std::string lang = "LANGUAGE:Test\r\n";
    // Every text contains its own number, so a label or unit taken from the wrong entry shows up
    // in the comparison.
    for (int n = 1; n <= 261; ++n) lang += std::to_string(n) + ":T" + std::to_string(n) + "\r\n";
    WriteAll(dir.Path("t.txt"), lang);
    SetCurrentLanguageFile(dir.Path("t.txt"));
    auto c = Defaults();
    const std::string s = ConfigSummaryText(&c);
    // The language setting outlives this test, so it is changed back before the first ASSERT,
    // which could otherwise leave the function early and skip this call.
    SetCurrentLanguageFile("");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p; (p = s.find('\r', start)) != std::string::npos; start = p + 1) lines.push_back(s.substr(start, p - start));
    // Lines are separated by a lone CR with none after the last, so the loop leaves the final line
    // to be added here.
    lines.push_back(s.substr(start));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], SummaryLine("T51", "T52"));
    EXPECT_EQ(lines[1], SummaryLine("T216", "15 T108"));
    EXPECT_EQ(lines[2], SummaryLine("T54", "55.0 T67"));
    EXPECT_EQ(lines[3], SummaryLine("T55", "20 T58"));
    EXPECT_EQ(lines[4], SummaryLine("T56", "3250 T68"));
    EXPECT_EQ(lines[5], SummaryLine("T57", "T59"));
    EXPECT_EQ(lines[6], SummaryLine("T60", "100 T69"));
    EXPECT_EQ(lines[7], SummaryLine("T61", "2.0"));
    EXPECT_EQ(lines[8], SummaryLine("T62", "5 T70"));
    EXPECT_EQ(lines[9], SummaryLine("T63", "T65"));
    EXPECT_EQ(lines[10], SummaryLine("T66", "1"));
    EXPECT_EQ(lines[0].size(), 45u);
}
