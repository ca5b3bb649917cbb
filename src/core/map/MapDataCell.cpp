#include "core/map/MapDataCell.h"

#include <algorithm>
#include <cstring>

#include "core/common/Errors.h"
#include "core/config/DepthCompanion.h"
#include "core/common/Rounding.h"
#include "core/common/TextFile.h"
#include "core/config/RecordTextFile.h"
#include "core/common/NativeFile.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/SegyLibrary.h"

namespace calderix {

namespace {

// The first factor is widened so that the whole product is computed in std::size_t; 10 rows of 20
// columns with 500 samples need 100000 sample lines.
std::size_t MapLines(const TPetravoxConfigCell& c) {
    return std::size_t{c.MAP_VERTIC_POINTS_QUAN} * c.MAP_HORIZ_POINTS_QUAN * c.ASCAN_PIXEL_LENGTH;
}

// Sample div 4 held to the byte range, over a run of samples.
void PackRun(const std::int32_t* in, std::int8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = PluginByte(in[i]);
}
// The division by 4 and the clamp in PackRun cannot be undone here, so a trip through a filter
// coarsens the samples even if the filter changes nothing.
void UnpackRun(const std::int8_t* in, std::int32_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = UnpackSample(in[i]);
}

void AppendValue(std::string& text, std::int64_t v, bool last) {
    AppendInt(text, v);
    text += last ? '\n' : '\t';
}

}  // namespace

// ---- Sizing and ownership ----------------------------------------------------------

void TMapDataCell::SetSize(std::uint16_t sampleCount, std::uint16_t columnCount, std::int16_t recordNumber,
                           std::uint16_t rowCount) {
    // The size is checked before the block is allocated, and the new rows are built in locals. If
    // anything here throws, the map still has its old grid.
    const std::size_t nodes = std::size_t{rowCount} * columnCount;
    CheckRecordSize(nodes, sampleCount, kRecordMemoryErrorText);
    const std::size_t total = nodes * sampleCount;
    // Twice the total, for the current and the original half. With 2 rows, 3 columns and 4 samples
    // the total is 24: row 1 has its current samples at offset 12 and its originals at 36.
    auto block = SampleBlock::Allocate(2 * total);
    std::vector<TBandDataCell> rows(rowCount);
    const std::size_t rowSamples = std::size_t{columnCount} * sampleCount;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].Config = Config;
        rows[r].ResizeOn(sampleCount, columnCount, static_cast<std::int16_t>(r), block,
                         block->data() + r * rowSamples, block->data() + total + r * rowSamples);
    }
    // From here on there are only moves and plain assignments, so the rows, the block and the
    // stored dimensions change together. The old rows are replaced before the map lets go of the
    // block they were laid on.
    Rows = std::move(rows);
    block_ = std::move(block);
    SampleCount = sampleCount;
    ColumnCount = columnCount;
    RowCount = rowCount;
    RecordNumber = recordNumber;
}

// This also empties the three filter lists and lets go of the configuration. A caller that wants
// to keep the configuration must hold its own reference, as ReadMap does.
void TMapDataCell::Clear() {
    Rows.clear();  // rows and A-scans only drop their reference to Config
    block_.reset();
    MapFilters.clear();
    BSectionFilters.clear();
    DSectionFilters.clear();
    RowCount = ColumnCount = SampleCount = 0;
    Config.reset();
}

void TMapDataCell::ZeroSamples() {
    for (auto& row : Rows) row.ZeroAll();
}

// Values are copied into the existing object and the pointer stays the same, so rows and A-scans
// already linked to it see the change. A null source only makes sure that a configuration exists.
void TMapDataCell::SetConfig(const TPetravoxConfigCell* source) {
    if (!Config) Config = std::make_shared<TPetravoxConfigCell>();
    if (source && source != Config.get()) Config->CopyFrom(source);
}

void TMapDataCell::LinkConfig() {
    if (!Config) return;
    // The smaller of the configured and the real size is used, since the two can differ: with 10
    // rows configured and 8 present, 8 are linked; with 5 configured, the last 3 keep the
    // configuration they had.
    const std::size_t rows = std::min<std::size_t>(Config->MAP_VERTIC_POINTS_QUAN, Rows.size());
    for (std::size_t r = 0; r < rows; ++r) {
        auto& row = Rows[r];
        row.Config = Config;
        const std::size_t cols = std::min<std::size_t>(Config->MAP_HORIZ_POINTS_QUAN, row.AScans.size());
        for (std::size_t c = 0; c < cols; ++c) row.AScans[c].Config = Config;
    }
}

// A null or empty source, or the map itself, leaves this map unchanged.
void TMapDataCell::Assign(const TMapDataCell* source) {
    if (!source || source == this || source->Rows.empty() || source->RowCount == 0 || source->ColumnCount == 0)
        return;
    // The rows are copied in place only when the whole grid has the same shape;
    // a different column count is sized afresh so every row keeps ColumnCount A-scans.
    if (!(Rows.size() == source->Rows.size() && RowCount == source->RowCount &&
          ColumnCount == source->ColumnCount && SampleCount == source->SampleCount)) {
        Clear();
        // Clear has just dropped the configuration, and SetSize copies the pointer into the new
        // rows, so one must be in place between the two calls.
        SetConfig(source->Config.get());
        SetSize(source->SampleCount, source->ColumnCount, source->RecordNumber, source->RowCount);
    }
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        auto& row = Rows[r];
        const auto& from = source->Rows[r];
        const std::size_t cols = std::min(row.AScans.size(), from.AScans.size());
        for (std::size_t c = 0; c < cols; ++c) {
            auto& d = row.AScans[c];
            // The source's current samples go into both the current and the original samples here.
            // Whatever filtering the source showed becomes the copy's baseline, and a later
            // ResetSamples returns to that.
            const auto& s = from.AScans[c].Samples;
            const std::size_t n = std::min({s.size(), d.Samples.size(), d.OriginalSamples.size()});
            std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), d.Samples.begin());
            std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), d.OriginalSamples.begin());
        }
    }
    // Needed for the path that kept the grid, where the configuration has not been copied yet.
    SetConfig(source->Config.get());
    LinkConfig();
}

// Only the first half of the trace plus one sample decides: with 500 samples, indexes 0 to 250. A
// node whose only non-zero values lie deeper counts as not measured.
bool TMapDataCell::IsMeasuredNode(const TSingleAScanDataCell& ascan) const {
    const std::size_t n = std::min<std::size_t>(SampleCount / 2 + 1, ascan.Samples.size());
    return std::any_of(ascan.Samples.begin(), ascan.Samples.begin() + static_cast<std::ptrdiff_t>(n),
                       [](std::int32_t v) { return v != 0; });
}

// Returns the start of the wanted half only if each A-scan still lies exactly at its place in the
// block, otherwise null. Callers use the pointer for one pass over the whole grid and must keep a
// node-by-node path for null.
std::int32_t* TMapDataCell::ContiguousSamples(bool original) const {
    if (!block_ || !Sized()) return nullptr;
    const std::size_t N = SampleCount, total = std::size_t{RowCount} * ColumnCount * N;
    if (block_->size() != 2 * total) return nullptr;
    std::int32_t* base = block_->data() + (original ? total : 0);
    std::size_t index = 0;
    for (const auto& row : Rows) {
        if (row.AScans.size() != ColumnCount) return nullptr;
        for (const auto& a : row.AScans) {
            const auto& s = original ? a.OriginalSamples : a.Samples;
            // Node (r, c) must start at (r * ColumnCount + c) * N within its half. One A-scan with
            // storage of its own or another length is enough to rule out the single pass.
            if (s.data() != base + index * N || s.size() != N) return nullptr;
            ++index;
        }
    }
    return base;
}

// ---- The .mtf file ------------------------------------------------------------------

int TMapDataCell::SaveToFile(const std::string& path) const {
    if (!Config) return kRecordNoConfig;
    TextFileWriter w(path);
    Config->WriteText(w);
    if (RowCount && ColumnCount && SampleCount) {
        if (const std::int32_t* all = ContiguousSamples(false))
            w.Values(all, std::size_t{RowCount} * ColumnCount * SampleCount);
        else
            for (const auto& row : Rows)
                for (const auto& a : row.AScans) a.WriteSamplesText(w);
    }
    w.Commit();
    WriteDepthCompanion(path, Config.get());
    return kRecordOk;
}

void TMapDataCell::ReadGridSamples(TextLineReader& in) {
    if (std::int32_t* current = ContiguousSamples(false)) {
        // The file's order is the block's order: one pass straight into it.
        const std::size_t total = std::size_t{RowCount} * ColumnCount * SampleCount;
        // The current and the original samples fill side by side; the
        // system clears their fresh pages on another thread meanwhile.
        const BlockPrefault prefault(block_, 2);
        in.ReadIntLines(current, total, ContiguousSamples(true));
        return;
    }
    for (auto& row : Rows)
        for (auto& a : row.AScans) a.ReadSamplesText(in);
}

void TMapDataCell::LoadRecord(TextLineReader& in, const TPetravoxConfigCell& config, std::int16_t number) {
    // Refused before anything changes when the sizes are absurd or the file
    // cannot hold the samples the record claims. Nodes without samples hold
    // nothing: such a map has no nodes, rather than millions of empty A-scans.
    // A file too short for the record names the record's counts and their
    // lines: a damaged count is the usual cause, not memory.
    const bool empty = config.ASCAN_PIXEL_LENGTH == 0;
    const std::int64_t first = in.LineNumber() - kConfigTextLines + 1;
    in.RequireLines(MapLines(config), ("The map record of " + FileRecordShape(config, first)).c_str());
    CheckRecordSize(empty ? 0 : std::size_t{config.MAP_VERTIC_POINTS_QUAN} * config.MAP_HORIZ_POINTS_QUAN,
                    config.ASCAN_PIXEL_LENGTH, kRecordMemoryErrorText);
    Rows.clear();
    block_.reset();
    SetConfig();
    *Config = config;
    SetSize(config.ASCAN_PIXEL_LENGTH, empty ? 0 : config.MAP_HORIZ_POINTS_QUAN, number,
            empty ? 0 : config.MAP_VERTIC_POINTS_QUAN);
    LinkConfig();
    ReadGridSamples(in);
}

int TMapDataCell::LoadFromFile(const std::string& path) {
    TextLineReader r(path);
    TPetravoxConfigCell config;
    if (Config) config = *Config;
    const int code = config.ReadText(r);
    if (code != 0) return code;
    config.ConfigNumber = 0;
    LoadRecord(r, config, 0);
    if (Config) ReadDepthCompanion(path, 1, *Config);
    return kRecordOk;
}

std::size_t TMapDataCell::FileSampleLines(const TPetravoxConfigCell& config) { return MapLines(config); }

std::string TMapDataCell::FileRecordShape(const TPetravoxConfigCell& config, std::int64_t firstLine) {
    return std::to_string(config.MAP_VERTIC_POINTS_QUAN) + " × " + std::to_string(config.MAP_HORIZ_POINTS_QUAN) +
           " A-scans of " + std::to_string(config.ASCAN_PIXEL_LENGTH) + " samples (" +
           ConfigFieldLines({"MAP_VERTIC_POINTS_QUAN", "MAP_HORIZ_POINTS_QUAN", "ASCAN_PIXEL_LENGTH"}, firstLine) + ")";
}

std::uint8_t TMapDataCell::CountFileRecords(const std::string& path) const {
    TextLineReader r(path);
    return CountTextRecords(r, TPetravoxConfigCell{}, MapLines);
}

int TMapDataCell::LoadFileRecord(const std::string& path, std::uint8_t k) {
    const int code =
        ReadTextRecord(path, Config.get(), k, MapLines, [this, k](TextLineReader& r, const TPetravoxConfigCell& c) {
            LoadRecord(r, c, static_cast<std::int16_t>(k - 1));
        });
    if (code == kRecordOk && Config) ReadDepthCompanion(path, k, *Config);
    return code;
}

// ---- Filter passes ---------------------------------------------------------------------

double TMapDataCell::GainFactor(std::size_t k) const {
    if (!Config) return 1.0;
    return TvgGainCurve(*Config, k)[k];
}

// Overwrites the current samples with the originals. One copy does it when both halves are in
// place in the block; otherwise each row restores its own A-scans.
void TMapDataCell::ResetSamples() {
    const std::int32_t* original = ContiguousSamples(true);
    std::int32_t* current = original ? ContiguousSamples(false) : nullptr;
    if (original && current) {
        std::memcpy(current, original, std::size_t{RowCount} * ColumnCount * SampleCount * sizeof(std::int32_t));
        return;
    }
    for (auto& row : Rows) row.RestoreAll();
}

void TMapDataCell::ApplyEnvelope() {
    // The reset comes before the checks, so without an envelope function the map ends up showing
    // its originals.
    ResetSamples();
    if (!Config || !Config->EnvelopeFunction || SampleCount == 0) return;
    const auto block = Config->BuildParameterBlock();
    std::vector<std::int8_t> bytes;
    for (auto& row : Rows)
        for (auto& a : row.AScans) {
            const std::size_t n = std::min<std::size_t>(SampleCount, a.Samples.size());
            if (n == 0) continue;
            bytes.resize(n);
            PackRun(a.Samples.data(), bytes.data(), n);
            // The envelope function is given the last index, not the count: 499 for 500 samples.
            // Empty A-scans were skipped above, so n - 1 cannot wrap.
            Config->EnvelopeFunction(bytes.data(), static_cast<std::uint16_t>(n - 1), block.data());
            UnpackRun(bytes.data(), a.Samples.data(), n);
        }
}

// The job works on its own copy of the filters, the parameters and the packed samples. The map's
// samples change only in Commit.
void TMapDataCell::ApplyMapFilters() {
    MapFilterJob job(*this);
    for (std::size_t i = 0; i < job.FilterCount(); ++i) job.RunFilter(i);
    job.Commit(*this);
}

MapFilterJob::MapFilterJob(const TMapDataCell& map) {
    sized_ = map.Sized();
    if (map.MapFilters.empty() || !sized_) return;
    filters_ = map.MapFilters;
    block_ = map.Config->BuildParameterBlock();
    samples_ = map.SampleCount;
    columns_ = map.ColumnCount;
    rows_ = map.RowCount;
    const std::size_t N = samples_, total = std::size_t{rows_} * columns_ * N;
    buffer_.resize(total);
    std::int8_t* b = buffer_.data();
    // Packing starts from the originals, so the result does not depend on what an earlier pass
    // left in the current samples.
    if (const std::int32_t* original = map.ContiguousSamples(true)) {
        PackRun(original, b, total);
    } else {
        std::size_t node = 0;
        // Each A-scan takes a slot of N bytes even if it holds fewer samples, which keeps later
        // nodes at the offsets the filters expect.
        for (const auto& row : map.Rows)
            for (const auto& a : row.AScans)
                PackRun(a.OriginalSamples.data(), b + N * node++, std::min(N, a.OriginalSamples.size()));
    }
}

void MapFilterJob::RunFilter(std::size_t i) {
    // An index past the end or an entry without a function is skipped and leaves the buffer as it
    // was.
    if (i >= filters_.size() || !filters_[i].Function) return;
    // Filters work in place on the one buffer, so each gets the output of the one before and their
    // order matters.
    filters_[i].Function(buffer_.data(), samples_, columns_, rows_, block_.data());
}

void MapFilterJob::Commit(TMapDataCell& map) const {
    // Done even when there is nothing to write back, so emptying the filter list and applying
    // again brings the originals back.
    map.ResetSamples();
    if (filters_.empty() || !sized_ || !map.Sized()) return;
    // The map may have been given another shape since the job was built. The result is then
    // dropped and the map stays at its restored originals.
    if (map.SampleCount != samples_ || map.ColumnCount != columns_ || map.RowCount != rows_) return;
    const std::size_t N = samples_;
    const std::int8_t* b = buffer_.data();
    if (std::int32_t* current = map.ContiguousSamples(false)) {
        UnpackRun(b, current, buffer_.size());
    } else {
        std::size_t node = 0;
        for (auto& row : map.Rows)
            for (auto& a : row.AScans) UnpackRun(b + N * node++, a.Samples.data(), std::min(N, a.Samples.size()));
    }
}

// Works on the current samples, so callers reset them first. The row is packed trace after trace,
// run through the whole filter list in place, and written back to the current samples only.
void TMapDataCell::FilterBSection(std::size_t row, const AcquisitionParameterBlock& block) {
    if (row >= Rows.size()) return;
    auto& ascans = Rows[row].AScans;
    const std::size_t N = SampleCount;
    std::vector<std::int8_t> b(N * ascans.size());
    for (std::size_t c = 0; c < ascans.size(); ++c)
        PackRun(ascans[c].Samples.data(), b.data() + N * c, std::min(N, ascans[c].Samples.size()));
    for (const auto& f : BSectionFilters)
        if (f.Function) f.Function(b.data(), SampleCount, static_cast<std::uint16_t>(ascans.size()), block.data());
    for (std::size_t c = 0; c < ascans.size(); ++c)
        UnpackRun(b.data() + N * c, ascans[c].Samples.data(), std::min(N, ascans[c].Samples.size()));
}

void TMapDataCell::FilterDSection(std::size_t column, const AcquisitionParameterBlock& block) {
    if (column >= ColumnCount) return;
    const std::size_t N = SampleCount;
    // The column's traces are spread over the rows, so they are gathered into one buffer first:
    // with 500 samples, row 3 starts at byte 1500. A row without this column keeps its slot,
    // filled with zeros, so the other rows stay in position.
    std::vector<std::int8_t> b(N * Rows.size());
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        if (column >= Rows[r].AScans.size()) continue;
        const auto& s = Rows[r].AScans[column].Samples;
        PackRun(s.data(), b.data() + N * r, std::min(N, s.size()));
    }
    for (const auto& f : DSectionFilters)
        if (f.Function) f.Function(b.data(), SampleCount, static_cast<std::uint16_t>(Rows.size()), block.data());
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        if (column >= Rows[r].AScans.size()) continue;
        auto& s = Rows[r].AScans[column].Samples;
        UnpackRun(b.data() + N * r, s.data(), std::min(N, s.size()));
    }
}

void TMapDataCell::ApplyBSectionFilters(std::size_t row) {
    // The whole map is reset, not just this row, so a row filtered by an earlier call goes back to
    // its originals.
    ResetSamples();
    if (BSectionFilters.empty() || !Sized()) return;
    FilterBSection(row, Config->BuildParameterBlock());
}

void TMapDataCell::ApplyBSectionFiltersToAll() {
    ResetSamples();
    if (BSectionFilters.empty() || !Sized()) return;
    // The parameter block is the same for every row, so it is built once for the whole pass.
    const auto block = Config->BuildParameterBlock();
    for (std::size_t r = 0; r < Rows.size(); ++r) FilterBSection(r, block);
}

void TMapDataCell::ApplyDSectionFilters(std::size_t column) {
    // As with the B-sections, columns filtered by an earlier call return to their originals, and
    // afterwards only the given column differs from them.
    ResetSamples();
    if (DSectionFilters.empty() || !Sized()) return;
    FilterDSection(column, Config->BuildParameterBlock());
}

void TMapDataCell::ApplyDSectionFiltersToAll() {
    ResetSamples();
    if (DSectionFilters.empty() || !Sized()) return;
    const auto block = Config->BuildParameterBlock();
    for (std::size_t c = 0; c < ColumnCount; ++c) FilterDSection(c, block);
}

void TMapDataCell::ApplyRepresentation(std::uint8_t signalType, const FilterCall& envelope) {
    if (!Config) return;
    Config->GEN_SIGNAL_TYPE = signalType;
    if (signalType == 3) {
        Config->EnvelopeFunction = envelope;
        ApplyEnvelope();
    } else {
        ResetSamples();
    }
}

// ---- Text copies ------------------------------------------------------------------------

std::string TMapDataCell::CopyPlanData(std::size_t depth) const {
    // Builds one horizontal slice: a line per row, with the columns separated by tabs. The text is
    // empty for an unsized map, a depth past the last sample or a type above 3.
    std::string text;
    if (!Sized() || depth >= SampleCount) return text;
    const int type = Config->GEN_SIGNAL_TYPE;
    if (type > 3) return text;
    const double g = GainFactor(depth);
    for (std::size_t r = 0; r < RowCount; ++r)
        for (std::size_t c = 0; c < ColumnCount; ++c) {
            const auto& s = Node(r, c).Samples;
            // A node too short for this depth writes 0, so the columns stay aligned.
            std::int64_t v = depth < s.size() ? GainedValue(s[depth], g) : 0;
            // Only type 2 keeps the sign; for types 0, 1 and 3 a value of -40 is written as 40.
            if (type != 2 && v < 0) v = -v;
            AppendValue(text, v, c + 1 == ColumnCount);
        }
    return text;
}

std::string TMapDataCell::CopyBSectionData(std::size_t row) const {
    std::string text;
    if (!Sized() || row >= RowCount) return text;
    const int type = Config->GEN_SIGNAL_TYPE;
    // Type 3 gives no text for sections, although CopyPlanData accepts it.
    if (type > 2) return text;
    std::vector<const SampleArray*> traces(ColumnCount);
    for (std::size_t c = 0; c < ColumnCount; ++c) traces[c] = &Node(row, c).Samples;
    return SectionText(type, TvgGainCurve(*Config, SampleCount), SampleCount, traces);
}

std::string TMapDataCell::CopyDSectionData(std::size_t column) const {
    std::string text;
    if (!Sized() || column >= ColumnCount) return text;
    const int type = Config->GEN_SIGNAL_TYPE;
    if (type > 2) return text;
    // The last row first.
    std::vector<const SampleArray*> traces(RowCount);
    // With 10 rows, trace 0 is row 9 and trace 9 is row 0. The pointers refer to the map's own
    // samples, so nothing is copied before the text is built.
    for (std::size_t i = 0; i < RowCount; ++i) traces[i] = &Node(RowCount - 1 - i, column).Samples;
    return SectionText(type, TvgGainCurve(*Config, SampleCount), SampleCount, traces);
}

// ---- Exports ----------------------------------------------------------------------------

void TMapDataCell::ExportBinary(const std::string& path, bool reversed) const {
    // An unsized map returns before the writer is made.
    if (!Sized()) return;
    TextFileWriter w(path);
    for (const auto& row : Rows)
        for (const auto& a : row.AScans) a.WriteBinarySamples(w, reversed);
    w.Commit();
}

// Takes the current samples, so filters applied to the map show in the export. An unsized map
// gives an empty vector, which ExportSegy reports as Failed.
std::vector<std::int8_t> TMapDataCell::SegyData() const {
    std::vector<std::int8_t> data;
    if (!Sized()) return data;
    const std::size_t N = SampleCount;
    const auto g = TvgGainCurve(*Config, N);
    data.assign(std::size_t{RowCount} * ColumnCount * N, 0);
    for (std::size_t r = 0; r < RowCount; ++r)
        for (std::size_t c = 0; c < ColumnCount; ++c) {
            const auto& s = Node(r, c).Samples;
            // With 500 samples and 20 columns, node (2, 3) starts at 500 * (3 + 2 * 20) = 21500.
            // The buffer was filled with zeros, so a shorter A-scan ends in zeros.
            std::int8_t* out = data.data() + N * (c + r * ColumnCount);
            const std::size_t n = std::min(N, s.size());
            for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::int8_t>(GainedByte(s[k], g[k]));
        }
    return data;
}

SegyExportResult TMapDataCell::ExportSegy(const std::string& path, const std::string& programFolder) const {
    const auto data = SegyData();
    // This must come before the next line, which uses the configuration that an unsized map may
    // lack.
    if (data.empty()) return SegyExportResult::Failed;
    const auto block = Config->BuildParameterBlock();
    SegyLibrary lib(programFolder.empty() ? std::filesystem::path()
                                          : SegyLibraryPathIn(PathFromUtf8(programFolder)));
    return lib.ExportSingleCScan(path, data, SampleCount, ColumnCount, RowCount, block);
}

}  // namespace calderix

namespace calderix {

namespace {
// Calls f(node) for every node of the part, row by row.
template <class Map, class F>
void ForEachNodeOf(Map& map, MapSamplesKept::Part part, std::size_t index, F f) {
    using Part = MapSamplesKept::Part;
    for (std::size_t r = 0; r < map.Rows.size(); ++r) {
        if (part == Part::Row && r != index) continue;
        auto& row = map.Rows[r];
        for (std::size_t c = 0; c < row.AScans.size(); ++c) {
            if (part == Part::Column && c != index) continue;
            f(row.AScans[c]);
        }
    }
}
}  // namespace

MapSamplesKept TMapDataCell::KeepSamples(MapSamplesKept::Part part, std::size_t index) const {
    MapSamplesKept k;
    k.part = part;
    k.index = index;
    k.mapFilters = MapFilters;
    k.bSectionFilters = BSectionFilters;
    k.dSectionFilters = DSectionFilters;
    ForEachNodeOf(*this, part, index, [&](const TSingleAScanDataCell& a) {
        const auto s = a.Samples.span();
        k.samples.insert(k.samples.end(), s.begin(), s.end());
    });
    return k;
}

void TMapDataCell::RestoreSamples(const MapSamplesKept& kept) {
    std::size_t at = 0;
    ForEachNodeOf(*this, kept.part, kept.index, [&](TSingleAScanDataCell& a) {
        const std::size_t n = std::min(a.Samples.size(), kept.samples.size() - std::min(at, kept.samples.size()));
        std::copy_n(kept.samples.begin() + static_cast<std::ptrdiff_t>(at), n, a.Samples.data());
        at += a.Samples.size();
    });
    MapFilters = kept.mapFilters;
    BSectionFilters = kept.bSectionFilters;
    DSectionFilters = kept.dSectionFilters;
}

}  // namespace calderix
