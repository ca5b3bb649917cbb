#pragma once
// The scene model: a block of material in 3-D block coordinates (mm; x and y
// along the surface, z down from it) with reflectors, a back wall, grain
// scatter from aggregate and a probe's pulse, and the signal a receiver at
// one point of the surface records when a transmitter at another fires.
//
// Arrival times are straight-ray travel times at the scene's velocity (image
// sources for plane walls); amplitudes follow spreading, a cos^n directivity
// at both ends, frequency-dependent attenuation exp(−π f L / (Q v)) and the
// reflection coefficients. The instrument samples one value per µs from its
// trigger; every arrival lies `delay` µs later than its travel time, and the
// record's time zero (where a zero-path echo's envelope peaks) is
// TimeZero(). Samples are the sum of 2^s soundings, each a 10-bit number.
//
// A Scene is a plain description; a Model prepares it (pulse tables, grain
// points) and synthesises traces. Everything is deterministic in its seeds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scenes/Pulse.h"

namespace calderix::scenes {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Length(Vec3 a);
double Dot(Vec3 a, Vec3 b);

// ---- What the block holds ----

// A scatterer much smaller than the wavelength.
struct PointReflector {
    Vec3 at;
    double strength = 1;  // relative, may be negative
};

// A void or inclusion: the echo of its near face (a radius of 0 is a point).
struct SphereReflector {
    Vec3 centre;
    double radius = 0;
    double strength = 1;
};

// A bar (reinforcement) or a pipe: a cylinder around a straight axis.
struct BarReflector {
    Vec3 point;                  // any point of the axis
    Vec3 direction{0, 1, 0};     // along the axis
    double radius = 8;
    double strength = 1;
};

// A horizontal crack or delamination: a rectangle at depth z, specular where
// its mirror point falls inside (tapered over a Fresnel zone at the edges),
// diffracting at its edges and corners, shadowing what lies below.
struct PatchReflector {
    double z = 60, x0 = -40, x1 = 40, y0 = -40, y1 = 40;
    double reflection = -0.8;
    double edgeStrength = 0.3;  // of the edge diffractions, relative to a point of strength 1
};

// The back wall: the plane z = depth + slopeX·x + slopeY·y, and its repeats
// (the echo bounced between wall and surface n times).
struct Wall {
    double depth = 0;  // ≤ 0: no back wall
    double slopeX = 0, slopeY = 0;
    double reflection = -1;         // at the wall
    double surfaceReflection = -0.7;  // at the top surface, for the repeats
    int repeats = 3;                // echoes after the first
};

// Aggregate: random point scatterers in a box, strengths ~ N(0, strength²).
struct GrainScatter {
    double perLitre = 0;  // 0: none
    double strength = 0.05;
    double frequencyPower = 1;  // Rayleigh-like: amplitude × (f / f0)^p, applied as a shorter pulse
    Vec3 from{-500, -500, 10}, to{500, 500, 500};  // the box holding them (clipped to the block)
    std::uint64_t seed = 1;
};

// Sensor properties.
struct ProbeModel {
    double directivityPower = 1.0;  // amplitude × cos(θ)^p at transmitter and receiver
    // The wave straight from transmitter to receiver along the surface.
    bool directWave = true;
    double directVelocity = 0;     // m/s; 0: the scene's velocity
    double directAmplitude = 1.0;  // at 100 mm, relative to a back wall at 100 mm
    double directSpreading = 0.5;  // amplitude ∝ distance^−p
    // A transmitter and receiver at one point (or a dual probe's cross-talk):
    // the ring-down at the time zero, an exponential tail of `ringDecay` µs.
    double ringAmplitude = 0;  // relative like directAmplitude
    double ringDecay = 30;
};

enum class NoiseColour : std::uint8_t { White, Low, Band };

struct Noise {
    double rms = 1;  // counts of one sounding
    NoiseColour colour = NoiseColour::White;
    double lowPole = 0.9;         // Low: AR(1) coefficient
    double bandKHz = 50;          // Band: centre of the resonance
    double bandQ = 3;             // Band: its quality factor
    double spikesPerTrace = 0;    // electrical spikes, mean count per trace
    double spikeLevel = 20;       // their height over rms
    double offset = 0;            // a constant offset in counts
    std::uint64_t seed = 7;
};

struct Instrument {
    int samples = 1600;       // per trace, 1 µs each
    double delay = 10;        // µs from the trigger to the pulse reference of a zero path
    double delayJitter = 0;   // µs, per trace (dry contact settles differently)
    int averagingIndex = 0;   // 2^s soundings summed
    double gain = 100;        // counts of one sounding per model amplitude unit
    double couplingSpread = 0;  // dB, per trace (or per element of an array)
    std::uint64_t seed = 11;
};

struct Scene {
    double velocity = 4000;  // m/s, of the waves in the block
    double q = 80;           // quality factor; 0: no attenuation
    PulseSpec pulse;
    ProbeModel probe;
    Wall wall;
    std::vector<PointReflector> points;
    std::vector<SphereReflector> spheres;
    std::vector<BarReflector> bars;
    std::vector<PatchReflector> patches;
    GrainScatter grain;
    Noise noise;
    Instrument instrument;
    std::string name;  // for reports
};

// Which parts of a trace to synthesise.
enum Component : unsigned {
    kDirect = 1u << 0,   // direct wave and ring-down
    kWall = 1u << 1,     // back wall, first echo
    kRepeats = 1u << 2,  // its repeats
    kReflectors = 1u << 3,
    kGrain = 1u << 4,
    kNoise = 1u << 5,  // noise, spikes and offset (Record only)
    kAll = 0xFFFFu,
};

// One arrival: travel time, amplitude, attenuation exponent.
struct Arrival {
    double time = 0;   // µs of travel (the instrument's delay not included)
    double amplitude = 0;
    double kappa = 0;  // 1/kHz
    unsigned component = 0;
    int index = -1;    // which reflector of its kind (points, spheres, bars, patches in order)
};

class Model {
public:
    explicit Model(Scene scene);

    const Scene& GetScene() const { return scene_; }
    const Pulse& GetPulse() const { return pulse_; }
    // µs after the trigger where a zero-path echo's envelope peaks.
    double TimeZero() const { return scene_.instrument.delay + pulse_.PeakOffset(); }
    // The instrument's full scale of one sample: the 10-bit range times 2^s.
    int FullScale() const;

    // The arrivals from transmitter to receiver (both on the surface, z = 0)
    // of the chosen components, in no particular order.
    std::vector<Arrival> Arrivals(Vec3 tx, Vec3 rx, unsigned components = kAll) const;
    // The noise-free signal in model units (before gain), `samples` long,
    // with the trace's delay jitter and coupling drawn for `trace`.
    std::vector<double> Clean(Vec3 tx, Vec3 rx, unsigned components = kAll, std::uint64_t trace = 0) const;
    // What the instrument stores: 2^s soundings of gain × signal plus noise,
    // each held to 10 bits, summed. `trace` seeds noise, jitter and coupling;
    // `coupling` multiplies the signal besides (an array element's contact).
    std::vector<std::int32_t> Record(Vec3 tx, Vec3 rx, std::uint64_t trace, unsigned components = kAll,
                                     double coupling = 1.0) const;

    // The grain scatterers drawn for the scene.
    const std::vector<PointReflector>& GrainPoints() const { return grain_; }

private:
    void AddArrivals(Vec3 tx, Vec3 rx, unsigned components, std::vector<Arrival>& out) const;
    double Kappa(double pathMm) const;
    double Directivity(Vec3 at, Vec3 towards) const;
    // Fraction of a ray's amplitude that passes the segment a→b (shadows of
    // patches, voids and bars).
    double Transmission(Vec3 a, Vec3 b) const;
    double FresnelRadius(Vec3 a, Vec3 b, Vec3 p) const;
    void Synthesize(const std::vector<Arrival>& arrivals, double shift, std::vector<double>& out) const;

    Scene scene_;
    Pulse pulse_, grainPulse_;
    std::vector<PointReflector> grain_;
    double maxKappa_ = 0;
};

// Splits a seed into independent streams (splitmix64).
std::uint64_t Mix(std::uint64_t a, std::uint64_t b);

// The model's random numbers: the same sequence on every platform and
// standard library (no std:: distributions).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(Mix(seed, 0x5ce9e5)) {}
    std::uint64_t Next();
    double Uniform();                                  // [0, 1)
    double Uniform(double a, double b) { return a + (b - a) * Uniform(); }
    int Int(int lo, int hi);                           // lo..hi inclusive
    double Normal();                                   // N(0, 1)
    bool Chance(double p) { return Uniform() < p; }
    // exp of a uniform draw between log(a) and log(b).
    double LogUniform(double a, double b);

private:
    std::uint64_t state_;
    double spare_ = 0;
    bool haveSpare_ = false;
};

}  // namespace calderix::scenes
