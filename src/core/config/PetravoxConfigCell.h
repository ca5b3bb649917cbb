#pragma once
// One measurement configuration of the instrument: the record every data file
// starts with, its 256-byte device page, its 161-line text form, the parameter
// block handed to plug-ins and exporters, and the scale recomputation.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <optional>

#include "core/common/DepthModel.h"
#include "core/config/RecordFileCode.h"
#include "core/plugins/PluginCall.h"
#include "core/plugins/PluginContract.h"

namespace calderix {

class TextFileWriter;
class TextLineReader;

// ---- Constant tables -------------------------------------------------------

// Probe frequency in kHz, indexed by PRB_FREQ_INDEX.
inline constexpr std::array<int, 16> ProbeFrequencyTable = {15, 20, 25, 30, 35, 40, 45, 50,
                                                            55, 60, 70, 85, 100, 125, 170, 250};
// Pulse voltage in volts, indexed by ANL_ZONDER_VOLTAGE_INDEX.
inline constexpr std::array<int, 3> PulseVoltageTable = {20, 100, 200};
// Number of averaged soundings, indexed by ANL_AVERAGER_INDEX.
inline constexpr std::array<int, 5> AveragingTable = {1, 2, 4, 8, 16};
// Sweep range captions, indexed by GEN_INDEX_MARK_MKS 0..4.
inline constexpr std::array<const char*, 5> SweepRangeTable = {"325", "450", "800", "1200", "1600"};
// Sweep fraction numerator[m] / denominator[m], indexed by GEN_INDEX_MARK_MKS 0..7.
inline constexpr std::array<int, 8> SweepNumeratorTable = {25, 50, 100, 150, 200, 250, 400, 500};
inline constexpr std::array<int, 8> SweepDenominatorTable = {25, 35, 40, 40, 40, 40, 40, 40};
// Depth scale division in millimetres, indexed by GEN_INDEX_MARK_MM 0..11.
inline constexpr std::array<int, 12> ScaleDivisionTable = {2, 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 4000};

// Table lookups that tolerate indices read from damaged files: 0 (or an empty
// text) for an index outside the table.
int ProbeFrequencyAt(unsigned index);
std::string ProbeFrequencyText(unsigned index);  // "15.0" … "250.0"
int PulseVoltageAt(unsigned index);
int AveragingAt(unsigned index);

inline constexpr std::size_t kConfigPageSize = 256;
inline constexpr std::size_t kConfigNameLength = 22;
inline constexpr int kConfigTextLines = 161;

using AcquisitionParameterBlock = std::array<std::uint8_t, kParameterBlockSize>;

// A depth model applied to a record (an estimate, a probe calibration): it
// holds while the configuration's velocity is still the one it was applied
// over, so an edit of OBJ_USONIC_VELOCITY (a dialog, a file edited by hand)
// always wins over it.
struct DepthCalibration {
    DepthModel model;
    std::uint16_t configVelocity = 0;  // OBJ_USONIC_VELOCITY when it was applied
    bool operator==(const DepthCalibration&) const = default;
};

class TPetravoxConfigCell {
public:
    TPetravoxConfigCell() = default;

    // Envelope entry point of the A-scan envelope plug-in, set by a view when
    // the envelope representation is chosen; never stored or sent.
    FilterCall EnvelopeFunction;

    std::uint16_t ConfigNumber = 0;
    std::uint16_t ConfigIndex = 0;
    // Fixed name field in Windows-1251, padded with spaces, and its terminator.
    std::array<std::uint8_t, kConfigNameLength> NameBytes{};
    std::uint8_t NameTerminator = 0;
    // The same name as Windows-1251 bytes, at most 22 characters.
    std::string Name;

    std::uint16_t MAP_VERTIC_POINTS_QUAN = 0;
    std::uint16_t MAP_HORIZ_POINTS_QUAN = 0;
    std::uint16_t MAP_VERTIC_STEP = 0;
    std::uint16_t MAP_HORIZ_STEP = 0;
    std::uint8_t MAP_SCANNING_ORDER = 0;
    std::uint16_t MAP_KURSOR_VERTICAL_POINT = 0;
    std::uint16_t MAP_KURSOR_HORIZON_POINT = 0;
    std::uint8_t MAP_AUX_AREA_CONTENT = 0;

    std::uint16_t BAND_LAST_ASCAN = 0;
    std::uint16_t BAND_CURRENT_ASCAN = 0;
    std::uint16_t BAND_STEP = 0;
    std::uint8_t BAND_ELEMENT_WIDTH_INDEX = 0;
    std::uint8_t BAND_AUTO_END = 0;
    std::uint16_t BAND_SHIFT = 0;

    std::int16_t ASCAN_STROB1_BEGIN = 0;
    std::int16_t ASCAN_STROB2_BEGIN = 0;
    std::int16_t ASCAN_STROB1_END = 0;
    std::int16_t ASCAN_STROB2_END = 0;
    std::int8_t ASCAN_STROB1_Y = 0;
    std::int8_t ASCAN_STROB2_Y = 0;
    std::uint8_t ASCAN_KURSORS_QUANT = 0;
    std::uint16_t ASCAN_KURSOR1_ENABLED = 0;
    std::uint16_t ASCAN_KURSOR2_ENABLED = 0;
    std::uint16_t ASCAN_KURSOR1_LUPA_PIXEL_POS = 0;
    std::uint16_t ASCAN_KURSOR2_LUPA_PIXEL_POS = 0;
    std::uint8_t ASCAN_KURSOR1_IN_LUPA = 0;
    std::uint8_t ASCAN_KURSOR2_IN_LUPA = 0;
    std::uint8_t ASCAN_STROB1_ENABLED = 0;
    std::uint8_t ASCAN_STROB2_ENABLED = 0;
    std::uint8_t ASCAN_SCALE_DIMENSION = 0;
    std::uint8_t ASCAN_FULL_OVR_PRINT = 0;
    std::uint16_t ASCAN_PIXEL_LENGTH = 0;
    std::uint8_t ASCAN_SIGNAL_CATCH_ALGORYTHM = 0;

    std::uint8_t GEN_SIGNAL_TYPE = 0;
    std::uint8_t GEN_SCREEN_TYPE = 0;
    std::uint8_t GEN_PREV_SCREEN_TYPE = 0;
    std::uint8_t GEN_POISK_LEVEL = 0;
    std::uint8_t GEN_CUTOFF_LEVEL = 0;
    std::int8_t GEN_INDEX_MARK_MKS = 0;
    std::int8_t GEN_INDEX_MARK_MM = 0;
    double GEN_DOTS_PER_CELL = 0.0;
    double GEN_DOTS_PER_CELL_PREV = 0.0;
    std::array<std::uint8_t, 32> GEN_TGV_GAIN{};
    std::array<std::uint16_t, 32> GEN_TGV_POS{};
    std::uint8_t GEN_TGV_ENABLED = 0;
    std::uint8_t GEN_TGV_PREV_STATE = 0;
    std::uint16_t GEN_TGV_CURSOR_POS = 0;
    std::uint8_t GEN_TGV_ACTIVE_PTS = 0;

    std::uint8_t SYS_ILLUMIN_STATE = 0;
    std::uint8_t SYS_CONTRAST_VALUE = 0;
    std::uint8_t SYS_SOUND_ENABLED = 0;
    std::uint8_t SYS_AUTO_SHUTDWN = 0;
    std::uint8_t SYS_REFRESH_FREQ = 0;
    std::uint8_t SYS_WARMING_ON = 0;

    std::uint8_t PRB_FREQ_INDEX = 0;
    std::int16_t PRB_DELAY = 0;
    std::uint8_t PRB_TYPE = 0;

    std::uint8_t ANL_ZONDER_VOLTAGE_INDEX = 0;
    double ANL_ZONDER_PERIODS_QUANT = 0.0;
    std::uint8_t ANL_FILTER_BAND_INDEX = 0;
    std::uint8_t ANL_ATTENUATOR_COUNT2 = 0;
    std::uint8_t ANL_ATTENUATOR_COUNT1 = 0;
    std::uint8_t ANL_AVERAGER_INDEX = 0;
    std::uint8_t ANL_BARKER_ORDER = 0;

    std::uint16_t OBJ_USONIC_VELOCITY = 0;

    std::uint16_t GTM_GLOBAL_WORKTIME = 0;
    std::uint8_t GTM_SNAP_YEAR = 0;
    std::uint8_t GTM_SNAP_MONTH = 0;
    std::uint8_t GTM_SNAP_DAY = 0;
    std::uint8_t GTM_SNAP_HOUR = 0;
    std::uint8_t GTM_SNAP_MINUTE = 0;
    std::uint8_t GTM_SNAP_SECOND = 0;

    std::uint8_t DEVICE_INDEX = 0;

    // The depth model applied to the record this configuration opens, if
    // any. Not part of the text form or the device page: record files keep
    // it in their companion file (DepthCompanion.h). Reading a text form or
    // a page, and SetDefaults, clear it; CopyFrom copies it.
    std::optional<DepthCalibration> Calibration;

    // ---- Operations ----

    // The factory configuration; ConfigNumber and ConfigIndex become n.
    // DEVICE_INDEX is left as it is.
    void SetDefaults(std::uint16_t n);
    bool IsValid() const;

    // A page is erased flash when one of the bytes the instrument always
    // programs still holds 0xFF.
    static bool PageLooksErased(std::span<const std::uint8_t, kConfigPageSize> page);
    // Fills the record from a configuration page, or with SetDefaults(n) when
    // the page looks erased.
    void UnpackDevicePage(std::span<const std::uint8_t, kConfigPageSize> page, std::uint16_t n);
    // Writes the record into a page (cleared first); normalises NameBytes.
    void PackDevicePage(std::span<std::uint8_t, kConfigPageSize> page);
    // The page PackDevicePage would write, leaving the record as it is: two
    // configurations the instrument cannot tell apart have the same page.
    std::array<std::uint8_t, kConfigPageSize> DevicePage() const;

    // Copies every field except DEVICE_INDEX and EnvelopeFunction; null does nothing.
    void CopyFrom(const TPetravoxConfigCell* source);
    void CopyFrom(const TPetravoxConfigCell& source) { CopyFrom(&source); }

    // Sets Name (Windows-1251 bytes, cut to 22) and NameBytes together.
    void SetName(std::string_view bytes1251);
    // Name for display, as UTF-8, and set from an edited UTF-8 text
    // (characters outside Windows-1251 become '?').
    std::string NameUtf8() const;
    void SetNameUtf8(std::string_view utf8);

    // The 161-line text form. WriteText writes it at the writer's current
    // position and ReadText reads it from the reader's current position, so the
    // record files that open with a configuration continue after it.
    // ReadText returns 0, or 2 (nothing changed) when the version is not 1;
    // a value that is not an integer, or a form cut short, throws
    // ConversionError naming the file and line; fields read before it keep
    // their new values.
    void WriteText(TextFileWriter& out) const;
    void WriteText(std::string& out) const;  // appends the same bytes
    int ReadText(TextLineReader& in);
    // The line of the text form (1..161) that holds the field named `key`
    // ("BAND_LAST_ASCAN", with or without its colon); 0 for no such field.
    static int TextLineOf(std::string_view key);

    // .ctf files: one or more text forms back to back.
    int SaveToFile(const std::string& fileName) const;       // 0; FileError on failure
    int LoadFromFile(const std::string& fileName);           // code of ReadText
    static std::uint8_t CountFileRecords(const std::string& fileName);  // complete records, at most 255
    int LoadFileRecord(const std::string& fileName, std::uint8_t k);    // 3: k = 0, 4: no record k

    // Scale fields from GEN_INDEX_MARK_MKS and OBJ_USONIC_VELOCITY.
    void RecalcScale();
    AcquisitionParameterBlock BuildParameterBlock() const;
};

// The depth model of the record this configuration opens: its calibration
// while that holds, else the configuration's velocity without a time zero.
DepthModel DepthOf(const TPetravoxConfigCell& config);
// Applies a model over the configuration's current velocity (nothing else changes).
void SetCalibration(TPetravoxConfigCell& config, const DepthModel& model);

// The eleven-line summary used as the hint of record windows (lines joined by
// "\r"); empty for an absent configuration.
std::string ConfigSummaryText(const TPetravoxConfigCell* config);
// One summary line: label, 45 − |label| − |value| spaces (none when that is
// not positive), value. Lengths count characters of the UTF-8 texts.
std::string SummaryLine(const std::string& label, const std::string& value);

}  // namespace calderix
