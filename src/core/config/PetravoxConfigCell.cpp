/*
 * Converts one configuration between its fields, a binary device page and a 161-line text, and
 * derives a short acquisition block, screen scales and a readable summary from the fields. Text
 * writing, text reading and line lookup share one ordered field list, while the page has separate
 * packing and unpacking code whose offsets must be changed together. Reading a usable page or a
 * text of the right version drops the depth calibration held before, so a calibration is to be
 * attached after loading. Text values outside a field's range raise a ConversionError, whereas a
 * page that looks erased yields the defaults.
 */
#include "core/config/PetravoxConfigCell.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "core/common/Errors.h"
#include "core/common/Rounding.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "core/common/Win1251.h"
#include "core/settings/Language.h"

namespace calderix {

// ---- Tables ------------------------------------------------------------------

int ProbeFrequencyAt(unsigned index) { return index < ProbeFrequencyTable.size() ? ProbeFrequencyTable[index] : 0; }

// The table holds whole numbers, so ".0" is simply appended. An index past the table gives an
// empty text here but 0 in ProbeFrequencyAt.
std::string ProbeFrequencyText(unsigned index) {
    if (index >= ProbeFrequencyTable.size()) return {};
    return std::to_string(ProbeFrequencyTable[index]) + ".0";
}

// The index comes straight from a page byte or a text line, so it is checked here instead of
// reading past the table; 0 stands for no entry.
int PulseVoltageAt(unsigned index) { return index < PulseVoltageTable.size() ? PulseVoltageTable[index] : 0; }
int AveragingAt(unsigned index) { return index < AveragingTable.size() ? AveragingTable[index] : 0; }

namespace {

// "базовая q7781p" in Windows-1251 followed by spaces up to 22 bytes.
constexpr std::uint8_t kDefaultName[kConfigNameLength] = {0xE1, 0xE0, 0xE7, 0xEE, 0xE2, 0xE0, 0xFF, ' ', 'q', '7', '7',
                                                          '8',  '1',  'p',  ' ',  ' ',  ' ',  ' ',  ' ', ' ', ' ', ' '};
// The '/' that ends a name on the device page, where it sits at byte 27, right after the 22 name
// bytes that start at byte 5.
constexpr std::uint8_t kSlash = 47;
constexpr std::uint8_t kSpace = 32;

// Low byte first: the bytes 0xB2, 0x0C give 0x0CB2, which is 3250. The caller must see to it that
// o + 1 is still inside the page.
std::uint16_t Get16(std::span<const std::uint8_t, kConfigPageSize> p, std::size_t o) {
    return static_cast<std::uint16_t>(p[o] | (p[o + 1] << 8));
}
// Keeps the low 16 bits and drops the rest, so 70000 would be stored as 4464.
void Put16(std::span<std::uint8_t, kConfigPageSize> p, std::size_t o, std::uint32_t v) {
    p[o] = static_cast<std::uint8_t>(v & 0xFF);
    p[o + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// The value is widened to int before abs, so -128 gives 128. The sign is lost: -5 is stored as 5
// and reads back as +5.
std::uint8_t AbsByte(std::int8_t v) { return static_cast<std::uint8_t>(std::abs(static_cast<int>(v))); }

// Keys of the TGV lines, built once.
const std::array<std::string, 32>& TgvGainKeys() {
    // Built on the first call and kept until the program ends, so views of these strings stay
    // valid while they are handed to the callbacks.
    static const auto keys = [] {
        std::array<std::string, 32> k;
        for (int i = 0; i < 32; ++i) k[i] = "GEN_TGV_GAIN[" + std::to_string(i) + "]:";
        return k;
    }();
    return keys;
}
const std::array<std::string, 32>& TgvPosKeys() {
    static const auto keys = [] {
        std::array<std::string, 32> k;
        for (int i = 0; i < 32; ++i) k[i] = "GEN_TGV_POS[" + std::to_string(i) + "]:";
        return k;
    }();
    return keys;
}

// Lines 28..161 of the text form in their order: f(key, field). The same
// list drives the writer and the reader so they can never disagree.
template <class Cell, class F>
void ForEachTextField(Cell& c, F&& f) {
    // The order is the file format, since the reader goes by position and not by key. A field
    // inserted here moves all later lines and changes the length of a record. The cell type is a
    // template parameter so that the writer can pass a const cell and the reader a changeable one.
    f("MAP_VERTIC_POINTS_QUAN:", c.MAP_VERTIC_POINTS_QUAN);
    f("MAP_HORIZ_POINTS_QUAN:", c.MAP_HORIZ_POINTS_QUAN);
    f("MAP_VERTIC_STEP:", c.MAP_VERTIC_STEP);
    f("MAP_HORIZ_STEP:", c.MAP_HORIZ_STEP);
    f("MAP_SCANNING_ORDER:", c.MAP_SCANNING_ORDER);
    f("MAP_KURSOR_VERTICAL_POINT:", c.MAP_KURSOR_VERTICAL_POINT);
    f("MAP_KURSOR_HORIZON_POINT:", c.MAP_KURSOR_HORIZON_POINT);
    f("MAP_AUX_AREA_CONTENT:", c.MAP_AUX_AREA_CONTENT);
    f("BAND_LAST_ASCAN:", c.BAND_LAST_ASCAN);
    f("BAND_CURRENT_ASCAN:", c.BAND_CURRENT_ASCAN);
    f("BAND_STEP:", c.BAND_STEP);
    f("BAND_ELEMENT_WIDTH_INDEX:", c.BAND_ELEMENT_WIDTH_INDEX);
    f("BAND_AUTO_END:", c.BAND_AUTO_END);
    f("BAND_SHIFT:", c.BAND_SHIFT);
    f("ASCAN_STROB1_BEGIN:", c.ASCAN_STROB1_BEGIN);
    f("ASCAN_STROB2_BEGIN:", c.ASCAN_STROB2_BEGIN);
    f("ASCAN_STROB1_END:", c.ASCAN_STROB1_END);
    f("ASCAN_STROB2_END:", c.ASCAN_STROB2_END);
    f("ASCAN_STROB1_Y:", c.ASCAN_STROB1_Y);
    f("ASCAN_STROB2_Y:", c.ASCAN_STROB2_Y);
    f("ASCAN_STROB1_ENABLED:", c.ASCAN_STROB1_ENABLED);
    f("ASCAN_STROB2_ENABLED:", c.ASCAN_STROB2_ENABLED);
    f("ASCAN_KURSORS_QUANT:", c.ASCAN_KURSORS_QUANT);
    f("ASCAN_KURSOR1_ENABLED:", c.ASCAN_KURSOR1_ENABLED);
    f("ASCAN_KURSOR2_ENABLED:", c.ASCAN_KURSOR2_ENABLED);
    f("ASCAN_KURSOR1_IN_LUPA:", c.ASCAN_KURSOR1_IN_LUPA);
    f("ASCAN_KURSOR2_IN_LUPA:", c.ASCAN_KURSOR2_IN_LUPA);
    f("ASCAN_KURSOR1_LUPA_PIXEL_POS:", c.ASCAN_KURSOR1_LUPA_PIXEL_POS);
    f("ASCAN_KURSOR2_LUPA_PIXEL_POS:", c.ASCAN_KURSOR2_LUPA_PIXEL_POS);
    f("ASCAN_SCALE_DIMENSION:", c.ASCAN_SCALE_DIMENSION);
    f("ASCAN_FULL_OVR_PRINT:", c.ASCAN_FULL_OVR_PRINT);
    f("ASCAN_PIXEL_LENGTH:", c.ASCAN_PIXEL_LENGTH);
    f("ASCAN_SIGNAL_CATCH_ALGORYTHM:", c.ASCAN_SIGNAL_CATCH_ALGORYTHM);
    f("GEN_SIGNAL_TYPE:", c.GEN_SIGNAL_TYPE);
    f("GEN_SCREEN_TYPE:", c.GEN_SCREEN_TYPE);
    f("GEN_PREV_SCREEN_TYPE:", c.GEN_PREV_SCREEN_TYPE);
    f("GEN_POISK_LEVEL:", c.GEN_POISK_LEVEL);
    f("GEN_CUTOFF_LEVEL:", c.GEN_CUTOFF_LEVEL);
    f("GEN_INDEX_MARK_MKS:", c.GEN_INDEX_MARK_MKS);
    f("GEN_INDEX_MARK_MM:", c.GEN_INDEX_MARK_MM);
    f("GEN_DOTS_PER_CELL:", c.GEN_DOTS_PER_CELL);
    f("GEN_DOTS_PER_CELL_PREV:", c.GEN_DOTS_PER_CELL_PREV);
    for (int i = 0; i < 32; ++i) f(TgvGainKeys()[i], c.GEN_TGV_GAIN[i]);
    for (int i = 0; i < 32; ++i) f(TgvPosKeys()[i], c.GEN_TGV_POS[i]);
    f("GEN_TGV_ENABLED:", c.GEN_TGV_ENABLED);
    f("GEN_TGV_PREV_STATE:", c.GEN_TGV_PREV_STATE);
    f("GEN_TGV_CURSOR_POS:", c.GEN_TGV_CURSOR_POS);
    f("GEN_TGV_ACTIVE_PTS:", c.GEN_TGV_ACTIVE_PTS);
    f("SYS_ILLUMIN_STATE:", c.SYS_ILLUMIN_STATE);
    f("SYS_CONTRAST_VALUE:", c.SYS_CONTRAST_VALUE);
    f("SYS_SOUND_ENABLED:", c.SYS_SOUND_ENABLED);
    f("SYS_AUTO_SHUTDWN:", c.SYS_AUTO_SHUTDWN);
    f("SYS_REFRESH_FREQ:", c.SYS_REFRESH_FREQ);
    f("SYS_WARMING_ON:", c.SYS_WARMING_ON);
    f("PRB_FREQ_INDEX:", c.PRB_FREQ_INDEX);
    f("PRB_DELAY:", c.PRB_DELAY);
    f("PRB_TYPE:", c.PRB_TYPE);
    f("ANL_ZONDER_VOLTAGE_INDEX:", c.ANL_ZONDER_VOLTAGE_INDEX);
    f("ANL_ZONDER_PERIODS_QUANT:", c.ANL_ZONDER_PERIODS_QUANT);
    f("ANL_FILTER_BAND_INDEX:", c.ANL_FILTER_BAND_INDEX);
    f("ANL_ATTENUATOR_COUNT1:", c.ANL_ATTENUATOR_COUNT1);
    f("ANL_ATTENUATOR_COUNT2:", c.ANL_ATTENUATOR_COUNT2);
    f("ANL_AVERAGER_INDEX:", c.ANL_AVERAGER_INDEX);
    f("ANL_BARKER_ORDER:", c.ANL_BARKER_ORDER);
    f("OBJ_USONIC_VELOCITY:", c.OBJ_USONIC_VELOCITY);
    f("GTM_GLOBAL_WORKTIME:", c.GTM_GLOBAL_WORKTIME);
    f("GTM_SNAP_YEAR:", c.GTM_SNAP_YEAR);
    f("GTM_SNAP_MONTH:", c.GTM_SNAP_MONTH);
    f("GTM_SNAP_DAY:", c.GTM_SNAP_DAY);
    f("GTM_SNAP_HOUR:", c.GTM_SNAP_HOUR);
    f("GTM_SNAP_MINUTE:", c.GTM_SNAP_MINUTE);
    f("GTM_SNAP_SECOND:", c.GTM_SNAP_SECOND);
}

// In-memory line sink with the writer's interface, for WriteText(std::string&).
struct StringSink {
    // Held by reference: the string must outlive the sink, and text is added after what it already
    // holds.
    std::string& out;
    void Line(std::string_view t) {
        out.append(t);
        out.append("\r\n");
    }
    void Value(std::int64_t v) {
        AppendInt(out, v);
        out.append("\r\n");
    }
    // The keys carry their own colon, so the number follows directly, and Value adds the line end.
    void KeyValue(std::string_view key, std::int64_t v) {
        out.append(key);
        Value(v);
    }
};

// Emits four numbered header lines, one heading, 22 name bytes as numbers and 134 fields: 4 + 1 +
// 22 + 134 = 161 lines. Being a template, it gives the file writer and the string sink the same
// lines in the same order.
template <class Sink>
void WriteTextTo(const TPetravoxConfigCell& c, Sink& w) {
    w.KeyValue("CONFIG_VERSION:", 1);
    w.KeyValue("DEVICE_INDEX:", c.DEVICE_INDEX);
    w.KeyValue("CONFIGURATION #:", c.ConfigNumber);
    w.KeyValue("CONFIGURATION INDEX:", c.ConfigIndex);
    w.Line("CONFIGURATION_NAME");
    // The name field is written from Name, cut or padded with spaces.
    for (std::size_t i = 0; i < kConfigNameLength; ++i)
        w.Value(i < c.Name.size() ? static_cast<std::uint8_t>(c.Name[i]) : kSpace);
    ForEachTextField(c, [&](std::string_view key, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        // Floating-point fields are stored as whole hundredths: 2.0 periods become 200, and the
        // reader divides by 100. Digits beyond the second decimal are lost.
        if constexpr (std::is_floating_point_v<T>)
            w.KeyValue(key, RoundProduct(field, 100.0));
        else
            w.KeyValue(key, static_cast<std::int64_t>(field));
    });
}

// The next line's value; a form cut short is reported like a line that is
// not a number, at the line where the value was expected.
std::int64_t NextTextValue(TextLineReader& in) {
    std::int64_t v = 0;
    if (!in.NextValue(v)) throw ConversionError(in.FileName(), in.LineNumber() + 1, "");
    return v;
}

// The next value, which must fit the field type T: a value outside is a
// conversion error naming file and line, never wrapped into range.
template <class T>
T NextTextField(TextLineReader& in) {
    std::string_view l;
    if (!in.Next(l)) throw ConversionError(in.FileName(), in.LineNumber() + 1, "");
    // The limits come from the field's own type: for a uint8_t field, 300 is an error rather than
    // a stored 44. Changing a field's type therefore changes which files can be read.
    return static_cast<T>(StrToIntInRange(ValueOfLine(l), in.FileName(), in.LineNumber(),
                                          std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

// ---- Defaults, validity, copy -----------------------------------------------

void TPetravoxConfigCell::SetDefaults(std::uint16_t n) {
    // The assignment below returns the whole object to its initial state, so fields not listed
    // further down keep their in-class values. DEVICE_INDEX is carried across because it belongs
    // to the cell and not to the configuration being reset.
    const std::uint8_t keepDevice = DEVICE_INDEX;
    *this = TPetravoxConfigCell();
    DEVICE_INDEX = keepDevice;

    ConfigNumber = n;
    ConfigIndex = n;
    // The name exists twice and both copies must agree: NameBytes as a fixed field of raw bytes,
    // Name as a string.
    std::memcpy(NameBytes.data(), kDefaultName, kConfigNameLength);
    NameTerminator = kSlash;
    Name.assign(reinterpret_cast<const char*>(kDefaultName), kConfigNameLength);

    MAP_VERTIC_POINTS_QUAN = 13;
    MAP_HORIZ_POINTS_QUAN = 15;
    MAP_VERTIC_STEP = 150;
    MAP_HORIZ_STEP = 110;
    BAND_LAST_ASCAN = 199;
    BAND_CURRENT_ASCAN = 28;
    BAND_STEP = 30;
    BAND_ELEMENT_WIDTH_INDEX = 2;
    BAND_AUTO_END = 1;
    ASCAN_STROB1_BEGIN = 50;
    ASCAN_STROB2_BEGIN = 40;
    ASCAN_STROB1_END = 130;
    ASCAN_STROB2_END = 80;
    ASCAN_STROB1_Y = 60;
    ASCAN_STROB2_Y = 50;
    ASCAN_KURSOR1_ENABLED = 100;
    ASCAN_KURSOR2_ENABLED = 200;
    ASCAN_KURSOR1_LUPA_PIXEL_POS = 1;
    ASCAN_KURSOR2_LUPA_PIXEL_POS = 1;
    ASCAN_STROB1_ENABLED = 1;
    ASCAN_SCALE_DIMENSION = 1;
    ASCAN_PIXEL_LENGTH = 1024;
    GEN_SCREEN_TYPE = 65;
    GEN_PREV_SCREEN_TYPE = 65;
    GEN_INDEX_MARK_MKS = 1;
    GEN_INDEX_MARK_MM = 5;
    GEN_DOTS_PER_CELL = 24.615;
    GEN_DOTS_PER_CELL_PREV = 24.615;
    // Point 0 is at 0 with gain 0 and point 1 at 1600 with gain 30. From point 2 on the gain is 28
    // and the position 64 * i, from 128 up to 1984, so the array as a whole does not ascend.
    for (int i = 0; i < 32; ++i) {
        GEN_TGV_GAIN[i] = i == 0 ? 0 : i == 1 ? 30 : 28;
        GEN_TGV_POS[i] = i == 0 ? 0 : i == 1 ? 1600 : static_cast<std::uint16_t>(64 * i);
    }
    GEN_TGV_CURSOR_POS = 100;
    GEN_TGV_ACTIVE_PTS = 2;
    SYS_CONTRAST_VALUE = 19;
    SYS_SOUND_ENABLED = 1;
    SYS_AUTO_SHUTDWN = 1;
    SYS_REFRESH_FREQ = 5;
    PRB_FREQ_INDEX = 8;
    PRB_DELAY = 20;
    ANL_ZONDER_VOLTAGE_INDEX = 1;
    ANL_ZONDER_PERIODS_QUANT = 2.0;
    ANL_FILTER_BAND_INDEX = 1;
    ANL_ATTENUATOR_COUNT2 = 40;
    ANL_ATTENUATOR_COUNT1 = 15;
    OBJ_USONIC_VELOCITY = 3250;
    GTM_SNAP_YEAR = 3;
    GTM_SNAP_MONTH = 1;
    GTM_SNAP_DAY = 1;
}

// Checks the map size, steps and cursor, the signal and screen types and the two index marks. The
// velocity, the strobes and the probe and pulse table indexes are not looked at. The loading
// methods here do not call it, so a caller that needs the ranges must ask.
bool TPetravoxConfigCell::IsValid() const {
    return MAP_VERTIC_POINTS_QUAN >= 2 && MAP_VERTIC_POINTS_QUAN <= 88 && MAP_HORIZ_POINTS_QUAN >= 2 &&
           MAP_HORIZ_POINTS_QUAN <= 202 && MAP_VERTIC_STEP >= 10 && MAP_VERTIC_STEP <= 990 && MAP_HORIZ_STEP >= 10 &&
           MAP_HORIZ_STEP <= 990 && MAP_KURSOR_VERTICAL_POINT <= 88 && MAP_KURSOR_HORIZON_POINT <= 202 &&
           GEN_SIGNAL_TYPE <= 2 && GEN_SCREEN_TYPE >= 1 && GEN_INDEX_MARK_MKS >= 0 && GEN_INDEX_MARK_MKS <= 7 &&
           GEN_INDEX_MARK_MM >= 0 && GEN_INDEX_MARK_MM <= 11;
}

// A null source or the cell itself changes nothing. The target keeps its own device index and
// envelope function; everything else, the calibration included, comes from the source.
void TPetravoxConfigCell::CopyFrom(const TPetravoxConfigCell* source) {
    if (!source || source == this) return;
    const std::uint8_t keepDevice = DEVICE_INDEX;
    const FilterCall keepEnvelope = EnvelopeFunction;
    *this = *source;
    DEVICE_INDEX = keepDevice;
    EnvelopeFunction = keepEnvelope;
}

// Cuts the name at 22 bytes. Name stays unpadded while NameBytes is filled up with spaces: "abc"
// gives a Name of 3 bytes, and NameBytes with 19 spaces after it.
void TPetravoxConfigCell::SetName(std::string_view bytes1251) {
    Name.assign(bytes1251.substr(0, kConfigNameLength));
    for (std::size_t i = 0; i < kConfigNameLength; ++i)
        NameBytes[i] = i < Name.size() ? static_cast<std::uint8_t>(Name[i]) : kSpace;
    NameTerminator = kSlash;
}

std::string TPetravoxConfigCell::NameUtf8() const { return Win1251ToUtf8(Name); }

// Converting first makes the 22-byte limit count characters: 22 Cyrillic letters take 44 bytes in
// UTF-8 but fit exactly in Windows-1251.
void TPetravoxConfigCell::SetNameUtf8(std::string_view utf8) { SetName(Utf8ToWin1251(utf8)); }

// ---- Device page ---------------------------------------------------------------

bool TPetravoxConfigCell::PageLooksErased(std::span<const std::uint8_t, kConfigPageSize> page) {
    // One 0xFF at any of these offsets is enough. Offsets 69, 70, 98 and 101 hold values that
    // PackDevicePage writes through AbsByte, so they are at most 128 there and a small negative
    // number cannot be mistaken for an erased byte.
    static constexpr std::size_t kProbe[] = {0, 2, 38, 62, 64, 66, 68, 69, 70, 82, 83, 84, 98, 101};
    for (std::size_t o : kProbe)
        if (page[o] == 0xFF) return true;
    return false;
}

// The number n is used only for an erased page; otherwise number and index come from the page
// itself.
void TPetravoxConfigCell::UnpackDevicePage(std::span<const std::uint8_t, kConfigPageSize> p, std::uint16_t n) {
    if (PageLooksErased(p)) {
        SetDefaults(n);
        return;
    }
    Calibration.reset();
    // The page has one byte for the number, so a value above 255 comes back as its low byte. The
    // index has two bytes and survives whole.
    ConfigNumber = p[0];
    ConfigIndex = Get16(p, 1);

    Name.clear();
    // From the first '/' on, the slash included, the rest becomes spaces: "ab/cd" gives "ab" and
    // 20 spaces. Name is therefore 22 bytes long after a page was read.
    bool afterSlash = false;
    for (std::size_t i = 0; i < kConfigNameLength; ++i) {
        std::uint8_t c = p[5 + i];
        if (c == kSlash) afterSlash = true;
        // The byte 0x7D stands for 0xFF on the page, which is the last letter of the Cyrillic
        // alphabet in Windows-1251. PackDevicePage makes the opposite exchange.
        if (c == 0x7D) c = 0xFF;
        if (afterSlash) c = kSpace;
        NameBytes[i] = c;
        Name.push_back(static_cast<char>(c));
    }

    MAP_VERTIC_POINTS_QUAN = Get16(p, 37);
    MAP_HORIZ_POINTS_QUAN = Get16(p, 39);
    MAP_VERTIC_STEP = Get16(p, 41);
    MAP_HORIZ_STEP = Get16(p, 43);
    MAP_SCANNING_ORDER = p[45];
    MAP_KURSOR_VERTICAL_POINT = Get16(p, 46);
    MAP_KURSOR_HORIZON_POINT = Get16(p, 48);
    MAP_AUX_AREA_CONTENT = p[50];
    BAND_LAST_ASCAN = Get16(p, 51);
    BAND_CURRENT_ASCAN = Get16(p, 53);
    BAND_STEP = Get16(p, 55);
    BAND_AUTO_END = p[57];
    // On the page this byte follows BAND_AUTO_END; in the text form the two come in the opposite
    // order.
    BAND_ELEMENT_WIDTH_INDEX = p[58];
    BAND_SHIFT = Get16(p, 59);
    // Get16 returns an unsigned value, and the cast restores the sign: 0xFFF6 becomes -10.
    ASCAN_STROB1_BEGIN = static_cast<std::int16_t>(Get16(p, 61));
    ASCAN_STROB2_BEGIN = static_cast<std::int16_t>(Get16(p, 63));
    ASCAN_STROB1_END = static_cast<std::int16_t>(Get16(p, 65));
    ASCAN_STROB2_END = static_cast<std::int16_t>(Get16(p, 67));
    ASCAN_STROB1_Y = static_cast<std::int8_t>(p[69]);
    ASCAN_STROB2_Y = static_cast<std::int8_t>(p[70]);
    ASCAN_KURSOR1_ENABLED = Get16(p, 71);
    ASCAN_KURSOR2_ENABLED = Get16(p, 73);
    ASCAN_KURSOR1_LUPA_PIXEL_POS = Get16(p, 75);
    ASCAN_KURSOR2_LUPA_PIXEL_POS = Get16(p, 77);
    ASCAN_KURSOR1_IN_LUPA = p[79];
    ASCAN_KURSOR2_IN_LUPA = p[80];
    ASCAN_KURSORS_QUANT = p[81];
    ASCAN_STROB1_ENABLED = p[82];
    ASCAN_STROB2_ENABLED = p[83];
    ASCAN_SCALE_DIMENSION = p[84];
    ASCAN_FULL_OVR_PRINT = p[85];
    ASCAN_PIXEL_LENGTH = Get16(p, 86);
    ASCAN_SIGNAL_CATCH_ALGORYTHM = p[88];
    GEN_SIGNAL_TYPE = p[93];
    GEN_SCREEN_TYPE = p[94];
    GEN_PREV_SCREEN_TYPE = p[95];
    GEN_POISK_LEVEL = p[96];
    GEN_CUTOFF_LEVEL = p[97];
    GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(p[98]);
    GEN_INDEX_MARK_MM = static_cast<std::int8_t>(p[101]);
    // Stored in hundredths, so 2462 reads as 24.62.
    GEN_DOTS_PER_CELL = Get16(p, 102) / 100.0;
    GEN_DOTS_PER_CELL_PREV = Get16(p, 104) / 100.0;
    // Each point takes three bytes, the gain and then the position in two. Point 31 has its gain
    // at 199 and its position at 200 and 201, right before the enable byte at 202.
    for (std::size_t i = 0; i < 32; ++i) {
        GEN_TGV_GAIN[i] = p[106 + 3 * i];
        GEN_TGV_POS[i] = Get16(p, 107 + 3 * i);
    }
    GEN_TGV_ENABLED = p[202];
    // The page has no place for the previous state, so it starts equal to the current one.
    GEN_TGV_PREV_STATE = GEN_TGV_ENABLED;
    GEN_TGV_CURSOR_POS = Get16(p, 203);
    GEN_TGV_ACTIVE_PTS = p[205];
    // Illumination, contrast, sound and the GTM fields are not read from the page. A cell that is
    // used again keeps its earlier values for them.
    SYS_AUTO_SHUTDWN = p[210];
    SYS_REFRESH_FREQ = p[211];
    SYS_WARMING_ON = 0;
    PRB_FREQ_INDEX = p[213];
    PRB_DELAY = static_cast<std::int16_t>(Get16(p, 214));
    // The page holds the opposite sense: 0 becomes type 1, and a nonzero byte becomes type 0.
    // PackDevicePage inverts it back.
    PRB_TYPE = p[216] == 0 ? 1 : 0;
    ANL_ZONDER_VOLTAGE_INDEX = p[217];
    // Stored in half periods: 5 reads as 2.5.
    ANL_ZONDER_PERIODS_QUANT = p[218] / 2.0;
    ANL_FILTER_BAND_INDEX = p[219];
    // The second attenuator value comes before the first on the page, unlike in the text form.
    ANL_ATTENUATOR_COUNT2 = p[220];
    ANL_ATTENUATOR_COUNT1 = p[221];
    ANL_AVERAGER_INDEX = p[222];
    ANL_BARKER_ORDER = p[223];
    OBJ_USONIC_VELOCITY = Get16(p, 224);

    // Keeps the current scan within the band: with a last scan of 50, a stored 80 becomes 50.
    if (BAND_CURRENT_ASCAN > BAND_LAST_ASCAN) BAND_CURRENT_ASCAN = BAND_LAST_ASCAN;
}

// Packing rewrites NameBytes and the terminator, so this const method packs a copy. CopyFrom
// leaves out the device index, which does not matter because the page does not contain it.
std::array<std::uint8_t, kConfigPageSize> TPetravoxConfigCell::DevicePage() const {
    TPetravoxConfigCell copy;
    copy.CopyFrom(this);
    std::array<std::uint8_t, kConfigPageSize> page{};
    copy.PackDevicePage(page);
    return page;
}

void TPetravoxConfigCell::PackDevicePage(std::span<std::uint8_t, kConfigPageSize> p) {
    // Offsets not written below, such as 3, 4, 28 to 36, 89 to 92 and 206 to 209, must not carry
    // old bytes, so they go out as zero.
    std::fill(p.begin(), p.end(), std::uint8_t{0});
    p[0] = static_cast<std::uint8_t>(ConfigNumber & 0xFF);
    Put16(p, 1, ConfigIndex);

    const std::size_t len = std::min(Name.size(), kConfigNameLength);
    for (std::size_t i = 0; i < kConfigNameLength; ++i) {
        std::uint8_t b = kSpace;
        if (i < len) {
            b = static_cast<std::uint8_t>(Name[i]);
            // 0xFF would look like an erased byte, and a '/' inside the name would end it early on
            // reading, so both are replaced. NameBytes takes the replaced bytes while Name stays
            // as it was.
            if (b == 0xFF) b = 0x7D;
            else if (b == kSlash) b = kSpace;
        }
        NameBytes[i] = b;
        p[5 + i] = b;
    }
    NameTerminator = kSlash;
    p[27] = kSlash;

    Put16(p, 37, MAP_VERTIC_POINTS_QUAN);
    Put16(p, 39, MAP_HORIZ_POINTS_QUAN);
    Put16(p, 41, MAP_VERTIC_STEP);
    Put16(p, 43, MAP_HORIZ_STEP);
    p[45] = MAP_SCANNING_ORDER;
    Put16(p, 46, MAP_KURSOR_VERTICAL_POINT);
    Put16(p, 48, MAP_KURSOR_HORIZON_POINT);
    p[50] = MAP_AUX_AREA_CONTENT;
    Put16(p, 51, BAND_LAST_ASCAN);
    Put16(p, 53, BAND_CURRENT_ASCAN);
    Put16(p, 55, BAND_STEP);
    p[57] = BAND_AUTO_END;
    p[58] = BAND_ELEMENT_WIDTH_INDEX;
    Put16(p, 59, BAND_SHIFT);
    Put16(p, 61, static_cast<std::uint16_t>(ASCAN_STROB1_BEGIN));
    Put16(p, 63, static_cast<std::uint16_t>(ASCAN_STROB2_BEGIN));
    Put16(p, 65, static_cast<std::uint16_t>(ASCAN_STROB1_END));
    Put16(p, 67, static_cast<std::uint16_t>(ASCAN_STROB2_END));
    // The page gets the magnitude without the sign, and the same holds for the index marks at 98
    // and 101.
    p[69] = AbsByte(ASCAN_STROB1_Y);
    p[70] = AbsByte(ASCAN_STROB2_Y);
    Put16(p, 71, ASCAN_KURSOR1_ENABLED);
    Put16(p, 73, ASCAN_KURSOR2_ENABLED);
    Put16(p, 75, ASCAN_KURSOR1_LUPA_PIXEL_POS);
    Put16(p, 77, ASCAN_KURSOR2_LUPA_PIXEL_POS);
    p[79] = ASCAN_KURSOR1_IN_LUPA;
    p[80] = ASCAN_KURSOR2_IN_LUPA;
    p[81] = ASCAN_KURSORS_QUANT;
    p[82] = ASCAN_STROB1_ENABLED;
    p[83] = ASCAN_STROB2_ENABLED;
    p[84] = ASCAN_SCALE_DIMENSION;
    p[85] = ASCAN_FULL_OVR_PRINT;
    Put16(p, 86, ASCAN_PIXEL_LENGTH);
    p[88] = ASCAN_SIGNAL_CATCH_ALGORYTHM;
    p[93] = GEN_SIGNAL_TYPE;
    p[94] = GEN_SCREEN_TYPE;
    p[95] = GEN_PREV_SCREEN_TYPE;
    p[96] = GEN_POISK_LEVEL;
    p[97] = GEN_CUTOFF_LEVEL;
    p[98] = AbsByte(GEN_INDEX_MARK_MKS);
    p[101] = AbsByte(GEN_INDEX_MARK_MM);
    Put16(p, 102, static_cast<std::uint32_t>(RoundProduct(GEN_DOTS_PER_CELL, 100.0)));
    Put16(p, 104, static_cast<std::uint32_t>(RoundProduct(GEN_DOTS_PER_CELL_PREV, 100.0)));
    for (std::size_t i = 0; i < 32; ++i) {
        p[106 + 3 * i] = GEN_TGV_GAIN[i];
        Put16(p, 107 + 3 * i, GEN_TGV_POS[i]);
    }
    p[202] = GEN_TGV_ENABLED;
    Put16(p, 203, GEN_TGV_CURSOR_POS);
    p[205] = GEN_TGV_ACTIVE_PTS;
    p[210] = SYS_AUTO_SHUTDWN;
    p[211] = SYS_REFRESH_FREQ;
    p[213] = PRB_FREQ_INDEX;
    Put16(p, 214, static_cast<std::uint16_t>(PRB_DELAY));
    p[216] = PRB_TYPE == 0 ? 1 : 0;
    p[217] = ANL_ZONDER_VOLTAGE_INDEX;
    // Written in half periods, so 2.5 becomes 5; only the low byte is kept.
    p[218] = static_cast<std::uint8_t>(RoundProduct(ANL_ZONDER_PERIODS_QUANT, 2.0) & 0xFF);
    p[219] = ANL_FILTER_BAND_INDEX;
    p[220] = ANL_ATTENUATOR_COUNT2;
    p[221] = ANL_ATTENUATOR_COUNT1;
    p[222] = ANL_AVERAGER_INDEX;
    p[223] = ANL_BARKER_ORDER;
    Put16(p, 224, OBJ_USONIC_VELOCITY);
}

// ---- Text form and .ctf files -----------------------------------------------------

void TPetravoxConfigCell::WriteText(TextFileWriter& out) const { WriteTextTo(*this, out); }

// Appends to the string without clearing it, so several records can be written one after another.
void TPetravoxConfigCell::WriteText(std::string& out) const {
    StringSink sink{out};
    WriteTextTo(*this, sink);
}

namespace {

// Lines 2..161, once the version line held `version`.
int ReadTextRest(TPetravoxConfigCell& c, TextLineReader& in, std::int64_t version) {
    // Only the low byte of the version counts, so 257 passes as 1. A wrong version returns before
    // the cell is touched, with just the version line consumed.
    if ((version & 0xFF) != 1) return kRecordWrongVersion;
    // The depth model belonged to the record read before.
    c.Calibration.reset();
    // Fields are stored as they are read. A ConversionError further down leaves the cell partly
    // loaded, so read into a separate cell when the old contents matter.
    c.DEVICE_INDEX = NextTextField<std::uint8_t>(in);
    c.ConfigNumber = NextTextField<std::uint16_t>(in);
    c.ConfigIndex = NextTextField<std::uint16_t>(in);
    std::string_view skipped;
    // The heading line before the name must exist, but its text is not compared.
    if (!in.Next(skipped)) throw ConversionError(in.FileName(), in.LineNumber() + 1, "");
    c.Name.clear();
    for (std::size_t i = 0; i < kConfigNameLength; ++i) {
        const auto b = NextTextField<std::uint8_t>(in);
        c.NameBytes[i] = b;
        // NameBytes keeps the raw byte, while a '/' is left out of Name, which can then be shorter
        // than 22 bytes.
        if (b != kSlash) c.Name.push_back(static_cast<char>(b));
    }
    // The key is ignored and values are matched by position alone, so a file with its lines in
    // another order would fill the wrong fields.
    ForEachTextField(c, [&](std::string_view, auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_floating_point_v<T>)
            field = static_cast<double>(NextTextValue(in)) / 100.0;
        else
            field = NextTextField<T>(in);
    });
    return kRecordOk;
}

}  // namespace

int TPetravoxConfigCell::ReadText(TextLineReader& in) { return ReadTextRest(*this, in, NextTextValue(in)); }

int TPetravoxConfigCell::TextLineOf(std::string_view key) {
    // The key may be given with or without its colon.
    if (!key.empty() && key.back() == ':') key.remove_suffix(1);
    // Version, device index, number, index, a skipped line and the name come
    // first; the named fields follow in ForEachTextField's order.
    int line = 4 + 1 + static_cast<int>(kConfigNameLength);
    int found = 0;
    // The field list needs a cell to walk over; its values are not used.
    TPetravoxConfigCell scratch;
    ForEachTextField(scratch, [&](std::string_view k, auto&) {
        ++line;
        if (!found && k.substr(0, k.size() - 1) == key) found = line;
    });
    return found;
}

// The result is 0 whenever the method returns. The calibration is not part of this text, so
// WriteDepthCompanion has to follow once the file is committed.
int TPetravoxConfigCell::SaveToFile(const std::string& fileName) const {
    TextFileWriter w(fileName);
    WriteText(w);
    w.Commit();
    return 0;
}

// Reads the first record of the file. This drops the calibration, so ReadDepthCompanion must come
// afterwards, not before.
int TPetravoxConfigCell::LoadFromFile(const std::string& fileName) {
    TextLineReader r(fileName);
    return ReadText(r);
}

std::uint8_t TPetravoxConfigCell::CountFileRecords(const std::string& fileName) {
    TextLineReader r(fileName);
    std::string_view line;
    std::int64_t lines = 0;
    while (r.Next(line)) ++lines;
    // Whole division drops an incomplete tail: 400 lines make 2 records of 161, with 78 lines left
    // over. The cap at 255 keeps the count from wrapping in its byte.
    const std::int64_t records = lines / kConfigTextLines;
    return static_cast<std::uint8_t>(records > 255 ? 255 : records);
}

int TPetravoxConfigCell::LoadFileRecord(const std::string& fileName, std::uint8_t k) {
    // Records are numbered from 1. The file is gone through twice, once to count its lines and
    // once to reach the record.
    if (k == 0) return kRecordNoNumber;
    // Only complete records count: lines after the last complete record (a
    // cut-off record or stray lines) are no record k.
    if (k > CountFileRecords(fileName)) return kRecordMissing;
    TextLineReader r(fileName);
    std::string_view line;
    for (int group = 1; group < k; ++group)
        for (int i = 0; i < kConfigTextLines; ++i)
            if (!r.Next(line)) return kRecordMissing;
    return ReadText(r);
}

// ---- Scale and parameter block ------------------------------------------------------

void TPetravoxConfigCell::RecalcScale() {
    const int m = GEN_INDEX_MARK_MKS;
    // An index outside the sweep tables leaves the scale as it is.
    if (m < 0 || m >= static_cast<int>(SweepNumeratorTable.size())) return;
    const long double num = SweepNumeratorTable[m];
    const long double den = SweepDenominatorTable[m];
    // Done before the velocity check, so the length in time is updated even when the depth scale
    // has to stay.
    ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(RoundHalfEven(num * 320.0L / den));
    // Without a velocity there is no depth to divide: the depth scale keeps
    // its previous division instead of becoming infinite.
    if (OBJ_USONIC_VELOCITY == 0) return;

    const long double k = num * 317.0L / den;
    // The instrument's screen shows depth at its own velocity, never at a
    // record's calibration: the depth of 317 screen pixels.
    const long double depth = DepthModel::Configured(OBJ_USONIC_VELOCITY).Span(k);
    // Tries the divisions from index 11 downwards and stops at the first that gives at most 40
    // dots. The starting value of 100 merely lets the loop begin.
    int i = 11;
    long double d = 100.0L;
    while (d > 40.0L && i >= 0) {
        d = ScaleDivisionTable[i] * 318.0L / depth;
        --i;
    }
    // The loop lowers i after each trial, so this returns to the division tried last. If index 11
    // gives 60 dots and index 10 gives 30, the loop ends with i = 9 and 10 is chosen. If none is
    // small enough, i ends at -1 and the result is 0.
    ++i;
    const double dots = static_cast<double>(317.0L / (depth / ScaleDivisionTable[i]));
    GEN_DOTS_PER_CELL = dots;
    GEN_DOTS_PER_CELL_PREV = dots;
    GEN_INDEX_MARK_MM = static_cast<std::int8_t>(i);
}

// A calibration applies while the velocity field still has the value it was made for. If it was
// set at 2614 and the field is edited to 2700, the plain configured model is used; setting 2614
// again brings the calibration back, since it is not erased.
DepthModel DepthOf(const TPetravoxConfigCell& c) {
    if (c.Calibration && c.Calibration->configVelocity == c.OBJ_USONIC_VELOCITY) return c.Calibration->model;
    return DepthModel::Configured(c.OBJ_USONIC_VELOCITY);
}

// Remembers the present velocity field along with the model, so set that field first; changing it
// afterwards switches the calibration off in DepthOf.
void SetCalibration(TPetravoxConfigCell& c, const DepthModel& model) {
    c.Calibration = DepthCalibration{model, c.OBJ_USONIC_VELOCITY};
}

AcquisitionParameterBlock TPetravoxConfigCell::BuildParameterBlock() const {
    AcquisitionParameterBlock b{};
    // Low byte first, as on the device page; bits above the 16th are dropped.
    auto put16 = [&](std::size_t o, std::uint32_t v) {
        b[o] = static_cast<std::uint8_t>(v & 0xFF);
        b[o + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    // An index outside the frequency table sends 0.
    put16(0, static_cast<std::uint32_t>(ProbeFrequencyAt(PRB_FREQ_INDEX) * 10));
    // The sign of the delay is dropped before scaling: the default of 20 and a value of -20 both
    // give 200.
    put16(2, static_cast<std::uint32_t>(std::abs(static_cast<int>(PRB_DELAY)) * 10));
    b[4] = 1;
    put16(5, OBJ_USONIC_VELOCITY);
    // Sent as the field holds it, not inverted as on the device page.
    b[7] = PRB_TYPE;
    b[8] = static_cast<std::uint8_t>(PulseVoltageAt(ANL_ZONDER_VOLTAGE_INDEX));
    // In half periods, as on the page: the default of 2.0 gives 4.
    b[9] = static_cast<std::uint8_t>(RoundProduct(ANL_ZONDER_PERIODS_QUANT, 2.0) & 0xFF);
    put16(10, BAND_STEP);
    put16(12, MAP_VERTIC_STEP);
    return b;
}

// ---- Summary ------------------------------------------------------------------------

std::string SummaryLine(const std::string& label, const std::string& value) {
    // Pads to 45 characters, counting code points because a Cyrillic letter takes two bytes in
    // UTF-8. A label of 10 and a value of 8 get 27 spaces. The signed type lets an overlong pair
    // go negative, which then means no spaces at all.
    const long spaces = 45 - static_cast<long>(Utf8Length(label)) - static_cast<long>(Utf8Length(value));
    return label + std::string(spaces > 0 ? static_cast<std::size_t>(spaces) : 0, ' ') + value;
}

// A null configuration gives an empty text.
std::string ConfigSummaryText(const TPetravoxConfigCell* c) {
    if (!c) return {};
    char periods[32];
    std::snprintf(periods, sizeof periods, "%.1f", c->ANL_ZONDER_PERIODS_QUANT);
    // Some texts are picked by adding a field to a base number: probe types 0 and 1 select texts
    // 52 and 53. The language table must keep such texts next to each other. Text 58 serves twice,
    // as the unit of the delay and as the first name of the scale dimension.
    const std::string lines[] = {
        SummaryLine(LangText(51), LangText(static_cast<std::uint16_t>(52 + c->PRB_TYPE))),
        SummaryLine(LangText(216), std::to_string(c->ANL_ATTENUATOR_COUNT1) + " " + LangText(108)),
        SummaryLine(LangText(54), ProbeFrequencyText(c->PRB_FREQ_INDEX) + " " + LangText(67)),
        SummaryLine(LangText(55), std::to_string(c->PRB_DELAY) + " " + LangText(58)),
        SummaryLine(LangText(56), std::to_string(c->OBJ_USONIC_VELOCITY) + " " + LangText(68)),
        SummaryLine(LangText(57), LangText(static_cast<std::uint16_t>(58 + c->ASCAN_SCALE_DIMENSION))),
        SummaryLine(LangText(60), std::to_string(PulseVoltageAt(c->ANL_ZONDER_VOLTAGE_INDEX)) + " " + LangText(69)),
        SummaryLine(LangText(61), periods),
        SummaryLine(LangText(62), std::to_string(c->SYS_REFRESH_FREQ) + " " + LangText(70)),
        SummaryLine(LangText(63), LangText(static_cast<std::uint16_t>(64 + c->ANL_FILTER_BAND_INDEX))),
        SummaryLine(LangText(66), std::to_string(AveragingAt(c->ANL_AVERAGER_INDEX))),
    };
    std::string out;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // A bare carriage return goes between the lines and none after the last, so the 11 lines
        // have 10 separators.
        if (i) out += '\r';
        out += lines[i];
    }
    return out;
}

}  // namespace calderix
