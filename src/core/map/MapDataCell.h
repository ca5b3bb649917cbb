#pragma once
// A map: a rectangular grid of A-scans taken point by point over a surface
// under one configuration, held as a stack of band rows. It reads and writes
// the .mtf file, runs the filter passes of the map window and produces the
// text copies and exports of the map.
//
// All samples of a map live in two contiguous runs (current and received,
// row-major node order, samples contiguous per node), which is also the order
// of the file and of the plug-in buffers: the largest map the instrument holds
// (88 × 202 nodes of 1600 samples) loads, saves and filters in a few passes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/band/BandDataCell.h"

namespace calderix {

// One chosen whole-map filter: the plug-in's MapFilterFunction, its file name
// and its index in the dialog's list.
struct TMapFilterEntry {
    MapFilterCall Function;
    std::string FileName;
    std::uint8_t Index = 0;
};

class TMapDataCell;

// The whole-map filter pass taken apart so that long filter work can run
// away from the map and be abandoned: the job packs the raw samples of the
// map (what ResetSamples would restore) and its filter list, runs the
// filters one by one on its own buffer, and only Commit writes the result
// into a map. A job that is dropped leaves the map as it was.
class MapFilterJob {
public:
    explicit MapFilterJob(const TMapDataCell& map);
    std::size_t FilterCount() const { return filters_.size(); }
    // Runs filter i of the list (an entry without a function is skipped).
    void RunFilter(std::size_t i);
    // ResetSamples, then, when the list is not empty, the filtered samples
    // into the current samples: what ApplyMapFilters leaves.
    void Commit(TMapDataCell& map) const;

private:
    std::vector<TMapFilterEntry> filters_;
    std::vector<std::int8_t> buffer_;
    AcquisitionParameterBlock block_{};
    std::uint16_t samples_ = 0, columns_ = 0, rows_ = 0;
    bool sized_ = false;
};

// What a filter pass of a map is about to change, kept so the pass can be
// undone: the current samples of one row (a B-section), one column (a
// D-section) or the whole map, and the three filter lists.
struct MapSamplesKept {
    enum class Part { All, Row, Column };
    Part part = Part::All;
    std::size_t index = 0;
    std::vector<std::int32_t> samples;
    std::vector<TMapFilterEntry> mapFilters;
    std::vector<TBScanFilterEntry> bSectionFilters, dSectionFilters;
};

class TMapDataCell {
public:
    TMapDataCell() = default;
    TMapDataCell(const TMapDataCell&) = delete;
    TMapDataCell& operator=(const TMapDataCell&) = delete;
    TMapDataCell(TMapDataCell&&) noexcept = default;
    TMapDataCell& operator=(TMapDataCell&&) noexcept = default;

    // Row r holds the A-scans of columns 0..ColumnCount-1. Rows and A-scans
    // share the map's configuration.
    std::vector<TBandDataCell> Rows;
    std::vector<TMapFilterEntry> MapFilters;
    std::vector<TBScanFilterEntry> BSectionFilters;
    std::vector<TBScanFilterEntry> DSectionFilters;
    std::shared_ptr<TPetravoxConfigCell> Config;
    std::int16_t RecordNumber = 0;
    std::uint16_t SampleCount = 0;
    std::uint16_t ColumnCount = 0;
    std::uint16_t RowCount = 0;
    double CurrentDepth = 0.0;
    double CurrentAmplitude = 0.0;

    // A-scan of grid node (row, column).
    TSingleAScanDataCell& Node(std::size_t row, std::size_t column) { return Rows[row].AScans[column]; }
    const TSingleAScanDataCell& Node(std::size_t row, std::size_t column) const { return Rows[row].AScans[column]; }

    // A fresh grid of zero samples (replacing any previous one; Config stays).
    // Sizes that would need an unreasonable amount of memory throw
    // MemoryLimitError(kRecordMemoryErrorText) before anything changes.
    void SetSize(std::uint16_t sampleCount, std::uint16_t columnCount, std::int16_t recordNumber,
                 std::uint16_t rowCount);
    void Clear();
    void ZeroSamples();
    void SetConfig(const TPetravoxConfigCell* source = nullptr);
    void LinkConfig();
    // Makes this map a copy of source: current and received samples take the
    // source's current samples; the configuration is copied, filters are not.
    void Assign(const TMapDataCell* source);
    void Assign(const TMapDataCell& source) { Assign(&source); }
    // True when any of the first SampleCount / 2 + 1 current samples is not 0.
    bool IsMeasuredNode(const TSingleAScanDataCell& ascan) const;
    // The current samples and filter lists a pass over `part` (row or column
    // `index`) is about to change, and putting them back.
    MapSamplesKept KeepSamples(MapSamplesKept::Part part, std::size_t index = 0) const;
    void RestoreSamples(const MapSamplesKept& kept);

    // ---- The .mtf file ----
    // 0, or 1 without configuration (nothing written). Write failures throw
    // FileError and leave an older file intact.
    int SaveToFile(const std::string& path) const;
    // 0, or 2 when the version line is not 1 (the map is then unchanged).
    // A configuration value that is not an integer throws ConversionError.
    int LoadFromFile(const std::string& path);
    // Records in the file, modulo 256; the map is not changed.
    std::uint8_t CountFileRecords(const std::string& path) const;
    // Sample lines that follow the configuration of one record in a .mtf file.
    static std::size_t FileSampleLines(const TPetravoxConfigCell& config);
    // "13 × 15 A-scans of 2048 samples (MAP_VERTIC_POINTS_QUAN at line 28, …)",
    // the lines counted from the record's first line `firstLine`.
    static std::string FileRecordShape(const TPetravoxConfigCell& config, std::int64_t firstLine = 1);
    // 0; 3 for k = 0; 4 when the file ends before record k; 2 when record k's
    // version line is not 1.
    int LoadFileRecord(const std::string& path, std::uint8_t k);

    // ---- Filter passes: each starts again from the received samples ----
    double GainFactor(std::size_t k) const;
    void ResetSamples();
    void ApplyEnvelope();
    void ApplyMapFilters();
    void ApplyBSectionFilters(std::size_t row);
    void ApplyBSectionFiltersToAll();
    void ApplyDSectionFilters(std::size_t column);
    void ApplyDSectionFiltersToAll();
    // A signal representation change: GEN_SIGNAL_TYPE becomes `signalType`;
    // types 0–2 reset the samples, type 3 takes the envelope through `envelope`.
    void ApplyRepresentation(std::uint8_t signalType, const FilterCall& envelope);

    // ---- Text copies (LF line ends, TAB between values) ----
    std::string CopyPlanData(std::size_t depth) const;
    std::string CopyBSectionData(std::size_t row) const;
    std::string CopyDSectionData(std::size_t column) const;

    // ---- Exports ----
    void ExportBinary(const std::string& path, bool reversed) const;
    // R·C·N values round(sample k × GainFactor(k) / 4), held to −128…127, at
    // index N·(c + r·C) + k: what the SEG-Y library receives.
    std::vector<std::int8_t> SegyData() const;
    SegyExportResult ExportSegy(const std::string& path, const std::string& programFolder = {}) const;

private:
    friend class MapFilterJob;
    bool Sized() const { return Config && RowCount && ColumnCount && SampleCount && Rows.size() == RowCount; }
    // Start of the current (or received) samples when every node still lies
    // in place in the map's block; null otherwise.
    std::int32_t* ContiguousSamples(bool original) const;
    void ReadGridSamples(TextLineReader& in);
    void LoadRecord(TextLineReader& in, const TPetravoxConfigCell& config, std::int16_t number);
    void FilterBSection(std::size_t row, const AcquisitionParameterBlock& block);
    void FilterDSection(std::size_t column, const AcquisitionParameterBlock& block);

    std::shared_ptr<SampleBlock> block_;
};

}  // namespace calderix
