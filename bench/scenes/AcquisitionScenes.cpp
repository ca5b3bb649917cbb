// The two estimators of an array acquisition on scenes of the scene model:
// the check by the direct wave (scenes with one) and the focus sweep
// (scenes without). Each scene is a block with a pulse of the family, a
// velocity far from the configured one, a time zero of 0–20 µs plus the
// pulse's rise, noise of every colour, per-element coupling spread, elements
// that lost contact or couple weakly, back walls with their repeats, voids
// and bars, and grain scatter when asked.
//
// The direct wave runs at the block's velocity here: that is the physical
// assumption the check rests on (core/velocity/AcquisitionCheck.h).
//
// Time zero: both estimators give the time of a zero path's largest crest
// (the sample a reconstruction takes), so the truth they are held to is the
// instrument's delay plus the pulse's largest crest, not its envelope peak.
#include <cmath>
#include <sstream>

#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/FocusSweep.h"
#include "scenes/Families.h"
#include "scenes/Methods.h"
#include "scenes/Records.h"

namespace calderix::scenes {

namespace {

double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// Where the pulse's largest crest lies after its reference, µs.
double CrestOffset(const PulseSpec& shape) {
    const Pulse p(shape);
    double best = 0, at = 0;
    for (double t = p.Start(); t <= p.End(); t += Pulse::kStep)
        if (std::abs(p.At(t)) > best) {
            best = std::abs(p.At(t));
            at = t;
        }
    return at;
}

// How long before its reference a pulse already stands above 1 % of its
// peak, µs (0 for a pulse that starts at its reference).
double Lead(const PulseSpec& shape) {
    const Pulse p(shape);
    for (double t = p.Start(); t < 0; t += Pulse::kStep)
        if (std::abs(p.At(t)) >= 0.01) return -t;
    return 0;
}

struct AcquisitionScene {
    Scene scene;
    ArrayProbe probe;
    RecordSetup setup;
    double timeZero = 0;  // crest of a zero path, µs after the trigger
    std::string group, description;
};

// The block, probe and instrument common to both families.
AcquisitionScene Common(Rng& r, std::ostringstream& d) {
    AcquisitionScene a;
    Scene& s = a.scene;
    s.velocity = r.LogUniform(1800, 5500);
    const double kHz = r.LogUniform(25, 120);
    s.pulse = RandomPulse(r, kHz);
    s.q = r.Chance(0.1) ? 0.0 : r.LogUniform(20, 200);
    s.instrument.samples = kCombinatSamples;
    // The transducer starts to move at the trigger: a pulse centred on its
    // reference (Ricker, Gabor, two-tone) has its zero path peak that much
    // later than the delay drawn, so no record holds signal before its trigger.
    s.instrument.delay = r.Uniform(0, 20) + Lead(s.pulse);
    s.instrument.averagingIndex = r.Int(0, 3);
    s.instrument.delayJitter = r.Chance(0.3) ? r.Uniform(0, 0.3) : 0.0;
    s.instrument.couplingSpread = r.Uniform(0, 2.5);
    s.probe.directivityPower = r.Uniform(0.3, 2.0);
    a.setup.configuredVelocity = Clamp(std::round(s.velocity * r.LogUniform(0.65, 1.5)), 900, 9990);
    a.setup.probeDelay = r.Int(0, 30);
    a.setup.probeFreqIndex = NearestProbeFrequencyIndex(kHz * r.LogUniform(0.75, 1.33));
    a.timeZero = s.instrument.delay + CrestOffset(s.pulse);
    // Contact: now and then elements that lost it or couple weakly.
    int dead = 0, weak = 0;
    if (r.Chance(0.35)) dead = r.Int(1, 4);
    if (r.Chance(0.35)) weak = r.Int(1, 3);
    for (int i = 0; i < dead; ++i) a.probe.coupling[static_cast<std::size_t>(r.Int(1, 36))] = 0.0;
    for (int i = 0; i < weak; ++i) a.probe.coupling[static_cast<std::size_t>(r.Int(1, 36))] = r.Uniform(0.15, 0.45);
    d << s.pulse.Describe() << ", " << std::lround(s.velocity) << " m/s (configured " << a.setup.configuredVelocity
      << "), delay " << std::lround(s.instrument.delay * 10) / 10.0 << " µs, Q " << std::lround(s.q) << ", " << dead
      << " dead, " << weak << " weak";
    return a;
}

// Noise relative to the strongest echo the pairs see, and grain.
void Finish(Rng& r, Rng& gr, AcquisitionScene& a, bool grain, double depth, std::ostringstream& d) {
    Scene& s = a.scene;
    s.instrument.gain = 1;
    Model probe(s);
    double peak = 1e-12;
    for (int k : {0, 100, 300, 629}) {
        const auto& t = ArrayPairTable();
        const auto clean = probe.Clean(a.probe.Element(t.first[static_cast<std::size_t>(k)]),
                                       a.probe.Element(t.second[static_cast<std::size_t>(k)]), kAll);
        for (double v : clean) peak = std::max(peak, std::abs(v));
    }
    s.instrument.gain = r.Uniform(0.2, 0.8) * 512 / peak;
    s.noise = RandomNoise(r, s.instrument.gain * peak / r.LogUniform(8, 150), s.pulse.centreKHz);
    if (grain) {
        s.grain.perLitre = gr.LogUniform(3, 40);
        s.grain.strength = gr.LogUniform(0.03, 0.4);
        s.grain.frequencyPower = gr.Uniform(0, 2);
        s.grain.from = {-250, -250, 5};
        s.grain.to = {250, 250, depth + 100};
        s.grain.seed = gr.Next();
        d << ", grain " << std::lround(s.grain.perLitre) << "/l × " << s.grain.strength;
    }
}

// Echoes of the block: a back wall (often with repeats), voids and a bar.
void Reflectors(Rng& r, Scene& s, double lambda, std::ostringstream& d, double& deepest) {
    deepest = 0;
    if (r.Chance(0.7)) {
        s.wall.depth = r.Uniform(150, 700);
        s.wall.reflection = -r.Uniform(0.4, 1.0);
        s.wall.surfaceReflection = -r.Uniform(0.3, 0.9);
        s.wall.slopeX = Clamp(0.01 * r.Normal(), -0.03, 0.03);
        s.wall.repeats = r.Chance(0.6) ? 3 : 0;
        deepest = s.wall.depth;
        d << ", wall " << std::lround(s.wall.depth) << " mm" << (s.wall.repeats ? " with repeats" : "");
    }
    const int voids = r.Int(0, 2);
    for (int i = 0; i < voids; ++i) {
        const double z = r.Uniform(40, 400);
        s.spheres.push_back({{r.Uniform(-60, 60), r.Uniform(-40, 40), z}, r.Uniform(0, std::min(30.0, 0.3 * lambda)), r.Uniform(0.4, 2.0)});
        deepest = std::max(deepest, z);
        d << ", void at " << std::lround(z) << " mm";
    }
    if (r.Chance(0.3)) {
        const double z = r.Uniform(30, 150);
        s.bars.push_back({{r.Uniform(-80, 80), 0, z}, {0, 1, 0}, r.Uniform(5, 16), r.Uniform(0.3, 1.5)});
        deepest = std::max(deepest, z);
        d << ", bar at " << std::lround(z) << " mm";
    }
}

SceneOutcome Outcome(const VelocityEstimate& e, const AcquisitionScene& a) {
    SceneOutcome o;
    o.truth = a.scene.velocity;
    o.answered = e.ok;
    o.refusal = e.refusal;
    o.note = e.note;
    o.timeZeroTruth = a.timeZero;
    o.group = a.group;
    o.description = a.description;
    if (e.ok) {
        o.estimate = e.velocity;
        o.sigma = e.velocitySigma;
        if (e.timeZeroValid) {
            o.timeZero = e.timeZero;
            o.timeZeroSigma = e.timeZeroSigma;
        }
    }
    return o;
}

TCombinatDataCell Record(const AcquisitionScene& a) {
    TCombinatDataCell rec;
    MakeAcquisition(Model(a.scene), a.probe, a.setup, rec);
    return rec;
}

SceneOutcome RunDirectWave(std::uint64_t seed, bool grain) {
    Rng r(Mix(seed, 0xD1EC7)), gr(Mix(seed, 0x96A2));
    std::ostringstream d;
    AcquisitionScene a = Common(r, d);
    Scene& s = a.scene;
    s.probe.directWave = true;
    s.probe.directVelocity = 0;  // the block's: the check's assumption
    s.probe.directAmplitude = r.LogUniform(0.2, 3.0);
    s.probe.directSpreading = r.Uniform(0.3, 1.0);
    if (r.Chance(0.2)) {
        s.probe.ringAmplitude = r.LogUniform(0.05, 0.5);
        s.probe.ringDecay = 1000.0 / s.pulse.centreKHz * r.Uniform(0.5, 1.5);
        d << ", ring-down " << s.probe.ringAmplitude;
    }
    double deepest = 0;
    Reflectors(r, s, s.velocity / s.pulse.centreKHz, d, deepest);
    Finish(r, gr, a, grain, std::max(deepest, 200.0), d);
    int lost = 0;
    for (int e = 1; e <= 36; ++e) lost += a.probe.coupling[static_cast<std::size_t>(e)] == 0.0;
    a.group = lost ? "with elements lost" : "all elements in contact";
    a.description = d.str();
    const TCombinatDataCell rec = Record(a);
    return Outcome(CheckAcquisition(rec).estimate, a);
}

SceneOutcome RunFocus(std::uint64_t seed, bool grain) {
    Rng r(Mix(seed, 0xF0C05)), gr(Mix(seed, 0x96A3));
    std::ostringstream d;
    AcquisitionScene a = Common(r, d);
    Scene& s = a.scene;
    s.probe.directWave = false;
    const double lambda = s.velocity / s.pulse.centreKHz;
    double deepest = 0;
    // A third of the scenes hold a shallow reflector, which fixes the velocity.
    if (r.Chance(0.35)) {
        const double z = r.Uniform(30, 90);
        s.spheres.push_back({{r.Uniform(-40, 40), r.Uniform(-30, 30), z}, r.Uniform(0, std::min(15.0, 0.2 * lambda)), r.Uniform(0.8, 2.0)});
        d << ", shallow void at " << std::lround(z) << " mm";
    }
    Reflectors(r, s, lambda, d, deepest);
    Finish(r, gr, a, grain, std::max(deepest, 200.0), d);
    // Which scenes the data can decide: a reflector no deeper than the
    // aperture is wide (with its echo standing out), or a wall with its
    // repeat; one deep reflector or a wall alone leaves the velocity open.
    bool shallow = false;
    for (const auto& v : s.spheres) shallow = shallow || v.centre.z <= 100;
    for (const auto& b : s.bars) shallow = shallow || b.point.z <= 100;
    const bool repeat = s.wall.depth > 0 && s.wall.repeats > 0 &&
                        a.scene.instrument.delay + 4000.0 * s.wall.depth / s.velocity + 200 < kCombinatSamples;
    if (shallow)
        a.group = "well-posed (a reflector within 100 mm)";
    else if (repeat)
        a.group = "well-posed (a back wall and its repeat)";
    else if (s.spheres.size() + s.bars.size() + (s.wall.depth > 0) >= 2)
        a.group = "ill-posed (reflectors deeper than the aperture, no repeat)";
    else
        a.group = "ill-posed (one reflector deeper than the aperture, or none)";
    a.description = d.str();
    const TCombinatDataCell rec = Record(a);
    FocusOptions o;
    o.threads = 1;
    return Outcome(FindVelocityByFocus(rec, o), a);
}

const SceneMethodRegistration direct({kDirectWaveMethod, 0.02, &RunDirectWave});
const SceneMethodRegistration focus({kFocusMethod, 0.03, &RunFocus});

}  // namespace

}  // namespace calderix::scenes
