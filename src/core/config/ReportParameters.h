#pragma once
// The acquisition parameters that the printed reports list: caption and
// value text of each, from a configuration and the current language.
#include <string>
#include <vector>

namespace calderix {

class TPetravoxConfigCell;

enum class ReportParameterKind {
    ConfigName,      // 230: Name
    ProbeType,       // 51: text 53 (PRB_TYPE ≠ 0) or 52
    ProbeFrequency,  // 54: ProbeFrequencyTable text of PRB_FREQ_INDEX, kHz (67)
    ProbeDelay,      // 55: PRB_DELAY, µs (58)
    PulseVoltage,    // 60: PulseVoltageTable of ANL_ZONDER_VOLTAGE_INDEX, V (69)
    PulsePeriods,    // 61: ANL_ZONDER_PERIODS_QUANT, one decimal
    Velocity,        // 56: the velocity depths are computed with (OBJ_USONIC_VELOCITY, or the
                     // record's calibration with ± two standard uncertainties), m/s (68)
    SweepRange,      // 217: SweepRangeTable text of GEN_INDEX_MARK_MKS
    ScaleUnit,       // 57: text 59 (ASCAN_SCALE_DIMENSION ≠ 0) or 58
    Gain,            // 216, ", ", 108: ANL_ATTENUATOR_COUNT1
    RefreshRate,     // 62: SYS_REFRESH_FREQ, Hz (70)
    Filter,          // 63: text 65 (ANL_FILTER_BAND_INDEX ≠ 0) or 64
    Averaging,       // 66: AveragingTable of ANL_AVERAGER_INDEX
    BandStep,        // 224, ", ", 225: BAND_STEP
    BandLength,      // 226, ", ", 227: A-scan count × BAND_STEP / 1000, two decimals
    MapVerticStep,   // 229, ", ", 225: MAP_VERTIC_STEP
    MapHorizStep,    // 228, ", ", 225: MAP_HORIZ_STEP
    TimeZero,        // 530: the record's time zero, µs (58), with ± two standard uncertainties
    DepthFrom,       // 531: where the velocity and time zero came from
};

// Values carry their unit as the configuration table shows them (kHz, µs,
// m/s, V, Hz); rows whose caption names the unit (gain, sweep range, steps,
// band length) keep the bare number.
struct ReportParameter {
    std::string caption;
    std::string value;
};

// aScanCount is read only by BandLength. The reports add the TimeZero row,
// and the DepthFrom row or line, only for a calibrated record
// (DepthOf(config).Calibrated()), so a record nobody calibrated prints as before.
ReportParameter ReportParameterOf(ReportParameterKind kind, const TPetravoxConfigCell& config, int aScanCount = 0);

// v with exactly `decimals` decimals and a point, whatever the locale.
std::string FixedText(double v, int decimals);

}  // namespace calderix
