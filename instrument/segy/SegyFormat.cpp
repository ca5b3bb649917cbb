/*
 * Builds the headers of a SEG-Y file in memory from a record's layout and its acquisition block.
 * ReadBlock turns the block into an Acquisition, TextHeader encodes the lines of TextHeaderAscii,
 * BinaryHeader gives the sizes that hold for the whole file, and TraceHeader places one trace by
 * its index. The functions share no state, so a caller must pass the same layout to them for the
 * headers to agree. Numbers are read from the block low byte first and written to the headers high
 * byte first.
 */
#include "SegyFormat.h"

#include <cstdio>
#include <cstring>

namespace quillet {

namespace {
// Joins the bytes by hand, so neither the machine's byte order nor an odd address matters: F4 01
// gives 500.
unsigned Le16(const std::uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

// pos1 counts bytes from 1, as SEG-Y field positions do, so the high byte lands at h[pos1 - 1].
// The caller keeps pos1 within 1 to N - 1.
template <std::size_t N>
void Put16(std::array<std::uint8_t, N>& h, std::size_t pos1, std::int32_t v) {
    // Keeps the low 16 bits, so a negative value is stored in two's complement: -1000 becomes FC
    // 18.
    const auto u = static_cast<std::uint16_t>(v);
    h[pos1 - 1] = static_cast<std::uint8_t>(u >> 8);
    h[pos1] = static_cast<std::uint8_t>(u);
}
template <std::size_t N>
void Put32(std::array<std::uint8_t, N>& h, std::size_t pos1, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // The shifts run 24, 16, 8, 0, which puts the high byte first: 3500 becomes 00 00 0D AC.
    for (int i = 0; i < 4; ++i) h[pos1 - 1 + i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

const char* KindText(RecordKind kind) {
    switch (kind) {
        case RecordKind::AScan: return "A-SCAN (SINGLE SIGNAL)";
        case RecordKind::BScan: return "B-SCAN (TRACE AFTER TRACE)";
        case RecordKind::CScan: return "C-SCAN (MAP: GRID OF A-SCANS)";
    }
    // Reached when kind matches no case. It must not be null, because TextHeaderAscii appends the
    // result to a string.
    return "";
}

// Values travel as double, so a format must use floating conversions such as %.0f even for whole
// numbers. Unused arguments are ignored, and text beyond 127 characters is cut.
std::string Format(const char* fmt, double a = 0, double b = 0, double c = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}
}  // namespace

// A null block gives an Acquisition as its own defaults leave it. Otherwise at least 14 bytes must
// be readable, since the last field covers bytes 12 and 13.
Acquisition ReadBlock(const std::uint8_t* block) {
    Acquisition a;
    if (!block) return a;
    // Frequency and delay are stored in tenths: 500 gives 50.0 kHz.
    a.probeFrequencyKHz = Le16(block + 0) / 10.0;
    a.probeDelayUs = Le16(block + 2) / 10.0;
    a.velocity = Le16(block + 5);
    a.probeType = block[7];
    a.pulseVoltage = block[8];
    // The byte counts half periods, so 3 means 1.5.
    a.pulsePeriods = block[9] / 2.0;
    a.bandStepMm = Le16(block + 10);
    a.mapStepMm = Le16(block + 12);
    return a;
}

// Collects the lines common to all kinds, adds those for the record's kind, then numbers and pads
// them to 40 lines of 80 characters. The result is one run of 3200 characters without line breaks.
std::string TextHeaderAscii(const Layout& layout, const Acquisition& acq) {
    std::vector<std::string> lines = {
        "CALDERIX 2.0 ULTRASONIC DATA EXPORT, SEG-Y REVISION 1",
        std::string("RECORD KIND: ") + KindText(layout.kind),
        Format("TRACES: %.0f   SAMPLES PER TRACE: %.0f   SAMPLE INTERVAL: 1 US", double(layout.Traces()),
               layout.samples),
        "DATA FORMAT 8: ONE-BYTE TWO'S COMPLEMENT, VALUE = INSTRUMENT SAMPLE / 4",
        Format("PROBE FREQUENCY: %.1f KHZ   PROBE TYPE: %.0f", acq.probeFrequencyKHz, acq.probeType),
        Format("ULTRASONIC VELOCITY: %.0f M/S   PROBE DELAY: %.1f US", acq.velocity, acq.probeDelayUs),
        Format("PULSE VOLTAGE: %.0f V   PULSE PERIODS: %.1f", acq.pulseVoltage, acq.pulsePeriods),
        Format("BAND STEP: %.0f MM   MAP ROW STEP: %.0f MM", acq.bandStepMm, acq.mapStepMm),
    };
    switch (layout.kind) {
        case RecordKind::AScan:
            lines.push_back("ONE TRACE AT POSITION 0");
            break;
        case RecordKind::BScan:
            lines.push_back(Format("TRACE N (FROM 1) LIES AT X = (N - 1) x BAND STEP %.0f MM", acq.bandStepMm));
            break;
        case RecordKind::CScan:
            lines.push_back(Format("GRID: %.0f ROWS x %.0f COLUMNS, ROW BY ROW; INLINE=ROW, XLINE=COLUMN",
                                   layout.rows, layout.columns));
            lines.push_back(Format("X = (COLUMN-1) x BAND STEP %.0f MM, Y = (ROW-1) x MAP ROW STEP %.0f MM",
                                   acq.bandStepMm, acq.mapStepMm));
            break;
    }
    lines.push_back("COORDINATES IN MM, SCALAR -1000 (METRES); CDP X/Y AT BYTES 181/185");
    lines.push_back("TIME OF FIRST SAMPLE: 0 US");

    std::string text;
    for (int i = 1; i <= 40; ++i) {
        std::string body;
        if (i == 39) body = "SEG Y REV1";
        else if (i == 40) body = "END TEXTUAL HEADER";
        else if (std::size_t(i) <= lines.size()) body = lines[i - 1];
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "C%2d ", i);
        std::string line = prefix + body;
        // Pads a short line and cuts a long one. The prefix takes 4 characters, which leaves 76
        // for the text; any other length would shift the lines after it.
        line.resize(80, ' ');
        text += line;
    }
    return text;
}

// Finds the character's place in kAscii and returns the byte at the same place in kEbcdic, so the
// two tables must keep the same order. A character not listed becomes 0x40, the EBCDIC space.
std::uint8_t ToEbcdic(char c) {
    static const char* const kAscii =
        " .<(+|&!$*);-/,%_>?`:#@'=\"abcdefghijklmnopqr~stuvwxyz^[]{ABCDEFGHI}JKLMNOPQR\\STUVWXYZ0123456789";
    static const std::uint8_t kEbcdic[] = {
        0x40, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x6B, 0x6C,
        0x6D, 0x6E, 0x6F, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86,
        0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xA1, 0xA2, 0xA3, 0xA4,
        0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xB0, 0xBA, 0xBB, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
        0xC8, 0xC9, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE0, 0xE2, 0xE3, 0xE4,
        0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9};
    // 95 is the number of printable ASCII characters, space included. This checks kEbcdic only, so
    // an edit to kAscii has to keep its length in step.
    static_assert(sizeof(kEbcdic) == 95);
    // strchr also finds the closing NUL, which would give index 95, one past the table, so a zero
    // character is sorted out first.
    const char* p = c ? std::strchr(kAscii, c) : nullptr;
    return p ? kEbcdic[p - kAscii] : 0x40;
}

std::array<std::uint8_t, kTextHeaderSize> TextHeader(const Layout& layout, const Acquisition& acq) {
    const std::string ascii = TextHeaderAscii(layout, acq);
    std::array<std::uint8_t, kTextHeaderSize> h{};
    // One character gives one byte, so the text must hold at least kTextHeaderSize characters.
    for (std::size_t i = 0; i < kTextHeaderSize; ++i) h[i] = ToEbcdic(ascii[i]);
    return h;
}

std::array<std::uint8_t, kBinaryHeaderSize> BinaryHeader(const Layout& layout) {
    // Starts as zeros, so fields not set below read as 0.
    std::array<std::uint8_t, kBinaryHeaderSize> h{};
    // The fields are named by their place in the file, where this header follows the 3200-byte
    // text header: 3201 becomes position 1 and 3501 becomes 301.
    auto at = [](std::size_t filePos) { return filePos - 3200; };  // file byte position to header position
    Put32(h, at(3201), 1);                // job identification number
    Put32(h, at(3205), 1);                // line number
    Put32(h, at(3209), 1);                // reel number
    Put16(h, at(3213), layout.columns);   // data traces per ensemble
    Put16(h, at(3215), 0);                // auxiliary traces per ensemble
    Put16(h, at(3217), 1);                // sample interval, microseconds
    Put16(h, at(3219), 1);                // sample interval of the original recording
    Put16(h, at(3221), layout.samples);   // samples per trace
    Put16(h, at(3223), layout.samples);   // samples per trace of the original recording
    Put16(h, at(3225), 8);                // format: one-byte two's complement
    Put16(h, at(3227), 1);                // ensemble fold
    Put16(h, at(3229), 1);                // trace sorting: as recorded
    Put16(h, at(3255), 1);                // measurement system: metres
    // The high byte is the major revision and the low byte the minor one.
    Put16(h, at(3501), 0x0100);           // SEG-Y revision 1.0
    Put16(h, at(3503), 1);                // all traces have the same length
    Put16(h, at(3505), 0);                // no extended text headers
    return h;
}

std::array<std::uint8_t, kTraceHeaderSize> TraceHeader(const Layout& layout, const Acquisition& acq,
                                                       std::size_t index) {
    std::array<std::uint8_t, kTraceHeaderSize> h{};
    // Traces run row by row. With 4 columns, index 5 is column 1, row 1, and is written below as 2
    // and 2, since header numbers start at 1. Zero columns would divide by zero, so both fall back
    // to 0.
    const std::size_t column = layout.columns ? index % layout.columns : 0;
    const std::size_t row = layout.columns ? index / layout.columns : 0;
    const auto seq = static_cast<std::int32_t>(index + 1);
    std::int32_t x = 0, y = 0;
    // An A-scan stays at 0, 0 and a B-scan moves along x only. Column 3 with a step of 5 mm gives
    // 15, which the scalar of -1000 turns into 0.015 m.
    if (layout.kind != RecordKind::AScan) x = static_cast<std::int32_t>(column * acq.bandStepMm);
    if (layout.kind == RecordKind::CScan) y = static_cast<std::int32_t>(row * acq.mapStepMm);

    Put32(h, 1, seq);                                      // sequence number within line
    Put32(h, 5, seq);                                      // sequence number within file
    Put32(h, 9, static_cast<std::int32_t>(row + 1));       // field record: grid row
    Put32(h, 13, static_cast<std::int32_t>(column + 1));   // trace within field record: column
    Put32(h, 21, seq);                                     // ensemble (CDP) number
    Put32(h, 25, 1);                                       // trace within ensemble
    Put16(h, 29, 1);                                       // trace identification: seismic data
    Put16(h, 35, 1);                                       // data use: production
    Put16(h, 69, 1);                                       // elevation scalar
    // In SEG-Y a negative scalar is a divisor, which lets whole millimetres stand for metres.
    Put16(h, 71, kCoordinateScalar);                       // coordinate scalar: divide by 1000
    // Source, receiver group and ensemble get the same point, so a reader finds the position
    // whichever of the three pairs it uses.
    Put32(h, 73, x);                                       // source X
    Put32(h, 77, y);                                       // source Y
    Put32(h, 81, x);                                       // receiver group X
    Put32(h, 85, y);                                       // receiver group Y
    Put16(h, 89, 1);                                       // coordinate units: length
    Put16(h, 115, layout.samples);                         // samples in this trace
    Put16(h, 117, 1);                                      // sample interval, microseconds
    Put32(h, 181, x);                                      // ensemble X
    Put32(h, 185, y);                                      // ensemble Y
    Put32(h, 189, static_cast<std::int32_t>(row + 1));     // inline number
    Put32(h, 193, static_cast<std::int32_t>(column + 1));  // crossline number
    return h;
}

}  // namespace quillet
