#pragma once
// An array-probe combination: 631 A-scans of 2048 samples taken with the 36
// elements of the array probe (slot k < 630 is the signal of pair k), the
// configuration they were taken under, the reconstruction parameters and the
// working and result arrays of the synthetic-aperture reconstruction, and the
// composite of a numbered sequence of combination files.
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/SaftCoherence.h"
#include "core/tomography/SaftGeometry.h"

namespace calderix {

class Progress;
enum class SegyExportResult;

// Measure choices of ComputeImage.
inline constexpr std::uint8_t kMeasureEnergy = 0;
inline constexpr std::uint8_t kMeasureCovariation = 1;
inline constexpr std::uint8_t kMeasureNone = 255;

// The largest number of files in a composite sequence (its counts are 8-bit).
inline constexpr int kMaxSequenceFiles = 255;

// Slots of an acquisition that hold no reading (a set bit: slot k holds no
// reading of pair k; its samples are zeros).
using SlotSet = std::bitset<kCombinatSlots>;

// How an acquisition from the instrument into a record stands.
enum class AcquisitionState : std::uint8_t {
    None,             // not acquired into this record (read from a file, or built)
    Acquiring,        // readings are being taken
    Complete,         // every slot holds its pair's reading of this acquisition
    Incomplete,       // stopped: the slots of NotAcquired hold no reading
    NoConfiguration,  // the instrument's configuration could not be read: nothing was acquired
};

struct AcquisitionStatus {
    AcquisitionState state = AcquisitionState::None;
    int restarts = 0;        // sequences begun again after a failed reading
    int failedReadings = 0;  // readings (and configuration reads) that failed
    std::string message;     // why it stopped, for the user (empty while it runs or when complete)
};

class TCombinatDataCell {
public:
    TCombinatDataCell() = default;
    ~TCombinatDataCell();
    TCombinatDataCell(const TCombinatDataCell&) = delete;
    TCombinatDataCell& operator=(const TCombinatDataCell&) = delete;
    TCombinatDataCell(TCombinatDataCell&&) = default;  // A-scans, configuration and blocks move along

    // ---- Fields ----
    std::vector<double> ResultData;          // ResultHeight × ResultWidth, row-major
    std::vector<std::int8_t> BaseSignal;     // BaseLength entries
    std::uint8_t BaseLength = 0;             // window length, at most 200
    // The synthesised signals: pixel p's window is SummData[p × BaseLength ..
    // p × BaseLength + BaseLength), pixels row-major; 32-bit sums that wrap.
    std::vector<std::int32_t> SummData;
    std::uint16_t ResultHeight = 0;
    std::uint16_t ResultWidth = 0;
    std::uint8_t FirstElements[kCombinatSlots] = {};
    std::uint8_t SecondElements[kCombinatSlots] = {};
    std::vector<std::unique_ptr<TSingleAScanDataCell>> AScans;  // 631 slots once created
    double Diagram[91][181] = {};
    std::shared_ptr<TPetravoxConfigCell> Config;  // shared with the A-scans
    std::uint16_t SAFTDelay = 0;
    std::int16_t AScanCount = 0;
    double ReconstrStep = 0;
    double SlideShift = 0;
    std::uint16_t LongitWaveVelocity = 0;
    std::uint16_t TransvWaveVelocity = 0;
    std::uint8_t WaveType = 0;
    std::vector<double> MultiData;           // ResultHeight × MultiWidth
    std::vector<std::uint8_t> MultiCounts;   // MultiWidth entries
    std::uint16_t MultiWidth = 0;
    std::uint16_t FileShift = 0;
    std::uint16_t FileCount = 0;
    double MaxValue = 0;
    // Slots that hold no reading of their pair (zeros): an acquisition that
    // stopped short, or a source file that names such gaps. Empty for a
    // complete acquisition.
    SlotSet NotAcquired;
    // The acquisition in progress or just ended (state None for a record read
    // from a file).
    AcquisitionStatus Acquisition;
    // Beyond the tomogram's fixed fields: the coherence weighting of the
    // synthesised windows (none, as every tomogram without the choice) and
    // the sums it is formed from (CoherenceParts arrays the size of SummData).
    CoherenceWeighting Weighting = CoherenceWeighting::None;
    std::vector<std::int32_t> CoherenceSums;
    // Elements left out of the reconstruction (bit e − 1 for element e),
    // those that lost contact with the block: every pair with one of them
    // weighs 0. Not part of the .gtf/.rtf text; kept beside them
    // (core/tomography/ElementUse.h).
    std::bitset<kArrayElements> ElementsLeftOut;

    // Sum s of pixel p.
    std::int32_t& Summ(std::size_t p, std::size_t s) { return SummData[p * BaseLength + s]; }
    std::int32_t Summ(std::size_t p, std::size_t s) const { return SummData[p * BaseLength + s]; }

    // ---- Record operations ----
    // 631 A-scans of 2048 zero samples numbered 0..630 (both sample arrays in
    // two contiguous blocks), the pair table, AScanCount = 0. Throws
    // MemoryLimitError with kRecordMemoryErrorText when memory is short.
    void CreateAScans();
    // Creates Config when missing; copies source into it, or SetDefaults(0).
    void EnsureConfig(const TPetravoxConfigCell* source);
    void LinkAScanConfigs();
    void ClearAScans();
    // Throws MemoryLimitError (kRecordMemoryErrorText) when the arrays would
    // not fit; the record keeps what it had.
    void Allocate(std::uint16_t width, std::uint16_t height, double step, std::uint8_t baseLength);
    void ClearSums();
    void FreeArrays();
    void FreeAScans();
    void CopyFrom(const TCombinatDataCell* source);
    void CopyFrom(const TCombinatDataCell& source) { CopyFrom(&source); }
    // Every slot filled and none of them a gap: a source for reconstruction.
    bool IsComplete() const { return AScanCount >= kCombinatSlots && NotAcquired.none(); }
    // The acquisition ended (complete or stopped) or the record never was one.
    bool AcquisitionEnded() const { return Acquisition.state != AcquisitionState::Acquiring; }

    // Whether pair k (0..629) takes part in a reconstruction: neither of its
    // elements is left out.
    bool PairInUse(int k) const;
    // The pairs in use, ascending.
    std::vector<std::uint16_t> PairsInUse() const;
    int ElementsLeftOutCount() const { return static_cast<int>(ElementsLeftOut.count()); }

    // Working samples of slot k (2048 entries once created).
    std::span<std::int32_t> SlotSamples(int k);
    std::span<const std::int32_t> SlotSamples(int k) const;

    // ---- Files ----
    // Lines of the parameters in a .gtf file (after the 161-line configuration).
    struct ParameterLines {
        std::int64_t step = kConfigTextLines + 1, shift = kConfigTextLines + 2, height = kConfigTextLines + 7,
                     width = kConfigTextLines + 8;
    };
    // .gtf: returns 0, or 1 without configuration (the file is then created
    // empty). Write failures throw FileError and keep an older file intact.
    // The slots of NotAcquired are written as zeros and named on one line
    // after the samples ("NOT_ACQUIRED:298-630"), which readers of the
    // format, reading by line position, never reach.
    int SaveSourceFile(const std::string& fileName) const;
    // Returns 0 or the configuration reader's code. A parameter line that is
    // not an integer throws ConversionError; an unreadable file FileError.
    int LoadSourceFile(const std::string& fileName);
    // The same; allSamples tells whether the file held every sample line (a
    // file cut short keeps zeros in the slots it did not reach). The gaps a
    // file names come into NotAcquired.
    int LoadSourceFile(const std::string& fileName, bool* allSamples);
    int LoadSourceAScans(const std::string& fileName);
    // .rtf: the composite when there is one, else the image.
    int SaveResultFile(const std::string& fileName) const;
    // A value line that is missing or not an integer throws ConversionError;
    // what was read before stays in the record.
    int LoadResultFile(const std::string& fileName);
    // .lbv: slots 1..630, 2048 samples each, low 16 bits, high byte first
    // unless littleEndian. Nothing without configuration. Write failures
    // throw FileError.
    void ExportRawBinary(const std::string& fileName, bool littleEndian) const;
    std::string RawBinaryBytes(bool littleEndian) const;
    // SEG-Y of the 631 source A-scans (sample div 4) and of the tomogram image
    // (columns as traces, value × 127 truncated) through the writer library.
    SegyExportResult ExportSourceSegy(const std::string& fileName, const std::string& libraryPath = {}) const;
    SegyExportResult ExportImageSegy(const std::string& fileName, const std::string& libraryPath = {}) const;
    std::vector<std::int8_t> SourceSegyTraces() const;
    std::vector<std::int8_t> ImageSegyTraces() const;

    // ---- Reconstruction ----
    void BuildBaseSignal();
    void BuildDiagram();
    double Velocity() const { return WaveType == 0 ? LongitWaveVelocity : TransvWaveVelocity; }
    // The depth model the reconstruction runs with: Velocity() and SAFTDelay
    // as its time zero; uncertainties and origin from the configuration's
    // calibration while these fields are still what it set.
    DepthModel Depth() const;
    // ClearSums, then all 630 pairs for plane position y.
    void Reconstruct(double y, unsigned threads = 0);
    // The same under a control (its cancel flag and row count; the sums are
    // always cleared). Returns false when cancelled: the sums are then incomplete.
    bool Reconstruct(double y, unsigned threads, SaftRunControl control);
    // The same with every column moved by xShift mm along u: column c lies at
    // (c − ResultWidth / 2) × step + xShift (a volume covers its stretch of
    // the block this way).
    bool ReconstructPlane(double y, double xShift, unsigned threads, SaftRunControl control);
    // The same with the pairs' peaks known (PairPeaks of these samples and
    // SAFTDelay), for many planes of one acquisition.
    bool ReconstructPlane(double y, double xShift, unsigned threads, SaftRunControl control,
                          const std::array<std::int64_t, kPairCount>* peaks);
    std::array<std::int64_t, kPairCount> PairPeaks() const;
    // What the kernel reads of this acquisition for a run in plane y: the
    // samples, the pair table, the delay of the windows and the record's
    // area, velocity, base length and directivity table. Every run over the
    // record's pairs starts here, with PairsInUse.
    SaftInput SaftInputOf(double y) const;
    // Adds pair n − 1 (n = 1..630) for the plane SlideShift; no clearing.
    void AddPair(int n, unsigned threads = 0);
    bool AddPair(int n, unsigned threads, SaftRunControl control);
    void AddSegment(int k, std::uint16_t d, double w, std::uint16_t c, std::uint16_t r);
    void ComputeImage(std::uint8_t measure);
    // The measure of every pixel into ResultData as ComputeImage forms it,
    // without the normalisation (planes of a volume share one scale).
    void ComputeMeasure(std::uint8_t measure);
    void NormalizeImage();
    bool CanReconstruct() const;
    // A full run as the window's SAFT command makes it: Allocate with the
    // record's own sizes, base signal, table, Reconstruct(SlideShift), image.
    void RunReconstruction(std::uint8_t measure, unsigned threads = 0);

    // ---- Composite of a file sequence ----
    void AllocateMulti();
    void BuildMultiCounts();
    void AddToMulti(std::uint16_t offsetMm);
    void FinishMulti();

    // ---- Text copies (TAB between values, LF after every row) ----
    std::string CopyImageText() const;
    std::string CopyMultiText() const;

    // The envelope of the image through the 2-D envelope library, then
    // NormalizeImage. False (image unchanged) when the library cannot be used.
    bool ApplyEnvelope(const std::string& libraryPath = {}, std::string* error = nullptr);

private:
    bool AccumulateWeighting(const SaftInput& in, const std::uint16_t* pairs, std::size_t count, unsigned threads,
                             const SaftRunControl& control);
    double PixelMeasure(std::size_t p, std::uint8_t measure) const;
    std::size_t MeasuredPixels() const;
    void CheckArraySize(std::size_t width, std::size_t height, std::size_t baseLength) const;
    // The slots still lie in the two blocks CreateAScans made, in order.
    bool SlotsContiguous() const;
    std::shared_ptr<SampleBlock> sampleBlock_, originalBlock_;
    // The weighting's stand-in signals of the current samples: made by a
    // whole run, kept for the pair-by-pair run that follows a ClearSums.
    std::shared_ptr<const CoherenceSignals> coherence_;
};

// The measure of one pixel's synthesised window as ComputeImage forms it
// before normalisation: the sum of the window (energy), or its covariation
// with the base signal with a negative value taken as 0.
double WindowMeasure(std::uint8_t measure, const std::int32_t* sums, const std::int8_t* baseSignal, int baseLength);

// Fills a directivity table for a wave type as BuildDiagram does (any other
// type leaves it unchanged).
void BuildDirectivityTable(std::uint8_t waveType, DirectivityTable& table);

// ---- File sequences ----
// File e of the sequence that starts with `fileName` (line3.gtf, e = 1 ->
// line4.gtf). Throws ConversionError when the base name does not end in a digit.
std::string SequenceFileName(const std::string& fileName, int e);
// 1 + the number of consecutive existing files e = 1, 2, … (at most kMaxSequenceFiles).
int CountSequenceFiles(const std::string& fileName);
// Composite columns: Trunc(((count − 1) × shift + width × step) / step + 0.9).
std::uint16_t CompositeWidth(int fileCount, std::uint16_t fileShift, std::uint16_t resultWidth, double step);

// The composite of the sequence that starts with the record's own file, which
// must be loaded in `record`: every file reconstructed with the record's
// parameters and measure, shifted by e × fileShift mm, averaged and
// normalised. progress gets (file, fileCount). Throws ConversionError for a
// name without a final digit.
void ComposeSequence(TCombinatDataCell& record, const std::string& fileName, std::uint16_t fileShift,
                     std::uint8_t measure, const std::function<void(int, int)>& progress = {});

// ---- Acquisition ----
// The gap list of a source file and of messages: "298-630", "3, 17-20".
std::string SlotRangesText(const SlotSet& slots, const char* separator = ",");
// The slots a gap list names; throws std::invalid_argument for a list that
// does not read as one.
SlotSet ParseSlotRanges(std::string_view text);
// Throws FileError naming the gaps when `record` (read from `fileName`) is
// not a complete acquisition: a source with gaps is no source for a
// reconstruction, a composite or a volume.
void RequireCompleteSource(const TCombinatDataCell& record, const std::string& fileName);

// The acquisition sequence against the instrument, one reading per step,
// for every caller (the combination window's timer, the command line):
//
// - Start (and Restart, the re-acquisition) reads the working configuration:
//   without it there is no acquisition (state NoConfiguration, nothing in the
//   record changes). Then every slot is emptied and slot 0 is read.
// - Each Tick reads the next slot. Slot k holds pair k's reading of this
//   acquisition or nothing: after a failed reading nobody knows which pair
//   the instrument sends next, so the sequence is begun again (reading the
//   configuration restarts the instrument at reading 0), at most kMaxRestarts
//   times; then the acquisition stops as Incomplete with its gaps in
//   NotAcquired. Readings taken before a failure stay: they were in step.
// - When the last slot is read the state becomes Complete, the
//   reconstruction arrays are prepared and the completion hook runs: the one
//   place to check a finished acquisition.
class TCombinatAcquisition {
public:
    using ReadConfigFn = std::function<int(TPetravoxConfigCell& config)>;        // configuration 0
    using ReadAScanFn = std::function<int(TSingleAScanDataCell& ascan)>;         // the live A-scan
    using CompleteFn = std::function<void(TCombinatDataCell& record)>;

    static constexpr int kMaxRestarts = 3;
    static constexpr int kReadingRefusedBusy = 1;  // the link's "busy" result

    TCombinatAcquisition(ReadConfigFn readConfig, ReadAScanFn readAScan, CompleteFn onComplete = {})
        : readConfig_(std::move(readConfig)), readAScan_(std::move(readAScan)), onComplete_(std::move(onComplete)) {}

    // Fresh acquisition into `record` (which gets A-scans and a configuration
    // when it has none): configuration 0 with 2048 samples, both velocities
    // from OBJ_USONIC_VELOCITY, empty slots, slot 0 read. False when it could
    // not start (the record's state says why).
    bool Start(TCombinatDataCell& record);
    // Re-acquisition: as Start, but the velocities stay.
    bool Restart(TCombinatDataCell& record);
    // One step: reads slot AScanCount. True when the acquisition has ended
    // (complete, stopped, or not acquiring at all): the timer stops then. A
    // reading refused as busy asked nothing of the instrument and is taken
    // again on the next step.
    bool Tick(TCombinatDataCell& record);
    // Ends a running acquisition as it stands (the instrument has gone, the
    // user stopped it): the readings taken stay, the rest are gaps.
    void Abandon(TCombinatDataCell& record, const std::string& why);

private:
    bool Begin(TCombinatDataCell& record, bool fresh);
    bool ReadConfig(TCombinatDataCell& record, TPetravoxConfigCell& into);
    void BeginAgain(TCombinatDataCell& record, int failedSlot);
    void Stop(TCombinatDataCell& record, AcquisitionState state, std::string message);
    void Complete(TCombinatDataCell& record);
    ReadConfigFn readConfig_;
    ReadAScanFn readAScan_;
    CompleteFn onComplete_;
};

}  // namespace calderix
