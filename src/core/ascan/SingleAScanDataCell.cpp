/*
 * Keeps one trace of signed samples in two arrays, the working one and the received one, and
 * carries it from an instrument page or text file through processing to export. Unpacking and
 * reading fill both arrays, while filters and envelope rewrite only Samples, so RestoreOriginal
 * can bring the received signal back. Resize has to come before unpacking or reading, because
 * those steps fill existing storage and do not grow it. The time-gain curve is not stored in the
 * samples: exports and the data copy work it out from Config and apply it to the values they
 * write.
 */
#include "core/ascan/SingleAScanDataCell.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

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

// Number of sample lines of one A-scan record.
std::size_t AScanLines(const TPetravoxConfigCell& c) { return c.ASCAN_PIXEL_LENGTH; }

}  // namespace

// ---- Sizing, copying, resetting ----------------------------------------------

void TSingleAScanDataCell::Resize(std::uint16_t count, std::int16_t number) {
    // The peak belongs to the previous samples, so it is cleared even if the allocation below
    // fails.
    PeakPosition = 0.0;
    PeakAmplitude = 0;
    Number = number;
    try {
        Samples.resize(count);
        OriginalSamples.resize(count);
    } catch (const std::bad_alloc&) {
        // After a failed allocation SampleCount holds the requested count although an array may
        // still be shorter. Loops that take the smaller of SampleCount and Samples.size() stay
        // inside the array in that state.
        SampleCount = count;
        throw MemoryLimitError(kAScanMemoryErrorText);
    }
    SampleCount = count;
}

// Writes into the existing configuration object instead of replacing it, so A-scans that hold the
// same pointer see the new values too. Null resets even a filled configuration to defaults.
void TSingleAScanDataCell::AttachConfig(const TPetravoxConfigCell* source) {
    if (!Config) Config = std::make_shared<TPetravoxConfigCell>();
    if (source) {
        if (source != Config.get()) Config->CopyFrom(source);
    } else {
        Config->SetDefaults(0);
    }
}

// Both arrays must already hold SampleCount values, as Resize leaves them, since the loop writes
// by index. An odd last byte of the page is ignored.
void TSingleAScanDataCell::UnpackSamplePage(std::span<const std::uint8_t> page) {
    if (page.empty() || !Config || Samples.empty()) return;
    // 2^s acquisitions are summed; an index beyond the instrument's 16-fold
    // averaging would shift by a negative amount, so it is held at 4.
    const unsigned s = std::min<unsigned>(Config->ANL_AVERAGER_INDEX, 4u);
    // The high byte contributes 2 + s bits: s = 0 keeps 0x03 for a 10-bit value, s = 4 keeps 0x3F
    // for 14 bits. Bits above that must not count as part of the sample.
    const unsigned mask = 0x3Fu >> (4 - s);
    const unsigned positiveLimit = 0x200u << s;
    const int full = 1 << (10 + s);
    const int divisor = 1 << s;
    const std::size_t n = std::min<std::size_t>(SampleCount, page.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned raw = (page[2 * i + 1] & mask) * 256u + page[2 * i];
        // Raw values from positiveLimit up stand for negative samples, so the full range is
        // subtracted before scaling. With s = 2 the bytes F6 0F give 4086, then 4086 - 4096 = -10
        // and -10 / 4 = -2, where a right shift would give -3.
        const std::int32_t value = raw < positiveLimit ? static_cast<std::int32_t>(raw >> s)
                                                       : (static_cast<int>(raw) - full) / divisor;  // toward zero
        Samples[i] = value;
        OriginalSamples[i] = value;
    }
}

void TSingleAScanDataCell::RestoreOriginal() {
    // Equal lengths are copied in place, so an A-scan attached to a band's block goes on using its
    // part of that block.
    if (Samples.size() == OriginalSamples.size())
        std::copy(OriginalSamples.begin(), OriginalSamples.end(), Samples.begin());
    else
        Samples = OriginalSamples;
}

void TSingleAScanDataCell::ZeroSamples() {
    Samples.fill(0);
    OriginalSamples.fill(0);
}

void TSingleAScanDataCell::ReleaseData() {
    Samples.clear();
    OriginalSamples.clear();
    Filters.clear();
    SampleCount = 0;
    Config.reset();
}

void TSingleAScanDataCell::CopyFrom(const TSingleAScanDataCell* source) {
    if (!source || source == this || source->SampleCount == 0) return;
    if (Samples.size() != source->SampleCount || OriginalSamples.size() != source->SampleCount) {
        // ReleaseData also drops a shared configuration, so AttachConfig below creates one of this
        // record's own. When the lengths already match, the present Config object is overwritten
        // instead, and Number, Filters and the peak fields stay as they were.
        ReleaseData();
        Resize(source->SampleCount, source->Number);
    }
    const std::size_t n = source->SampleCount;
    const std::int32_t* from = source->Samples.data();
    const std::size_t have = std::min(n, source->Samples.size());
    std::copy(from, from + have, Samples.begin());
    // The shown samples become the copy's originals too, so RestoreOriginal on the copy returns to
    // what the source displayed, with its filters or envelope still in effect.
    std::copy(from, from + have, OriginalSamples.begin());
    AttachConfig(source->Config.get());
}

// ---- Text form and the .dtf file -------------------------------------------------

void TSingleAScanDataCell::WriteSamplesText(TextFileWriter& out) const {
    if (SampleCount == 0) return;
    out.Values(Samples.data(), std::min<std::size_t>(SampleCount, Samples.size()));
}

void TSingleAScanDataCell::ReadSamplesText(TextLineReader& in) {
    const std::size_t n = std::min<std::size_t>(SampleCount, Samples.size());
    const std::size_t read = in.ReadIntLines(Samples.data(), n);
    // Only the values actually read are copied, so both arrays agree over that stretch and the
    // rest of OriginalSamples is left alone.
    std::copy(Samples.begin(), Samples.begin() + static_cast<std::ptrdiff_t>(read), OriginalSamples.begin());
}


int TSingleAScanDataCell::SaveToFile(const std::string& fileName) const {
    if (!Config) return kRecordNoConfig;
    TextFileWriter w(fileName);
    Config->WriteText(w);
    // Samples are saved as shown and without gain. Once loaded again, a filtered or enveloped
    // signal therefore counts as the received one.
    WriteSamplesText(w);
    w.Commit();
    // Comes after Commit, so a save that throws there does not leave a companion for samples that
    // were not stored.
    WriteDepthCompanion(fileName, Config.get());
    return kRecordOk;
}

std::size_t TSingleAScanDataCell::FileSampleLines(const TPetravoxConfigCell& config) { return AScanLines(config); }

std::string TSingleAScanDataCell::FileRecordShape(const TPetravoxConfigCell& config, std::int64_t firstLine) {
    return std::to_string(config.ASCAN_PIXEL_LENGTH) + " samples (" +
           ConfigFieldLines({"ASCAN_PIXEL_LENGTH"}, firstLine) + ")";
}

std::uint8_t TSingleAScanDataCell::CountFileRecords(const std::string& fileName) {
    TextLineReader r(fileName);
    // The conditional yields a temporary copy, so counting cannot change this record's Config.
    return CountTextRecords(r, Config ? *Config : TPetravoxConfigCell{}, AScanLines);
}

int TSingleAScanDataCell::LoadFromFile(const std::string& fileName) {
    TextLineReader r(fileName);
    if (!Config) AttachConfig(nullptr);
    const int code = Config->ReadText(r);
    if (code != 0) return code;
    Config->ConfigNumber = 0;
    // The reader now stands on the last line of the configuration block, so going back
    // kConfigTextLines - 1 lines gives the record's first line for the message. The check precedes
    // Resize, so a file too short for the claimed count leaves the arrays unchanged.
    r.RequireLines(Config->ASCAN_PIXEL_LENGTH,
                   ("The A-scan record of " + FileRecordShape(*Config, r.LineNumber() - kConfigTextLines + 1)).c_str());
    Resize(Config->ASCAN_PIXEL_LENGTH, 0);
    ReadSamplesText(r);
    ReadDepthCompanion(fileName, 1, *Config);
    return kRecordOk;
}

int TSingleAScanDataCell::LoadFileRecord(const std::string& fileName, std::uint8_t k) {
    if (k == 0) return kRecordNoNumber;
    TextLineReader r(fileName);
    if (!Config) AttachConfig(nullptr);
    // Earlier records are read past with a scratch configuration; only their
    // sample counts matter.
    TPetravoxConfigCell scratch = *Config;
    // Only the scratch copy is used up to here, so an existing Config keeps its values when record
    // k is missing.
    if (!SkipToTextRecord(r, scratch, k, AScanLines)) return kRecordMissing;
    // A record k whose version line is not 1 is refused like a first record:
    // reading on would take its lines for samples of the previous layout.
    const int code = Config->ReadText(r);
    if (code != 0) return code;
    // k counts from 1 and ConfigNumber from 0: record 3 gets ConfigNumber 2.
    Config->ConfigNumber = static_cast<std::uint16_t>(k - 1);
    r.RequireLines(Config->ASCAN_PIXEL_LENGTH,
                   ("The A-scan record of " + FileRecordShape(*Config, r.LineNumber() - kConfigTextLines + 1)).c_str());
    Resize(Config->ASCAN_PIXEL_LENGTH, 0);
    ReadSamplesText(r);
    ReadDepthCompanion(fileName, k, *Config);
    return kRecordOk;
}

// ---- Gain and 8-bit values ------------------------------------------------------

std::vector<double> TvgGainCurve(const TPetravoxConfigCell& c, std::size_t count) {
    std::vector<double> g(count + 1, 1.0);
    // The active count is held to the table size, which keeps P[last] and G[last] in range.
    const std::size_t points = std::min<std::size_t>(c.GEN_TGV_ACTIVE_PTS, c.GEN_TGV_POS.size());
    // Curve off, or no active point: no gain anywhere.
    if (c.GEN_TGV_ENABLED != 1 || points == 0) return g;
    const auto& P = c.GEN_TGV_POS;
    const auto& G = c.GEN_TGV_GAIN;
    const std::size_t last = points - 1;
    const std::size_t maxSegment = P.size() - 1;
    // s is the upper end of the current segment and moves at most one step per sample, after that
    // sample's factor is formed. With active points at 0, 10, 10 and 20, sample 10 still uses the
    // first segment, sample 11 meets the zero-length one and gets factor 1, and sample 12 is on
    // the last.
    std::size_t s = 1;
    for (std::size_t j = 0; j <= count; ++j) {
        double dB;
        bool flat = false;
        if (static_cast<std::size_t>(P[last]) >= j) {
            const double dp = static_cast<double>(P[s]) - static_cast<double>(P[s - 1]);
            if (dp == 0.0) {
                // A segment of zero length has no slope: factor 1.
                flat = true;
                dB = 0.0;
            } else {
                // Interpolates linearly in decibels: from 0 dB at 0 to 20 dB at 100, sample 50
                // gets 50 × 20 / 100 + 0 = 10 dB, a factor of about 3.16.
                dB = (static_cast<double>(j) - P[s - 1]) * (static_cast<double>(G[s]) - G[s - 1]) / dp + G[s - 1];
            }
        } else {
            // Past the last active point the gain stays at that point's level.
            dB = G[last];
        }
        g[j] = flat ? 1.0 : std::pow(10.0, dB / 20.0);
        if (s < maxSegment && static_cast<std::size_t>(P[s]) <= j) ++s;
    }
    return g;
}

std::int32_t GainedValue(std::int32_t sample, double gain) {
    // In the default rounding mode halves go to the even neighbour: 5 × 0.5 = 2.5 becomes 2, and 7
    // × 0.5 = 3.5 becomes 4.
    const long double v = std::nearbyintl(static_cast<long double>(sample) * static_cast<long double>(gain));
    // A zero sample times an infinite factor is not a number and reads 0. The limits are tested
    // before the cast because converting an out-of-range floating value to an integer is
    // undefined.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<long double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<long double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int8_t PluginByte(std::int32_t sample) {
    // 511 / 4 = 127 and -512 / 4 = -128 just fit, so 10-bit samples are not cut, while 600 is held
    // at 127. The remainder is lost: -7 becomes -1.
    return static_cast<std::int8_t>(std::clamp(sample / 4, -128, 127));
}

std::string SectionText(int signalType, const std::vector<double>& gain, std::size_t depthCount,
                        std::span<const SampleArray* const> traces) {
    std::string text;
    text.reserve(depthCount * traces.size() * 4);
    for (std::size_t k = 0; k < depthCount; ++k)
        for (std::size_t i = 0; i < traces.size(); ++i) {
            const SampleArray& s = *traces[i];
            std::int64_t v = k < s.size() ? GainedValue(s[k], gain[k]) : 0;
            // Negated in 64 bits, since the magnitude of the lowest int32 value does not fit in
            // 32.
            if (signalType < 2 && v < 0) v = -v;
            AppendInt(text, v);
            text += i + 1 < traces.size() ? '\t' : '\n';
        }
    return text;
}

// ---- Processing -----------------------------------------------------------------

void TSingleAScanDataCell::ApplyFilters() {
    if (Filters.empty() || !Config || SampleCount == 0) return;
    const auto block = Config->BuildParameterBlock();
    const std::size_t n = std::min<std::size_t>(SampleCount, Samples.size());
    std::vector<std::int8_t> buffer(n);
    // The chain starts from the current Samples without restoring them, so a second call filters
    // the filtered signal again. One buffer runs through the whole chain, and a filter works on
    // what the one before it left.
    for (std::size_t i = 0; i < n; ++i) buffer[i] = PluginByte(Samples[i]);
    for (const auto& f : Filters)
        if (f.Function) f.Function(buffer.data(), static_cast<std::uint16_t>(n), block.data());
    for (std::size_t i = 0; i < n; ++i) Samples[i] = UnpackSample(buffer[i]);
}

void TSingleAScanDataCell::ApplyEnvelope() {
    // Starting from the received signal keeps repeated calls from taking the envelope of an
    // envelope. It also removes the effect of earlier filters, even when no envelope function is
    // set.
    RestoreOriginal();
    if (!Config || !Config->EnvelopeFunction || SampleCount == 0) return;
    const auto block = Config->BuildParameterBlock();
    const std::size_t n = std::min<std::size_t>(SampleCount, Samples.size());
    std::vector<std::int8_t> buffer(n);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = PluginByte(Samples[i]);
    // The envelope call is given the last index, n - 1, where the filters are given the count n.
    // The copy back still covers all n samples.
    Config->EnvelopeFunction(buffer.data(), static_cast<std::uint16_t>(n - 1), block.data());
    for (std::size_t i = 0; i < n; ++i) Samples[i] = UnpackSample(buffer[i]);
}

void TSingleAScanDataCell::ApplyRepresentation(std::uint8_t signalType, const FilterCall& envelope) {
    if (!Config) return;
    Config->GEN_SIGNAL_TYPE = signalType;
    if (signalType < 3) {
        RestoreOriginal();
        return;
    }
    // ApplyEnvelope takes the function from Config, so it has to be stored first. Types above 3
    // come this way as well.
    Config->EnvelopeFunction = envelope;
    ApplyEnvelope();
}

// ---- Exports ----------------------------------------------------------------------

namespace {

std::int16_t Hold16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

template <class Sink>
void BinarySamples(const TSingleAScanDataCell& a, bool reversed, Sink&& sink) {
    if (!a.Config || a.SampleCount == 0) return;
    const std::size_t n = std::min<std::size_t>(a.SampleCount, a.Samples.size());
    const auto g = TvgGainCurve(*a.Config, n);
    std::string bytes(2 * n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // The value is held to 16 bits before the cast, so 40000 becomes 32767 and does not wrap.
        // -2 becomes 0xFFFE, written FF FE, or FE FF when reversed.
        const auto v = static_cast<std::uint16_t>(Hold16(GainedValue(a.Samples[i], g[i])));
        const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v & 0xFF);
        bytes[2 * i] = reversed ? lo : hi;
        bytes[2 * i + 1] = reversed ? hi : lo;
    }
    sink(bytes);
}

}  // namespace

void TSingleAScanDataCell::WriteBinarySamples(TextFileWriter& file, bool reversed) const {
    BinarySamples(*this, reversed, [&](const std::string& b) { file.Raw(b); });
}

void TSingleAScanDataCell::WriteBinarySamples(std::string& out, bool reversed) const {
    BinarySamples(*this, reversed, [&](const std::string& b) { out += b; });
}

void TSingleAScanDataCell::ExportBinary(const std::string& fileName, bool reversed) const {
    // Returns before a writer exists, so a record with nothing to export does not touch the file.
    if (!Config || SampleCount == 0) return;
    TextFileWriter w(fileName);
    WriteBinarySamples(w, reversed);
    w.Commit();
}

namespace {
// A depth with two decimals and the given separator; "-0.00" reads "0.00".
std::string CsvDepthText(double mm, char separator) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, mm, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    // Compared before the separator is swapped in, because to_chars writes a point whatever the
    // locale.
    if (s == "-0.00") s = "0.00";
    if (const auto dot = s.find('.'); dot != std::string::npos) s[dot] = separator;
    return s;
}
}  // namespace

void TSingleAScanDataCell::ExportCsv(const std::string& fileName, char decimalSeparator) const {
    // The writer is created and committed in either case, so a record that fails the condition
    // below gives a file without lines.
    TextFileWriter w(fileName);
    if (Config && Config->ASCAN_PIXEL_LENGTH != 0 && Config->ASCAN_SCALE_DIMENSION <= 1) {
        const std::size_t n = std::min<std::size_t>(SampleCount, Samples.size());
        const auto g = TvgGainCurve(*Config, n);
        const DepthModel depth = DepthOf(*Config);
        std::string line;
        for (std::size_t i = 0; i < n; ++i) {
            line.clear();
            if (Config->ASCAN_SCALE_DIMENSION == 0) {
                AppendInt(line, static_cast<std::int64_t>(i));
            } else if (depth.Calibrated()) {
                // Depth below the surface by the record's calibration, two decimals.
                line += CsvDepthText(depth.DepthAt(static_cast<double>(i)), decimalSeparator);
            } else {
                // Depth in millimetres with two decimals; a half hundredth goes
                // up, as fixed-point formatting does: 1 × 3250 / 2000 = 1.625
                // reads 1.63. The depth is an exact multiple of 0.0005 mm.
                const std::int64_t halfThousandths = static_cast<std::int64_t>(i) * Config->OBJ_USONIC_VELOCITY;  // × 0.0005 mm
                // One hundredth is 20 units, and adding 10 rounds halves up: 3250 + 10 = 3260, /
                // 20 = 163, written as 1, the separator, 6 and 3. Integers avoid the binary
                // rounding of 1.625.
                const std::int64_t hundredths = (halfThousandths + 10) / 20;
                AppendInt(line, hundredths / 100);
                line += decimalSeparator;
                const auto frac = hundredths % 100;
                line += static_cast<char>('0' + frac / 10);
                line += static_cast<char>('0' + frac % 10);
            }
            line += ';';
            AppendInt(line, GainedValue(Samples[i], g[i]));
            w.Line(line);
        }
    }
    w.Commit();
}

std::vector<std::int8_t> TSingleAScanDataCell::SegyTrace() const {
    std::vector<std::int8_t> trace;
    if (!Config || SampleCount == 0) return trace;
    const std::size_t n = std::min<std::size_t>(SampleCount, Samples.size());
    const auto g = TvgGainCurve(*Config, n);
    trace.resize(n);
    for (std::size_t i = 0; i < n; ++i) trace[i] = static_cast<std::int8_t>(GainedByte(Samples[i], g[i]));
    return trace;
}

SegyExportResult TSingleAScanDataCell::ExportSegy(const std::string& fileName, const std::string& programFolder) const {
    const auto trace = SegyTrace();
    // A non-empty trace also proves that Config is set, which the next step relies on.
    if (trace.empty()) return SegyExportResult::Failed;
    const auto block = Config->BuildParameterBlock();
    SegyLibrary lib(programFolder.empty() ? std::filesystem::path()
                                          : SegyLibraryPathIn(PathFromUtf8(programFolder)));
    return lib.ExportSingleAScan(fileName, trace, block);
}

std::string TSingleAScanDataCell::CopyDataToClipboard() const {
    std::string text;
    if (!Config) return text;
    const int mode = Config->GEN_SIGNAL_TYPE;
    if (mode > 3) return text;
    // The length comes from the configuration, not from SampleCount, and is bounded by the array.
    const std::size_t n = std::min<std::size_t>(Config->ASCAN_PIXEL_LENGTH, Samples.size());
    const auto g = TvgGainCurve(*Config, n);
    text.reserve(n * 5);
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t v = GainedValue(Samples[i], g[i]);
        // Type 2 alone keeps the sign; the envelope, type 3, is copied as magnitudes like types 0
        // and 1.
        if (mode != 2) v = v < 0 ? -v : v;
        AppendInt(text, v);
        text += '\n';
    }
    return text;
}

}  // namespace calderix
