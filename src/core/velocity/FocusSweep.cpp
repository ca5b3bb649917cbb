#include "core/velocity/FocusSweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/BrightestReflector.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/ArraySignals.h"

namespace calderix {

namespace {

using namespace array_signals;

constexpr int kMaxReflectors = 3;
constexpr double kMinCorrelation = 0.6;
constexpr double kMinScore = 6.0;          // an echo's focused envelope, in multiples of the noise
constexpr double kMaxRelativeHalfWidth = 0.025;  // two standard uncertainties, of the velocity
constexpr int kMinPicks = 100;
constexpr double kFixingDepth = 110;  // mm: a reflector this shallow shows its curvature over the 100 mm aperture

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Element positions in mm, index 0..35.
struct Element {
    double u, v;
};
const std::array<Element, kArrayElements>& Elements() {
    static const auto e = [] {
        std::array<Element, kArrayElements> a{};
        const auto& pos = ElementPositions();
        for (int i = 0; i < kArrayElements; ++i)
            a[static_cast<std::size_t>(i)] = {kElementPitchMm * pos[static_cast<std::size_t>(i + 1)].u,
                                              kElementPitchMm * pos[static_cast<std::size_t>(i + 1)].v};
        return a;
    }();
    return e;
}

// A reflector: a point (x along u, y along v, z down), a flat back wall at
// depth z, or the repeat of a wall (the pulse twice there and back).
struct Reflector {
    enum Kind { Point, Wall, Repeat } kind = Point;
    double x = 0, y = 0, z = 0;
    int of = -1;  // Repeat: the wall it repeats
    // A point whose echo may come early by `shift` µs of its own: a void
    // echoes from its near face, its radius ahead of its centre.
    bool shifted = false;
    double shift = 0;
};

// Path of pair k to a point, and its gradient by (x, y, z).
double PointPath(int k, double x, double y, double z, double* g) {
    const auto& geo = Geometry();
    const Element& a = Elements()[static_cast<std::size_t>(geo.first[static_cast<std::size_t>(k)])];
    const Element& b = Elements()[static_cast<std::size_t>(geo.second[static_cast<std::size_t>(k)])];
    const double ax = x - a.u, ay = y - a.v, bx = x - b.u, by = y - b.v;
    const double la = std::sqrt(ax * ax + ay * ay + z * z), lb = std::sqrt(bx * bx + by * by + z * z);
    if (g) {
        g[0] = ax / la + bx / lb;
        g[1] = ay / la + by / lb;
        g[2] = z / la + z / lb;
    }
    return la + lb;
}

// Path of pair k to a wall at depth h (n = 1) or its repeat (n = 2), and d/dh.
double WallPath(int k, double h, int n, double* g) {
    const double d = Geometry().distance[static_cast<std::size_t>(k)];
    const double l = std::sqrt(d * d + 4.0 * n * n * h * h);
    if (g) *g = 4.0 * n * n * h / l;
    return l;
}

// Each pair's envelope (rms over a carrier period) in multiples of its noise.
struct Envelopes {
    int length = 0;
    std::vector<float> e;
    double At(int k, double t) const {
        if (!(t >= 0)) return 0;
        const auto i = static_cast<std::size_t>(t);
        if (i + 1 >= static_cast<std::size_t>(length)) return 0;
        const float* s = e.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(length);
        const double f = t - static_cast<double>(i);
        return s[i] * (1 - f) + s[i + 1] * f;
    }
};

Envelopes MakeEnvelopes(const Signals& s, double period) {
    Envelopes env;
    env.length = s.length;
    env.e.assign(s.x.size(), 0.0f);
    const int half = std::max(1, static_cast<int>(std::lround(period / 2)));
    std::vector<double> sum(static_cast<std::size_t>(s.length) + 1);
    for (int k = 0; k < kPairCount; ++k) {
        const float* x = s.Trace(k);
        sum[0] = 0;
        for (int i = 0; i < s.length; ++i) sum[static_cast<std::size_t>(i) + 1] = sum[static_cast<std::size_t>(i)] + double(x[i]) * x[i];
        float* out = env.e.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(s.length);
        const double noise = s.noise[static_cast<std::size_t>(k)];
        for (int i = 0; i < s.length; ++i) {
            const int a = std::max(0, i - half), b = std::min(s.length, i + half + 1);
            out[i] = static_cast<float>(std::sqrt(std::max(0.0, sum[static_cast<std::size_t>(b)] - sum[static_cast<std::size_t>(a)]) / (b - a)) / noise);
        }
    }
    return env;
}

struct Candidate {
    Reflector r;
    double velocity = 0;
    double score = 0;
    std::array<double, kPairCount> times{};  // predicted arrivals
};

double Score(const Envelopes& env, const std::array<double, kPairCount>& times) {
    double s = 0;
    for (int k = 0; k < kPairCount; ++k) s += env.At(k, times[static_cast<std::size_t>(k)]);
    return s / kPairCount;
}

// The strongest distinct echoes: points over a grid under the probe and
// walls over depths, at a few trial velocities around the record's.
std::vector<Candidate> FindReflectors(const Envelopes& env, double period, double t0, const std::vector<double>& velocities) {
    std::vector<Candidate> all;
    for (double v : velocities) {
        const double slow = 1000.0 / v;
        const double lambda = v * period / 1000.0;
        const double dz = std::max(2.0, lambda / 8);
        const double zmax = (env.length - t0 - 2 * period) / slow / 2.0;
        std::array<double, kPairCount> times{};
        // Walls.
        std::vector<std::pair<double, double>> walls;  // (depth, score)
        for (double h = dz; h <= zmax; h += dz) {
            for (int k = 0; k < kPairCount; ++k) times[static_cast<std::size_t>(k)] = t0 + slow * WallPath(k, h, 1, nullptr);
            walls.emplace_back(h, Score(env, times));
        }
        for (std::size_t i = 1; i + 1 < walls.size(); ++i)
            if (walls[i].second >= walls[i - 1].second && walls[i].second > walls[i + 1].second && walls[i].second >= kMinScore) {
                Candidate c;
                c.r.kind = Reflector::Wall;
                c.r.z = walls[i].first;
                c.velocity = v;
                c.score = walls[i].second;
                all.push_back(c);
            }
        // Points: a coarse grid, local maxima.
        const std::vector<double> xs = {-100, -75, -50, -25, 0, 25, 50, 75, 100};
        const std::vector<double> ys = {-60, -30, 0, 30, 60};
        const int nz = static_cast<int>(zmax / dz);
        if (nz < 3) continue;
        std::vector<double> grid(xs.size() * ys.size() * static_cast<std::size_t>(nz));
        auto at = [&](std::size_t ix, std::size_t iy, int iz) -> double& {
            return grid[(ix * ys.size() + iy) * static_cast<std::size_t>(nz) + static_cast<std::size_t>(iz)];
        };
        for (std::size_t ix = 0; ix < xs.size(); ++ix)
            for (std::size_t iy = 0; iy < ys.size(); ++iy)
                for (int iz = 0; iz < nz; ++iz) {
                    const double z = (iz + 1) * dz;
                    double s = 0;
                    for (int k = 0; k < kPairCount; ++k) s += env.At(k, t0 + slow * PointPath(k, xs[ix], ys[iy], z, nullptr));
                    at(ix, iy, iz) = s / kPairCount;
                }
        for (std::size_t ix = 0; ix < xs.size(); ++ix)
            for (std::size_t iy = 0; iy < ys.size(); ++iy)
                for (int iz = 0; iz < nz; ++iz) {
                    const double s = at(ix, iy, iz);
                    if (s < kMinScore) continue;
                    bool peak = true;
                    for (int dx = -1; dx <= 1 && peak; ++dx)
                        for (int dy = -1; dy <= 1 && peak; ++dy)
                            for (int dzi = -1; dzi <= 1 && peak; ++dzi) {
                                if (!dx && !dy && !dzi) continue;
                                const long jx = long(ix) + dx, jy = long(iy) + dy, jz = iz + dzi;
                                if (jx < 0 || jy < 0 || jz < 0 || jx >= long(xs.size()) || jy >= long(ys.size()) || jz >= nz) continue;
                                if (at(std::size_t(jx), std::size_t(jy), int(jz)) > s) peak = false;
                            }
                    if (!peak) continue;
                    Candidate c;
                    c.r = {Reflector::Point, xs[ix], ys[iy], (iz + 1) * dz};
                    c.velocity = v;
                    c.score = s;
                    all.push_back(c);
                }
    }
    for (Candidate& c : all) {
        const double slow = 1000.0 / c.velocity;
        for (int k = 0; k < kPairCount; ++k)
            c.times[static_cast<std::size_t>(k)] =
                t0 + slow * (c.r.kind == Reflector::Wall ? WallPath(k, c.r.z, 1, nullptr) : PointPath(k, c.r.x, c.r.y, c.r.z, nullptr));
    }
    std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    // Distinct echoes: at least a period apart in most pairs from every one taken.
    std::vector<Candidate> chosen;
    for (const Candidate& c : all) {
        bool distinct = true;
        for (const Candidate& o : chosen) {
            int close = 0;
            for (int k = 0; k < kPairCount; ++k)
                close += std::abs(c.times[static_cast<std::size_t>(k)] - o.times[static_cast<std::size_t>(k)]) < 1.5 * period;
            if (close > kPairCount / 4) distinct = false;
        }
        if (distinct) chosen.push_back(c);
        if (static_cast<int>(chosen.size()) == kMaxReflectors) break;
    }
    return chosen;
}

// The model: t0, slowness (µs per mm) and each reflector's place.
struct Model {
    double t0 = 0, slow = 0;
    std::vector<Reflector> r;
    static int Count(const Reflector& x) {
        return x.kind == Reflector::Point ? (x.shifted ? 4 : 3) : x.kind == Reflector::Wall ? 1 : 0;
    }
    int Parameters() const {
        int n = 2;
        for (const Reflector& x : r) n += Count(x);
        return n;
    }
    // Arrival at pair k of reflector j, and its gradient (size Parameters()).
    double Time(std::size_t j, int k, std::vector<double>* g) const {
        if (g) std::fill(g->begin(), g->end(), 0.0);
        int at = 2;
        std::vector<int> offset(r.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            offset[i] = at;
            at += Count(r[i]);
        }
        const Reflector& x = r[j];
        double path = 0;
        if (x.kind == Reflector::Point) {
            double d[3];
            path = PointPath(k, x.x, x.y, x.z, d);
            if (g)
                for (int i = 0; i < 3; ++i) (*g)[static_cast<std::size_t>(offset[j] + i)] = slow * d[i];
            if (x.shifted && g) (*g)[static_cast<std::size_t>(offset[j] + 3)] = 1;
        } else {
            const std::size_t wall = x.kind == Reflector::Wall ? j : static_cast<std::size_t>(x.of);
            double d = 0;
            path = WallPath(k, r[wall].z, x.kind == Reflector::Wall ? 1 : 2, &d);
            if (g) (*g)[static_cast<std::size_t>(offset[wall])] += slow * d;
        }
        if (g) {
            (*g)[0] = 1;
            (*g)[1] = path;
        }
        return t0 + slow * path + (x.kind == Reflector::Point && x.shifted ? x.shift : 0.0);
    }
    void Step(const std::vector<double>& dp) {
        t0 += dp[0];
        slow += dp[1];
        int at = 2;
        for (Reflector& x : r) {
            if (x.kind == Reflector::Point) {
                x.x += dp[static_cast<std::size_t>(at)];
                x.y += dp[static_cast<std::size_t>(at) + 1];
                x.z = std::max(1.0, x.z + dp[static_cast<std::size_t>(at) + 2]);
                if (x.shifted) x.shift += dp[static_cast<std::size_t>(at) + 3];
                at += x.shifted ? 4 : 3;
            } else if (x.kind == Reflector::Wall) {
                x.z = std::max(1.0, x.z + dp[static_cast<std::size_t>(at)]);
                at += 1;
            }
        }
    }
};

// Solves the symmetric positive system a·x = b (n × n) by Cholesky; false when singular.
bool SolveSymmetric(std::vector<double> a, std::vector<double> b, int n, std::vector<double>& x) {
    for (int j = 0; j < n; ++j) {
        double d = a[static_cast<std::size_t>(j * n + j)];
        for (int k = 0; k < j; ++k) d -= a[static_cast<std::size_t>(j * n + k)] * a[static_cast<std::size_t>(j * n + k)];
        if (!(d > 0)) return false;
        d = std::sqrt(d);
        a[static_cast<std::size_t>(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[static_cast<std::size_t>(i * n + j)];
            for (int k = 0; k < j; ++k) s -= a[static_cast<std::size_t>(i * n + k)] * a[static_cast<std::size_t>(j * n + k)];
            a[static_cast<std::size_t>(i * n + j)] = s / d;
        }
    }
    x.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k) s -= a[static_cast<std::size_t>(i * n + k)] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i * n + i)];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = x[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k) s -= a[static_cast<std::size_t>(k * n + i)] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i * n + i)];
    }
    for (double v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

struct Observations {
    // picks[j][k]: the arrival of reflector j at pair k (µs), -1 where none.
    std::vector<std::array<double, kPairCount>> time;
    std::vector<std::array<double, kPairCount>> weight;  // 0 where not used
};

struct Prior {
    bool on = false;
    double t0 = 0, sigma = 1;
};

double Misfit(const Model& m, const Observations& o, double* count = nullptr) {
    double rss = 0, n = 0;
    for (std::size_t j = 0; j < m.r.size(); ++j)
        for (int k = 0; k < kPairCount; ++k) {
            const double w = o.weight[j][static_cast<std::size_t>(k)];
            if (w <= 0) continue;
            const double r = o.time[j][static_cast<std::size_t>(k)] - m.Time(j, k, nullptr);
            rss += w * r * r;
            n += w;
        }
    if (count) *count = n;
    return rss;
}

// Levenberg–Marquardt with the weights held; `fixSlow` keeps the slowness.
// Returns the normal matrix at the solution (for the covariance).
std::vector<double> FitModel(Model& m, const Observations& o, const Prior& prior, int iterations, bool fixSlow = false) {
    const int n = m.Parameters();
    std::vector<double> g(static_cast<std::size_t>(n)), a(static_cast<std::size_t>(n * n)), b(static_cast<std::size_t>(n)), dp;
    double lambda = 1e-3;
    auto normal = [&](const Model& mm) {
        std::fill(a.begin(), a.end(), 0.0);
        std::fill(b.begin(), b.end(), 0.0);
        for (std::size_t j = 0; j < mm.r.size(); ++j)
            for (int k = 0; k < kPairCount; ++k) {
                const double w = o.weight[j][static_cast<std::size_t>(k)];
                if (w <= 0) continue;
                const double r = o.time[j][static_cast<std::size_t>(k)] - mm.Time(j, k, &g);
                for (int p = 0; p < n; ++p) {
                    b[static_cast<std::size_t>(p)] += w * g[static_cast<std::size_t>(p)] * r;
                    for (int q = 0; q <= p; ++q)
                        a[static_cast<std::size_t>(p * n + q)] += w * g[static_cast<std::size_t>(p)] * g[static_cast<std::size_t>(q)];
                }
            }
        if (prior.on) {
            const double w = 1.0 / (prior.sigma * prior.sigma);
            a[0] += w;
            b[0] += w * (prior.t0 - mm.t0);
        }
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) a[static_cast<std::size_t>(p * n + q)] = a[static_cast<std::size_t>(q * n + p)];
    };
    auto cost = [&](const Model& mm) {
        double c = Misfit(mm, o);
        if (prior.on) c += (mm.t0 - prior.t0) * (mm.t0 - prior.t0) / (prior.sigma * prior.sigma);
        return c;
    };
    double current = cost(m);
    for (int it = 0; it < iterations; ++it) {
        normal(m);
        std::vector<double> damped = a;
        for (int p = 0; p < n; ++p) damped[static_cast<std::size_t>(p * n + p)] *= 1.0 + lambda;
        if (fixSlow) {
            for (int q = 0; q < n; ++q) damped[static_cast<std::size_t>(1 * n + q)] = damped[static_cast<std::size_t>(q * n + 1)] = 0;
            damped[static_cast<std::size_t>(1 * n + 1)] = 1;
            b[1] = 0;
        }
        if (!SolveSymmetric(damped, b, n, dp)) {
            lambda *= 10;
            continue;
        }
        Model trial = m;
        trial.Step(dp);
        const double next = cost(trial);
        if (next <= current) {
            m = trial;
            lambda = std::max(1e-7, lambda / 3);
            if (current - next < 1e-10 * (1 + current)) {
                current = next;
                break;
            }
            current = next;
        } else {
            lambda *= 10;
        }
    }
    normal(m);
    return a;
}

// Tukey's biweight around the model: picks far off weigh 0.
void Reweight(const Model& m, Observations& o, const std::vector<std::array<bool, kPairCount>>& eligible, double floorUs) {
    std::vector<double> abs;
    for (std::size_t j = 0; j < m.r.size(); ++j)
        for (int k = 0; k < kPairCount; ++k)
            if (eligible[j][static_cast<std::size_t>(k)]) abs.push_back(std::abs(o.time[j][static_cast<std::size_t>(k)] - m.Time(j, k, nullptr)));
    const double c = 4.685 * std::max(1.4826 * Median(abs), floorUs);
    for (std::size_t j = 0; j < m.r.size(); ++j)
        for (int k = 0; k < kPairCount; ++k) {
            double& w = o.weight[j][static_cast<std::size_t>(k)];
            if (!eligible[j][static_cast<std::size_t>(k)]) {
                w = 0;
                continue;
            }
            const double u = (o.time[j][static_cast<std::size_t>(k)] - m.Time(j, k, nullptr)) / c;
            w = std::abs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0;
        }
}

// Crest-centred wavelet of reflector j at the model's arrivals, and every
// pair's pick against it.
void PickReflector(const Signals& s, const Model& m, std::size_t j, double period, int reach,
                   std::array<double, kPairCount>& time, std::array<bool, kPairCount>& eligible) {
    std::array<double, kPairCount> align{};
    for (int k = 0; k < kPairCount; ++k) align[static_cast<std::size_t>(k)] = m.Time(j, k, nullptr);
    const std::vector<bool> use(kPairCount, true);
    const int half = std::max(3, static_cast<int>(std::lround(period)));
    Wavelet wl = Stack(s, align, use, half, half);
    std::size_t crest = 0;
    for (std::size_t i = 1; i < wl.w.size(); ++i)
        if (std::abs(wl.w[i]) > std::abs(wl.w[crest])) crest = i;
    const double shift = static_cast<double>(crest) - wl.before;
    for (double& a : align) a += shift;
    wl = Stack(s, align, use, half, half);
    for (int k = 0; k < kPairCount; ++k) {
        const Pick p = PickPair(s, k, wl, align[static_cast<std::size_t>(k)], reach);
        time[static_cast<std::size_t>(k)] = p.time;
        eligible[static_cast<std::size_t>(k)] = p.time >= 0 && p.correlation >= kMinCorrelation;
    }
}

// Every pair's envelope peak within ±reach of the model's arrival: coarser
// than a pick on the carrier but never a period off.
void PickEnvelopes(const Envelopes& env, const Model& m, std::size_t j, double reach, std::array<double, kPairCount>& time,
                   std::array<bool, kPairCount>& eligible) {
    for (int k = 0; k < kPairCount; ++k) {
        const double c = m.Time(j, k, nullptr);
        const int from = std::max(1, static_cast<int>(std::floor(c - reach))), to = std::min(env.length - 2, static_cast<int>(std::ceil(c + reach)));
        time[static_cast<std::size_t>(k)] = -1;
        eligible[static_cast<std::size_t>(k)] = false;
        if (from > to) continue;
        const float* e = env.e.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(env.length);
        int best = from;
        for (int i = from; i <= to; ++i)
            if (e[i] > e[best]) best = i;
        if (best == from || best == to || e[best] < 4.0f) continue;  // no peak inside, or lost in the noise
        const double a = e[best - 1], b = e[best], cc = e[best + 1], den = a - 2 * b + cc;
        time[static_cast<std::size_t>(k)] = best + (den < 0 ? std::clamp(0.5 * (a - cc) / den, -0.5, 0.5) : 0.0);
        eligible[static_cast<std::size_t>(k)] = true;
    }
}

// Pairs where two of the model's echoes arrive less than `apart` µs from
// each other hold neither cleanly: a pick there lands between them, so
// neither echo's pick counts.
void DropOverlaps(const Model& m, double apart, std::vector<std::array<bool, kPairCount>>& eligible) {
    for (int k = 0; k < kPairCount; ++k)
        for (std::size_t j = 0; j < m.r.size(); ++j)
            for (std::size_t i = j + 1; i < m.r.size(); ++i)
                if (std::abs(m.Time(j, k, nullptr) - m.Time(i, k, nullptr)) < apart)
                    eligible[j][static_cast<std::size_t>(k)] = eligible[i][static_cast<std::size_t>(k)] = false;
}

std::string Describe(const Reflector& r) {
    if (r.kind == Reflector::Point)
        return "a reflector " + Fixed(r.z, 0) + " mm deep, " + Fixed(r.x, 0) + " mm across";
    if (r.kind == Reflector::Wall) return "a flat reflector " + Fixed(r.z, 0) + " mm deep";
    return "its repeat at twice the depth";
}

}  // namespace

std::vector<double> FocusMap::BestPerVelocity() const {
    std::vector<double> best(velocities.size(), 0.0);
    // At is the map's own accessor here, not the interpolating helper above.
    for (std::size_t i = 0; i < velocities.size(); ++i)
        for (std::size_t j = 0; j < delays.size(); ++j) best[i] = std::max(best[i], At(i, j));
    return best;
}

VelocityEstimate FindVelocityByFocus(const TCombinatDataCell& rec, const FocusOptions& options) {
    VelocityEstimate e;
    e.method = VelocityMethod::Focus;
    if (!rec.IsComplete() || rec.AScans.size() < static_cast<std::size_t>(kPairCount) || !rec.Config) {
        e.refusal = "the acquisition is not complete: all 630 pairs are needed";
        return e;
    }
    const double vmin = options.minVelocity > 0 ? options.minVelocity : 1000.0;
    const double vmax = options.maxVelocity > 0 ? options.maxVelocity : 9000.0;
    if (!(vmax > vmin)) {
        e.refusal = "the velocity range to search is empty";
        return e;
    }
    const double maxDelay = options.maxDelay >= 0 ? options.maxDelay : 100.0;
    constexpr int kSteps = 7;
    int done = 0;
    auto step = [&]() {
        ++done;
        if (options.progress) options.progress(std::min(done, kSteps), kSteps);
        return !(options.cancel && options.cancel->load());
    };
    auto cancelled = [&]() {
        VelocityEstimate c;
        c.method = VelocityMethod::Focus;
        c.refusal = kCancelledText;
        return c;
    };

    const int kHz = ProbeFrequencyAt(rec.Config->PRB_FREQ_INDEX);
    Signals s = Prepare(rec, kCombinatSamples);
    const double period = CarrierPeriod(s, 1000.0 / (kHz > 0 ? kHz : 50));
    // The direct wave is no echo: where the check finds one, it is cut away.
    const AcquisitionCheck check = CheckAcquisition(rec);
    if (check.directWave) {
        const double slow = 1000.0 / check.estimate.velocity;
        for (int k = 0; k < kPairCount; ++k) {
            const int end = std::min(s.length, static_cast<int>(check.estimate.timeZero +
                                                               slow * Geometry().distance[static_cast<std::size_t>(k)] + 1.5 * period));
            float* x = s.x.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(s.length);
            std::fill(x, x + std::max(0, end), 0.0f);
        }
    }
    if (!step()) return cancelled();

    // 1. The strongest echoes.
    const Envelopes env = MakeEnvelopes(s, period);
    const double configured = std::clamp(rec.Velocity() > 0 ? rec.Velocity() : 4000.0, vmin, vmax);
    std::vector<double> trials;
    for (double f : {0.6, 0.8, 1.0, 1.25, 1.6}) trials.push_back(std::clamp(configured * f, vmin, vmax));
    trials.erase(std::unique(trials.begin(), trials.end()), trials.end());
    const double t0Guess = std::clamp(options.knownTimeZero == options.knownTimeZero ? options.knownTimeZero : period, 0.0, maxDelay);
    const std::vector<Candidate> found = FindReflectors(env, period, t0Guess, trials);
    if (!step()) return cancelled();
    {
        FocusMap& coarse = e.coarseFocus;
        coarse.velocities = trials;
        coarse.delays = {static_cast<int>(std::lround(t0Guess))};
        coarse.sharpness.assign(trials.size(), 0.0);
        for (const Candidate& c : found)
            for (std::size_t i = 0; i < trials.size(); ++i)
                if (trials[i] == c.velocity) coarse.sharpness[i] = std::max(coarse.sharpness[i], c.score);
    }
    if (found.empty()) {
        e.refusal = "no echo stands above the noise to focus";
        return e;
    }

    // 2. The model from the strongest echo's velocity, every reflector's
    //    picks, a robust fit; twice, the second time picked around the fit.
    Model m;
    m.slow = 1000.0 / found.front().velocity;
    m.t0 = t0Guess;
    // Each echo placed for the model's velocity (found at its own): at the same delay.
    for (const Candidate& c : found) {
        Reflector r = c.r;
        r.z *= found.front().velocity / c.velocity;
        m.r.push_back(r);
    }
    Prior prior;
    if (options.knownTimeZero == options.knownTimeZero) {
        prior.on = true;
        prior.t0 = options.knownTimeZero;
        prior.sigma = std::max(options.knownTimeZeroSigma, 0.05);
    }
    Observations o;
    o.time.assign(m.r.size(), {});
    o.weight.assign(m.r.size(), {});
    std::vector<std::array<bool, kPairCount>> eligible(m.r.size());
    std::vector<double> normal;
    auto fitRobust = [&](Model& mm, Observations& oo, const std::vector<std::array<bool, kPairCount>>& el) {
        for (std::size_t j = 0; j < mm.r.size(); ++j)
            for (int k = 0; k < kPairCount; ++k) oo.weight[j][static_cast<std::size_t>(k)] = el[j][static_cast<std::size_t>(k)] ? 1.0 : 0.0;
        for (int it = 0; it < 6; ++it) {
            FitModel(mm, oo, prior, 15);
            Reweight(mm, oo, el, 0.02 * period);
        }
        return FitModel(mm, oo, prior, 15);
    };
    // Point or wall: each echo as the model that follows its picks better
    // (a point takes three places, a wall one depth).
    for (std::size_t j = 0; j < m.r.size(); ++j) PickEnvelopes(env, m, j, 0.75 * period, o.time[j], eligible[j]);
    // The picks' truncated misfit: each counts at most (0.15 period)².
    auto truncated = [&](const Model& mm, const Observations& oo, const std::vector<std::array<bool, kPairCount>>& el) {
        const double c2 = std::pow(0.15 * period, 2);
        double cost = 0;
        for (std::size_t j = 0; j < mm.r.size(); ++j)
            for (int k = 0; k < kPairCount; ++k)
                if (el[j][static_cast<std::size_t>(k)]) cost += std::min(c2, std::pow(oo.time[j][static_cast<std::size_t>(k)] - mm.Time(j, k, nullptr), 2));
        return cost;
    };
    fitRobust(m, o, eligible);
    for (std::size_t j = 0; j < m.r.size(); ++j) {
        Model other = m;
        Reflector& r = other.r[j];
        if (r.kind == Reflector::Point) {
            r.kind = Reflector::Wall;
            r.z = std::hypot(r.z, std::hypot(r.x, r.y));
            r.x = r.y = 0;
        } else {
            r.kind = Reflector::Point;
            r.x = r.y = 0;
        }
        Observations oo = o;
        fitRobust(other, oo, eligible);
        if (truncated(other, oo, eligible) < truncated(m, o, eligible)) {
            m = other;
            o = oo;
        }
    }
    // An echo at twice another's delay may be its repeat (the pulse there and
    // back twice off a wall): taken so when the two as a wall and its repeat
    // follow the picks about as well as they do now.
    for (std::size_t j = 0; j < m.r.size(); ++j)
        for (std::size_t i = 0; i < m.r.size(); ++i) {
            if (i == j || m.r[i].kind == Reflector::Repeat || m.r[j].kind == Reflector::Repeat) continue;
            double ti = INFINITY, tj = INFINITY;
            for (int k = 0; k < kPairCount; ++k) {
                if (eligible[i][static_cast<std::size_t>(k)]) ti = std::min(ti, o.time[i][static_cast<std::size_t>(k)]);
                if (eligible[j][static_cast<std::size_t>(k)]) tj = std::min(tj, o.time[j][static_cast<std::size_t>(k)]);
            }
            const double ratio = (tj - t0Guess) / (ti - t0Guess);
            if (!(ratio > 1.8 && ratio < 2.2)) continue;
            Model tied = m;
            Reflector& wall = tied.r[i];
            if (wall.kind == Reflector::Point) {
                wall.z = std::hypot(wall.z, std::hypot(wall.x, wall.y));
                wall.kind = Reflector::Wall;
            }
            wall.x = wall.y = 0;
            tied.r[j].kind = Reflector::Repeat;
            tied.r[j].of = static_cast<int>(i);
            Observations oo = o;
            fitRobust(tied, oo, eligible);
            if (truncated(tied, oo, eligible) <= 1.2 * truncated(m, o, eligible)) {
                m = tied;
                o = oo;
            }
        }
    // First on the envelopes' peaks, then on the carrier's largest crest
    // around the arrivals that fit found.
    for (int round = 0; round < 4; ++round) {
        const int reach = std::max(1, static_cast<int>(std::lround(0.3 * period)));
        for (std::size_t j = 0; j < m.r.size(); ++j)
            if (round == 0)
                PickEnvelopes(env, m, j, 0.75 * period, o.time[j], eligible[j]);
            else
                PickReflector(s, m, j, period, reach, o.time[j], eligible[j]);
        DropOverlaps(m, 1.5 * period, eligible);
        normal = fitRobust(m, o, eligible);
        if (!step()) return cancelled();
    }

    double count = 0;
    const double rss = Misfit(m, o, &count);
    const int n = m.Parameters();
    const double s2 = count > n ? rss / (count - n) : 0.0;
    std::vector<double> cov;
    double sigmaSlow = INFINITY, sigmaT0 = INFINITY;
    {
        // The covariance's slowness and t0 entries: columns 0 and 1 of the inverse.
        std::vector<double> e0(static_cast<std::size_t>(n), 0.0), e1(static_cast<std::size_t>(n), 0.0), c0, c1;
        e0[0] = 1;
        e1[1] = 1;
        if (SolveSymmetric(normal, e0, n, c0) && SolveSymmetric(normal, e1, n, c1)) {
            sigmaT0 = std::sqrt(std::max(0.0, c0[0] * s2));
            sigmaSlow = std::sqrt(std::max(0.0, c1[1] * s2));
        }
    }
    // Errors an element shares over its pairs: the fits without each one.
    double jackSlow = 0, jackT0 = 0;
    {
        std::vector<double> slows, t0s;
        const auto& geo = Geometry();
        for (int el = 0; el < kArrayElements; ++el) {
            Observations oj = o;
            for (auto& w : oj.weight)
                for (int k = 0; k < kPairCount; ++k)
                    if (geo.first[static_cast<std::size_t>(k)] == el || geo.second[static_cast<std::size_t>(k)] == el) w[static_cast<std::size_t>(k)] = 0;
            Model mj = m;
            FitModel(mj, oj, prior, 8);
            slows.push_back(mj.slow);
            t0s.push_back(mj.t0);
        }
        const double nj = static_cast<double>(slows.size());
        const double ms = std::accumulate(slows.begin(), slows.end(), 0.0) / nj, mt = std::accumulate(t0s.begin(), t0s.end(), 0.0) / nj;
        for (std::size_t i = 0; i < slows.size(); ++i) {
            jackSlow += (slows[i] - ms) * (slows[i] - ms);
            jackT0 += (t0s[i] - mt) * (t0s[i] - mt);
        }
        jackSlow = std::sqrt(jackSlow * (nj - 1) / nj);
        jackT0 = std::sqrt(jackT0 * (nj - 1) / nj);
    }
    // Errors a part of the probe shares (an echo that overlaps another over
    // one side, scatter near one corner): the fits without each quarter of
    // the pairs, by where their midpoints lie. And when several echoes
    // carry the fit, the fits without each one that leave it fixed: a
    // reflector taken for the wrong kind moves the answer by as much.
    double blockSlow = 0, echoSlow = 0;
    {
        const auto& geo = Geometry();
        std::vector<double> slows;
        for (int quarter = 0; quarter < 4; ++quarter) {
            Observations oq = o;
            for (auto& w : oq.weight)
                for (int k = 0; k < kPairCount; ++k) {
                    const int a = geo.first[static_cast<std::size_t>(k)], b = geo.second[static_cast<std::size_t>(k)];
                    const int across = a / 6 + b / 6 - 5, along = a % 6 + b % 6 - 5;
                    if ((across >= 0 ? 1 : 0) + (along >= 0 ? 2 : 0) == quarter) w[static_cast<std::size_t>(k)] = 0;
                }
            Model mq = m;
            FitModel(mq, oq, prior, 8);
            slows.push_back(mq.slow);
        }
        const double g = static_cast<double>(slows.size());
        const double mean = std::accumulate(slows.begin(), slows.end(), 0.0) / g;
        for (double x : slows) blockSlow += (x - mean) * (x - mean);
        blockSlow = std::sqrt(blockSlow * (g - 1) / g);
        for (std::size_t j = 0; j < m.r.size() && m.r.size() > 1; ++j) {
            bool fixedWithout = prior.on;
            for (std::size_t i = 0; i < m.r.size(); ++i)
                if (i != j && !(m.r[i].kind == Reflector::Repeat && m.r[i].of == static_cast<int>(j)))
                    fixedWithout = fixedWithout || m.r[i].kind == Reflector::Repeat || m.r[i].z <= kFixingDepth;
            if (!fixedWithout) continue;
            Observations oj = o;
            for (int k = 0; k < kPairCount; ++k) oj.weight[j][static_cast<std::size_t>(k)] = 0;
            for (std::size_t i = 0; i < m.r.size(); ++i)
                if (m.r[i].kind == Reflector::Repeat && m.r[i].of == static_cast<int>(j))
                    for (int k = 0; k < kPairCount; ++k) oj.weight[i][static_cast<std::size_t>(k)] = 0;
            Model mj = m;
            FitModel(mj, oj, prior, 8);
            echoSlow = std::max(echoSlow, std::abs(mj.slow - m.slow));
        }
    }
    // Voids are no points: each echoes from its near face, its radius ahead
    // of its centre, and the radii are not known. With every point's echo
    // free to come early by a time of its own (but one, when neither a wall
    // nor a known time zero holds the time zero), the velocity moves by as
    // much as taking them for points errs.
    double sizeSlow = 0, sizeT0 = 0;
    {
        Model sized = m;
        bool anchored = prior.on;
        for (const Reflector& r : m.r) anchored = anchored || r.kind == Reflector::Wall;
        int freed = 0;
        for (Reflector& r : sized.r)
            if (r.kind == Reflector::Point) {
                if (!anchored) {
                    anchored = true;
                    continue;
                }
                r.shifted = true;
                ++freed;
            }
        if (freed > 0) {
            FitModel(sized, o, prior, 20);
            sizeSlow = std::abs(sized.slow - m.slow);
            sizeT0 = std::abs(sized.t0 - m.t0);
        }
    }
    if (!step()) return cancelled();
    const double sigmaBeforeSize = std::max({sigmaSlow, jackSlow, blockSlow, echoSlow});
    sigmaSlow = std::max(sigmaBeforeSize, sizeSlow);
    sigmaT0 = std::max({sigmaT0, jackT0, sizeT0});
    const double velocity = 1000.0 / m.slow;
    // Picks of echoes that overlap, or whose wavelet changes with the angle,
    // err together beyond what their scatter shows: at least 0.8 %.
    const double velocitySigma = std::max(1000.0 * sigmaSlow / (m.slow * m.slow), 0.008 * velocity);

    // The reflectors as the record's own velocity places them (an answer
    // that is refused places them nowhere for sure).
    Model atConfigured = m;
    atConfigured.slow = 1000.0 / configured;
    FitModel(atConfigured, o, prior, 10, true);
    std::ostringstream words;
    for (std::size_t j = 0; j < m.r.size(); ++j) words << (j ? "; " : "") << Describe(atConfigured.r[j]);
    words << " (at " << Fixed(configured, 0) << " m/s)";
    int picks = 0;
    for (const auto& w : o.weight)
        for (double x : w) picks += x > 0.5;
    const std::string reflectors = words.str();
    e.residualRms = count > 0 ? std::sqrt(rss / count) : 0.0;

    // 3. The profile: how well the echoes line up at velocities around the answer.
    if (std::isfinite(velocitySigma) && velocity > 0) {
        FocusMap& fine = e.focus;
        const double span = std::clamp(4 * velocitySigma, 0.03 * velocity, 0.4 * velocity);
        fine.delays = {0};
        const double best = rss;
        for (int i = -12; i <= 12; ++i) {
            const double v = velocity + span * i / 12.0;
            if (v < 500) continue;
            Model mv = m;
            mv.slow = 1000.0 / v;
            FitModel(mv, o, prior, 8, true);
            fine.velocities.push_back(std::round(v));
            fine.sharpness.push_back(std::exp(-0.5 * std::max(0.0, Misfit(mv, o) - best) / std::max(s2, 1e-12)));
        }
    }

    auto refuse = [&](const std::string& why) {
        e.ok = false;
        e.refusal = why;
        e.note = reflectors + "; " + std::to_string(picks) + " picks";
        return e;
    };
    if (picks < kMinPicks) return refuse("too few pairs follow the echoes (" + std::to_string(picks) + " picks of " + reflectors + ")");
    if (!(velocity >= vmin && velocity <= vmax))
        return refuse("the echoes focus at " + Fixed(velocity, 0) + " m/s, outside " + Fixed(vmin, 0) + " to " + Fixed(vmax, 0) +
                      " m/s (" + reflectors + ")");
    // What can fix the velocity at all: a reflector no deeper than about the
    // aperture is wide, a wall's repeat, or a time zero known beforehand.
    // Reflectors all deeper than that only seem to fix it, by the picks'
    // own small errors, however tight the fit.
    bool fixable = prior.on;
    for (const Reflector& r : m.r) fixable = fixable || r.kind == Reflector::Repeat || r.z <= kFixingDepth;
    if (!fixable || !(2 * velocitySigma <= kMaxRelativeHalfWidth * velocity)) {
        const double deepest = std::max_element(m.r.begin(), m.r.end(), [](const Reflector& a, const Reflector& b) {
                                   return a.z < b.z;
                               })->z;
        std::string why = "the echoes cannot tell velocity from depth: " + reflectors + " under the probe's 100 mm aperture";
        if (deepest > 100) why += " (deeper than the aperture is wide)";
        why += " leave the velocity open by ± " +
               (!fixable ? std::string("any amount their picks' small errors allow")
                : std::isfinite(velocitySigma) ? Fixed(200.0 * velocitySigma / velocity, 0) + " %" : std::string("any amount")) +
               "; a time zero known beforehand, a direct wave or a shallower reflector would fix it";
        if (fixable && sizeSlow > 0 && sizeSlow >= sigmaBeforeSize)
            why += " (the voids' sizes alone, which move their echoes ahead of their centres, leave it open by ± " +
                   Fixed(200.0 * 1000.0 * sizeSlow / (m.slow * m.slow) / velocity, 0) + " %)";
        return refuse(why);
    }
    if (!(m.t0 >= -period && m.t0 <= maxDelay + period))
        return refuse("the echoes focus with a time zero of " + Fixed(m.t0, 1) + " µs, which no probe has (" + reflectors + ")");

    e.ok = true;
    e.velocity = velocity;
    e.velocitySigma = velocitySigma;
    e.timeZero = m.t0;
    // Without a wall that shows its repeat, or a time zero known beforehand,
    // the time zero may rest on voids (an echo that fits a flat reflector
    // may be a void's too), whose echoes come from their near faces: a void
    // that echoes as a point is up to about half a wavelength across, its
    // echo up to about half a period ahead of its centre's, so the time zero
    // is that uncertain.
    bool wallHeld = prior.on;
    for (const Reflector& r : m.r) wallHeld = wallHeld || r.kind == Reflector::Repeat;
    e.timeZeroSigma = std::max({sigmaT0, 0.5, 0.05 * period, wallHeld ? 0.0 : 0.3 * period});
    e.timeZeroValid = true;
    std::ostringstream note;
    std::ostringstream placed;
    for (std::size_t j = 0; j < m.r.size(); ++j) placed << (j ? "; " : "") << Describe(m.r[j]);
    note << "focused " << placed.str() << " (" << picks << " picks, residual " << Fixed(e.residualRms, 2) << " µs)";
    const int delay = static_cast<int>(std::lround(m.t0));
    const BrightestReflector b = FindBrightestReflector(rec, velocity, std::clamp(delay, 0, 100), options.threads, options.cancel);
    if (options.cancel && options.cancel->load()) return cancelled();
    if (b.found) {
        e.reflectorDepth = b.depthMm;
        e.reflectorX = b.acrossMm;
        note << "; " << BrightestReflectorText(b);
    }
    step();
    e.note = note.str();
    return e;
}

}  // namespace calderix
