#pragma once
// SEG-Y revision 1 layout written by Quillet: a 3200-byte EBCDIC text header,
// a 400-byte big-endian binary header, then per trace a 240-byte header and
// the samples as one-byte two's complement values (format code 8), one
// sample per microsecond.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet {

enum class RecordKind { AScan, BScan, CScan };

// What the 50-byte acquisition parameter block says about the recording.
struct Acquisition {
    double probeFrequencyKHz = 0;  // bytes 0-1: kHz x 10
    double probeDelayUs = 0;       // bytes 2-3: |delay| x 10
    unsigned velocity = 0;         // bytes 5-6: m/s
    unsigned probeType = 0;        // byte 7
    unsigned pulseVoltage = 0;     // byte 8
    double pulsePeriods = 0;       // byte 9: periods x 2
    unsigned bandStepMm = 0;       // bytes 10-11
    unsigned mapStepMm = 0;        // bytes 12-13: distance between map rows
};
Acquisition ReadBlock(const std::uint8_t* block);

// The shape of what is written: traces = columns * rows; A- and B-scans have one row.
struct Layout {
    RecordKind kind = RecordKind::AScan;
    std::uint16_t samples = 0;
    std::uint16_t columns = 0;
    std::uint16_t rows = 1;
    std::size_t Traces() const { return std::size_t(columns) * rows; }
};

inline constexpr std::size_t kTextHeaderSize = 3200;
inline constexpr std::size_t kBinaryHeaderSize = 400;
inline constexpr std::size_t kTraceHeaderSize = 240;
inline constexpr std::int32_t kCoordinateScalar = -1000;  // positions in mm, read as metres

// The 40 lines of 80 characters, in ASCII.
std::string TextHeaderAscii(const Layout& layout, const Acquisition& acq);
// The same text in EBCDIC.
std::array<std::uint8_t, kTextHeaderSize> TextHeader(const Layout& layout, const Acquisition& acq);
std::array<std::uint8_t, kBinaryHeaderSize> BinaryHeader(const Layout& layout);
// Header of trace `index` (0-based, row-major over the grid).
std::array<std::uint8_t, kTraceHeaderSize> TraceHeader(const Layout& layout, const Acquisition& acq,
                                                       std::size_t index);

// ASCII to EBCDIC (code page 037) for printable characters; others become spaces.
std::uint8_t ToEbcdic(char c);

}  // namespace quillet
