#pragma once
// The instrument's memory directory: where the configuration, A-scan, map and
// band areas of its flash start and end, how much of each is used and how
// many records each holds. Read with command 7, written with command 8.
#include <array>
#include <cstdint>
#include <span>

namespace calderix {

class TPetravoxAbsConfigCell {
public:
    static constexpr std::size_t PageSize = 256;
    // Last flash address of the two memory sizes, selected by FlashSizeIndex.
    static constexpr std::array<std::uint32_t, 2> FlashEnd{0x20FFFF, 0x41FFFF};
    static constexpr std::uint16_t MaxAScans = 60;
    static constexpr std::uint16_t MaxMaps = 20;
    static constexpr std::uint16_t MaxBands = 20;

    std::uint32_t Address1 = 0;
    std::uint32_t ConfigsStart = 65;
    std::uint32_t ConfigsEnd = 5185;
    std::uint32_t MapsStart = 266305;
    std::uint32_t MapsEnd = 266385;
    std::uint32_t MapsUsed = 80;
    std::uint16_t MapsCount = 0;
    std::uint32_t AScansStart = 5185;
    std::uint32_t AScansEnd = 266305;
    std::uint32_t AScansUsed = 0;
    std::uint16_t AScansCount = 0;
    std::uint32_t BandsStart = 266385;
    std::uint32_t BandsEnd = 0x20FFFF;
    std::uint32_t BandsUsed = 80;
    std::uint16_t BandsCount = 0;
    std::uint16_t Count55 = 0;
    std::uint8_t Flag0 = 0;
    std::uint8_t Byte57 = 0;
    std::uint8_t Byte58 = 18;
    std::uint8_t Byte59 = 0;
    std::uint8_t FlashSizeIndex = 0;  // 0 or 1; not carried on the page

    void SetDefaults();
    // Copies every field, FlashSizeIndex included; null means SetDefaults().
    void CopyFrom(const TPetravoxAbsConfigCell* source);
    // Reads the page; the flash size follows from the band area's end, which
    // is then replaced by the end of that flash.
    void UnpackPage(std::span<const std::uint8_t, PageSize> page);
    // Writes the page fields; bytes 60..255 become 0.
    void PackPage(std::span<std::uint8_t, PageSize> page) const;
    bool IsValid() const;
    // Empties the record areas without moving their boundaries.
    void ClearRecords();

    bool operator==(const TPetravoxAbsConfigCell&) const = default;
};

// Whether a directory read from the instrument holds what was written: the
// two pack into the same page.
bool DirectoryHolds(const TPetravoxAbsConfigCell& read, const TPetravoxAbsConfigCell& written);

}  // namespace calderix
