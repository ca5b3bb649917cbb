/*
 * Turns a scene into traces by summing discrete echoes. The Model constructor prepares the pulses
 * and draws the grain points once; after that its const methods only read them. A trace runs from
 * AddArrivals, which lists travel times and amplitudes, through Synthesize, which lays a pulse at
 * each arrival, and Clean, which adds delay jitter, ring-down and coupling, to Record, which
 * applies gain and noise and sums the clipped soundings. Random draws come from Rng streams seeded
 * from the scene and the trace number, so equal inputs repeat exactly, and changing the number or
 * order of draws changes every later value of that stream.
 */
#include "scenes/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calderix::scenes {

namespace {

constexpr double kPi = std::numbers::pi;
// Divided by the whole path travelled: 100 mm of travel gives a factor of 1, 400 mm gives 0.25.
constexpr double kRef = 100.0;  // mm: amplitudes are relative to a back wall 100 mm away

// The limits are approached smoothly: u = 0 gives 0.5 and u = 1 gives 0.92, so edges and shadows
// fade instead of switching.
double SmoothStep(double u) {  // 0 below −1, 1 above 1
    return 0.5 * (1.0 + std::erf(u));
}

// Distance from point p to segment a→b.
double SegmentDistance(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const double len2 = Dot(ab, ab);
    // The clamp keeps the nearest point between the ends; a segment of zero length falls back to
    // its start a.
    const double t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return Length(p - (a + t * ab));
}

// Shortest distance between segment a→b and the infinite line p + s·u (u unit).
double SegmentLineDistance(Vec3 a, Vec3 b, Vec3 p, Vec3 u) {
    // Project onto the plane normal to u: then it is point-to-segment in 2-D.
    auto flat = [&](Vec3 q) {
        const Vec3 d = q - p;
        // Removes the part of d along u. This is only a projection while u has length 1, which is
        // why callers pass u through Unit first.
        return d - Dot(d, u) * u;
    };
    return SegmentDistance({0, 0, 0}, flat(a), flat(b));
}

// A zero vector becomes +z instead of dividing by zero, so a bar without a direction stands
// vertically.
Vec3 Unit(Vec3 a) {
    const double l = Length(a);
    return l > 0 ? (1.0 / l) * a : Vec3{0, 0, 1};
}

}  // namespace

double Length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Gives the value that Next would return on its (b + 1)-th call from state a. The + 1 makes stream
// 0 differ from a plain scramble of a; the unsigned arithmetic is meant to wrap.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t z = a + 0x9E3779B97F4A7C15ull * (b + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t Rng::Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The largest
// result is therefore just below 1, never 1 itself.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

// An empty or reversed range returns lo without consuming a draw. The width hi - lo + 1 is
// computed as an int and has to fit in one.
int Rng::Int(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

// Box-Muller: two uniform draws give two independent normal values, the second kept for the next
// call. Calls therefore alternate between advancing the generator and leaving it alone, which
// matters when normal and uniform draws are mixed.
double Rng::Normal() {
    if (haveSpare_) {
        haveSpare_ = false;
        return spare_;
    }
    double u = 0;
    // Uniform can return 0, whose logarithm is infinite, so zeros are drawn again.
    do u = Uniform();
    while (u <= 0);
    const double v = Uniform();
    const double r = std::sqrt(-2.0 * std::log(u));
    spare_ = r * std::sin(2 * kPi * v);
    haveSpare_ = true;
    return r * std::cos(2 * kPi * v);
}

// Both bounds must be positive. Each factor of the range is equally likely: between 1 and 100,
// half the draws fall below 10.
double Rng::LogUniform(double a, double b) { return std::exp(Uniform(std::log(a), std::log(b))); }

Model::Model(Scene scene) : scene_(std::move(scene)) {
    // The longest path the pulses must cover, in mm. 1600 samples at 4000 m/s give 6400 + 200 =
    // 6600 mm, beyond the 6440 mm at which AddArrivals stops for the same scene. Keep this margin
    // above that horizon, since maxKappa_ is handed to both pulses.
    const double longest = scene_.instrument.samples * scene_.velocity / 1000.0 + 200.0;
    maxKappa_ = Kappa(longest);
    pulse_ = Pulse(scene_.pulse, maxKappa_);
    // Scattering from grains smaller than the wavelength favours the high
    // frequencies: their echoes come as a shorter, higher pulse.
    PulseSpec g = scene_.pulse;
    // A power of 1 turns a 50 kHz pulse into a 62.5 kHz one; negative powers count as 0 and leave
    // the frequency unchanged.
    g.centreKHz *= 1.0 + 0.25 * std::max(scene_.grain.frequencyPower, 0.0);
    grainPulse_ = Pulse(g, maxKappa_, 12);

    const auto& gs = scene_.grain;
    if (gs.perLitre > 0) {
        Vec3 lo = gs.from, hi = gs.to;
        // Keeps the scatterers at least 1 mm below the surface and, when there is a wall, 1 mm
        // above its depth at the origin; the wall's slope is not considered.
        lo.z = std::max(lo.z, 1.0);
        if (scene_.wall.depth > 0) hi.z = std::min(hi.z, scene_.wall.depth - 1.0);
        // mm³ to litres: a box of 1000 × 1000 × 490 mm holds 490 litres, so 2 per litre give 980
        // points. A box clipped to nothing in depth gives none.
        const double litres = std::max(0.0, (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z)) / 1e6;
        Rng rng(gs.seed);
        const auto count = static_cast<std::size_t>(std::lround(gs.perLitre * litres));
        grain_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            PointReflector p;
            // Braced initialisers are evaluated left to right, so x, y and z take their draws in a
            // fixed order, followed by the strength. Function arguments would not guarantee that
            // order.
            p.at = {rng.Uniform(lo.x, hi.x), rng.Uniform(lo.y, hi.y), rng.Uniform(lo.z, hi.z)};
            p.strength = gs.strength * rng.Normal();
            grain_.push_back(p);
        }
    }
}

// Uses the same clamp of the averaging index as Record, and the two must agree: index 2 means 4
// soundings and a full scale of 2048.
int Model::FullScale() const { return 512 << std::clamp(scene_.instrument.averagingIndex, 0, 4); }

// The attenuation exponent per kHz. The units cancel because kHz · mm equals m/s: 1000 mm at 4000
// m/s and Q 80 give 0.0098, so a 50 kHz component keeps exp(−0.49) = 0.61 of its amplitude.
double Model::Kappa(double pathMm) const {
    if (!(scene_.q > 0)) return 0;
    return kPi * pathMm / (scene_.velocity * scene_.q);
}

// The angle is measured from the vertical, with z pointing down: a target 60° off gets 0.5 at
// power 1. Targets level with or above the element get 0, and coincident points, which have no
// direction, get 1.
double Model::Directivity(Vec3 at, Vec3 towards) const {
    const Vec3 d = towards - at;
    const double l = Length(d);
    if (!(l > 0)) return 1;
    const double c = d.z / l;
    if (c <= 0) return 0;
    return std::pow(c, scene_.probe.directivityPower);
}

// Radius of the first Fresnel zone at the point of segment a→b nearest to
// `p`: an obstacle much smaller than it is bridged by diffraction and casts
// little shadow, one much larger blocks the ray.
double Model::FresnelRadius(Vec3 a, Vec3 b, Vec3 p) const {
    const double lambda = scene_.velocity / scene_.pulse.centreKHz;  // mm
    const Vec3 ab = b - a;
    const double len = Length(ab);
    const double t = len > 0 ? std::clamp(Dot(p - a, ab) / (len * len), 0.0, 1.0) : 0.0;
    const double d1 = t * len, d2 = (1 - t) * len;
    // Halfway along a 400 mm ray with a wavelength of 80 mm this is sqrt(80 · 200 · 200 / 400) =
    // 89 mm. It shrinks to nearly 0 at either end, where shadows turn sharp; the added 1e-9 keeps
    // the callers' divisions finite.
    return std::sqrt(lambda * d1 * d2 / std::max(d1 + d2, 1e-9)) + 1e-9;
}

// Starts at 1 and multiplies in one factor per obstacle, so overlapping shadows compound. It
// covers one leg of a ray; callers multiply the results of both legs.
double Model::Transmission(Vec3 a, Vec3 b) const {
    double t = 1;
    const double lambda = scene_.velocity / scene_.pulse.centreKHz;  // mm
    for (const auto& p : scene_.patches) {
        // Skips a segment that stays on one side of the patch or only touches it, so a ray ending
        // on a patch is not shadowed by it. It also ensures that b.z − a.z is not zero below.
        if ((a.z - p.z) * (b.z - p.z) >= 0) continue;
        const double f = (p.z - a.z) / (b.z - a.z);
        const Vec3 c = a + f * (b - a);
        const double w = 0.25 * lambda;
        const double inside = SmoothStep((c.x - p.x0) / w) * SmoothStep((p.x1 - c.x) / w) *
                              SmoothStep((c.y - p.y0) / w) * SmoothStep((p.y1 - c.y) / w);
        // A crossing well inside the rectangle leaves 5 % of the amplitude; one on an edge, far
        // from the corners, loses about half as much.
        t *= 1.0 - 0.95 * inside;
    }
    // A void blocks the part of the first Fresnel zone it covers (area:
    // (r / F)²), a bar the part of its width (r / F), each fading over a
    // Fresnel radius as the ray passes them by.
    for (const auto& s : scene_.spheres) {
        if (s.radius <= 0) continue;
        const double d = SegmentDistance(s.centre, a, b);
        const double fr = FresnelRadius(a, b, s.centre);
        // A radius of 20 mm in a 40 mm zone gives a depth of 0.25. A ray that just grazes the void
        // (d = radius) loses half of that, 0.125.
        const double depthOfShadow = std::min(0.9, (s.radius / fr) * (s.radius / fr));
        t *= 1.0 - depthOfShadow * (1.0 - SmoothStep((d - s.radius) / (0.5 * fr)));
    }
    for (const auto& bar : scene_.bars) {
        const Vec3 u = Unit(bar.direction);
        const double d = SegmentLineDistance(a, b, bar.point, u);
        // The segment's point nearest the axis stands for where the ray passes it.
        const Vec3 ab = b - a;
        // The midpoint, projected on the axis, only sets where the Fresnel radius is taken; the
        // distance d above is the exact shortest one. The bar has no ends: its axis is treated as
        // infinite.
        const Vec3 mid = a + 0.5 * ab;
        const Vec3 rel = mid - bar.point;
        const Vec3 onAxis = bar.point + Dot(rel, u) * u;
        const double fr = FresnelRadius(a, b, onAxis);
        const double depthOfShadow = std::min(0.6, bar.radius / fr);
        t *= 1.0 - depthOfShadow * (1.0 - SmoothStep((d - bar.radius) / (0.5 * fr)));
    }
    return t;
}

std::vector<Arrival> Model::Arrivals(Vec3 tx, Vec3 rx, unsigned components) const {
    std::vector<Arrival> out;
    AddArrivals(tx, rx, components, out);
    return out;
}

void Model::AddArrivals(Vec3 tx, Vec3 rx, unsigned components, std::vector<Arrival>& out) const {
    const double v = scene_.velocity / 1000.0;  // mm per µs
    const double lambda = scene_.velocity / scene_.pulse.centreKHz;
    // Compared with travel time alone, before the instrument's delay is added. Later arrivals are
    // dropped here, and Synthesize cuts whatever still reaches past the record.
    const double horizon = scene_.instrument.samples + 10.0;  // µs of travel worth computing
    auto add = [&](double path, double amplitude, unsigned component, int index) {
        const double time = path / v;
        if (time > horizon || amplitude == 0) return;
        out.push_back({time, amplitude, Kappa(path), component, index});
    };

    if (components & kDirect) {
        const double d = Length(rx - tx);
        const auto& p = scene_.probe;
        // Within 1 mm the elements count as one point, which has no direct wave and would make the
        // spreading factor below grow without limit.
        if (p.directWave && d > 1.0) {
            const double vd = (p.directVelocity > 0 ? p.directVelocity : scene_.velocity) / 1000.0;
            // Stored without the add helper because the time follows the direct wave's own
            // velocity. With a spreading of 0.5, a distance of 25 mm doubles the amplitude given
            // for 100 mm.
            out.push_back({d / vd, p.directAmplitude * std::pow(kRef / d, p.directSpreading), Kappa(d), kDirect, 0});
        }
        if (p.ringAmplitude != 0) {
            // The ring-down: the pulse at the time zero; its tail, a
            // decaying oscillation at a slightly lower frequency, is added
            // by Clean.
            out.push_back({0, p.ringAmplitude, 0, kDirect, 1});
        }
    }

    const Wall& w = scene_.wall;
    if (w.depth > 0 && (components & (kWall | kRepeats))) {
        const Vec3 n = Unit({-w.slopeX, -w.slopeY, 1});
        const Vec3 p0{0, 0, w.depth};
        // Image source: reflecting the receiver in the wall turns the bounced ray into a straight
        // line from the transmitter, so the path is a plain distance. This needs n to be a unit
        // vector.
        auto mirrorWall = [&](Vec3 p) { return p - (2.0 * Dot(p - p0, n)) * n; };
        auto mirrorTop = [](Vec3 p) { return Vec3{p.x, p.y, -p.z}; };
        Vec3 image = mirrorWall(rx);
        // The first bounce's specular point, for the shadows.
        const double ft = Dot(p0 - tx, n) / Dot(image - tx, n);
        const Vec3 mirror = tx + ft * (image - tx);
        // Computed once for the first bounce and reused for all repeats, whose own longer routes
        // are not checked for shadows.
        const double pass = Transmission(tx, mirror) * Transmission(mirror, rx);
        for (int order = 1; order <= 1 + std::max(w.repeats, 0); ++order) {
            // Has to run before the component test below, so that the image is right even when the
            // first echo was not asked for. With a level wall at 200 mm the image depth goes from
            // 400 to −400 at the surface and then to 800.
            if (order > 1) image = mirrorWall(mirrorTop(image));
            const unsigned c = order == 1 ? kWall : kRepeats;
            if (!(components & c)) continue;
            const double path = Length(image - tx);
            // The ray leaves the transmitter and reaches the receiver at the
            // same angle from the vertical (exactly so for a level wall).
            const double d = Directivity(tx, image);
            // An echo of order n meets the wall n times and the surface n − 1 times. At 200 mm
            // depth with coefficients −1 and −0.7, straight down, the first echo is −100/400 =
            // −0.25 and the second −0.7 · 100/800 = −0.0875.
            const double a = std::pow(w.reflection, order) * std::pow(w.surfaceReflection, order - 1) * kRef / path *
                             d * d * pass;
            add(path, a, c, order - 1);
        }
    }

    if (components & kReflectors) {
        for (std::size_t i = 0; i < scene_.points.size(); ++i) {
            const auto& p = scene_.points[i];
            const double rt = Length(p.at - tx), rr = Length(p.at - rx);
            // Spreading applies to each leg separately: strength 1 at 200 mm from both elements
            // gives 1000 / 40000 = 0.025 before directivity and shadows.
            const double a = p.strength * 1000.0 / (rt * rr) * Directivity(tx, p.at) * Directivity(rx, p.at) *
                             Transmission(tx, p.at) * Transmission(p.at, rx);
            add(rt + rr, a, kReflectors, static_cast<int>(i));
        }
        for (std::size_t i = 0; i < scene_.spheres.size(); ++i) {
            const auto& s = scene_.spheres[i];
            const double rt = Length(s.centre - tx), rr = Length(s.centre - rx);
            // Limits the radius so that neither element lies inside the sphere, which keeps rt − r
            // and the shortened path positive.
            const double r = std::min(s.radius, 0.95 * std::min(rt, rr));
            // Scattering of the whole body and the specular echo of its near face.
            const double a = s.strength * (1000.0 / (rt * rr) + 50.0 * r / ((rt - r) * rr)) * Directivity(tx, s.centre) *
                             Directivity(rx, s.centre);
            // Shadows by others only: a ray to the near face does not cross the void itself.
            add(rt + rr - 2 * r, a, kReflectors, static_cast<int>(scene_.points.size() + i));
        }
        for (std::size_t i = 0; i < scene_.bars.size(); ++i) {
            const auto& b = scene_.bars[i];
            const Vec3 u = Unit(b.direction);
            // Splits a position into its coordinate along the axis and its distance from it, the
            // two numbers the turning point needs.
            auto frame = [&](Vec3 q, double& axial, double& radial) {
                const Vec3 d = q - b.point;
                axial = Dot(d, u);
                radial = Length(d - axial * u);
            };
            double at = 0, ar = 0, rt = 0, rr = 0;
            frame(tx, at, rt);
            frame(rx, ar, rr);
            // Fermat on the unrolled cylinder: the point of the axis where the ray turns.
            const double s = rt + rr > 0 ? at + (ar - at) * rt / (rt + rr) : at;
            const Vec3 q = b.point + s * u;
            const double path = std::hypot(ar - at, rt + rr);
            const double lt = Length(q - tx), lr = Length(q - rx);
            // Falls with distance to the power 1.5, between a wall and a point. Radius 8 mm,
            // wavelength 80 mm and 100 mm to each element give 30 · 4 / 1000 = 0.12. The
            // wavelength term keeps an echo for a radius of 0.
            const double a = b.strength * 30.0 * std::sqrt(b.radius + 0.1 * lambda) /
                             std::sqrt(lt * lr * (lt + lr) / 2.0) * Directivity(tx, q) * Directivity(rx, q);
            add(path - 2 * b.radius, a, kReflectors, static_cast<int>(scene_.points.size() + scene_.spheres.size() + i));
        }
        for (std::size_t i = 0; i < scene_.patches.size(); ++i) {
            const auto& p = scene_.patches[i];
            const int index = static_cast<int>(scene_.points.size() + scene_.spheres.size() + scene_.bars.size() + i);
            const Vec3 image{rx.x, rx.y, 2 * p.z - rx.z};
            const double path = Length(image - tx);
            // Halfway between the elements, which is the specular point as long as both lie at the
            // same depth.
            const Vec3 mirror{0.5 * (tx.x + rx.x), 0.5 * (tx.y + rx.y), p.z};
            const double fresnel = std::sqrt(lambda * path / 4.0) + 1e-9;
            const double inside = SmoothStep((mirror.x - p.x0) / fresnel) * SmoothStep((p.x1 - mirror.x) / fresnel) *
                                  SmoothStep((mirror.y - p.y0) / fresnel) * SmoothStep((p.y1 - mirror.y) / fresnel);
            add(path, p.reflection * kRef / path * inside * Directivity(tx, mirror) * Directivity(rx, mirror), kReflectors,
                index);
            // The edges diffract from their points nearest the specular point.
            const Vec3 edges[4] = {{std::clamp(mirror.x, p.x0, p.x1), p.y0, p.z},
                                   {std::clamp(mirror.x, p.x0, p.x1), p.y1, p.z},
                                   {p.x0, std::clamp(mirror.y, p.y0, p.y1), p.z},
                                   {p.x1, std::clamp(mirror.y, p.y0, p.y1), p.z}};
            for (const auto& e : edges) {
                const double rt = Length(e - tx), rr = Length(e - rx);
                add(rt + rr, p.edgeStrength * 1000.0 / (rt * rr) * Directivity(tx, e) * Directivity(rx, e), kReflectors,
                    index);
            }
        }
    }

    if (components & kGrain) {
        // Without patches the grain skips the shadow calculation altogether; spheres and bars then
        // cast no shadow on it.
        const bool shadows = !scene_.patches.empty();
        for (const auto& g : grain_) {
            const double rt = Length(g.at - tx), rr = Length(g.at - rx);
            if ((rt + rr) / v > horizon) continue;
            double a = g.strength * 1000.0 / (rt * rr) * Directivity(tx, g.at) * Directivity(rx, g.at);
            if (a == 0) continue;
            if (shadows) a *= Transmission(tx, g.at) * Transmission(g.at, rx);
            out.push_back({(rt + rr) / v, a, Kappa(rt + rr), kGrain, -1});
        }
    }
}

void Model::Synthesize(const std::vector<Arrival>& arrivals, double shift, std::vector<double>& out) const {
    const auto n = static_cast<long>(out.size());
    for (const auto& a : arrivals) {
        const Pulse& p = a.component == kGrain ? grainPulse_ : pulse_;
        // One sample is 1 µs, so times serve directly as sample positions. A shift of 10 and a
        // travel time of 58.5 put the reference at 68.5, and sample 70 takes the pulse at +1.5 µs.
        const double ref = shift + a.time;
        // The limits are cut to the record, so pulses overlapping either end are added in part and
        // an empty record is left alone.
        const long i0 = std::max(0L, static_cast<long>(std::ceil(ref + p.Start())));
        const long i1 = std::min(n - 1, static_cast<long>(std::floor(ref + p.End())));
        for (long i = i0; i <= i1; ++i) out[static_cast<std::size_t>(i)] += a.amplitude * p.At(i - ref, a.kappa);
    }
}

std::vector<double> Model::Clean(Vec3 tx, Vec3 rx, unsigned components, std::uint64_t trace) const {
    const auto& ins = scene_.instrument;
    Rng rng(Mix(ins.seed, trace));
    // Jitter is drawn before coupling, and a spread of 0 draws nothing, so switching jitter on or
    // off changes the coupling of the same trace.
    const double jitter = ins.delayJitter > 0 ? ins.delayJitter * rng.Normal() : 0.0;
    // The spread is in dB of amplitude, hence the 20: a draw of +6 dB doubles the signal.
    const double coupling = ins.couplingSpread > 0 ? std::pow(10.0, ins.couplingSpread * rng.Normal() / 20.0) : 1.0;
    std::vector<double> out(static_cast<std::size_t>(std::max(ins.samples, 0)), 0.0);
    Synthesize(Arrivals(tx, rx, components), ins.delay + jitter, out);
    const auto& p = scene_.probe;
    if ((components & kDirect) && p.ringAmplitude != 0 && p.ringDecay > 0) {
        // The transducer rings on at its own resonance: from the time zero a
        // sinusoid at 0.93 of the pulse's frequency, 0.6 of the bang at its
        // start, decaying over ringDecay µs, rising over a quarter period.
        const double f = 0.93 * scene_.pulse.centreKHz / 1000.0;  // cycles per µs
        const double zero = ins.delay + jitter + pulse_.PeakOffset();
        const double rise = 0.25 / f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) - zero;
            if (t <= 0) continue;
            // After eight decay times the tail is down to exp(−8), about 0.0003, and the rest of
            // the trace is skipped.
            if (t > 8 * p.ringDecay) break;
            out[i] += 0.6 * p.ringAmplitude * (1 - std::exp(-t / rise)) * std::exp(-t / p.ringDecay) *
                      std::sin(2 * kPi * f * t);
        }
    }
    for (double& v : out) v *= coupling;
    return out;
}

std::vector<std::int32_t> Model::Record(Vec3 tx, Vec3 rx, std::uint64_t trace, unsigned components,
                                        double coupling) const {
    const auto& ins = scene_.instrument;
    // Computed once, so all soundings of a trace share the same jitter and coupling; only the
    // noise differs between them.
    const auto clean = Clean(tx, rx, components, trace);
    const std::size_t n = clean.size();
    const int soundings = 1 << std::clamp(ins.averagingIndex, 0, 4);
    const auto& nz = scene_.noise;
    // A generator apart from the one in Clean. It runs on through the soundings, giving each fresh
    // noise.
    Rng rng(Mix(nz.seed, trace));
    std::vector<double> sum(n, 0.0);
    std::vector<double> noise(n, 0.0);
    for (int s = 0; s < soundings; ++s) {
        std::fill(noise.begin(), noise.end(), 0.0);
        if ((components & kNoise) && nz.rms > 0) {
            double y1 = 0, y2 = 0;
            // Pole radius of a two-pole resonator at 1 µs per sample; below 1 the noise stays
            // bounded. 50 kHz with Q 3 gives r = 0.949 and c = 1.805.
            const double r = nz.bandQ > 0 ? std::exp(-kPi * nz.bandKHz / 1000.0 / nz.bandQ) : 0.9;
            const double c = 2 * r * std::cos(2 * kPi * nz.bandKHz / 1000.0);
            double power = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double w = rng.Normal();
                double y = w;
                if (nz.colour == NoiseColour::Low) {
                    y = nz.lowPole * y1 + std::sqrt(std::max(0.0, 1 - nz.lowPole * nz.lowPole)) * w;
                } else if (nz.colour == NoiseColour::Band) {
                    y = c * y1 - r * r * y2 + w;
                }
                y2 = y1;
                y1 = y;
                noise[i] = y;
                power += y * y;
            }
            // Scales each sounding to exactly the requested rms, whatever gain the colour filter
            // had. Spikes are added afterwards and so come on top of it.
            const double scale = power > 0 ? nz.rms / std::sqrt(power / static_cast<double>(n)) : 0.0;
            for (double& v : noise) v *= scale;
            if (nz.spikesPerTrace > 0) {
                // Poisson count by inversion.
                const double limit = std::exp(-nz.spikesPerTrace / soundings);
                double prod = rng.Uniform();
                while (prod > limit) {
                    const auto at = static_cast<std::size_t>(rng.Uniform() * static_cast<double>(n));
                    const double h = nz.spikeLevel * nz.rms * (rng.Chance(0.5) ? 1 : -1);
                    if (at < n) noise[at] += h;
                    if (at + 1 < n) noise[at + 1] -= 0.5 * h;
                    prod *= rng.Uniform();
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            double v = std::round(ins.gain * coupling * clean[i] + noise[i] + ((components & kNoise) ? nz.offset : 0.0));
            // Each sounding is rounded and clipped before it is summed, so averaging cannot
            // recover an overload: 600 counts in 4 soundings store 4 · 511 = 2044, not 2400.
            sum[i] += std::clamp(v, -512.0, 511.0);
        }
    }
    std::vector<std::int32_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int32_t>(sum[i]);
    return out;
}

}  // namespace calderix::scenes
