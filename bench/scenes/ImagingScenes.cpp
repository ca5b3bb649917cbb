/*
 * Turns a seed into a simulated imaging test with known truth and scores a reconstructed volume
 * against it. The scene builder fixes pulse, probe grid, scatterers, one flat reflector, gain and
 * noise. The acquisition step then runs the model over the grid centres, and the volume step
 * images those records and hands the envelope to the judge. The scene object carries the state
 * shared by all stages: centres pair with records by index, and scatterers pair with expected echo
 * positions by index, the void being first.
 */
#include "scenes/ImagingScenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>

#include "scenes/Families.h"
#if CALDERIX_HAVE_VOLUME
#include "core/volume/TomographyVolume.h"
#endif

namespace calderix::scenes {

namespace {

double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// Distance from p to the rectangle of a patch (in its plane z).
double DistanceToPatch(const PatchReflector& q, Vec3 p) {
    // Zero while p.x lies between the patch's edges, so over the patch only the height counts.
    // With x0 = 10 and x1 = 50, p.x = 4 gives 6.
    const double dx = p.x < q.x0 ? q.x0 - p.x : p.x > q.x1 ? p.x - q.x1 : 0.0;
    const double dy = p.y < q.y0 ? q.y0 - p.y : p.y > q.y1 ? p.y - q.y1 : 0.0;
    const double dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Where the envelope of an echo over `pathMm` culminates, in µs after the
// pulse's reference: the middle of the stretch where it stands within 10 %
// of its peak, which is the peak itself for a pulse with one, and the middle
// of the top for a flat-topped burst (whose peak could lie anywhere along
// it). Attenuation widens a causal pulse after its onset, so far echoes
// culminate later.
double Culmination(const Scene& s, double pathMm) {
    // Millimetres over m/s are milliseconds, so kappa times a frequency in kHz has no unit. A path
    // of 400 mm at 4000 m/s and Q 100 gives about 0.00314. A Q of zero or less means no
    // attenuation.
    const double kappa = s.q > 0 ? std::numbers::pi * pathMm / (s.velocity * s.q) : 0.0;
    const Pulse p(s.pulse, kappa, 2);
    std::vector<double> x;
    // The margins leave room for the envelope's tails and for the late widening that attenuation
    // brings.
    const double from = p.Start() - 50, to = p.End() + 400;
    for (double t = from; t <= to; t += Pulse::kStep) x.push_back(p.At(t, kappa));
    const auto env = AnalyticEnvelope(x);
    const std::size_t top = static_cast<std::size_t>(std::max_element(env.begin(), env.end()) - env.begin());
    // Both ends walk outward from the highest sample and stop at the first one below 90 %, so a
    // separate later lobe does not pull the middle away.
    std::size_t a = top, b = top;
    while (a > 0 && env[a - 1] >= 0.9 * env[top]) --a;
    while (b + 1 < env.size() && env[b + 1] >= 0.9 * env[top]) ++b;
    return from + Pulse::kStep * 0.5 * static_cast<double>(a + b);
}

}  // namespace

// Everything random comes from one generator in sequence, so adding, removing or moving a draw
// changes the rest of the scene for a given seed. The steps also build on each other: wavelength
// needs the final pulse, distances need the wavelength, and the gain needs the finished geometry.
ImagingScene MakeImagingScene(std::uint64_t seed) {
    Rng r(Mix(seed, 0x1A6E5));
    ImagingScene out;
    Scene& s = out.scene;
    std::ostringstream d;
    s.velocity = r.LogUniform(2200, 5000);
    const double wanted = r.LogUniform(40, 90);  // mm
    // Velocity in m/s over wavelength in mm is a frequency in kHz: 4000 / 50 = 80. The ranges
    // above give about 24 to 125, so the clamp only acts if they are widened.
    s.pulse = RandomPulse(r, Clamp(s.velocity / wanted, 20, 150));
    // A flat-topped burst has no one time of its echo (its top lasts a
    // period or more), so where it images a scatterer is open by more than
    // a quarter wavelength: its Gaussian-windowed kin takes its place.
    if (s.pulse.shape == PulseShape::ToneBurst) s.pulse.shape = PulseShape::Gabor;
    s.pulse.bandwidth = std::max(s.pulse.bandwidth, 0.5);
    // Built only after shape and bandwidth are settled. The wavelength then follows the pulse's
    // real spectral peak, not the value drawn above, and spacings, step and tolerances scale with
    // it.
    const Pulse pulse(s.pulse);
    out.lambda = s.velocity / pulse.PeakKHz();
    const double lambda = out.lambda;
    s.q = r.LogUniform(30, 200);
    s.probe.directivityPower = r.Uniform(0.3, 2.0);
    s.probe.directWave = false;
    s.instrument.samples = kCombinatSamples;
    s.instrument.averagingIndex = r.Int(0, 2);
    s.instrument.couplingSpread = r.Uniform(0, 2);
    // A time zero of whole microseconds (the reconstruction's delay is a
    // sample count) where a zero path's echo culminates.
    const double culmination = Culmination(s, 0);
    // Rounding goes into the delay, so the two still add up exactly. With a culmination of 12.3
    // and a draw of 8.0, the time zero is 20 and the delay 7.7.
    out.timeZero = static_cast<int>(std::lround(r.Uniform(3, 20) + culmination));
    s.instrument.delay = out.timeZero - culmination;
    out.setup.configuredVelocity = std::round(s.velocity);
    d << s.pulse.Describe() << ", " << std::lround(s.velocity) << " m/s, λ " << std::lround(lambda) << " mm, Q "
      << std::lround(s.q);

    // The grid, centred on the origin.
    out.columns = r.Int(2, 3);
    out.rows = r.Int(2, 3);
    out.pitchX = 20 + 5 * r.Int(0, 16);
    out.pitchY = r.Chance(0.5) ? out.pitchX : 20 + 5 * r.Int(0, 16);
    // Row by row with x running fastest, symmetric about zero: three columns at 50 mm stand at
    // -50, 0 and 50, two at -25 and 25.
    for (int row = 0; row < out.rows; ++row)
        for (int c = 0; c < out.columns; ++c)
            out.centres.push_back({(c - (out.columns - 1) / 2.0) * out.pitchX, (row - (out.rows - 1) / 2.0) * out.pitchY, 0});
    d << ", grid " << out.columns << " × " << out.rows << " at " << out.pitchX << " × " << out.pitchY << " mm";
    int dead = 0, weak = 0;
    if (r.Chance(0.3)) dead = r.Int(1, 2);
    if (r.Chance(0.3)) weak = r.Int(1, 2);
    for (int i = 0; i < dead; ++i) out.probe.coupling[static_cast<std::size_t>(r.Int(1, 36))] = 0.0;
    for (int i = 0; i < weak; ++i) out.probe.coupling[static_cast<std::size_t>(r.Int(1, 36))] = r.Uniform(0.2, 0.5);

    // Scatterers under the grid, at least 1.5 wavelengths apart.
    const double xHalf = (out.columns - 1) * out.pitchX / 2 + 30, yHalf = (out.rows - 1) * out.pitchY / 2 + 30;
    const double zFrom = std::max(60.0, 1.2 * lambda), zTo = 320;
    const int count = r.Int(2, 4);
    // The try limit ends the search when the volume is too crowded, so there may be fewer
    // scatterers than drawn. The first try is accepted since there is nothing to be too near to,
    // so scatterers[0] exists for the code below and for the judge.
    for (int tries = 0; static_cast<int>(out.scatterers.size()) < count && tries < 1000; ++tries) {
        const Vec3 p{r.Uniform(-xHalf, xHalf), r.Uniform(-yHalf, yHalf), r.Uniform(zFrom, zTo)};
        bool apart = true;
        for (const auto& q : out.scatterers) apart = apart && Length(p - q) >= 1.5 * lambda;
        if (!apart) continue;
        if (out.scatterers.empty()) {
            const double radius = r.Uniform(0.05, 0.15) * lambda;
            // The sphere's centre lies one radius below p, so p is its top, the point facing the
            // probe. With p.z = 100 and a radius of 5 the centre is at 105.
            s.spheres.push_back({{p.x, p.y, p.z + radius}, radius, r.Uniform(0.8, 1.5)});
        } else {
            s.points.push_back({p, r.Uniform(0.5, 1.5) * (r.Chance(0.2) ? -1 : 1)});
        }
        out.scatterers.push_back(p);
    }
    double deepest = 0;
    for (const auto& p : out.scatterers) {
        deepest = std::max(deepest, p.z);
        // A later culmination images deeper than the scatterer really is. Microseconds times m/s
        // are micrometres, and the path runs both ways, hence 2000: 2 µs late at 4000 m/s is 4 mm.
        // Scores are taken against these positions, not the true ones.
        out.echoes.push_back({p.x, p.y, p.z + (Culmination(s, 2 * p.z) - culmination) * s.velocity / 2000.0});
    }
    d << ", " << out.scatterers.size() << " scatterers (void at " << std::lround(out.scatterers[0].x) << ", "
      << std::lround(out.scatterers[0].y) << ", " << std::lround(out.scatterers[0].z) << ")";

    // The reflector: a delamination below them, one to two wavelengths each side of a point under the grid.
    PatchReflector& q = out.plane;
    q.z = deepest + r.Uniform(1.5, 2.5) * lambda;
    // Taking the 30 mm margin off again keeps the patch's middle between the outermost probe
    // centres.
    const double cx = r.Uniform(-xHalf + 30, xHalf - 30), cy = r.Uniform(-yHalf + 30, yHalf - 30);
    q.x0 = cx - r.Uniform(1, 2) * lambda;
    q.x1 = cx + r.Uniform(1, 2) * lambda;
    q.y0 = cy - r.Uniform(1, 2) * lambda;
    q.y1 = cy + r.Uniform(1, 2) * lambda;
    q.reflection = -r.LogUniform(0.05, 0.3);
    // The scene gets its own copy, so every field of the patch has to be set before this.
    s.patches.push_back(q);
    d << ", reflector at " << std::lround(q.z) << " mm";

    // About ten voxels per wavelength within the limits: 62 mm gives a step of 6 mm.
    out.step = Clamp(std::round(lambda / 10), 3, 9);
    out.depth = q.z + lambda;

    // Gain: the strongest echo of a few pairs of the middle acquisition near
    // the top of the range; noise 10 to 100 times below it.
    s.instrument.gain = 1;
    {
        // Measured at unit gain, so the peak is the factor to divide by. The tiny starting peak
        // keeps that division finite if the sampled traces are all zero.
        Model m(s);
        ArrayProbe p = out.probe;
        p.centre = out.centres[out.centres.size() / 2];
        double peak = 1e-12;
        const auto& t = ArrayPairTable();
        for (int k : {0, 100, 300, 629}) {
            const auto clean = m.Clean(p.Element(t.first[static_cast<std::size_t>(k)]),
                                       p.Element(t.second[static_cast<std::size_t>(k)]), kAll);
            for (double v : clean) peak = std::max(peak, std::abs(v));
        }
        // A peak of 0.01 and a draw of 0.4 give a gain of 20480 and an echo of 204.8 counts. An
        // S/N of 20 then asks for noise of 10.24 counts.
        s.instrument.gain = r.Uniform(0.2, 0.6) * 512 / peak;
        const double snr = r.LogUniform(10, 100);
        s.noise = RandomNoise(r, s.instrument.gain * peak / snr, s.pulse.centreKHz);
        // Cleared after the call because the noise family sets spikes of its own.
        s.noise.spikesPerTrace = 0;
        d << ", S/N " << std::lround(snr) << ", " << dead << " dead, " << weak << " weak";
    }
    out.description = d.str();
    return out;
}

std::vector<TCombinatDataCell> MakeImagingAcquisitions(const ImagingScene& s) {
    std::vector<TCombinatDataCell> out;
    MakeAcquisitionGrid(Model(s.scene), s.centres, s.probe, s.setup, out);
    return out;
}

// Expects an envelope, where negative values do not occur, since negatives stand for missing data
// here. The search radius is half the least spacing of the scatterers, which keeps one echo's
// search from reaching well into its neighbour's.
ImagingScore JudgeImage(const ImagingScene& s, const VoxelGrid& g) {
    ImagingScore score;
    const double lambda = s.lambda, near = 0.75 * lambda;
    auto index = [&](int ix, int iy, int iz) {
        return (static_cast<std::size_t>(iz) * g.ny + iy) * g.nx + ix;
    };
    auto value = [&](int ix, int iy, int iz) {
        // Outside the grid and NaN voxels both read as -1, so callers can step past the edges
        // without checks of their own.
        if (ix < 0 || iy < 0 || iz < 0 || ix >= g.nx || iy >= g.ny || iz >= g.nz) return -1.0;
        const float v = g.voxels[index(ix, iy, iz)];
        return v != v ? -1.0 : static_cast<double>(v);
    };
    auto at = [&](int ix, int iy, int iz) {
        return Vec3{g.originX + ix * g.step, g.originY + iy * g.step, g.originZ + iz * g.step};
    };
    // Sub-voxel offset (in steps) of a peak from its neighbours along one axis.
    auto vertex = [](double a, double b, double c) {
        // Vertex of the parabola through three samples: 0.6, 1, 0.8 gives 0.17 of a step towards
        // the third. A missing neighbour or a curve without a maximum gives no shift. The clamp
        // matters when the best voxel sits at the rim of the search ball and is no local maximum.
        if (a < 0 || c < 0) return 0.0;
        const double den = a - 2 * b + c;
        return den < 0 ? Clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
    };

    // Each scatterer's peak.
    struct Peak {
        int ix = -1, iy = -1, iz = -1;
        double v = -1;
    };
    std::vector<Peak> peaks;
    score.scatterers = static_cast<int>(s.scatterers.size());
    for (const Vec3& p : s.echoes) {
        Peak best;
        const int r = static_cast<int>(std::ceil(near / g.step));
        const int cx = static_cast<int>(std::lround((p.x - g.originX) / g.step));
        const int cy = static_cast<int>(std::lround((p.y - g.originY) / g.step));
        const int cz = static_cast<int>(std::lround((p.z - g.originZ) / g.step));
        for (int iz = cz - r; iz <= cz + r; ++iz)
            for (int iy = cy - r; iy <= cy + r; ++iy)
                for (int ix = cx - r; ix <= cx + r; ++ix) {
                    // Cuts the cube of voxels down to a ball, so the corners cannot bring in a
                    // peak farther away.
                    if (Length(at(ix, iy, iz) - p) > near) continue;
                    const double v = value(ix, iy, iz);
                    if (v > best.v) best = {ix, iy, iz, v};
                }
        peaks.push_back(best);
        double error = std::numeric_limits<double>::infinity();
        if (best.v > 0) {
            Vec3 found = at(best.ix, best.iy, best.iz);
            found.x += g.step * vertex(value(best.ix - 1, best.iy, best.iz), best.v, value(best.ix + 1, best.iy, best.iz));
            found.y += g.step * vertex(value(best.ix, best.iy - 1, best.iz), best.v, value(best.ix, best.iy + 1, best.iz));
            found.z += g.step * vertex(value(best.ix, best.iy, best.iz - 1), best.v, value(best.ix, best.iy, best.iz + 1));
            error = Length(found - p);
            score.offsets.push_back(found - p);
            score.brightest = std::max(score.brightest, best.v);
        }
        // An echo without a peak still gets an entry, a zero offset beside its infinite error, so
        // both lists stay aligned with the echoes.
        if (!(best.v > 0)) score.offsets.push_back({});
        score.errorsMm.push_back(error);
        score.found += error <= 0.25 * lambda;
    }

    // The reflector's peak; the brightest local maximum away from every echo.
    double ghost = 0;
    for (int iz = 0; iz < g.nz; ++iz)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix) {
                const double v = value(ix, iy, iz);
                if (v <= 0) continue;
                const Vec3 x = at(ix, iy, iz);
                if (x.x >= s.plane.x0 && x.x <= s.plane.x1 && x.y >= s.plane.y0 && x.y <= s.plane.y1 &&
                    std::fabs(x.z - s.plane.z) <= 0.5 * lambda)
                    score.planePeak = std::max(score.planePeak, v);
                // The cheap test against the best ghost so far comes first and spares most voxels
                // the neighbour search. The ghost is raised only after all tests pass, or a voxel
                // on a slope could hide a real maximum.
                if (v <= ghost || DistanceToPatch(s.plane, x) < lambda) continue;
                bool apart = true;
                for (const Vec3& p : s.echoes) apart = apart && Length(x - p) > near;
                if (!apart) continue;
                // Neighbours off the grid read as -1, so a maximum on the volume's edge counts,
                // and so does a plateau of equal values.
                bool top = true;
                for (int dz = -1; dz <= 1 && top; ++dz)
                    for (int dy = -1; dy <= 1 && top; ++dy)
                        for (int dx = -1; dx <= 1 && top; ++dx)
                            if ((dx || dy || dz) && value(ix + dx, iy + dy, iz + dz) > v) top = false;
                if (!top) continue;
                ghost = v;
                score.ghostAt = x;
            }
    // Amplitude ratio: a ghost half as high as the brightest scatterer gives about -6 dB. Minus
    // infinity means no ghost, or no scatterer to compare with.
    score.ghostDb = score.brightest > 0 && ghost > 0 ? 20 * std::log10(ghost / score.brightest)
                                                    : -std::numeric_limits<double>::infinity();

    // Widths at half the void's peak, along x and along y.
    const Peak& v = peaks[0];
    if (v.v > 0) {
        auto width = [&](int ax) {
            double sides[2] = {0, 0};
            for (int side = 0; side < 2; ++side) {
                const int dir = side ? 1 : -1;
                double prev = v.v;
                // Needs no bound of its own, since leaving the grid yields -1 and ends the walk.
                for (int k = 1;; ++k) {
                    const int ix = v.ix + (ax == 0 ? dir * k : 0), iy = v.iy + (ax == 1 ? dir * k : 0);
                    const double here = value(ix, iy, v.iz);
                    if (here < 0) {  // the edge: as far as the volume goes
                        sides[side] = (k - 1) * g.step;
                        break;
                    }
                    if (here < 0.5 * v.v) {
                        // Linear crossing between the last two samples. For a peak of 1 with 0.6
                        // at two steps and 0.4 at three, the half level lies at 2.5 steps.
                        sides[side] = (k - 1 + (prev - 0.5 * v.v) / (prev - here)) * g.step;
                        break;
                    }
                    prev = here;
                }
            }
            return sides[0] + sides[1];
        };
        score.voidWidthXMm = width(0);
        score.voidWidthYMm = width(1);
    }
    return score;
}

#if CALDERIX_HAVE_VOLUME
// Needs at least one record, and records in the order of the scene's centres. The envelope is
// taken before judging because the raw volume is not what the judge's sign convention expects.
ImagingScore ImageScene(const ImagingScene& s, const std::vector<TCombinatDataCell>& records,
                        CoherenceWeighting weighting, unsigned threads, double* seconds) {
    std::vector<VolumeAcquisition> acq;
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto rec = std::make_shared<TCombinatDataCell>();
        rec->CopyFrom(records[i]);
        acq.push_back({rec, {"", s.centres[i].x, s.centres[i].y}, ""});
    }
    VolumeBuildOptions o;
    o.step = s.step;
    o.depth = s.depth;
    o.threads = threads;
    // The first record's parameters serve the whole build, with the scene's own time zero and the
    // requested weighting put in their place.
    VolumeParameters p = ParametersOf(*acq[0].record);
    p.SAFTDelay = static_cast<std::uint16_t>(s.timeZero);
    p.Weighting = weighting;
    o.parameters = p;
    const auto t0 = std::chrono::steady_clock::now();
    const auto v = BuildVolume(acq, o);
    // Times the volume build alone, without the copying before it or the envelope after it.
    if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const TomographyVolume e = VolumeEnvelope(*v, threads);
    // The grid only points at the envelope's voxels, so that volume has to stay alive until the
    // judging returns.
    return JudgeImage(s, {e.nx, e.ny, e.nz, e.step, e.originX, e.originY, e.originZ, e.voxels.data()});
}
#endif

}  // namespace calderix::scenes
