/*
 * Keeps a row of A-scans whose samples lie in one memory block and whose configuration is a single
 * shared object. Loading reads the configuration first, checks the claimed size against the file,
 * then sizes the band and lets the A-scans read their lines in turn. A change of representation
 * starts again from the original samples and then runs the band's filters. Code that creates a new
 * Config must go on to ResizeOn or ShareConfig, or the A-scans keep pointing at the old one.
 */
#include "core/band/BandDataCell.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/common/Errors.h"
#include "core/config/DepthCompanion.h"
#include "core/common/Rounding.h"
#include "core/common/TextFile.h"
#include "core/config/RecordTextFile.h"
#include "core/common/NativeFile.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/SegyLibrary.h"

namespace calderix {

AcquisitionParameterBlock ParameterBlockOf(const TPetravoxConfigCell* config) {
    // Without a configuration the plug-ins get a value-initialised block, so filters can still
    // run.
    return config ? config->BuildParameterBlock() : AcquisitionParameterBlock{};
}

// Unlike the A-scan's method of this name, a null source keeps the present values and does not
// reset them to defaults.
void TBandDataCell::AttachConfig(const TPetravoxConfigCell* source) {
    if (!Config) Config = std::make_shared<TPetravoxConfigCell>();
    if (source && source != Config.get()) Config->CopyFrom(source);
}

void TBandDataCell::Resize(std::uint16_t samplesPerAScan, std::uint16_t ascanCount, std::int16_t number) {
    CheckRecordSize(ascanCount, samplesPerAScan, kRecordMemoryErrorText);
    // Widened before multiplying, since two 16-bit counts multiply as int and could overflow.
    const std::size_t total = std::size_t{ascanCount} * samplesPerAScan;
    auto block = SampleBlock::Allocate(2 * total);
    // The first half of the block holds the current samples, the second half the originals. For 3
    // A-scans of 2048, total is 6144, so A-scan 1 has its samples at 2048 and its originals at
    // 8192.
    ResizeOn(samplesPerAScan, ascanCount, number, block, block->data(), block->data() + total);
}

void TBandDataCell::ResizeOn(std::uint16_t samplesPerAScan, std::uint16_t ascanCount, std::int16_t number,
                             const std::shared_ptr<SampleBlock>& block, std::int32_t* current,
                             std::int32_t* original) {
    // Built aside and moved in at the end, so an exception on the way leaves the band as it was.
    // Both pointers must have room for ascanCount × samplesPerAScan values. The old A-scans are
    // replaced, not resized, and their values are not carried over.
    std::vector<TSingleAScanDataCell> ascans(ascanCount);
    const std::size_t L = samplesPerAScan;
    for (std::size_t i = 0; i < ascans.size(); ++i) {
        auto& a = ascans[i];
        a.Samples.AttachTo(block, current + i * L, L);
        a.OriginalSamples.AttachTo(block, original + i * L, L);
        a.SampleCount = samplesPerAScan;
        a.Number = static_cast<std::int16_t>(i);
        a.Config = Config;
    }
    AScans = std::move(ascans);
    SamplesPerAScan = samplesPerAScan;
    AScanCount = ascanCount;
    BandNumber = number;
}

void TBandDataCell::Clear() {
    AScans.clear();  // A-scans only drop their reference to Config
    SamplesPerAScan = 0;
    AScanCount = 0;
    Filters.clear();
    // Drops only this band's reference; another holder of the pointer keeps the configuration
    // alive. BandNumber is left as it is.
    Config.reset();
}

void TBandDataCell::ShareConfig() {
    for (auto& a : AScans) a.Config = Config;
}

void TBandDataCell::CopyFrom(const TBandDataCell* source) {
    if (!source || source == this || source->AScans.empty()) return;
    if (AScans.size() != source->AScans.size()) {
        Clear();
        // Has to precede Resize, which hands Config to the new A-scans. Otherwise each would
        // create a configuration of its own while copying.
        AttachConfig(source->Config.get());
        Resize(source->SamplesPerAScan, source->AScanCount, source->BandNumber);
    }
    // Both arrays of a copied A-scan take the source's shown samples, so RestoreAll on the copy
    // returns to those and not to the source's originals.
    for (std::size_t i = 0; i < AScans.size(); ++i) AScans[i].CopyFrom(source->AScans[i]);
    AttachConfig(source->Config.get());
    // The copied A-scans use this band's configuration, not copies of their own.
    ShareConfig();
}

void TBandDataCell::RestoreAll() {
    for (auto& a : AScans) a.RestoreOriginal();
}

void TBandDataCell::ZeroAll() {
    for (auto& a : AScans) a.ZeroSamples();
}

// ---- Processing -----------------------------------------------------------------

void TBandDataCell::ApplyEnvelope() {
    // Runs even when no envelope function is set, so the call then simply shows the received
    // signal without filters.
    RestoreAll();
    if (!Config || !Config->EnvelopeFunction) return;
    const auto block = Config->BuildParameterBlock();
    std::vector<std::int8_t> bytes;
    for (auto& a : AScans) {
        const std::size_t n = std::min<std::size_t>(a.SampleCount, a.Samples.size());
        // An empty A-scan is skipped because n - 1 below would wrap to 65535.
        if (n == 0) continue;
        bytes.resize(n);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = PluginByte(a.Samples[i]);
        Config->EnvelopeFunction(bytes.data(), static_cast<std::uint16_t>(n - 1), block.data());
        for (std::size_t i = 0; i < n; ++i) a.Samples[i] = UnpackSample(bytes[i]);
    }
}

void TBandDataCell::ApplyFilters() {
    if (Filters.empty() || AScans.empty() || SamplesPerAScan == 0) return;
    const auto block = ParameterBlockOf(Config.get());
    const std::size_t L = SamplesPerAScan;
    // The whole band goes to the filters as one buffer, A-scan after A-scan, so a filter can work
    // across neighbouring traces. Sample k of A-scan c sits at c × L + k: with L = 2048, sample 5
    // of A-scan 2 is at 4101.
    ByteBuffer buffer(L * AScans.size());
    std::int8_t* b = buffer.data();
    for (std::size_t c = 0; c < AScans.size(); ++c) {
        const auto& s = AScans[c].Samples;
        const std::size_t n = std::min(L, s.size());
        for (std::size_t k = 0; k < n; ++k) b[c * L + k] = PluginByte(s[k]);
    }
    for (const auto& f : Filters)
        if (f.Function) f.Function(b, SamplesPerAScan, static_cast<std::uint16_t>(AScans.size()), block.data());
    for (std::size_t c = 0; c < AScans.size(); ++c) {
        auto& s = AScans[c].Samples;
        const std::size_t n = std::min(L, s.size());
        for (std::size_t k = 0; k < n; ++k) s[k] = UnpackSample(b[c * L + k]);
    }
}

void TBandDataCell::ApplyRepresentation(std::uint8_t signalType, const FilterCall& envelope) {
    if (!Config) return;
    Config->GEN_SIGNAL_TYPE = signalType;
    // Only type 3 selects the envelope; any other value shows the received signal.
    if (signalType == 3) {
        Config->EnvelopeFunction = envelope;
        ApplyEnvelope();
    } else {
        RestoreAll();
    }
    // Both branches started from the original samples and so removed the filters' effect. Running
    // the chain here puts it back exactly once.
    ApplyFilters();
}

// ---- Text form and the .btf file -------------------------------------------------

void TBandDataCell::WriteSamples(TextFileWriter& out) const {
    if (AScanCount == 0 || SamplesPerAScan == 0) return;
    for (const auto& a : AScans) a.WriteSamplesText(out);
}

void TBandDataCell::ReadSamples(TextLineReader& in) {
    // The A-scans must already have their number and length, since these decide how many lines are
    // taken and where one trace ends and the next begins.
    for (auto& a : AScans) a.ReadSamplesText(in);
    FirstVisible = 0;
}

int TBandDataCell::SaveToFile(const std::string& fileName) const {
    if (!Config) return kRecordNoConfig;
    TextFileWriter w(fileName);
    Config->WriteText(w);
    // Writes the samples as shown, without gain, so a loaded band has the filtered or enveloped
    // values as its originals.
    WriteSamples(w);
    w.Commit();
    WriteDepthCompanion(fileName, Config.get());
    return kRecordOk;
}

namespace {

// Number of sample lines of one band record.
std::size_t BandLines(const TPetravoxConfigCell& c) {
    // BAND_LAST_ASCAN is an index, so 99 with 2048 samples means 100 × 2048 = 204800 lines. Adding
    // in size_t keeps 65535 + 1 from wrapping to 0.
    return (std::size_t{c.BAND_LAST_ASCAN} + 1) * c.ASCAN_PIXEL_LENGTH;
}

}  // namespace

// Expects the reader directly behind the record's configuration block, because the line numbers in
// the error messages are counted back from there.
void TBandDataCell::LoadRecordSamples(TextLineReader& in, const TPetravoxConfigCell& config, std::int16_t number) {
    const std::int64_t first = in.LineNumber() - kConfigTextLines + 1;
    // BAND_LAST_ASCAN + 1 A-scans: 65535 would be 65536, more than a band
    // counts; the line is named rather than the count wrapped to none.
    if (config.BAND_LAST_ASCAN == std::numeric_limits<std::uint16_t>::max())
        throw ConversionError(in.FileName(), first - 1 + TPetravoxConfigCell::TextLineOf("BAND_LAST_ASCAN"),
                              std::to_string(config.BAND_LAST_ASCAN), 0, std::numeric_limits<std::uint16_t>::max() - 1);
    const auto count = static_cast<std::uint16_t>(config.BAND_LAST_ASCAN + 1);
    // Refused before anything changes when the file cannot hold the samples
    // the record claims (a damaged count, named with its line) or the sizes
    // are absurd.
    in.RequireLines(BandLines(config), ("The band record of " + FileRecordShape(config, first)).c_str());
    CheckRecordSize(count, config.ASCAN_PIXEL_LENGTH, kRecordMemoryErrorText);
    // Makes sure there is an object to assign to. The assignment keeps the existing object, so
    // other holders of the pointer see the loaded values.
    AttachConfig();
    *Config = config;
    Resize(config.ASCAN_PIXEL_LENGTH, count, number);
    ReadSamples(in);
    ShareConfig();
}

int TBandDataCell::LoadFromFile(const std::string& fileName) {
    TextLineReader r(fileName);
    TPetravoxConfigCell config;
    // Reading into a copy leaves the band's own configuration untouched if the block is refused,
    // and what ReadText does not set carries over from the present one.
    if (Config) config = *Config;
    const int code = config.ReadText(r);
    if (code != 0) return code;
    config.ConfigNumber = 0;
    LoadRecordSamples(r, config, 0);
    // Companion entries are numbered from 1, so the first record asks for 1 although its
    // ConfigNumber is 0.
    if (Config) ReadDepthCompanion(fileName, 1, *Config);
    return kRecordOk;
}

std::size_t TBandDataCell::FileSampleLines(const TPetravoxConfigCell& config) { return BandLines(config); }

std::string TBandDataCell::FileRecordShape(const TPetravoxConfigCell& config, std::int64_t firstLine) {
    return std::to_string(std::int64_t{config.BAND_LAST_ASCAN} + 1) + " A-scans of " +
           std::to_string(config.ASCAN_PIXEL_LENGTH) + " samples (" +
           ConfigFieldLines({"BAND_LAST_ASCAN", "ASCAN_PIXEL_LENGTH"}, firstLine) + ")";
}

std::uint8_t TBandDataCell::CountFileRecords(const std::string& fileName) const {
    TextLineReader r(fileName);
    return CountTextRecords(r, TPetravoxConfigCell{}, BandLines);
}

int TBandDataCell::LoadFileRecord(const std::string& fileName, std::uint8_t k) {
    const int code =
        ReadTextRecord(fileName, Config.get(), k, BandLines,
                       [this](TextLineReader& r, const TPetravoxConfigCell& c) { LoadRecordSamples(r, c, 0); });
    // Read only after success, when Config already holds the values of record k.
    if (code == kRecordOk && Config) ReadDepthCompanion(fileName, k, *Config);
    return code;
}

// ---- Gain, data copy, exports -------------------------------------------------------

std::vector<double> TBandDataCell::GainFactors(std::size_t L) const {
    // L + 1 factors, the same length TvgGainCurve returns, so callers need not tell the two cases
    // apart.
    if (!Config) return std::vector<double>(L + 1, 1.0);
    return TvgGainCurve(*Config, L);
}

std::string TBandDataCell::CopyDataToClipboard() const {
    std::string text;
    if (!Config || AScans.empty()) return text;
    const int type = Config->GEN_SIGNAL_TYPE;
    // The envelope, type 3, gives no text here, although a single A-scan does copy it.
    if (type > 2) return text;
    const std::size_t L = Config->ASCAN_PIXEL_LENGTH;
    std::vector<const SampleArray*> traces;
    traces.reserve(AScans.size());
    for (const auto& a : AScans) traces.push_back(&a.Samples);
    // GainFactors(L) covers the L depths SectionText indexes. L comes from the configuration, and
    // a trace shorter than that is filled up with 0.
    return SectionText(type, GainFactors(L), L, traces);
}

void TBandDataCell::ExportBinary(const std::string& fileName, bool reversed) const {
    if (!Config || AScans.empty() || SamplesPerAScan == 0) return;
    TextFileWriter w(fileName);
    // Each A-scan works out the gain from its own Config pointer and writes nothing without one,
    // so the pointers must be shared before exporting.
    for (const auto& a : AScans) a.WriteBinarySamples(w, reversed);
    w.Commit();
}

std::vector<std::int8_t> TBandDataCell::SegyData() const {
    std::vector<std::int8_t> data;
    if (!Config || AScans.empty() || SamplesPerAScan == 0) return data;
    const std::size_t L = SamplesPerAScan;
    const auto g = GainFactors(L);
    // Laid out like the filter buffer, with zeros where an A-scan is shorter than L, so traces
    // stay L bytes apart.
    data.assign(L * AScans.size(), 0);
    for (std::size_t c = 0; c < AScans.size(); ++c) {
        const auto& s = AScans[c].Samples;
        const std::size_t n = std::min(L, s.size());
        for (std::size_t k = 0; k < n; ++k) data[c * L + k] = static_cast<std::int8_t>(GainedByte(s[k], g[k]));
    }
    return data;
}

SegyExportResult TBandDataCell::ExportSegy(const std::string& fileName, const std::string& programFolder) const {
    const auto data = SegyData();
    // Data is empty when Config is missing, so the next line can use Config without a check.
    if (data.empty()) return SegyExportResult::Failed;
    const auto block = Config->BuildParameterBlock();
    SegyLibrary lib(programFolder.empty() ? std::filesystem::path() : SegyLibraryPathIn(PathFromUtf8(programFolder)));
    return lib.ExportSingleBScan(fileName, data, SamplesPerAScan, static_cast<std::uint16_t>(AScans.size()), block);
}

}  // namespace calderix
