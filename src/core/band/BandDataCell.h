#pragma once
// A band (B-scan): a line of A-scans recorded at equal steps along the
// surface, under one configuration, with the band filters chosen for it and a
// little view state. It reads and writes the .btf file, and a map is a stack
// of bands, one per map row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"

namespace calderix {

enum class SegyExportResult;

// One chosen band filter: the plug-in's BScanFilterFunction, its file name and
// its index in the filter dialog's list. (The plain function type carries the
// name TBScanFilterFunction in the plug-in contract.)
struct TBScanFilterEntry {
    BScanFilterCall Function;
    std::string FileName;
    std::uint8_t Index = 0;
};

class TBandDataCell {
public:
    TBandDataCell() = default;
    TBandDataCell(const TBandDataCell&) = delete;
    TBandDataCell& operator=(const TBandDataCell&) = delete;
    TBandDataCell(TBandDataCell&&) noexcept = default;
    TBandDataCell& operator=(TBandDataCell&&) noexcept = default;

    // The columns of the band; A-scan i has Number i and SamplesPerAScan
    // samples. Their samples live in one block of the band, and they share
    // the band's configuration.
    std::vector<TSingleAScanDataCell> AScans;
    std::vector<TBScanFilterEntry> Filters;
    std::shared_ptr<TPetravoxConfigCell> Config;
    std::int16_t BandNumber = 0;
    std::uint16_t SamplesPerAScan = 0;
    std::uint16_t AScanCount = 0;
    std::int16_t FirstVisible = 0;
    double CurrentDepth = 0.0;
    double CurrentAmplitude = 0.0;

    // Creates Config when there is none; copies source into it when given.
    void AttachConfig(const TPetravoxConfigCell* source = nullptr);
    // C fresh A-scans of L zero samples (A-scan i numbered i), sharing Config.
    // Sizes that would need an unreasonable amount of memory throw
    // MemoryLimitError(kRecordMemoryErrorText) before anything changes.
    void Resize(std::uint16_t samplesPerAScan, std::uint16_t ascanCount, std::int16_t number);
    // Frees every A-scan, empties Filters, releases Config.
    void Clear();
    // Every A-scan refers to Config.
    void ShareConfig();
    void CopyFrom(const TBandDataCell* source);
    void CopyFrom(const TBandDataCell& source) { CopyFrom(&source); }
    void RestoreAll();
    void ZeroAll();

    // ---- Processing ----
    // RestoreAll, then every A-scan through the configuration's EnvelopeFunction.
    void ApplyEnvelope();
    // The chosen band filters, in list order, on one buffer of all A-scans.
    void ApplyFilters();
    // The representation chosen in the representation dialog: GEN_SIGNAL_TYPE
    // becomes `signalType`; types 0–2 restore the received samples, type 3
    // takes their envelope through `envelope`; the band filters then run.
    void ApplyRepresentation(std::uint8_t signalType, const FilterCall& envelope);

    // ---- Text form and the .btf file ----
    void WriteSamples(TextFileWriter& out) const;
    void ReadSamples(TextLineReader& in);
    // 0, or 1 without configuration (the file is then not touched). Write
    // failures throw FileError and leave an older file intact.
    int SaveToFile(const std::string& fileName) const;
    // 0 or the configuration reader's code (2: version); the band is then unchanged.
    int LoadFromFile(const std::string& fileName);
    // Records in the file, modulo 256; the band is not changed.
    std::uint8_t CountFileRecords(const std::string& fileName) const;
    // Sample lines that follow the configuration of one record in a .btf file.
    static std::size_t FileSampleLines(const TPetravoxConfigCell& config);
    // What a record's configuration makes of it, for messages about a file
    // that cannot hold it: "200 A-scans of 2048 samples (BAND_LAST_ASCAN at
    // line 36, ASCAN_PIXEL_LENGTH at line 59)", the lines counted from the
    // record's first line `firstLine`.
    static std::string FileRecordShape(const TPetravoxConfigCell& config, std::int64_t firstLine = 1);
    // 0; 3 for k = 0; 4 when the file ends before record k; 2 when record k's
    // version line is not 1.
    int LoadFileRecord(const std::string& fileName, std::uint8_t k);

    // ---- Gain, data copy, exports ----
    // L + 1 linear gain factors of the configuration's time-gain curve.
    std::vector<double> GainFactors(std::size_t L) const;
    // Sample rows, one value per A-scan: TAB after each value, LF after the
    // last of a row. Magnitudes for types 0 and 1, signed for 2, empty otherwise.
    std::string CopyDataToClipboard() const;
    // Every A-scan in order with WriteBinarySamples; nothing (no file) without
    // configuration, A-scans or samples.
    void ExportBinary(const std::string& fileName, bool reversed) const;
    // SamplesPerAScan × AScanCount values round(sample × g / 4), held to
    // −128…127, trace after trace: what the SEG-Y library receives.
    std::vector<std::int8_t> SegyData() const;
    // Through Lib/Quillet.so of programFolder (the program's own folder when empty).
    SegyExportResult ExportSegy(const std::string& fileName, const std::string& programFolder = {}) const;

private:
    friend class TMapDataCell;
    // Sizes the band with A-scans whose samples live in `block`: current
    // samples from `current`, received samples from `original`.
    void ResizeOn(std::uint16_t samplesPerAScan, std::uint16_t ascanCount, std::int16_t number,
                  const std::shared_ptr<SampleBlock>& block, std::int32_t* current, std::int32_t* original);
    void LoadRecordSamples(TextLineReader& in, const TPetravoxConfigCell& config, std::int16_t number);
};

// The acquisition parameter block, or zeros without configuration.
AcquisitionParameterBlock ParameterBlockOf(const TPetravoxConfigCell* config);

}  // namespace calderix
