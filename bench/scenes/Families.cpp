/*
 * Draws random test scenes from a seed, either a band over one target reflector or a single A-scan
 * over a slab, and records them together with the truth an estimator is judged by. A scene is
 * filled in a fixed order: velocity, size and pulse, then probe and medium, reflectors, record
 * length, and last gain and noise, which are scaled to the clean target echo. Stripped copies of
 * the scene are run through the model to decide whether that echo can be seen at all. The helpers
 * share one random stream, so adding, removing or moving a draw changes what every later draw
 * gives for the same seed.
 */
#include "scenes/Families.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <complex>
#include <numbers>

namespace calderix::scenes {

namespace {

// Must stay in ascending order: SweepSamplesFor takes the first entry that is long enough, and the
// slab scene walks the list backwards to find the longest that fits.
constexpr int kSweeps[] = {320, 457, 800, 1200, 1600, 2000};

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// The largest envelope value of `x` in [from, to] (sample indices, clipped).
double EnvelopeMax(const std::vector<double>& env, double from, double to) {
    // Both ends are clipped to the trace. A window wholly outside it, or an empty trace, leaves
    // the loop without a pass and gives 0.
    const long a = std::max(0L, static_cast<long>(std::floor(from)));
    const long b = std::min(static_cast<long>(env.size()) - 1, static_cast<long>(std::ceil(to)));
    double m = 0;
    for (long i = a; i <= b; ++i) m = std::max(m, env[static_cast<std::size_t>(i)]);
    return m;
}

// The settings an operator might have left on the instrument, mostly not the truth. The configured
// velocity is off by a factor of 0.6 to 1.6. The probe delay is the rounded true time zero in 40 %
// of cases, 20 in 30 %, and a random value otherwise.
RecordSetup RandomSetup(Rng& r, double velocity, double kHz, double timeZero) {
    RecordSetup s;
    s.configuredVelocity = Clamp(std::round(velocity * r.LogUniform(0.6, 1.6)), 900, 9990);
    const double pick = r.Uniform();
    s.probeDelay = pick < 0.4 ? static_cast<int>(std::lround(timeZero)) : pick < 0.7 ? 20 : r.Int(0, 30);
    // The probe's nominal frequency is seldom exactly what it sends.
    s.probeFreqIndex = NearestProbeFrequencyIndex(kHz * r.LogUniform(0.75, 1.33));
    return s;
}

// Needs the pulse and the velocity set beforehand, since ring-down and direct wave are scaled from
// them. A separation limit below 10 mm forces a single probe, because the dual draw starts at 10.
// Sizes start at 60 mm, so the present callers pass at least 12 (60 / 5).
void RandomProbe(Rng& r, Scene& s, double maxSeparation, ProbeOffsets& offsets, std::ostringstream& d) {
    // In µs, as the frequency is in kHz: 50 kHz gives 20 µs, and so a ring-down decay of 10 to 40
    // µs.
    const double period = 1000.0 / s.pulse.centreKHz;
    if (r.Chance(0.5) || maxSeparation < 10) {
        offsets = {};
        s.probe.ringAmplitude = r.LogUniform(0.2, 3.0);
        s.probe.ringDecay = period * r.Uniform(0.5, 2.0);
        d << "single probe, ring-down " << s.probe.ringAmplitude;
    } else {
        const double sep = r.Uniform(10, maxSeparation);
        const bool across = r.Chance(0.8);
        offsets = ProbeOffsets::Dual(sep, across);
        s.probe.directWave = r.Chance(0.85);
        s.probe.directAmplitude = r.LogUniform(0.3, 3.0);
        s.probe.directVelocity = s.velocity * r.Uniform(0.5, 1.0);
        s.probe.directSpreading = r.Uniform(0.3, 1.0);
        d << "dual probe " << std::lround(sep) << " mm " << (across ? "across" : "along")
          << (s.probe.directWave ? ", direct wave" : "");
    }
    s.probe.directivityPower = r.Uniform(0.3, 3.0);
}

// The averaging index is an exponent: SightOf reads 0 to 4 as 1 to 16 summed soundings.
void RandomMedium(Rng& r, Scene& s, std::ostringstream& d) {
    s.q = r.Chance(0.1) ? 0.0 : r.LogUniform(15, 200);
    s.instrument.delay = r.Uniform(0, 20);
    s.instrument.averagingIndex = r.Int(0, 4);
    s.instrument.delayJitter = r.Chance(0.3) ? r.Uniform(0, 0.4) : 0.0;
    s.instrument.couplingSpread = r.Uniform(0, 2.5);
    d << ", Q " << std::lround(s.q) << ", delay " << std::lround(s.instrument.delay * 10) / 10.0 << " µs";
}

// `strength` is the scale the grain is measured against. The band passes its target's magnitude,
// so grain stays in proportion to the echo sought, while the slab passes 1.
void RandomGrain(Rng& r, Scene& s, double strength, Vec3 from, Vec3 to, std::ostringstream& d) {
    s.grain.perLitre = r.LogUniform(3, 40);
    s.grain.strength = strength * r.LogUniform(0.03, 0.4);
    s.grain.frequencyPower = r.Uniform(0, 2);
    s.grain.from = from;
    s.grain.to = to;
    s.grain.seed = r.Next();
    d << ", grain " << std::lround(s.grain.perLitre) << "/l × " << s.grain.strength;
}

// An echo an ideal picker can time: its matched-filter signal-to-noise
// ratio (the clean echo over [from, to] against the noise of the summed
// soundings, of whatever colour) reaches kSeenSnr, and its envelope stands 1.5 times above
// every other echo's within the same span.
constexpr double kSeenSnr = 6.0;

// Keeps the two reasons for missing an echo apart. With snr 8, signal 12 and clutter 10 the echo
// is not seen, as 12 < 15, yet it is not noisy either: another echo masks it.
struct Sight {
    double snr = 0, signal = 0, clutter = 0;
    bool Seen() const { return snr >= kSeenSnr && signal >= 1.5 * clutter; }
    bool Noisy() const { return snr < kSeenSnr; }
};

// The noise's power spectral density at ω (radians per sample), relative:
// its mean over all frequencies is 1.
double NoiseShape(const Noise& n, double w) {
    // Delays of one and two samples on the unit circle, from which the one-pole and two-pole
    // filter responses below are built.
    const std::complex<double> e1 = std::polar(1.0, -w), e2 = std::polar(1.0, -2 * w);
    switch (n.colour) {
        case NoiseColour::White: return 1.0;
        // The numerator brings the mean to 1. For a pole of 0.5 the density runs from 0.75 / 0.25
        // = 3 at ω = 0 down to 0.75 / 2.25 = 0.33 at ω = π.
        case NoiseColour::Low: return (1 - n.lowPole * n.lowPole) / std::norm(1.0 - n.lowPole * e1);
        case NoiseColour::Band: {
            // The pole radius for a resonance of the given Q at one sample per µs: 50 kHz with Q 2
            // gives exp(−π · 0.05 / 2) = 0.92. A Q of zero or less would divide by zero or put the
            // pole outside the circle, so a fixed radius stands in.
            const double r = n.bandQ > 0 ? std::exp(-std::numbers::pi * n.bandKHz / 1000.0 / n.bandQ) : 0.9;
            const double c = 2 * r * std::cos(2 * std::numbers::pi * n.bandKHz / 1000.0);
            return 1.0 / std::norm(1.0 - c * e1 + r * r * e2);  // normalised by the caller
        }
    }
    return 1.0;
}

// `clean` and `env` belong to the echo being judged, `otherEnv` to everything that could hide it.
// The gain is applied in here to all three results.
Sight SightOf(const Scene& s, const std::vector<double>& clean, const std::vector<double>& env,
              const std::vector<double>& otherEnv, double from, double to) {
    Sight out;
    // Averaging 2^index soundings lowers independent noise by the square root of their number:
    // index 2 means 4 soundings and half the rms.
    const double soundings = 1 << s.instrument.averagingIndex;
    const double sigma = s.noise.rms / std::sqrt(soundings);
    const long a = std::max(0L, static_cast<long>(std::floor(from)));
    const long b = std::min(static_cast<long>(clean.size()) - 1, static_cast<long>(std::ceil(to)));
    // The whitened matched filter's SNR: Σ |S(ω)|² / N(ω) over the echo's
    // spectrum, so noise in the echo's own band counts fully.
    std::size_t m = 1;
    while (m < static_cast<std::size_t>(std::max(b - a + 1, 1L)) * 2) m <<= 1;
    // The window is padded with zeros to a power of two at least twice its length, so 41 samples
    // give 128. A window outside the trace leaves the arrays zero, and the SNR comes out as 0.
    std::vector<double> re(m, 0.0), im(m, 0.0);
    for (long i = a; i <= b; ++i) re[static_cast<std::size_t>(i - a)] = clean[static_cast<std::size_t>(i)];
    Fft(re, im, false);
    double mean = 0;
    std::vector<double> shape(m);
    for (std::size_t k = 0; k < m; ++k) {
        shape[k] = NoiseShape(s.noise, 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(m));
        mean += shape[k];
    }
    // Dividing by the mean keeps the total noise power at rms² for each colour, which the band
    // shape does not ensure by itself. The colour then moves noise between frequencies without
    // changing its amount.
    mean /= static_cast<double>(m);
    double snr2 = 0;
    for (std::size_t k = 0; k < m; ++k) snr2 += (re[k] * re[k] + im[k] * im[k]) / (shape[k] / mean);
    // Parseval's factor for an unscaled forward transform: with white noise, snr2 becomes the sum
    // of the squared echo samples. The floor on sigma below keeps a noise-free scene from dividing
    // by zero.
    snr2 /= static_cast<double>(m);
    out.snr = s.instrument.gain * std::sqrt(snr2) / std::max(sigma, 1e-9);
    out.signal = s.instrument.gain * EnvelopeMax(env, from, to);
    out.clutter = s.instrument.gain * EnvelopeMax(otherEnv, from, to);
    return out;
}

// Peak of |clean| near `time` (µs after the trigger) over one pulse length.
double PeakNear(const std::vector<double>& clean, double from, double to) {
    // Both callers pass 0 and the trace's size, so they get the peak of the whole trace. An empty
    // trace gives 0, which is why they raise the result to 1e-12 before dividing by it.
    double m = 0;
    const long a = std::max(0L, static_cast<long>(from));
    const long b = std::min(static_cast<long>(clean.size()) - 1, static_cast<long>(to));
    for (long i = a; i <= b; ++i) m = std::max(m, std::abs(clean[static_cast<std::size_t>(i)]));
    return m;
}

// The block's velocity, a size of 60 to 600 mm (a depth, a thickness) and a
// pulse whose wavelength fits the size between `fewest` and `most` times
// (within the probes' 15–250 kHz); returns the pulse's frequency.
double RandomVelocityAndPulse(Rng& r, Scene& s, double& size, double fewest, double most, std::ostringstream& d) {
    s.velocity = r.LogUniform(1800, 5200);
    size = r.LogUniform(60, 600);
    // Velocity in m/s over frequency in kHz is a wavelength in mm, so f = n · v / size puts n
    // wavelengths into the size. At 3000 m/s and 300 mm, limits of 2 and 25 give 20 to 250 kHz.
    // With the limits of both callers the range is never empty; the clamp below covers others.
    const double fLo = std::max(15.0, fewest * s.velocity / size), fHi = std::min(250.0, most * s.velocity / size);
    const double f = fLo < fHi ? r.LogUniform(fLo, fHi) : Clamp(fLo, 15, 250);
    s.pulse = RandomPulse(r, f);
    d << s.pulse.Describe() << ", " << std::lround(s.velocity) << " m/s";
    return f;
}

// Now and then the probe's time zero is known beforehand (a calibration):
// the truth with an error of 0.2 to 1 µs.
void RandomKnownTimeZero(Rng& r, double chance, double truth, std::optional<double>& known, double& sigma,
                         std::ostringstream& d) {
    // Without a calibration `known` stays empty and the stream advances by no further draws.
    if (!r.Chance(chance)) return;
    sigma = r.Uniform(0.2, 1.0);
    // The error is drawn with the same sigma that is reported, so the stated uncertainty is true
    // to the value: truth 12, sigma 0.5 and a draw of −1.2 give 11.4.
    known = truth + sigma * r.Normal();
    d << ", time zero known ± " << sigma;
}

}  // namespace

// Picks the shortest sweep that holds `needed` samples: 900 gives 1200. Above 2000 it still
// returns 2000, so a caller can't assume that the record holds all it asked for.
int SweepSamplesFor(double needed) {
    for (int s : kSweeps)
        if (s >= needed) return s;
    return kSweeps[std::size(kSweeps) - 1];
}

PulseSpec RandomPulse(Rng& r, double kHz) {
    PulseSpec p;
    // The cast relies on PulseShape having the values 0 to 5. A change to that enum needs the same
    // change here.
    p.shape = static_cast<PulseShape>(r.Int(0, 5));
    p.centreKHz = kHz;
    p.bandwidth = r.Uniform(0.4, 1.2);
    p.phase = r.Uniform(-3.14159, 3.14159);
    // Either branch takes one draw, and the two-tone values are drawn for each shape too, so the
    // shape does not shift what the stream gives afterwards.
    p.skew = p.shape == PulseShape::DampedSine ? r.Uniform(0.5, 4) : r.Uniform(1, 4);
    p.secondRatio = r.Uniform(0.5, 0.8);
    p.secondLevel = r.Uniform(0.1, 0.5);
    return p;
}

Noise RandomNoise(Rng& r, double rms, double pulseKHz) {
    Noise n;
    n.rms = rms;
    const double c = r.Uniform();
    // Half of the scenes get white noise and a quarter each of the other two. Pole, band and Q are
    // drawn whatever the colour is, while spikes and offset take their extra draw only when they
    // occur.
    n.colour = c < 0.5 ? NoiseColour::White : c < 0.75 ? NoiseColour::Low : NoiseColour::Band;
    n.lowPole = r.Uniform(0.5, 0.97);
    n.bandKHz = pulseKHz * r.LogUniform(0.5, 2.0);
    n.bandQ = r.Uniform(1, 6);
    n.spikesPerTrace = r.Chance(0.2) ? r.Uniform(0.2, 3) : 0.0;
    n.spikeLevel = r.Uniform(5, 30);
    n.offset = r.Chance(0.3) ? r.Uniform(-5, 5) : 0.0;
    n.seed = r.Next();
    return n;
}

// `followable`, `apexTime` and `fisherSigma` are worked out from the target alone, whereas the
// recorded band comes from the full scene. `easy` widens the band, thins out the distractions and
// lowers the noise; it does not skip the checks.
BandScene MakeBandScene(std::uint64_t seed, bool grain, bool easy) {
    Rng r(Mix(seed, 0xBA4D));
    BandScene out;
    Scene& s = out.scene;
    std::ostringstream d;
    double z = 0;
    const double f = RandomVelocityAndPulse(r, s, z, 2.0, 25.0, d);
    const double lambda = s.velocity / f;

    // The band: sides of 0.6 to 3 depths, a step of a fifth to two thirds of a wavelength.
    double step = Clamp(std::round(lambda * r.Uniform(0.15, 0.7)), 2, 60);
    // Both sides are measured in depths. At 1.8 or more, an easy band reaches well past the one
    // depth on either side that the check below asks for.
    double left = z * r.Uniform(easy ? 1.8 : 0.6, 3.0), right = z * r.Uniform(easy ? 1.8 : 0.6, 3.0);
    int count = static_cast<int>((left + right) / step) + 1;
    // Rounding the step up keeps the count within 450. For 1800 mm at 2 mm, 901 A-scans would be
    // needed; the step becomes ceil(1800 / 449) = 5 mm and the count 361.
    if (count > 450) {
        step = std::ceil((left + right) / 449);
        count = static_cast<int>((left + right) / step) + 1;
    }
    // The apex may lie up to half a step off the grid, so in general no A-scan stands exactly
    // above it.
    out.apexX = left + r.Uniform(-0.5, 0.5) * step;
    out.depth = z;

    // Easy scenes hold a point or a thin bar.
    double kind = r.Uniform();
    // Turns the voids into points, which raises the share of points among easy scenes from 35 to
    // 70 %.
    if (easy && kind >= 0.35 && kind < 0.7) kind = 0.2;
    const double strength = r.Uniform(0.5, 2.0) * (r.Chance(0.2) ? -1 : 1);
    // The thresholds 0.35 and 0.7 pick the target again further down, once to isolate it and once
    // to remove it. They must agree in all three places, and the target must stay first in its
    // list, since it is fetched from the front.
    if (kind < 0.35) {
        s.points.push_back({{out.apexX, 0, z}, strength});
        d << ", point " << std::lround(z) << " mm deep";
    } else if (kind < 0.7) {
        out.radius = std::min(r.Uniform(0.05, 1.2) * lambda, 0.4 * z);
        s.spheres.push_back({{out.apexX, 0, z}, out.radius, strength});
        d << ", void r " << std::lround(out.radius) << " at " << std::lround(z) << " mm";
    } else {
        out.radius = r.Uniform(5, 16);
        s.bars.push_back({{out.apexX, 0, z}, {0, 1, 0}, out.radius, strength});
        d << ", bar r " << std::lround(out.radius) << " at " << std::lround(z) << " mm";
    }

    ProbeOffsets probe;
    d << ", ";
    // The estimators take transmitter and receiver as one point: an easy
    // scene's dual probe is narrow against the depth.
    RandomProbe(r, s, easy ? std::min(80.0, z / 4) : 80.0, probe, d);
    RandomMedium(r, s, d);
    if (r.Chance(0.65)) {
        // At least 1.5 wavelengths lie between reflector and wall, so the wall's echo does not
        // merge with the target's at the apex.
        s.wall.depth = z + std::max(1.5 * lambda, r.Uniform(easy ? 0.8 : 0.2, 1.5) * z);
        s.wall.reflection = r.Chance(0.8) ? -r.Uniform(0.4, 1.0) : r.Uniform(0.2, 0.6);
        s.wall.surfaceReflection = -r.Uniform(0.3, 0.9);
        s.wall.slopeX = Clamp(0.03 * r.Normal(), -0.08, 0.08);
        s.wall.repeats = 2;
        d << ", wall " << std::lround(s.wall.depth) << " mm";
    }
    if (r.Chance(easy ? 0.0 : 0.3)) {
        const double dx = (r.Chance(0.5) ? -1 : 1) * r.Uniform(0.5, 2.0) * z;
        const double dz = z * r.Uniform(0.6, 1.4);
        if (r.Chance(0.5))
            s.bars.push_back({{out.apexX + dx, 0, dz}, {0, 1, 0}, r.Uniform(5, 16), r.Uniform(0.3, 1.5)});
        else
            s.points.push_back({{out.apexX + dx, 0, dz}, r.Uniform(0.3, 1.5)});
        d << ", second reflector " << std::lround(dx) << " mm off";
    }
    // Aggregate from a stream of its own: a scene with grain is the same scene otherwise.
    Rng gr(Mix(seed, 0x96A1));
    if (grain)
        RandomGrain(gr, s, std::abs(strength), {-300, -300, 5}, {left + right + 300, 300, 2.5 * z + 100}, d);

    // Samples enough for the curve out to the farther side.
    Pulse pulse(s.pulse);
    // Two-way time in µs from mm and m/s: a depth of 300 and a side of 400 make a slant of 500 mm,
    // which at 4000 m/s takes 250 µs. One sample is one µs, so times and sample counts add
    // directly.
    const double far = 2000.0 * std::hypot(z, std::max(left, right)) / s.velocity;
    s.instrument.samples = SweepSamplesFor(s.instrument.delay + far + pulse.End() + 20);

    // Gain and noise from the apex echo.
    Scene target = s;
    // Strips the copy down to the target, free of jitter and coupling spread, so that its peak and
    // arrival times belong to that echo alone. The copy is taken after the sample count is set and
    // shares the record length.
    target.wall.depth = 0;
    target.probe.directWave = false;
    target.probe.ringAmplitude = 0;
    target.points.clear();
    target.bars.clear();
    target.spheres.clear();
    target.grain.perLitre = 0;
    target.instrument.delayJitter = 0;
    target.instrument.couplingSpread = 0;
    if (kind < 0.35) target.points.push_back(s.points.front());
    else if (kind < 0.7) target.spheres.push_back(s.spheres.front());
    else target.bars.push_back(s.bars.front());
    Model targetModel(target);
    const Vec3 apex{out.apexX, 0, 0};
    const auto apexClean = targetModel.Clean(apex + probe.tx, apex + probe.rx, kAll);
    const double apexPeak = std::max(PeakNear(apexClean, 0, apexClean.size()), 1e-12);
    // Places the apex echo at 5 to 60 % of full scale (512). At a quarter it peaks at 128, and a
    // noise ratio of 32 then gives an rms of 4 for a single sounding.
    s.instrument.gain = r.Uniform(0.05, 0.6) * 512 / apexPeak;
    s.noise = RandomNoise(r, s.instrument.gain * apexPeak / r.LogUniform(easy ? 30 : 3, 150), f);
    // Cleared after the draw rather than left undrawn, so RandomNoise needs no special case for
    // easy scenes.
    if (easy) s.noise.spikesPerTrace = 0;

    Model model(s);
    out.velocity = s.velocity;
    out.timeZero = model.TimeZero();
    {
        const auto arr = targetModel.Arrivals(apex + probe.tx, apex + probe.rx);
        double t = 1e9;
        // The earliest arrival is the direct echo of the target. Delay and pulse peak are added to
        // it because the truth is the time of the envelope's peak in the record, not of the
        // pulse's reference.
        for (const auto& a : arr) t = std::min(t, a.time);
        out.apexTime = s.instrument.delay + t + targetModel.GetPulse().PeakOffset();
    }

    // Can the curve be followed one depth either side?
    {
        Scene others = s;
        // Everything but the target stays in: second reflector, wall, grain and the probe's own
        // signals. Their envelope is the clutter that the target is compared with.
        if (kind < 0.35) others.points.erase(others.points.begin());
        else if (kind < 0.7) others.spheres.erase(others.spheres.begin());
        else others.bars.erase(others.bars.begin());
        others.instrument.delayJitter = 0;
        others.instrument.couplingSpread = 0;
        Model otherModel(others);
        const double period = 1000.0 / f;
        // Every A-scan from the apex out to one depth either side: the echo
        // can be seen (SightOf) on three A-scans in four, with no gap longer than three
        // A-scans or a sixth of the depth (where another curve crosses).
        out.followable = true;
        const int apexIndex = static_cast<int>(std::lround(out.apexX / step));
        const int reach = static_cast<int>(std::ceil(z / step));
        // With z = 300 and a step of 5 mm, reach is 60 A-scans and a gap of 10 is allowed. With
        // coarse steps the floor of 3 applies.
        const int longestGap = std::max(3, static_cast<int>(z / 6 / step));
        for (int side : {-1, 1}) {
            if (apexIndex + side * reach < 0 || apexIndex + side * reach > count - 1) {
                out.followable = false;
                out.followNote = "the band ends before one depth from the apex";
                break;
            }
            int visible = 0, gap = 0, worstGap = 0;
            // `left` records that the curve ran out of the record, and inside this loop it hides
            // the band's left side of the same name.
            bool noisy = false, left = false;
            for (int k = 1; k <= reach; ++k) {
                const Vec3 at{(apexIndex + side * k) * step, 0, 0};
                const auto arr = targetModel.Arrivals(at + probe.tx, at + probe.rx);
                double t = 1e9;
                for (const auto& a : arr) t = std::min(t, a.time);
                const double peakAt = s.instrument.delay + t + targetModel.GetPulse().PeakOffset();
                // The window judged runs one period past the peak and must fit in the record. The
                // curve only gets later further out, so the search on this side ends here.
                if (peakAt + period > static_cast<double>(s.instrument.samples)) {
                    left = true;
                    break;
                }
                const auto tc = targetModel.Clean(at + probe.tx, at + probe.rx, kAll);
                const auto te = AnalyticEnvelope(tc);
                const auto oe = AnalyticEnvelope(otherModel.Clean(at + probe.tx, at + probe.rx, kAll));
                const Sight sight = SightOf(s, tc, te, oe, peakAt - period, peakAt + period);
                if (sight.Seen()) {
                    ++visible;
                    gap = 0;
                } else {
                    // One unseen A-scan with a low SNR is enough for the note to blame noise, even
                    // when others on the same side were masked.
                    noisy = noisy || sight.Noisy();
                    worstGap = std::max(worstGap, ++gap);
                }
            }
            if (left) {
                out.followable = false;
                out.followNote = "the curve leaves the record";
            } else if (4 * visible < 3 * reach || worstGap > longestGap) {
                // The test is the three-in-four rule in whole numbers: of 60 A-scans 45 pass (180
                // against 180) and 44 fail (176).
                out.followable = false;
                out.followNote = noisy ? "the curve sinks into the noise" : "other echoes mask the curve";
            }
            if (!out.followable) break;
        }
    }

    const auto setup = RandomSetup(r, s.velocity, f, out.timeZero);
    out.band = MakeBand(model, Line{{0, 0, 0}, {1, 0, 0}, step, count}, probe, setup);
    // The seed imitates a click close to the apex: up to two A-scans aside, held inside the band,
    // and a quarter period early or late. The time is that of the true apex, not of the A-scan
    // chosen.
    out.seedAScan = std::clamp(static_cast<int>(std::lround(out.apexX / step)) + r.Int(-2, 2), 0, count - 1);
    out.seedSample = out.apexTime + r.Uniform(-0.25, 0.25) * 1000.0 / f;
    RandomKnownTimeZero(r, 0.4, out.timeZero, out.knownTimeZero, out.knownTimeZeroSigma, d);
    if (out.followable) {
        // Fisher information of (a = 2000 / v, t0, x0, z) from every A-scan
        // out to one depth either side: each echo's time known to
        // σ = noise / √Σ(ds/dt)², white noise of the record's power.
        const double soundings = 1 << s.instrument.averagingIndex;
        const double sigma = s.noise.rms / std::sqrt(soundings);
        const double period = 1000.0 / f, a = 2000.0 / s.velocity;
        const int apexIndex = static_cast<int>(std::lround(out.apexX / step));
        const int reach = static_cast<int>(std::ceil(z / step));
        double info[4][4] = {};
        for (int k = -reach; k <= reach; ++k) {
            const int i = apexIndex + k;
            if (i < 0 || i >= count) continue;
            const Vec3 at{i * step, 0, 0};
            const auto tc = targetModel.Clean(at + probe.tx, at + probe.rx, kAll);
            const double dx = i * step - out.apexX, rr = std::hypot(z, dx);
            // The hyperbola relative to the apex: with z = 300, dx = 400 and a = 0.5 the echo
            // comes 0.5 · (500 − 300) = 100 µs later. The probe's separation is left out of this
            // formula.
            const double peakAt = out.apexTime + a * (rr - z);
            double slope2 = 0;
            for (long j = std::max(1L, static_cast<long>(peakAt - 2 * period));
                 j < std::min(static_cast<long>(tc.size()) - 1, static_cast<long>(peakAt + 2 * period)); ++j) {
                // A central difference, in counts per µs, which is why the loop keeps one sample
                // away from both ends of the trace.
                const double ds = 0.5 * s.instrument.gain * (tc[static_cast<std::size_t>(j + 1)] - tc[static_cast<std::size_t>(j - 1)]);
                slope2 += ds * ds;
            }
            const double w = slope2 / (sigma * sigma);
            // Derivatives of t = t0 + a · rr by a, t0, x0 and z, in that order. The indexes used
            // below depend on it: 1 is time zero, and 0 is the slowness whose variance is read
            // out.
            const double g[4] = {rr, 1.0, -a * dx / rr, a * z / rr};
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 4; ++v) info[u][v] += w * g[u] * g[v];
        }
        // A calibration is an independent measurement of t0 and adds its inverse variance to that
        // diagonal term: a sigma of 0.5 µs adds 4.
        if (out.knownTimeZero) info[1][1] += 1.0 / (out.knownTimeZeroSigma * out.knownTimeZeroSigma);
        // (info⁻¹)₀₀ by Gauss-Jordan elimination.
        double m[4][8] = {};
        // The right half starts as the identity and ends as the inverse, so column 4 of row 0
        // holds the variance of a.
        for (int u = 0; u < 4; ++u) {
            for (int v = 0; v < 4; ++v) m[u][v] = info[u][v];
            m[u][4 + u] = 1;
        }
        bool ok = true;
        for (int c = 0; c < 4 && ok; ++c) {
            int piv = c;
            for (int u = c + 1; u < 4; ++u)
                if (std::abs(m[u][c]) > std::abs(m[piv][c])) piv = u;
            // Written as a negated comparison so that a NaN pivot also stops the elimination, not
            // only a vanishing one. fisherSigma then keeps its initial value.
            if (!(std::abs(m[piv][c]) > 1e-300)) ok = false;
            else {
                for (int v = 0; v < 8; ++v) std::swap(m[c][v], m[piv][v]);
                const double d = m[c][c];
                for (int v = 0; v < 8; ++v) m[c][v] /= d;
                for (int u = 0; u < 4; ++u)
                    if (u != c) {
                        const double q = m[u][c];
                        for (int v = 0; v < 8; ++v) m[u][v] -= q * m[c][v];
                    }
            }
        }
        // As v = 2000 / a, the relative error of v equals that of a. A variance of 1e-4 at a = 0.5
        // gives 0.01 / 0.5, a velocity uncertainty of 2 %.
        if (ok && m[0][4] > 0) out.fisherSigma = std::sqrt(m[0][4]) / a;
    }
    d << ", " << count << " A-scans of " << s.instrument.samples << " at " << step << " mm";
    out.description = d.str();
    return out;
}

// Works in the order of the band scene, with the back wall as the target. The added choice is
// whether the record shows the wall's repeat, since two echoes fix velocity and time zero together
// while one does not.
ThicknessScene MakeThicknessScene(std::uint64_t seed, bool grain, bool easy) {
    Rng r(Mix(seed, 0x7A1C));
    ThicknessScene out;
    Scene& s = out.scene;
    std::ostringstream d;
    double h = 0;
    const double f = RandomVelocityAndPulse(r, s, h, 1.5, 20.0, d);
    const double lambda = s.velocity / f;
    out.thicknessMm = h;
    d << ", " << std::lround(h) << " mm slab, ";

    ProbeOffsets probe;
    RandomProbe(r, s, std::min(60.0, h / 5), probe, d);
    RandomMedium(r, s, d);
    s.wall.depth = h;
    s.wall.reflection = r.Chance(0.8) ? -r.Uniform(0.4, 1.0) : r.Uniform(0.2, 0.6);
    s.wall.surfaceReflection = -r.Uniform(0.3, 0.9);
    s.wall.slopeX = Clamp(0.01 * r.Normal(), -0.03, 0.03);
    s.wall.repeats = 3;
    if (r.Chance(easy ? 0.0 : 0.25)) {
        const double rad = r.Uniform(5, std::min(60.0, 0.3 * h));
        const double dz = r.Uniform(0.2, 0.8) * h;
        s.spheres.push_back({{r.Uniform(0, 1.5) * lambda, r.Uniform(-0.5, 0.5) * lambda, dz}, rad, r.Uniform(0.3, 2)});
        d << ", void r " << std::lround(rad) << " at " << std::lround(dz) << " mm";
    }
    if (r.Chance(easy ? 0.0 : 0.3)) {
        // The upper limit of at least 31 keeps the range from turning over for thin slabs: at 60
        // mm, half the thickness is just 30.
        const double dz = r.Uniform(30, std::max(31.0, 0.5 * h));
        s.bars.push_back({{r.Normal() * 40, 0, dz}, {0, 1, 0}, r.Uniform(5, 16), r.Uniform(0.3, 1.5)});
        d << ", bar at " << std::lround(dz) << " mm";
    }
    Rng gr(Mix(seed, 0x96A1));
    if (grain) RandomGrain(gr, s, 1.0, {-400, -400, 5}, {400, 400, h}, d);

    Pulse pulse(s.pulse);
    // The wall acts as a mirror, so the first echo travels 2h and the repeat 4h, both widened by
    // the probe's separation. For 300 mm at 4000 m/s and a single probe that is 150 and 300 µs.
    // The wall's slight slope is ignored.
    const double pathOne = std::hypot(Length(probe.rx - probe.tx), 2 * h);
    const double pathTwo = std::hypot(Length(probe.rx - probe.tx), 4 * h);
    const double t1 = s.instrument.delay + 1000.0 * pathOne / s.velocity;
    const double t2 = s.instrument.delay + 1000.0 * pathTwo / s.velocity;
    // The part before the reference counts for no more than the part after it: from −30 to 20 µs
    // the length is 40, not 50.
    const double pulseLength = pulse.End() - std::max(pulse.Start(), -pulse.End());
    // The record holds the repeat or stops before it.
    int samples = SweepSamplesFor(t2 + pulse.End() + 1.5 * pulseLength);
    bool repeat = true;
    if (r.Chance(0.45)) {
        repeat = false;
        samples = 0;
        // Looks for the longest sweep that ends after the wall's echo and before the repeat
        // begins. With echoes at 300 and 590 µs and a pulse from 0 to 40, the limits are 360 and
        // 580 and 457 is taken; with 160 and 310 nothing lies between 220 and 300.
        for (int i = static_cast<int>(std::size(kSweeps)) - 1; i >= 0 && !samples; --i) {
            const int n = kSweeps[i];
            if (n < t2 + pulse.Start() - 0.25 * pulseLength && n > t1 + pulse.End() + 20) samples = n;
        }
        // No sweep stops between the two: the repeat is lost on a rough or
        // yielding back face instead.
        if (!samples) {
            samples = SweepSamplesFor(t1 + pulse.End() + 20);
            s.wall.repeats = 0;
        }
    }
    s.instrument.samples = samples;
    out.repeatInRecord = repeat;
    d << (repeat ? ", repeat in the record" : ", no repeat") << ", " << samples << " samples";

    Scene wallOnly = s;
    wallOnly.probe.directWave = false;
    wallOnly.probe.ringAmplitude = 0;
    wallOnly.spheres.clear();
    wallOnly.bars.clear();
    wallOnly.grain.perLitre = 0;
    wallOnly.instrument.delayJitter = 0;
    wallOnly.instrument.couplingSpread = 0;
    // Repeats go as well, so the peak that sets gain and noise is the first wall echo's.
    wallOnly.wall.repeats = 0;
    Model wallModel(wallOnly);
    const auto clean = wallModel.Clean(probe.tx, probe.rx, kAll);
    const double wallPeak = std::max(PeakNear(clean, 0, clean.size()), 1e-12);
    // Now and then the gain is set so high that the back wall clips.
    const double level = r.Chance(0.15) ? r.Uniform(0.8, 1.5) : r.Uniform(0.1, 0.8);
    // `level` is the wall's peak as a share of full scale: 0.5 gives 256, while 1.25 gives 640,
    // beyond the range.
    s.instrument.gain = level * 512 / wallPeak;
    s.noise = RandomNoise(r, s.instrument.gain * wallPeak / r.LogUniform(easy ? 30 : 4, 100), f);
    if (easy) s.noise.spikesPerTrace = 0;

    Model model(s);
    out.velocity = s.velocity;
    out.timeZero = model.TimeZero();
    {
        // Can the wall and its repeat be seen?
        const double period = 1000.0 / f;
        Scene quiet = s;
        quiet.instrument.delayJitter = 0;
        quiet.instrument.couplingSpread = 0;
        const Model q(quiet);
        const auto wallClean = q.Clean(probe.tx, probe.rx, kWall);
        const auto repeatClean = q.Clean(probe.tx, probe.rx, kRepeats);
        const auto wallEnv = AnalyticEnvelope(wallClean);
        const auto repeatEnv = AnalyticEnvelope(repeatClean);
        // Wall and repeat are both left out of the clutter, so neither counts against the other.
        const auto otherEnv = AnalyticEnvelope(q.Clean(probe.tx, probe.rx, kAll & ~(kWall | kRepeats)));
        const double peak = pulse.PeakOffset();
        auto visible = [&](const std::vector<double>& clean, const std::vector<double>& env, double at) {
            if (at + period > static_cast<double>(samples)) return false;
            const auto sg = SightOf(s, clean, env, otherEnv, at - period, at + period);
            return sg.Seen();
        };
        out.wallVisible = visible(wallClean, wallEnv, t1 + peak);
        // A repeat removed from the scene or kept out of the record counts as not visible, but the
        // description calls it hidden only when the record was meant to hold it.
        out.repeatVisible = repeat && s.wall.repeats > 0 && visible(repeatClean, repeatEnv, t2 + peak);
        d << (out.wallVisible ? "" : ", wall hidden") << (out.repeatVisible || !repeat ? "" : ", repeat hidden");
    }
    // One echo time can't settle both velocity and time zero, even for a known thickness. An easy
    // scene without a repeat therefore gets its time zero with certainty, others in half the
    // cases.
    RandomKnownTimeZero(r, easy && !repeat ? 1.0 : 0.5, out.timeZero, out.knownTimeZero, out.knownTimeZeroSigma, d);
    const auto setup = RandomSetup(r, s.velocity, f, out.timeZero);
    out.ascan = MakeAScan(model, {0, 0, 0}, probe, setup, r.Next());
    out.description = d.str();
    return out;
}

}  // namespace calderix::scenes
