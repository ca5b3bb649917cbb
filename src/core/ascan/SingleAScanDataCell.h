#pragma once
// One A-scan: a run of signed samples, one per microsecond, with the
// configuration under which it was taken, its filter chain and its number.
// It is the record of the A-scan window and the element of bands, maps and
// array combinations, and it reads and writes the .dtf file.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ascan/SampleArray.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/plugins/PluginContract.h"

namespace calderix {

enum class SegyExportResult;
class TextFileWriter;
class TextLineReader;

// One element of an A-scan's filter chain: the plug-in's FilterFunction, its
// file name and its position in the filter dialog's list. Element 0 runs first.
struct TAScanFilterFunction {
    FilterCall Function;
    std::string FileName;
    std::uint8_t Index = 0;
};

// Byte size of the instrument's A-scan sample page (at most 2048 samples).
inline constexpr std::size_t kAScanSamplePageSize = 4096;

class TSingleAScanDataCell {
public:
    TSingleAScanDataCell() = default;
    // Records are handed over with CopyFrom; moving keeps everything.
    TSingleAScanDataCell(const TSingleAScanDataCell&) = delete;
    TSingleAScanDataCell& operator=(const TSingleAScanDataCell&) = delete;
    TSingleAScanDataCell(TSingleAScanDataCell&&) noexcept = default;
    TSingleAScanDataCell& operator=(TSingleAScanDataCell&&) noexcept = default;

    // The samples as shown: filters and representations work on these.
    SampleArray Samples;
    // The samples as received or read; Samples are restored from them.
    SampleArray OriginalSamples;
    // The configuration. A single A-scan owns its own; the A-scans of a band,
    // map or combination share their container's and keep it alive without
    // owning it (ReleaseData only drops the reference).
    std::shared_ptr<TPetravoxConfigCell> Config;
    std::vector<TAScanFilterFunction> Filters;
    std::int16_t Number = 0;
    std::uint16_t SampleCount = 0;
    double PeakPosition = 0.0;
    std::int32_t PeakAmplitude = 0;

    // Peak fields to 0, Number = number, both arrays to `count` samples (the
    // kept part keeps its values, new samples are 0).
    void Resize(std::uint16_t count, std::int16_t number);
    // Gives the record a configuration when it has none, then copies source
    // into it, or applies SetDefaults(0) when source is null.
    void AttachConfig(const TPetravoxConfigCell* source);
    // Decodes the instrument's sample page (low byte first, 10 + s significant
    // bits for 2^s averaged acquisitions) into both arrays. Decoding stops at
    // the end of the page; samples beyond it keep their values.
    void UnpackSamplePage(std::span<const std::uint8_t> page);
    void RestoreOriginal();
    void ZeroSamples();
    // Frees both arrays and the filter chain, forgets the configuration.
    void ReleaseData();
    // Makes this record a copy of source: both arrays take source's current
    // Samples, the configuration is copied; filters and peak are not.
    void CopyFrom(const TSingleAScanDataCell* source);
    void CopyFrom(const TSingleAScanDataCell& source) { CopyFrom(&source); }

    // The sample lines of the text form.
    void WriteSamplesText(TextFileWriter& out) const;
    void ReadSamplesText(TextLineReader& in);

    // The .dtf file. SaveToFile returns 0, or 1 without configuration (the file
    // is then not touched); write failures throw FileError and leave an older
    // file intact. The readers return the codes of RecordFileCode; an unreadable
    // file throws FileError, a damaged configuration block ConversionError.
    int SaveToFile(const std::string& fileName) const;
    // Number of records in the file, modulo 256. Counts on a scratch record.
    std::uint8_t CountFileRecords(const std::string& fileName);
    // Sample lines that follow the configuration of one record in a .dtf file.
    static std::size_t FileSampleLines(const TPetravoxConfigCell& config);
    // "2048 samples (ASCAN_PIXEL_LENGTH at line 59)", the line counted from
    // the record's first line `firstLine`.
    static std::string FileRecordShape(const TPetravoxConfigCell& config, std::int64_t firstLine = 1);
    int LoadFromFile(const std::string& fileName);
    int LoadFileRecord(const std::string& fileName, std::uint8_t k);

    // ---- Processing ----
    // Runs the filter chain over Samples through the 8-bit plug-in buffer.
    void ApplyFilters();
    // RestoreOriginal, then replaces Samples by the envelope computed by the
    // configuration's EnvelopeFunction (nothing more when it is not set).
    void ApplyEnvelope();
    // The representation chosen in the signal view dialog: GEN_SIGNAL_TYPE
    // becomes `signalType`; types below 3 show the received signal again
    // (the filters are dropped until chosen anew), type 3 the envelope of the
    // received signal through `envelope`.
    void ApplyRepresentation(std::uint8_t signalType, const FilterCall& envelope);

    // ---- Exports and data copy ----
    // Appends 2 × SampleCount bytes: round(sample × gain) held to 16 bits, the
    // high byte first unless reversed.
    void WriteBinarySamples(TextFileWriter& file, bool reversed) const;
    void WriteBinarySamples(std::string& out, bool reversed) const;
    // Create the file and write one A-scan (nothing without configuration or
    // samples). Failures throw FileError.
    void ExportBinary(const std::string& fileName, bool reversed) const;
    // "index;value" or "depth;value" lines; decimalSeparator is the system's.
    void ExportCsv(const std::string& fileName, char decimalSeparator = '.') const;
    // The SEG-Y export through Lib/Quillet.so of programFolder (the program's
    // own folder when empty). Nothing is written without configuration or
    // samples, or when the library is missing (see the result).
    SegyExportResult ExportSegy(const std::string& fileName, const std::string& programFolder = {}) const;
    // The one-trace data the SEG-Y library receives.
    std::vector<std::int8_t> SegyTrace() const;
    // The text the data copy command places on the clipboard.
    std::string CopyDataToClipboard() const;
};

// Per-sample gain factors g_0 … g_count of the configuration's time-gain curve
// (count + 1 values); all 1 when the curve is off.
std::vector<double> TvgGainCurve(const TPetravoxConfigCell& config, std::size_t count);

// round(sample × gain) with the product formed in extended precision, held to
// the int32 range (a damaged curve can give enormous factors).
std::int32_t GainedValue(std::int32_t sample, double gain);
// Sample div 4 toward zero, held to −128…127, for the plug-in buffers.
std::int8_t PluginByte(std::int32_t sample);

// Tab-separated text of A-scans side by side, one line per depth below
// `depthCount`: the gained sample of each trace at that depth (0 past its
// end), as magnitudes for signal types 0 and 1. `gain` holds at least
// depthCount factors.
std::string SectionText(int signalType, const std::vector<double>& gain, std::size_t depthCount,
                        std::span<const SampleArray* const> traces);

}  // namespace calderix
