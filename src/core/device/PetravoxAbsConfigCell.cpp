#include "core/device/PetravoxAbsConfigCell.h"

#include <array>

#include <algorithm>

namespace calderix {

namespace {

// Builds the value byte by byte, lowest first, so neither the odd offsets nor the host's byte
// order matter. The bytes 41 14 00 00 (hex) give 0x1441 = 5185.
std::uint32_t Get32(std::span<const std::uint8_t, 256> p, std::size_t at) {
    return std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 | std::uint32_t(p[at + 2]) << 16 |
           std::uint32_t(p[at + 3]) << 24;
}
std::uint16_t Get16(std::span<const std::uint8_t, 256> p, std::size_t at) {
    return std::uint16_t(p[at] | p[at + 1] << 8);
}
void Put32(std::span<std::uint8_t, 256> p, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = std::uint8_t(v >> (8 * i));
}
void Put16(std::span<std::uint8_t, 256> p, std::size_t at, std::uint16_t v) {
    p[at] = std::uint8_t(v);
    p[at + 1] = std::uint8_t(v >> 8);
}

}  // namespace

// The member initialisers in the class are the only source of the defaults; FlashSizeIndex returns
// to 0 as well.
void TPetravoxAbsConfigCell::SetDefaults() { *this = TPetravoxAbsConfigCell{}; }

void TPetravoxAbsConfigCell::CopyFrom(const TPetravoxAbsConfigCell* source) {
    if (source == nullptr)
        SetDefaults();
    else if (source != this)
        *this = *source;
}

void TPetravoxAbsConfigCell::UnpackPage(std::span<const std::uint8_t, PageSize> p) {
    Flag0 = p[0];
    Address1 = Get32(p, 1);
    ConfigsStart = Get32(p, 5);
    ConfigsEnd = Get32(p, 9);
    AScansStart = Get32(p, 13);
    AScansEnd = Get32(p, 17);
    AScansUsed = Get32(p, 21);
    AScansCount = Get16(p, 25);
    MapsStart = Get32(p, 27);
    MapsEnd = Get32(p, 31);
    MapsUsed = Get32(p, 35);
    MapsCount = Get16(p, 39);
    BandsStart = Get32(p, 41);
    BandsEnd = Get32(p, 45);
    BandsUsed = Get32(p, 49);
    BandsCount = Get16(p, 53);
    Count55 = Get16(p, 55);
    Byte57 = p[57];
    Byte58 = p[58];
    Byte59 = p[59];
    // Must look at the end as read, before the next line replaces it. An end of 0x300000 selects
    // index 1 and becomes 0x41FFFF; 0x20FFFF stays at index 0.
    FlashSizeIndex = BandsEnd > FlashEnd[0] ? 1 : 0;
    BandsEnd = FlashEnd[FlashSizeIndex];
}

// FlashSizeIndex is not stored; a later UnpackPage derives it again from BandsEnd.
void TPetravoxAbsConfigCell::PackPage(std::span<std::uint8_t, PageSize> p) const {
    std::fill(p.begin(), p.end(), std::uint8_t{0});
    p[0] = Flag0;
    Put32(p, 1, Address1);
    Put32(p, 5, ConfigsStart);
    Put32(p, 9, ConfigsEnd);
    Put32(p, 13, AScansStart);
    Put32(p, 17, AScansEnd);
    Put32(p, 21, AScansUsed);
    Put16(p, 25, AScansCount);
    Put32(p, 27, MapsStart);
    Put32(p, 31, MapsEnd);
    Put32(p, 35, MapsUsed);
    Put16(p, 39, MapsCount);
    Put32(p, 41, BandsStart);
    Put32(p, 45, BandsEnd);
    Put32(p, 49, BandsUsed);
    Put16(p, 53, BandsCount);
    Put16(p, 55, Count55);
    p[57] = Byte57;
    p[58] = Byte58;
    p[59] = Byte59;
}

bool TPetravoxAbsConfigCell::IsValid() const {
    if (ConfigsStart != 65 || ConfigsEnd != 5185) return false;
    // The index is clamped because the field is public and a value above 1 would read past the
    // array.
    const std::uint32_t flashEnd = FlashEnd[FlashSizeIndex > 1 ? 1 : FlashSizeIndex];
    // Areas may be empty or have gaps between them, but must not overlap. This order has to be
    // proven before the subtractions below, which are unsigned: an end one below its start would
    // give 4294967295 and pass.
    if (!(ConfigsEnd <= AScansStart && AScansStart <= AScansEnd && AScansEnd <= MapsStart && MapsStart <= MapsEnd &&
          MapsEnd <= BandsStart && BandsStart <= BandsEnd && BandsEnd <= flashEnd))
        return false;
    if (AScansEnd - AScansStart < AScansUsed || MapsEnd - MapsStart < MapsUsed || BandsEnd - BandsStart < BandsUsed)
        return false;
    if (AScansCount > MaxAScans || MapsCount > MaxMaps || BandsCount > MaxBands) return false;
    return Flag0 <= 1;
}

// The 80 bytes equal the defaults of a fresh directory, so the map and band areas must each span
// at least 80 for IsValid to accept the result.
void TPetravoxAbsConfigCell::ClearRecords() {
    AScansUsed = 0;
    AScansCount = 0;
    MapsUsed = 80;
    MapsCount = 0;
    BandsUsed = 80;
    BandsCount = 0;
    Count55 = 0;
}

bool DirectoryHolds(const TPetravoxAbsConfigCell& read, const TPetravoxAbsConfigCell& written) {
    std::array<std::uint8_t, TPetravoxAbsConfigCell::PageSize> a{}, b{};
    read.PackPage(a);
    written.PackPage(b);
    return a == b;
}

}  // namespace calderix
