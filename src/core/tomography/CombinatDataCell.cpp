/*
 * Holds one acquisition of the array, one A-scan per slot, and turns it into a normalised picture.
 * Loading or copying fills the slots and the shared Config. Allocate then sizes the arrays, the
 * base signal and directivity table are built, Reconstruct adds the samples of each pair in use
 * into SummData, and ComputeImage reduces each pixel's window of sums to one value in ResultData.
 * Source and result files are read by line position, so each reader mirrors the order of its
 * writer. ComposeSequence repeats the reconstruction over numbered files and averages the
 * overlapping pictures in MultiData.
 */
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ElementUse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>

#include "core/common/Errors.h"
#include "core/config/DepthCompanion.h"
#include "core/common/StrictInt.h"
#include "core/common/Rounding.h"
#include "core/common/TextFile.h"
#include "core/plugins/AnalytixLibrary.h"
#include "core/plugins/SegyLibrary.h"

namespace calderix {

namespace {

constexpr std::size_t kSlotSamples = kCombinatSamples;
// The line after the samples of a source whose acquisition stopped short.
constexpr const char* kNotAcquiredKey = "NOT_ACQUIRED:";
// 631 slots of 2048 samples make 1,292,288 samples in a block. The working samples and the
// originals each take one block of this size.
constexpr std::size_t kBlockSamples = static_cast<std::size_t>(kCombinatSlots) * kSlotSamples;

std::int64_t ReadParameter(TextLineReader& in) {
    std::int64_t v = 0;
    // A failed read has no current line to name, so the error points to the line after the last
    // one read, where the value was expected.
    if (!in.NextValue(v)) throw ConversionError(in.FileName(), in.LineNumber() + 1, "");
    return v;
}

// A parameter of the integer field type T; a value outside T's range is a
// conversion error naming file and line, never wrapped.
template <class T>
T ReadParameterAs(TextLineReader& in) {
    std::string_view l;
    if (!in.Next(l)) throw ConversionError(in.FileName(), in.LineNumber() + 1, "");
    return static_cast<T>(StrToIntInRange(ValueOfLine(l), in.FileName(), in.LineNumber(),
                                          std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A parameter that must lie in min..max (a narrower range than its type's);
// outside it the line does not read as this kind of record.
std::int64_t ReadParameterIn(TextLineReader& in, std::int64_t min, std::int64_t max) {
    std::string_view l;
    if (!in.Next(l)) throw ConversionError(in.FileName(), in.LineNumber() + 1, "");
    return StrToIntInRange(ValueOfLine(l), in.FileName(), in.LineNumber(), min, max);
}

// The line after the values of a weighted tomogram.
constexpr const char* kWeightingKey = "COHERENCE_WEIGHTING:";

// The wave types 0, 1 and 2.
constexpr std::int64_t kLastWaveType = 2;
// Every slot of a source file holds 2048 samples of 1 µs; a configuration
// that claims more is damaged, and the A-scans would read past their
// samples. Names the file and the line.
void RequireSourceSampleCount(const TPetravoxConfigCell& c, const std::string& fileName) {
    if (c.ASCAN_PIXEL_LENGTH > kCombinatSamples)
        throw ConversionError(fileName, TPetravoxConfigCell::TextLineOf("ASCAN_PIXEL_LENGTH"),
                              std::to_string(c.ASCAN_PIXEL_LENGTH), 0, kCombinatSamples);
}

// Round(v × factor) with the product in extended precision.
std::int64_t RoundScaled(double v, long double factor) {
    // NaN becomes 0, and products beyond ±9.2e18 are held there, just inside the 64-bit range,
    // because converting a larger value to an integer is undefined. Ties go to the even neighbour:
    // a step of 0.125 written in hundredths is 12.5 and becomes 12.
    if (std::isnan(v)) return 0;
    const long double p = static_cast<long double>(v) * factor;
    constexpr long double kLimit = 9.2e18L;
    if (p > kLimit) return static_cast<std::int64_t>(kLimit);
    if (p < -kLimit) return -static_cast<std::int64_t>(kLimit);
    return RoundHalfEven(p);
}

}  // namespace

TCombinatDataCell::~TCombinatDataCell() = default;

// ---- Record operations ----------------------------------------------------------

void TCombinatDataCell::CreateAScans() {
    // Everything is built in locals and moved into the record only once all of it exists. When
    // memory runs out, the record therefore keeps its previous slots and blocks. The new A-scans
    // get no Config here, so callers follow up with LinkAScanConfigs.
    std::shared_ptr<SampleBlock> samples, originals;
    std::vector<std::unique_ptr<TSingleAScanDataCell>> scans;
    try {
        samples = SampleBlock::Allocate(kBlockSamples);
        originals = SampleBlock::Allocate(kBlockSamples);
        scans.reserve(kCombinatSlots);
        for (int i = 0; i < kCombinatSlots; ++i) {
            auto a = std::make_unique<TSingleAScanDataCell>();
            a->Number = static_cast<std::int16_t>(i);
            a->SampleCount = static_cast<std::uint16_t>(kSlotSamples);
            // Slot i is a view into the shared block, starting at i × 2048, so slot 3 starts at
            // sample 6144. ClearAScans, SaveSourceFile and ReadSlotSamples rely on this layout
            // when they treat all slots as one run of integers.
            a->Samples.AttachTo(samples, samples->data() + i * kSlotSamples, kSlotSamples);
            a->OriginalSamples.AttachTo(originals, originals->data() + i * kSlotSamples, kSlotSamples);
            scans.push_back(std::move(a));
        }
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError(kRecordMemoryErrorText);
    }
    for (auto& a : AScans)
        if (a && a->Config == Config) a->Config.reset();
    AScans = std::move(scans);
    sampleBlock_ = std::move(samples);
    originalBlock_ = std::move(originals);
    // The element numbers of each pair come from the fixed table and not from a file, so they are
    // set again whenever slots are created.
    const PairTable& t = ArrayPairTable();
    std::copy(t.first.begin(), t.first.end(), FirstElements);
    std::copy(t.second.begin(), t.second.end(), SecondElements);
    AScanCount = 0;
}

// Three cases: a foreign source is copied by content, so the two records never share one
// configuration object; the record's own Config as source leaves it as it is; a null source resets
// to defaults. The loaders pass Config.get(), which is null for a fresh record and therefore
// yields defaults there, but keeps an existing configuration.
void TCombinatDataCell::EnsureConfig(const TPetravoxConfigCell* source) {
    if (!Config) Config = std::make_shared<TPetravoxConfigCell>();
    if (source) {
        if (source != Config.get()) Config->CopyFrom(source);
    } else {
        Config->SetDefaults(0);
    }
}

void TCombinatDataCell::LinkAScanConfigs() {
    for (auto& a : AScans)
        if (a) a->Config = Config;
}

// Tells whether the slots still view the two blocks in the layout of CreateAScans. It compares the
// first and the last slot of each block, the last one being expected at 630 × 2048 = 1,290,240
// samples from the start.
bool TCombinatDataCell::SlotsContiguous() const {
    if (!sampleBlock_ || !originalBlock_ || AScans.size() != static_cast<std::size_t>(kCombinatSlots)) return false;
    const auto& first = AScans.front();
    const auto& last = AScans.back();
    constexpr std::size_t kLast = (kCombinatSlots - 1) * kSlotSamples;
    return first && last && first->Samples.data() == sampleBlock_->data() &&
           last->Samples.data() == sampleBlock_->data() + kLast &&
           first->OriginalSamples.data() == originalBlock_->data() &&
           last->OriginalSamples.data() == originalBlock_->data() + kLast;
}

void TCombinatDataCell::ClearAScans() {
    // The A-scans of CreateAScans lie in two blocks: each is cleared at once.
    if (SlotsContiguous()) {
        std::memset(sampleBlock_->data(), 0, kBlockSamples * sizeof(std::int32_t));
        std::memset(originalBlock_->data(), 0, kBlockSamples * sizeof(std::int32_t));
        return;
    }
    for (auto& a : AScans)
        if (a) a->ZeroSamples();
}

// An index without a slot throws std::out_of_range through at(), a negative one included, since it
// converts to a huge unsigned value.
std::span<std::int32_t> TCombinatDataCell::SlotSamples(int k) { return AScans.at(k)->Samples.span(); }
std::span<const std::int32_t> TCombinatDataCell::SlotSamples(int k) const { return AScans.at(k)->Samples.span(); }

void TCombinatDataCell::CheckArraySize(std::size_t width, std::size_t height, std::size_t baseLength) const {
    const std::size_t pixels = width * height;
    // Each pixel costs one double for the picture and BaseLength 32-bit sums. A picture of 200 ×
    // 300 pixels with base length 50 needs 60,000 × (8 + 200) = 12,480,000 bytes.
    const std::size_t bytes = pixels * (sizeof(double) + baseLength * sizeof(std::int32_t));
    if (bytes > kMaxRecordBytes) throw MemoryLimitError(kRecordMemoryErrorText);
}

// Sets the geometry and sizes the arrays for it. The base length is capped first, so code that
// runs later must use the BaseLength member and not the value it passed in. BaseSignal is only
// sized here; its values come from BuildBaseSignal.
void TCombinatDataCell::Allocate(std::uint16_t width, std::uint16_t height, double step, std::uint8_t baseLength) {
    const std::uint8_t bl = std::min<std::uint8_t>(baseLength, kMaxBaseLength);
    CheckArraySize(width, height, bl);
    try {
        ReconstrStep = step;
        BaseLength = bl;
        ResultWidth = width;
        ResultHeight = height;
        if (BaseLength != 0) BaseSignal.resize(BaseLength);
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        if (pixels != 0) {
            ResultData.assign(pixels, 0.0);
            const std::size_t n = pixels * BaseLength;
            // Sums of an unchanged size keep their old contents, which spares clearing a large
            // array twice: ReconstructPlane has them cleared during the run. Code that calls
            // AddPair directly after this must call ClearSums first, or it adds to the previous
            // picture.
            if (SummData.size() != n) SummData.assign(n, 0);
        }
        MaxValue = 0;
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError(kRecordMemoryErrorText);
    }
}

void TCombinatDataCell::ClearSums() {
    if (SummData.empty() || BaseLength == 0) return;
    std::fill(ResultData.begin(), ResultData.end(), 0.0);
    std::fill(SummData.begin(), SummData.end(), 0);
    std::fill(CoherenceSums.begin(), CoherenceSums.end(), 0);
    // The cached signals go together with the sums, so the next weighted accumulation builds them
    // anew from the samples present at that time.
    coherence_.reset();
}

// The picture size and the step stay set, but BaseLength falls to 0. A later Allocate must
// therefore be given the base length explicitly, as CopyFrom does with the source's value.
void TCombinatDataCell::FreeArrays() {
    BaseSignal = {};
    BaseLength = 0;
    SummData = {};
    CoherenceSums = {};
    coherence_.reset();
    ResultData = {};
    MultiData = {};
    MultiCounts = {};
}

// Also drops the record's Config, so afterwards the record needs both CreateAScans and
// EnsureConfig before it can be used again. CopyFrom does this when it finds an unexpected number
// of slots.
void TCombinatDataCell::FreeAScans() {
    for (auto& a : AScans)
        if (a && a->Config == Config) a->Config.reset();
    AScans.clear();
    sampleBlock_.reset();
    originalBlock_.reset();
    Config.reset();
}

void TCombinatDataCell::CopyFrom(const TCombinatDataCell* source) {
    // A null source, one without A-scans, or the record itself changes nothing. The source without
    // A-scans is refused before anything in this record is touched.
    if (!source || source->AScans.empty() || source == this) return;
    if (AScans.size() != static_cast<std::size_t>(kCombinatSlots)) {
        if (!AScans.empty()) FreeAScans();
        CreateAScans();
    }
    // Each A-scan copy takes the source's working samples into both arrays.
    for (int i = 0; i < kCombinatSlots && i < static_cast<int>(source->AScans.size()); ++i) {
        const TSingleAScanDataCell* src = source->AScans[i].get();
        if (!src || src->SampleCount == 0) continue;
        TSingleAScanDataCell& dst = *AScans[i];
        const std::size_t n = std::min(dst.Samples.size(), src->Samples.size());
        std::copy_n(src->Samples.begin(), n, dst.Samples.begin());
        std::copy_n(src->Samples.begin(), n, dst.OriginalSamples.begin());
    }
    EnsureConfig(source->Config.get());
    LinkAScanConfigs();
    // Freeing first makes Allocate start from empty arrays, so the copy gets the source's geometry
    // with zeroed sums and picture. Neither the source's picture nor its composite is carried
    // over; the copy has to be reconstructed, base signal and diagram included.
    FreeArrays();
    Allocate(source->ResultWidth, source->ResultHeight, source->ReconstrStep, source->BaseLength);
    AScanCount = source->AScanCount;
    ReconstrStep = source->ReconstrStep;
    std::memcpy(Diagram, source->Diagram, sizeof Diagram);
    LongitWaveVelocity = source->LongitWaveVelocity;
    TransvWaveVelocity = source->TransvWaveVelocity;
    WaveType = source->WaveType;
    SlideShift = source->SlideShift;
    SAFTDelay = source->SAFTDelay;
    NotAcquired = source->NotAcquired;
    Acquisition = source->Acquisition;
    Weighting = source->Weighting;
    ElementsLeftOut = source->ElementsLeftOut;
}

// A pair counts only when both of its elements do. The table numbers elements from 1 while the
// bits of ElementsLeftOut start at 0: a pair of elements 3 and 7 tests bits 2 and 6. An index
// outside the pairs is simply not in use.
bool TCombinatDataCell::PairInUse(int k) const {
    if (k < 0 || k >= kPairCount) return false;
    const auto& t = ArrayPairTable();
    return !ElementsLeftOut.test(t.first[static_cast<std::size_t>(k)] - 1u) &&
           !ElementsLeftOut.test(t.second[static_cast<std::size_t>(k)] - 1u);
}

// The indices are 0-based and ascending, as SaftAccumulate receives them. AddPair, in contrast,
// takes its pair number from 1.
std::vector<std::uint16_t> TCombinatDataCell::PairsInUse() const {
    std::vector<std::uint16_t> pairs;
    pairs.reserve(kPairCount);
    for (int k = 0; k < kPairCount; ++k)
        if (PairInUse(k)) pairs.push_back(static_cast<std::uint16_t>(k));
    return pairs;
}

// ---- Files ----------------------------------------------------------------------

int TCombinatDataCell::SaveSourceFile(const std::string& fileName) const {
    // Without a Config the file is still committed, but empty, and the result is 1. Otherwise the
    // configuration is followed by nine parameter lines, the samples, and possibly the gap line.
    TextFileWriter w(fileName);
    if (!Config) {
        w.Commit();
        return 1;
    }
    Config->WriteText(w);
    // The order of these nine lines is the file format: LoadSourceFile takes them by position and
    // LoadSourceAScans skips exactly nine. Step and shift are stored in hundredths, so 1.25 is
    // written as 125. A line added here must be matched in both loaders.
    w.KeyValue("RECONSTR_STEP:", RoundScaled(ReconstrStep, 100.0L));
    w.KeyValue("SLIDE_SHIFT:", RoundScaled(SlideShift, 100.0L));
    w.KeyValue("RECONSTR_WAVE_TYPE:", WaveType);
    w.KeyValue("LONGIT_WAVE_VELOCITY:", LongitWaveVelocity);
    w.KeyValue("TRANSV_WAVE_VELOCITY:", TransvWaveVelocity);
    w.KeyValue("BASE_LENGTH:", BaseLength);
    w.KeyValue("TOMOGR_ARRAY_HEIGHT:", ResultHeight);
    w.KeyValue("TOMOGR_ARRAY_WIDTH:", ResultWidth);
    w.KeyValue("SAFT_DELAY:", SAFTDelay);
    if (sampleBlock_ && AScans.size() == static_cast<std::size_t>(kCombinatSlots)) {
        w.Values(sampleBlock_->data(), kBlockSamples);
    } else {
        // Slots without samples are written as zeros so the file keeps its layout.
        std::vector<std::int32_t> zero(kSlotSamples, 0);
        for (int i = 0; i < kCombinatSlots; ++i) {
            const bool have = i < static_cast<int>(AScans.size()) && AScans[i] &&
                              AScans[i]->Samples.size() >= kSlotSamples;
            w.Values(have ? AScans[i]->Samples.data() : zero.data(), kSlotSamples);
        }
    }
    // Written only when there is a gap, so the file of a complete acquisition ends with its
    // samples.
    if (NotAcquired.any()) w.Line(std::string(kNotAcquiredKey) + SlotRangesText(NotAcquired));
    w.Commit();
    WriteDepthCompanion(fileName, Config.get());
    SaveElementUse(fileName, ElementsLeftOut);
    return 0;
}

namespace {

// The 631 × 2048 sample lines into both arrays; at the end of the file the
// remaining samples keep their values.
// Returns the number of sample lines read (all of them on the slot-by-slot path).
std::size_t ReadSlotSamples(TCombinatDataCell& rec, TextLineReader& in, std::int32_t* block, std::int32_t* originals) {
    // With both blocks given, all lines are read in one pass and only the part really read is
    // copied to the originals. If either pointer is null, each A-scan reads its own samples, which
    // works wherever its storage lies.
    if (block && originals) {
        const std::size_t read = in.ReadIntLines(block, kBlockSamples);
        std::copy_n(block, read, originals);
        return read;
    }
    for (auto& a : rec.AScans) a->ReadSamplesText(in);
    return kBlockSamples;
}

// The gap line after the samples, when the acquisition stopped short.
SlotSet ReadNotAcquired(TextLineReader& in) {
    // Empty lines are passed over, and the first other line decides: without the key there is no
    // gap and nothing further is read. A list that does not parse becomes a FormatError carrying
    // file and line, because the parser itself knows neither.
    std::string_view l;
    while (in.Next(l)) {
        if (l.empty()) continue;
        if (!l.starts_with(kNotAcquiredKey)) return {};
        try {
            return ParseSlotRanges(l.substr(std::string_view(kNotAcquiredKey).size()));
        } catch (const std::invalid_argument& e) {
            throw FormatError(in.FileName(), in.LineNumber(), std::string("The list of slots not acquired: ") + e.what());
        }
    }
    return {};
}

}  // namespace

int TCombinatDataCell::LoadSourceFile(const std::string& fileName) { return LoadSourceFile(fileName, nullptr); }

int TCombinatDataCell::LoadSourceFile(const std::string& fileName, bool* allSamples) {
    // Set before anything can fail, so an error code or an exception leaves it false. A file that
    // ends within its samples still returns 0; allSamples is how the caller learns of it.
    if (allSamples) *allSamples = false;
    TextLineReader in(fileName);
    EnsureConfig(Config.get());  // creates it when missing; keeps its contents
    if (int code = Config->ReadText(in); code != 0) return code;
    Config->ConfigNumber = 0;
    RequireSourceSampleCount(*Config, fileName);
    // All nine parameters go into locals first, so a damaged line throws before any of the fields
    // assigned below has changed. Config has already been read into by then. The reads must stay
    // in the order SaveSourceFile writes them.
    const std::int64_t step = ReadParameter(in);
    const std::int64_t shift = ReadParameter(in);
    const auto wave = static_cast<std::uint8_t>(ReadParameterIn(in, 0, kLastWaveType));
    const auto longit = ReadParameterAs<std::uint16_t>(in);
    const auto transv = ReadParameterAs<std::uint16_t>(in);
    const auto base = ReadParameterAs<std::uint8_t>(in);
    const auto height = ReadParameterAs<std::uint16_t>(in);
    const auto width = ReadParameterAs<std::uint16_t>(in);
    const auto delay = ReadParameterAs<std::uint16_t>(in);
    ReconstrStep = step / 100.0;
    SlideShift = shift / 100.0;
    WaveType = wave;
    LongitWaveVelocity = longit;
    TransvWaveVelocity = transv;
    BaseLength = base;
    ResultHeight = height;
    ResultWidth = width;
    SAFTDelay = delay;
    CreateAScans();
    LinkAScanConfigs();
    const std::size_t read = ReadSlotSamples(*this, in, sampleBlock_->data(), originalBlock_->data());
    if (allSamples) *allSamples = read == kBlockSamples;
    AScanCount = kCombinatSlots;
    // Only after a full set of samples can a gap line follow. A short read has used up the file,
    // so the set is cleared, and a gap from a previously loaded file does not linger.
    NotAcquired = read == kBlockSamples ? ReadNotAcquired(in) : SlotSet{};
    Acquisition = {};
    // The companion is read into Config, so this has to come after Config->ReadText, which fills
    // the same object from the main file.
    if (Config) ReadDepthCompanion(fileName, 1, *Config);
    ElementsLeftOut = LoadElementUse(fileName).leftOut;
    return 0;
}

// Takes only the configuration and the samples of another file into a record that is already set
// up, as ComposeSequence needs for the files after its first. Step, velocities, wave type, picture
// size and the elements left out stay, so the files of a sequence are reconstructed alike.
int TCombinatDataCell::LoadSourceAScans(const std::string& fileName) {
    TextLineReader in(fileName);
    EnsureConfig(Config.get());
    // The parameters, and with them the depth model, stay the window's.
    const auto calibration = Config->Calibration;
    if (int code = Config->ReadText(in); code != 0) return code;
    // Put back after ReadText, so whatever reading the configuration does to the calibration,
    // Depth() keeps judging by the one in force before.
    Config->Calibration = calibration;
    Config->ConfigNumber = 0;
    RequireSourceSampleCount(*Config, fileName);
    // These are the nine parameter lines from RECONSTR_STEP to SAFT_DELAY. Skipping a different
    // number would take parameters for samples or lose the first samples.
    in.SkipLines(9);
    if (AScans.size() != static_cast<std::size_t>(kCombinatSlots)) CreateAScans();
    LinkAScanConfigs();
    // Existing slots are reused rather than rebuilt, so their layout has to be checked: the fast
    // block read is correct only when the slots view the blocks.
    const bool contiguous = SlotsContiguous();
    const std::size_t read = ReadSlotSamples(*this, in, contiguous ? sampleBlock_->data() : nullptr,
                                             contiguous ? originalBlock_->data() : nullptr);
    NotAcquired = read == kBlockSamples ? ReadNotAcquired(in) : SlotSet{};
    return 0;
}

int TCombinatDataCell::SaveResultFile(const std::string& fileName) const {
    TextFileWriter w(fileName);
    if (!Config) {
        w.Commit();
        return 1;
    }
    Config->WriteText(w);
    w.KeyValue("RESULT_HEIGHT:", ResultHeight);
    w.KeyValue("RESULT_WIDTH:", ResultWidth);
    w.KeyValue("RESULT_WIDTH_MULTIPLE:", MultiWidth);
    w.KeyValue("SAFT_DELAY:", SAFTDelay);
    w.KeyValue("RECONSTR_STEP:", RoundScaled(ReconstrStep, 100.0L));
    w.KeyValue("SLIDE_SHIFT:", RoundScaled(SlideShift, 100.0L));
    w.KeyValue("RECONSTR_WAVE_TYPE:", WaveType);
    w.KeyValue("LONGIT_WAVE_VELOCITY:", LongitWaveVelocity);
    w.KeyValue("TRANSV_WAVE_VELOCITY:", TransvWaveVelocity);
    w.KeyValue("BASE_LENGTH:", BaseLength);
    // A composite takes precedence over the single picture, and the number of columns follows that
    // choice.
    const bool multi = !MultiData.empty() && MultiWidth != 0;
    const std::size_t count = static_cast<std::size_t>(ResultHeight) * (multi ? MultiWidth : ResultWidth);
    const std::vector<double>& values = multi ? MultiData : ResultData;
    // Starts as zeros and always has height × columns entries. If the array holds fewer values,
    // the file still gets as many lines as its header announces, which the loader checks before
    // reading them.
    std::vector<std::int32_t> ints(count, 0);
    for (std::size_t i = 0; i < count && i < values.size(); ++i) {
        // Values are stored in ten-thousandths, so 0.5 becomes 5000, and LoadResultFile divides by
        // 10000 again. The clamp keeps larger values within 32 bits, about ±214,748 before
        // scaling.
        const std::int64_t v = RoundScaled(values[i], 10000.0L);
        ints[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
    w.Values(ints.data(), ints.size());
    // A weighted picture says so after its values (an unweighted file ends
    // with them, as it always has).
    if (Weighting != CoherenceWeighting::None) w.KeyValue(kWeightingKey, static_cast<int>(Weighting));
    w.Commit();
    WriteDepthCompanion(fileName, Config.get());
    SaveElementUse(fileName, ElementsLeftOut);
    return 0;
}

int TCombinatDataCell::LoadResultFile(const std::string& fileName) {
    TextLineReader in(fileName);
    EnsureConfig(Config.get());
    if (int code = Config->ReadText(in); code != 0) return code;
    Config->ConfigNumber = 0;
    // The parameter order differs from that of a source file: sizes and delay come first, then
    // step, shift and the rest. Again everything is read into locals, so a bad line leaves the
    // record's fields alone.
    const auto height = ReadParameterAs<std::uint16_t>(in);
    const auto width = ReadParameterAs<std::uint16_t>(in);
    const auto multiWidth = ReadParameterAs<std::uint16_t>(in);
    const auto delay = ReadParameterAs<std::uint16_t>(in);
    // A pixel has a size: a step of 0 or less is no tomogram.
    const std::int64_t step = ReadParameterIn(in, 1, std::numeric_limits<std::int32_t>::max());
    const std::int64_t shift = ReadParameter(in);
    const auto wave = static_cast<std::uint8_t>(ReadParameterIn(in, 0, kLastWaveType));
    const auto longit = ReadParameterAs<std::uint16_t>(in);
    const auto transv = ReadParameterAs<std::uint16_t>(in);
    const auto base = ReadParameterAs<std::uint8_t>(in);
    // A non-zero composite width gives the number of columns actually stored. The product is
    // formed in 64 bits because two 16-bit sizes can reach 65535 × 65535 = 4,294,836,225, beyond a
    // 32-bit int.
    const std::uint64_t values = std::uint64_t{height} * (multiWidth != 0 ? multiWidth : width);
    // The values must be in the file before anything is sized for them.
    in.RequireLines(values, "The tomogram");
    ResultHeight = height;
    ResultWidth = width;
    MultiWidth = multiWidth;
    SAFTDelay = delay;
    ReconstrStep = step / 100.0;
    SlideShift = shift / 100.0;
    WaveType = wave;
    LongitWaveVelocity = longit;
    TransvWaveVelocity = transv;
    BaseLength = base;
    CreateAScans();
    LinkAScanConfigs();
    // A loaded composite becomes an ordinary picture: its width replaces ResultWidth and its
    // values go into ResultData, while MultiData is not filled. This must precede Allocate, which
    // sizes the array that the loop below writes to.
    if (MultiWidth != 0) ResultWidth = MultiWidth;
    Allocate(ResultWidth, ResultHeight, ReconstrStep, BaseLength);
    const std::size_t count = static_cast<std::size_t>(ResultHeight) * ResultWidth;
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t v = 0;
        if (!in.NextValue(v)) throw ConversionError(fileName, in.LineNumber() + 1, "");
        ResultData[i] = static_cast<double>(v) / 10000.0;
    }
    // The values end the file, but for the weighting line of a weighted
    // picture: more lines mean the counts above are not this file's (another
    // kind of record read as a tomogram), not a picture.
    Weighting = CoherenceWeighting::None;
    // The weighting line is accepted once. A second one falls through to the check below and is
    // refused like any other surplus text; blank lines are let through.
    bool weightingRead = false;
    for (std::string_view l; in.Next(l);) {
        if (!weightingRead && l.starts_with(kWeightingKey)) {
            weightingRead = true;
            Weighting = CoherenceWeightingOf(static_cast<int>(
                StrToIntInRange(ValueOfLine(l), fileName, in.LineNumber(), 0, 2)));
            continue;
        }
        if (!l.empty())
            throw FormatError(fileName, in.LineNumber(),
                              "The tomogram's " + std::to_string(values) +
                                  " values end before the file does; it does not read as a tomogram");
    }
    AScanCount = kCombinatSlots;
    NotAcquired.reset();
    Acquisition = {};
    if (Config) ReadDepthCompanion(fileName, 1, *Config);
    ElementsLeftOut = LoadElementUse(fileName).leftOut;
    return 0;
}

std::string TCombinatDataCell::RawBinaryBytes(bool littleEndian) const {
    std::string out;
    if (!Config) return out;
    out.resize(static_cast<std::size_t>(kPairCount) * kSlotSamples * 2);
    char* p = out.data();
    // Slot 0 is left out, so the output covers slots 1 to 630. The buffer is sized by kPairCount,
    // which must therefore equal kCombinatSlots − 1, or the writes would not fit it.
    for (int i = 1; i < kCombinatSlots; ++i) {
        const std::int32_t* s = i < static_cast<int>(AScans.size()) && AScans[i] ? AScans[i]->Samples.data() : nullptr;
        const std::size_t have = s ? std::min(AScans[i]->Samples.size(), kSlotSamples) : 0;
        for (std::size_t j = 0; j < kSlotSamples; ++j) {
            // Only the low 16 bits of a sample are kept: −2 becomes 0xFFFE, written as FE FF in
            // little-endian order and FF FE otherwise. Missing slots and samples are written as
            // zeros, so each slot keeps its place in the output.
            const std::uint16_t v = j < have ? static_cast<std::uint16_t>(static_cast<std::uint32_t>(s[j])) : 0;
            const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v & 0xFF);
            *p++ = littleEndian ? lo : hi;
            *p++ = littleEndian ? hi : lo;
        }
    }
    return out;
}

void TCombinatDataCell::ExportRawBinary(const std::string& fileName, bool littleEndian) const {
    if (!Config) return;
    WriteFileAtomically(fileName, RawBinaryBytes(littleEndian));
}

std::vector<std::int8_t> TCombinatDataCell::SourceSegyTraces() const {
    // One signed byte per sample, slot after slot. Unlike the raw binary this includes slot 0, and
    // slots that are missing or short leave zeros so that the trace numbering holds.
    std::vector<std::int8_t> out(kBlockSamples, 0);
    for (int i = 0; i < kCombinatSlots && i < static_cast<int>(AScans.size()); ++i) {
        if (!AScans[i]) continue;
        const auto& s = AScans[i]->Samples;
        const std::size_t n = std::min(s.size(), kSlotSamples);
        for (std::size_t j = 0; j < n; ++j) out[i * kSlotSamples + j] = PluginByte(s[j]);
    }
    return out;
}

std::vector<std::int8_t> TCombinatDataCell::ImageSegyTraces() const {
    // Columns are traces, rows their samples.
    std::vector<std::int8_t> out(ResultData.size(), 0);
    for (std::size_t c = 0; c < ResultWidth; ++c)
        for (std::size_t r = 0; r < ResultHeight; ++r) {
            // Meant for a normalised picture: ±1 maps to ±127, and 0.5 gives 63.5, truncated to
            // 63. NaN becomes 0, and the clamp comes before the integer conversion, which is
            // undefined for values outside the target range.
            const double v = ResultData[r * ResultWidth + c] * 127.0;
            const double t = std::isnan(v) ? 0.0 : std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
            out[c * ResultHeight + r] = static_cast<std::int8_t>(static_cast<std::int32_t>(t));
        }
    return out;
}

SegyExportResult TCombinatDataCell::ExportSourceSegy(const std::string& fileName, const std::string& libraryPath) const {
    AcquisitionParameterBlock block{};
    if (Config) block = Config->BuildParameterBlock();
    const auto traces = SourceSegyTraces();
    SegyLibrary lib(libraryPath);
    return lib.ExportSingleBScan(fileName, traces, static_cast<std::uint16_t>(kSlotSamples),
                                 static_cast<std::uint16_t>(kCombinatSlots), block);
}

SegyExportResult TCombinatDataCell::ExportImageSegy(const std::string& fileName, const std::string& libraryPath) const {
    AcquisitionParameterBlock block{};
    if (Config) block = Config->BuildParameterBlock();
    const auto traces = ImageSegyTraces();
    SegyLibrary lib(libraryPath);
    // Each picture column is one trace, so the samples per trace are ResultHeight and the trace
    // count is ResultWidth, matching the transposed layout of ImageSegyTraces.
    return lib.ExportSingleBScan(fileName, traces, ResultHeight, ResultWidth, block);
}

// ---- Reconstruction -------------------------------------------------------------

void TCombinatDataCell::BuildBaseSignal() {
    BaseSignal.resize(BaseLength);
    // The signal is a sine with a period of 50 samples under an envelope that rises up to sample c
    // and decays from c + 1, being 1 at both. For L = 50, c is 10, and sample 10 is −round(50 ×
    // sin 72°) = −48. Magnitudes stay within 50, so they fit a signed byte. The j < L test keeps
    // an empty signal from being written to.
    const int L = BaseLength, c = L / 5;
    const long double pi = 3.14159265358979323846264338327950288L;
    for (int j = 0; j <= c && j < L; ++j)
        BaseSignal[j] = static_cast<std::int8_t>(
            -std::nearbyintl(50.0L * std::sin(2.0L * pi * j / 50.0L) * std::exp((j - c) / 13.0L)));
    for (int j = c + 1; j <= L - 1; ++j)
        BaseSignal[j] = static_cast<std::int8_t>(
            -std::nearbyintl(50.0L * std::sin(2.0L * pi * j / 50.0L) * std::exp((c + 1 - j) / 40.0L)));
}

void BuildDirectivityTable(std::uint8_t waveType, DirectivityTable& table) {
    const double pi = std::numbers::pi;
    switch (waveType) {
        case 0:
            // Rows are whole degrees, and the value depends on the row alone: row 30 gives cos 60°
            // = 0.5. Beyond row 45 the cosine would turn negative, so 0 is stored instead.
            for (int p = 0; p <= 90; ++p)
                for (int q = 0; q <= 180; ++q) table[p][q] = p <= 45 ? std::cos(2.0 * p * pi / 180.0) : 0.0;
            break;
        case 1:
            for (int p = 0; p <= 90; ++p)
                for (int q = 0; q <= 90; ++q) {
                    // The table is symmetric about column 90, so each value is stored twice, once
                    // on either side. For p = 60 and q = 0 it is (1 + 0.5) / √2 ≈ 1.06, in column
                    // 90.
                    const double v = (std::cos(q * pi / 180.0) + std::cos(p * pi / 180.0)) / std::sqrt(2.0);
                    table[p][90 - q] = v;
                    table[p][90 + q] = v;
                }
            break;
        case 2:
            for (auto& row : table)
                for (double& v : row) v = 1.0;
            break;
        default:
            break;  // any other type keeps the table
    }
}

void TCombinatDataCell::BuildDiagram() { BuildDirectivityTable(WaveType, Diagram); }

DepthModel TCombinatDataCell::Depth() const {
    DepthModel m = DepthModel::Configured(Velocity());
    m.timeZero = SAFTDelay;
    if (Config && Config->Calibration) {
        const DepthModel& c = Config->Calibration->model;
        // Uncertainties and origin of the calibration apply only while the record still uses its
        // values. Velocities are compared as whole numbers: a calibrated 2500.4 matches 2500, but
        // 2500.6 rounds to 2501 and does not. Once someone changes velocity or delay, the model
        // counts as merely configured.
        if (std::lround(c.velocity) == std::lround(m.velocity) && SaftDelayOf(c) == SAFTDelay) {
            m.velocitySigma = c.velocitySigma;
            m.timeZeroSigma = c.timeZeroSigma;
            m.origin = c.origin;
            m.method = c.method;
            m.calibration = c.calibration;
        }
    }
    return m;
}

// Describes the current record for the summation. The input holds raw pointers to the samples, the
// diagram and the element tables, so it must not outlive them, and no slots may be recreated while
// a run uses it.
SaftInput TCombinatDataCell::SaftInputOf(double y) const {
    SaftInput in;
    in.width = ResultWidth;
    in.height = ResultHeight;
    in.step = ReconstrStep;
    in.planeY = y;
    const DepthModel depth = Depth();
    in.velocity = depth.velocity;
    in.saftDelay = SaftDelayOf(depth);
    in.baseLength = BaseLength;
    in.diagram = &Diagram;
    in.firstElements = FirstElements;
    in.secondElements = SecondElements;
    for (int k = 0; k < kPairCount; ++k) {
        if (k < static_cast<int>(AScans.size()) && AScans[k]) {
            in.samples[k] = AScans[k]->Samples.data();
            in.sampleCounts[k] = AScans[k]->Samples.size();
        }
    }
    return in;
}

void TCombinatDataCell::Reconstruct(double y, unsigned threads) { Reconstruct(y, threads, SaftRunControl{}); }

bool TCombinatDataCell::Reconstruct(double y, unsigned threads, SaftRunControl control) {
    return ReconstructPlane(y, 0.0, threads, control);
}

bool TCombinatDataCell::ReconstructPlane(double y, double xShift, unsigned threads, SaftRunControl control) {
    return ReconstructPlane(y, xShift, threads, control, nullptr);
}

std::array<std::int64_t, kPairCount> TCombinatDataCell::PairPeaks() const { return SaftPairPeaks(SaftInputOf(0)); }

bool TCombinatDataCell::AccumulateWeighting(const SaftInput& in, const std::uint16_t* pairs, std::size_t count,
                                            unsigned threads, const SaftRunControl& control) {
    // With weighting off, the additional sums and signals are dropped, so a later switch back on
    // starts from fresh ones.
    if (Weighting == CoherenceWeighting::None) {
        CoherenceSums = {};
        coherence_.reset();
        return true;
    }
    // Each part of the weighting has its own full copy of the layout of SummData, placed one after
    // another. PixelMeasure steps from part to part by SummData.size().
    const std::size_t size = SummData.size() * static_cast<std::size_t>(CoherenceParts(Weighting));
    try {
        if (CoherenceSums.size() != size) CoherenceSums.assign(size, 0);
        if (control.clearSums) std::fill(CoherenceSums.begin(), CoherenceSums.end(), 0);
        // The signals are reused across successive AddPair calls and rebuilt only when missing or
        // made for another weighting. ReconstructPlane drops them at the start of a run because
        // the samples may have changed since.
        if (!coherence_ || coherence_->Weighting() != Weighting)
            coherence_ = std::make_shared<const CoherenceSignals>(Weighting, in, threads);
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError(kRecordMemoryErrorText);
    }
    SaftRunControl c = control;
    // Clearing has been done above where it was wanted, so the accumulation itself only adds.
    c.clearSums = false;
    return AccumulateCoherence(*coherence_, in, pairs, count, CoherenceSums.data(), threads, c);
}

bool TCombinatDataCell::ReconstructPlane(double y, double xShift, unsigned threads, SaftRunControl control,
                                         const std::array<std::int64_t, kPairCount>* peaks) {
    // Sums that do not fit the current geometry mean Allocate has not run for it. The picture is
    // then cleared and the result is true, because false is reserved for a run that stopped early.
    if (SummData.size() != static_cast<std::size_t>(ResultWidth) * ResultHeight * BaseLength || AScans.size() < kPairCount) {
        ClearSums();
        return true;
    }
    // Pairs of elements left out weigh 0: they are not summed at all.
    const std::vector<std::uint16_t> pairs = PairsInUse();
    // Cleared before the run, so one that is cancelled leaves zeros and not the previous picture.
    // The new values only appear with ComputeImage or ComputeMeasure.
    std::fill(ResultData.begin(), ResultData.end(), 0.0);
    // The workers clear the sums of their own rows as they go.
    control.clearSums = true;
    SaftInput in = SaftInputOf(y);
    in.xShift = xShift;
    in.peaks = peaks;
    // Every whole run takes the stand-ins of the samples as they are now.
    coherence_.reset();
    if (!SaftAccumulate(in, pairs.data(), pairs.size(), SummData.data(), threads, control)) return false;
    return AccumulateWeighting(in, pairs.data(), pairs.size(), threads, control);
}

void TCombinatDataCell::AddPair(int n, unsigned threads) { AddPair(n, threads, SaftRunControl{}); }

bool TCombinatDataCell::AddPair(int n, unsigned threads, SaftRunControl control) {
    control.clearSums = false;  // adds to what the sums hold
    // Pair numbers start at 1 here: n = 1 is index 0. Numbers out of range and pairs with a
    // left-out element add nothing and still return true, so a caller stepping through all pairs
    // can carry on.
    if (n < 1 || n > kPairCount) return true;
    if (SummData.size() != static_cast<std::size_t>(ResultWidth) * ResultHeight * BaseLength || AScans.size() < kPairCount)
        return true;
    const std::uint16_t k = static_cast<std::uint16_t>(n - 1);
    if (!PairInUse(k)) return true;
    const SaftInput in = SaftInputOf(SlideShift);
    if (!SaftAccumulate(in, &k, 1, SummData.data(), threads, control)) return false;
    return AccumulateWeighting(in, &k, 1, threads, control);
}

void TCombinatDataCell::AddSegment(int k, std::uint16_t d, double w, std::uint16_t c, std::uint16_t r) {
    if (k < 0 || k >= static_cast<int>(AScans.size()) || !AScans[k]) return;
    // The pixel index is row-major, so c must be below ResultWidth; a larger column would address
    // the next row. The test after it only ensures that the pixel's whole window lies within
    // SummData.
    const std::size_t p = static_cast<std::size_t>(r) * ResultWidth + c;
    if ((p + 1) * BaseLength > SummData.size()) return;
    const auto& A = AScans[k]->Samples;
    for (int s = 0; s < BaseLength; ++s) {
        // Window sample s is read at distance plus delay: d = 100, a delay of 20 and s = 5 read
        // sample 125. The index only grows with s, so the first one past the end finishes the
        // loop.
        const std::size_t i = static_cast<std::size_t>(d) + SAFTDelay + s;
        if (i >= A.size()) break;  // past the recorded signal: adds nothing
        const double prod = static_cast<double>(A[i]) * w;
        const std::int64_t q = std::isnan(prod) ? 0 : static_cast<std::int64_t>(std::nearbyint(std::clamp(prod, -9.2e18, 9.2e18)));
        // Added as unsigned numbers, so an overflow wraps around with a defined result, which
        // signed addition would not give.
        Summ(p, s) = static_cast<std::int32_t>(static_cast<std::uint32_t>(Summ(p, s)) + static_cast<std::uint32_t>(q));
    }
}

std::size_t TCombinatDataCell::MeasuredPixels() const {
    // A pixel can be measured only if it has both a picture value and a complete window of sums. A
    // base length of 0 gives no pixels and avoids the division by it.
    return std::min(ResultData.size(), BaseLength ? SummData.size() / BaseLength : 0);
}

double TCombinatDataCell::PixelMeasure(std::size_t p, std::uint8_t measure) const {
    // The weighted measure needs sums of the size that the current weighting calls for. If they
    // are absent or sized otherwise, for instance because Weighting was switched on after the run,
    // the plain measure is used.
    if (Weighting != CoherenceWeighting::None &&
        CoherenceSums.size() == SummData.size() * static_cast<std::size_t>(CoherenceParts(Weighting)))
        return WeightedPixelMeasure(measure, &SummData[p * BaseLength], BaseSignal.data(), BaseLength, Weighting,
                                    &CoherenceSums[p * BaseLength], SummData.size());
    return WindowMeasure(measure, &SummData[p * BaseLength], BaseSignal.data(), BaseLength);
}

double WindowMeasure(std::uint8_t measure, const std::int32_t* s, const std::int8_t* baseSignal, int baseLength) {
    // Sums of integers below 2^53 are exact in any order, so accumulating
    // in 64-bit integers gives the same doubles as summing in double.
    std::int64_t v = 0;
    // Covariation multiplies each sum by the base signal, wraps each product to 32 bits, and
    // raises a negative total to 0; any other measure is the plain sum. With base signal −3, 5 and
    // sums 10, 4 the covariation is −30 + 20 = −10, hence 0, while the plain sum is 14.
    if (measure == kMeasureCovariation) {
        for (int j = 0; j < baseLength; ++j)
            v += static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(baseSignal[j])) *
                                           static_cast<std::uint32_t>(s[j]));
        if (v < 0) v = 0;
    } else {
        for (int j = 0; j < baseLength; ++j) v += s[j];
    }
    return static_cast<double>(v);
}

void TCombinatDataCell::ComputeImage(std::uint8_t measure) {
    const std::size_t pixels = MeasuredPixels();
    double M = 0;
    if (measure != kMeasureNone) {
        for (std::size_t p = 0; p < pixels; ++p) {
            ResultData[p] = PixelMeasure(p, measure);
            M = std::max(M, std::fabs(ResultData[p]));
        }
    }
    // An all-zero picture is divided by 1 and so stays zero. The same holds for kMeasureNone,
    // where the peak was never sought and the existing values remain. Otherwise the largest
    // magnitude becomes 1: values 4 and −8 turn into 0.5 and −1.
    if (M == 0) M = 1;
    for (double& v : ResultData) v /= M;
}

// Leaves the values unscaled, unlike ComputeImage, so pictures can still be compared by strength;
// NormalizeImage scales them afterwards.
void TCombinatDataCell::ComputeMeasure(std::uint8_t measure) {
    if (measure == kMeasureNone) return;
    const std::size_t pixels = MeasuredPixels();
    for (std::size_t p = 0; p < pixels; ++p) ResultData[p] = PixelMeasure(p, measure);
}

void TCombinatDataCell::NormalizeImage() {
    double M = 0;
    for (double v : ResultData) M = std::max(M, std::fabs(v));
    if (M == 0) M = 1;
    for (double& v : ResultData) v /= M;
}

bool TCombinatDataCell::CanReconstruct() const {
    // A slot without its pair's reading would put zeros in that pair's place.
    if (!Config || NotAcquired.any()) return false;
    const DepthModel depth = Depth();
    const double V = depth.velocity;
    if (V <= 0) return false;
    const double step = ReconstrStep;
    const double a = ResultHeight * step, b = ResultWidth / 2.0 * step;
    // The farthest point is a bottom corner of the picture. For 100 × 100 pixels of 1 mm, no slide
    // shift, 2500 m/s and a delay of 10, it is √(100² + 50²) ≈ 111.8 mm away, or 44.7 µs. Then (10
    // + 44.7) × 2 ≈ 109.4, so the A-scans need at least 110 samples.
    const double rmax = std::sqrt(a * a + b * b + SlideShift * SlideShift);
    return Config->ASCAN_PIXEL_LENGTH > (SaftDelayOf(depth) + rmax / V * 1000.0) * 1.0 * 2.0;
}

// The order matters: Allocate caps BaseLength before the base signal is built from it, the diagram
// must exist before the summation reads it, and the measure needs finished sums. CanReconstruct is
// not asked here, so that is left to the caller.
void TCombinatDataCell::RunReconstruction(std::uint8_t measure, unsigned threads) {
    Allocate(ResultWidth, ResultHeight, ReconstrStep, BaseLength);
    BuildBaseSignal();
    BuildDiagram();
    Reconstruct(SlideShift, threads);
    ComputeImage(measure);
}

// ---- Composite ------------------------------------------------------------------

void TCombinatDataCell::AllocateMulti() {
    // MultiWidth and ResultHeight must be set beforehand. The column counts start at 0 and are
    // filled by BuildMultiCounts.
    const std::size_t n = static_cast<std::size_t>(ResultHeight) * MultiWidth;
    if (n * sizeof(double) > kMaxRecordBytes) throw MemoryLimitError(kRecordMemoryErrorText);
    MultiData.assign(n, 0.0);
    MultiCounts.assign(MultiWidth, 0);
    MaxValue = 0;
}

void TCombinatDataCell::BuildMultiCounts() {
    // A ramp up while files start, a plateau, and a ramp down while they end.
    const int N = std::min<int>(FileCount, kMaxSequenceFiles);
    // Counts how many pictures cover each composite column. With 3 files shifted by 2 mm, a step
    // of 1 mm and pictures 10 columns wide, the composite has 14 columns, and the counts are 1, 1,
    // 2, 2, then 3 for six columns, then 2, 2, 1, 1.
    const double s = FileShift, h = ReconstrStep;
    const int Wm = MultiWidth;
    MultiCounts.resize(Wm);
    if (h <= 0) return;
    auto set = [&](int i, int n) {
        // The downward ramp runs on past the right edge, by two columns in the example above, so
        // positions outside the composite are ignored.
        if (i >= 0 && i < Wm) MultiCounts[i] = static_cast<std::uint8_t>(n);
    };
    int n = 1, k = 1, i = 0;
    while (k <= N) {
        set(i, n);
        if ((i + 1) * h >= k * s) {
            ++k;
            ++n;
        }
        ++i;
    }
    --n;
    // First column of the downward ramp: the composite width less the shifts of all files but the
    // first. In the example this is 14 − 2 × 2 / 1 = 10, so the plateau fills columns 4 to 9.
    const std::int64_t e = RoundHalfEven(static_cast<long double>(Wm) - s * (N - 1) / h);
    while (i < e) set(i++, n);
    int j = 0;
    k = 1;
    --n;
    while (k <= N) {
        set(i, n);
        if ((j + 1) * h >= k * s) {
            ++k;
            if (n > 0) --n;
        }
        ++i;
        ++j;
    }
}

void TCombinatDataCell::AddToMulti(std::uint16_t offsetMm) {
    if (ReconstrStep <= 0) return;
    // The offset in millimetres becomes a whole column, with ties going to the even one: 10 mm at
    // a step of 4 mm is 2.5 and gives column 2. Values are added to what is there; FinishMulti
    // turns the sums into averages.
    const std::int64_t c0 = RoundHalfEven(offsetMm / ReconstrStep);
    for (std::size_t r = 0; r < ResultHeight; ++r)
        for (std::size_t c = 0; c < ResultWidth; ++c) {
            const std::int64_t mc = c0 + static_cast<std::int64_t>(c);
            if (mc < 0 || mc >= MultiWidth) continue;  // outside the composite
            const std::size_t src = r * ResultWidth + c;
            if (src >= ResultData.size()) continue;
            MultiData[r * MultiWidth + static_cast<std::size_t>(mc)] += ResultData[src];
        }
}

void TCombinatDataCell::FinishMulti() {
    MaxValue = 0;
    if (MultiWidth == 0) return;
    // Averaging comes first, so that columns covered by fewer files are comparable before the peak
    // is sought: a sum of 1.8 from three files becomes 0.6. MaxValue keeps the peak from before
    // scaling. This must run once per composite, since a second call would divide by the counts
    // again.
    for (std::size_t j = 0; j < MultiData.size(); ++j) {
        const std::uint8_t count = MultiCounts.empty() ? 0 : MultiCounts[j % MultiWidth];
        if (count != 0) MultiData[j] /= count;  // a column without count stays unscaled
    }
    for (double v : MultiData) MaxValue = std::max(MaxValue, std::fabs(v));
    if (MaxValue == 0) return;  // an all-zero composite stays as it is
    for (double& v : MultiData) v /= MaxValue;
}

// ---- Text copies ----------------------------------------------------------------

namespace {

std::string RowsText(const std::vector<double>& values, std::size_t rows, std::size_t cols, bool magnitudes) {
    std::string out;
    // An array smaller than the stated size gives an empty text rather than a partial table.
    // Values are written as whole thousandths, 0.25 as 250, with tabs between columns and a line
    // end after each row.
    if (rows == 0 || cols == 0 || values.size() < rows * cols) return out;
    out.reserve(rows * cols * 5);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            double v = values[r * cols + c];
            if (magnitudes) v = std::fabs(v);
            if (c) out += '\t';
            AppendInt(out, RoundScaled(v, 1000.0L));
        }
        out += '\n';
    }
    return out;
}

}  // namespace

std::string TCombinatDataCell::CopyImageText() const {
    const int type = Config ? Config->GEN_SIGNAL_TYPE : 0;
    if (type >= 4) return {};
    // Signal type 2 keeps the sign of the values; the other types accepted here are copied as
    // magnitudes. The composite copy follows the same rule but already stops at type 3.
    return RowsText(ResultData, ResultHeight, ResultWidth, type != 2);
}

std::string TCombinatDataCell::CopyMultiText() const {
    const int type = Config ? Config->GEN_SIGNAL_TYPE : 0;
    if (type >= 3) return {};
    return RowsText(MultiData, ResultHeight, MultiWidth, type != 2);
}

bool TCombinatDataCell::ApplyEnvelope(const std::string& libraryPath, std::string* error) {
    if (ResultData.empty() || ResultHeight == 0 || ResultWidth == 0) return false;
    AnalytixLibrary lib(libraryPath);
    if (!lib.IsLoaded()) {
        if (error) *error = lib.Error();
        return false;
    }
    // Column-major: each column is one trace of ResultHeight samples.
    const std::size_t H = ResultHeight, W = ResultWidth;
    // The library works on a transposed copy, so a failed call leaves ResultData untouched. With
    // 100 rows, the pixel in row 2 of column 3 is at index 302.
    std::vector<double> traces(H * W);
    for (std::size_t c = 0; c < W; ++c)
        for (std::size_t r = 0; r < H; ++r) traces[c * H + r] = ResultData[r * W + c];
    if (!lib.Envelope(traces, ResultHeight, ResultWidth)) {
        if (error) *error = "the envelope library could not process the image";
        return false;
    }
    for (std::size_t c = 0; c < W; ++c)
        for (std::size_t r = 0; r < H; ++r) ResultData[r * W + c] = traces[c * H + r];
    // The envelope can have a different peak from the picture it was made of, so the result is
    // scaled to ±1 again.
    NormalizeImage();
    return true;
}

// ---- File sequences -------------------------------------------------------------

std::string SequenceFileName(const std::string& fileName, int e) {
    namespace fs = std::filesystem;
    const std::string base = fs::path(fileName).filename().string();
    // The base name is cut at its first '.', together with the three characters after it.
    std::string stemName = base;
    if (auto dot = stemName.find('.'); dot != std::string::npos) stemName.erase(dot, 4);
    // Both the final digit and the length are required: the digit is the sequence number, and a
    // name under five characters would make the subtraction below wrap around.
    if (stemName.empty() || stemName.back() < '0' || stemName.back() > '9' || fileName.size() < 5)
        throw ConversionError(fileName, 0, stemName);
    const int n = stemName.back() - '0';
    // The digit and a four-character ending are cut off and the new number is appended. From
    // scan1.gtf, e = 2 gives scan3.gtf; from scan9.gtf, e = 1 gives scan10.gtf.
    const std::string stem = fileName.substr(0, fileName.size() - 5);
    return stem + std::to_string(n + e) + ".gtf";
}

int CountSequenceFiles(const std::string& fileName) {
    // The first file is counted without looking for it. Counting ends at the first missing number,
    // so files after a gap do not belong to the sequence.
    int count = 1;
    while (count < kMaxSequenceFiles && std::filesystem::exists(SequenceFileName(fileName, count))) ++count;
    return count;
}

std::uint16_t CompositeWidth(int fileCount, std::uint16_t fileShift, std::uint16_t resultWidth, double step) {
    if (step <= 0) return 0;
    // The shifts of all files but the first plus one picture width, in pixels. Adding 0.9 before
    // truncating rounds nearly every fraction up: two files 30 mm apart, 25 columns wide at a step
    // of 4 mm, give 130 / 4 = 32.5, then 33.4, so 33 columns.
    const long double w = ((static_cast<long double>(fileCount) - 1) * fileShift + resultWidth * step) / step + 0.9L;
    return static_cast<std::uint16_t>(Trunc(w));
}

void ComposeSequence(TCombinatDataCell& record, const std::string& fileName, std::uint16_t fileShift,
                     std::uint8_t measure, const std::function<void(int, int)>& progress) {
    SequenceFileName(fileName, 0);  // a name without a final digit ends here
    record.FileShift = fileShift;
    record.FileCount = static_cast<std::uint16_t>(CountSequenceFiles(fileName));
    // These steps build on each other: the width needs the file count, AllocateMulti needs the
    // width, and the counts need both.
    record.MultiWidth =
        CompositeWidth(record.FileCount, record.FileShift, record.ResultWidth, record.ReconstrStep);
    record.AllocateMulti();
    record.Allocate(record.ResultWidth, record.ResultHeight, record.ReconstrStep, record.BaseLength);
    record.BuildDiagram();
    record.BuildMultiCounts();
    for (int e = 0; e < record.FileCount; ++e) {
        if (progress) progress(e, record.FileCount);
        // The first file's samples are expected to be in the record already, so only later files
        // are loaded.
        if (e > 0) {
            const std::string next = SequenceFileName(fileName, e);
            if (record.LoadSourceAScans(next) != 0) break;
            RequireCompleteSource(record, next);
        }
        record.Reconstruct(record.SlideShift);
        // Each picture is normalised by its own peak before it is added, so the files enter the
        // average on the same scale whatever their signal strength.
        record.ComputeImage(measure);
        // File e starts e shifts from the left edge: with a shift of 30 mm the third file, e = 2,
        // is placed at 60 mm.
        record.AddToMulti(static_cast<std::uint16_t>(e * record.FileShift));
    }
    record.FinishMulti();
    if (progress) progress(record.FileCount, record.FileCount);
}

}  // namespace calderix
