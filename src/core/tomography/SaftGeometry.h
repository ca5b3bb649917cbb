#pragma once
// Fixed geometry of the 36-element array probe and the numbering of its 630
// transmitter-receiver pairs, plus the inputs of one synthetic-aperture run.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace calderix {

constexpr int kArrayElements = 36;
constexpr int kPairCount = 630;          // every unordered pair once
constexpr int kCombinatSlots = 631;      // slot 630 is never a pair
constexpr int kCombinatSamples = 2048;   // samples per pair signal, 1 µs each
constexpr int kMaxBaseLength = 200;
constexpr double kElementPitchMm = 20.0;

// Element k (1..36) in pitch units: u = -2.5 + (k-1) div 6, v = -2.5 + (k-1) mod 6.
struct ElementPosition {
    double u, v;
};
const std::array<ElementPosition, kArrayElements + 1>& ElementPositions();  // index 1..36, [0] unused

// FirstElements/SecondElements of pairs 0..629 in lexicographic order; entry 630 is 0.
struct PairTable {
    std::array<std::uint8_t, kCombinatSlots> first{}, second{};
};
const PairTable& ArrayPairTable();

using DirectivityTable = double[91][181];

// Everything one run of the synthetic-aperture summation reads.
struct SaftInput {
    std::uint16_t width = 0, height = 0;
    double step = 0;           // pixel size, mm
    double planeY = 0;         // v position of the tomogram plane, mm
    // Added to the lateral position of every column, (c - width / 2) * step,
    // so that a run can cover any stretch of u (0: centred under the probe).
    double xShift = 0;
    double velocity = 0;       // m/s of the chosen wave type
    std::uint16_t saftDelay = 0;
    std::uint8_t baseLength = 0;
    const DirectivityTable* diagram = nullptr;
    const std::uint8_t* firstElements = nullptr;   // 631 entries
    const std::uint8_t* secondElements = nullptr;  // 631 entries
    // Working samples of slots 0..629 and their lengths.
    std::array<const std::int32_t*, kPairCount> samples{};
    std::array<std::size_t, kPairCount> sampleCounts{};
    // The largest |sample| of every pair from index saftDelay on, when the
    // caller already knows them (SaftPairPeaks of the same samples and
    // delay); else every run finds them itself. Many planes of one
    // acquisition share them.
    const std::array<std::int64_t, kPairCount>* peaks = nullptr;
};

// The largest |sample| of every pair's signal from index saftDelay on (0
// where the pair has no samples there).
std::array<std::int64_t, kPairCount> SaftPairPeaks(const SaftInput& in);

// Adds the windows of the given pairs (0-based) into sums, an array of
// height x width x baseLength 32-bit integers (pixel-major, additions wrap
// around). Rows 1..height-1 are summed; rows are shared out over `threads`
// workers (0 = all cores); the sums do not depend on the thread count.
void SaftAccumulate(const SaftInput& in, const std::uint16_t* pairs, std::size_t pairCount, std::int32_t* sums,
                    unsigned threads = 0);

// What a caller may ask of one run besides the sums.
struct SaftRunControl {
    // The sums start from zero: every worker clears the rows it sums just
    // before summing them (row 0 is cleared too), instead of a separate pass
    // over the whole array.
    bool clearSums = false;
    // Polled before every band of rows: once set, no worker takes another
    // band and the sums are left incomplete.
    const std::atomic<bool>* cancel = nullptr;
    // Increased by the rows of every finished band, up to height − 1 (rows
    // 1..height−1 are summed); for progress displays.
    std::atomic<int>* rowsDone = nullptr;
};

// As above, under the given control. Returns false when the run was
// cancelled before every row was summed.
bool SaftAccumulate(const SaftInput& in, const std::uint16_t* pairs, std::size_t pairCount, std::int32_t* sums,
                    unsigned threads, const SaftRunControl& control);

// The number of worker threads used when 0 is passed (at least 1).
unsigned SaftDefaultThreads();
// Overrides the default for the whole process (0 = back to all cores).
void SetSaftDefaultThreads(unsigned threads);
// The row kernels by instruction set. The widest one the processor has is
// used unless a narrower limit is set; for checking every kernel.
enum class SaftKernel { Baseline, Avx2, Avx512 };
SaftKernel SaftWidestKernel();            // the widest this processor runs
void SetSaftKernelLimit(SaftKernel widest);  // Avx512 = no limit (default)
// Lifts the limit (true) or sets it to the baseline kernel (false).
void SetSaftWideKernelAllowed(bool allowed);

}  // namespace calderix
