#pragma once
// Signals of the simulated instrument: every A-scan it stores or samples is
// computed from the travel times of a concrete test block, so the same
// request always gives the same bytes.
#include <array>
#include <cstdint>
#include <vector>

#include "SimConfigPage.h"

namespace tarnwire {

struct Echo {
    double time;  // arrival, microseconds (= sample index)
    double amp;   // peak amplitude in samples of the 10-bit converter
};

struct EchoList {
    std::array<Echo, 12> e{};
    int n = 0;
    void Add(double time, double amp) {
        if (n < int(e.size()) && amp != 0) e[n++] = {time, amp};
    }
};

// Renders one A-scan under one configuration: the probe's ring-down, the
// echoes as pulses at the probe frequency, a little deterministic noise, then
// the instrument's encoding for its averaging setting.
class AScanSynth {
public:
    explicit AScanSynth(const PageFacts& f);
    // Writes `samples` encoded samples (2 bytes each, low byte first) into out
    // and fills the rest of outBytes with zero bytes.
    void Render(const EchoList& echoes, std::uint32_t seed, int samples, std::uint8_t* out, std::size_t outBytes,
                bool ringDown = true);

private:
    PageFacts f_;
    std::vector<float> pulse_;     // one echo, peak 1
    std::vector<float> ringDown_;  // transmitter ring-down at the start
    std::vector<float> acc_;
};

// Encodes a sample value as the instrument sends it after summing 2^s
// acquisitions: a 10+s bit two's complement sum, sign-extended into 16 bits.
std::uint16_t EncodeSample(int value, int s, std::uint32_t dither);

// The scenes. Kinds of stored bands and maps are chosen by the demo content.
enum class BandScene : std::uint8_t { Plain = 0, RebarAndVoid = 1, Thin = 2 };
enum class MapScene : std::uint8_t { Slab = 0, LargeSlab = 1 };

EchoList StoredAScanEchoes(int record, const PageFacts& f);
EchoList BandEchoes(BandScene scene, int i, const PageFacts& f);
EchoList MapEchoes(MapScene scene, int row, int col, const PageFacts& f);

// The array probe: 36 elements on a 6 x 6 grid, 20 mm pitch; reading n of an
// acquisition is pair n in lexicographic order (n = 630 carries no pair).
struct ArrayPair {
    int first, second;  // 1-based elements, first < second; 0 when none
};
ArrayPair PairOfReading(int reading);
void ElementPosition(int element, double& u, double& v);

// Where the array probe's centre stands on the block (millimetres; x along
// the probe's u axis, y along v).
struct ProbePlace {
    double x = 0, y = 0;
};
// How well each element of the array probe couples to the block: 1 for a
// good contact, less for a weak one (dry or dusty), 0 for an element that has
// lost contact. Every wave a pair receives passes through both of its
// elements, so its amplitude is multiplied by both couplings; the noise of
// the receiver stays.
struct ArrayCoupling {
    std::array<double, 37> element;  // [1..36]; [0] unused
    ArrayCoupling() { element.fill(1.0); }
    double Of(int first, int second) const { return element[std::size_t(first)] * element[std::size_t(second)]; }
};
// The coupling a weakly coupled element has unless its factor is given.
inline constexpr double WeakCoupling = 0.3;

// Reading `reading` with the probe's centre at `probe`.
EchoList LiveEchoes(int reading, const PageFacts& f, ProbePlace probe = {}, const ArrayCoupling& coupling = {});

// The array scene in block coordinates (millimetres, z down from the
// surface), for the README and tests: a point-like void, a reinforcement bar
// running along y, a shallow delamination patch, the back wall.
struct ArrayScene {
    static constexpr double VoidX = 10.0, VoidY = 0.0, VoidDepth = 180.0;
    static constexpr double BarX = 120.0, BarDepth = 100.0;  // the bar's axis, all along y
    static constexpr double PatchX0 = -40.0, PatchX1 = 40.0, PatchY0 = 75.0, PatchY1 = 150.0, PatchDepth = 60.0;
    static constexpr double BlockThickness = 420.0;
};

}  // namespace tarnwire
