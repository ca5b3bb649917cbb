// Analytix: replaces a block of T traces of S samples by its two-dimensional
// envelope.
//
// The block lies in the top-left corner of a zero-padded work plane of
// Ny = P(T) rows by Nx = P(S) columns (P = next power of two). In the 2-D
// frequency domain F of the plane the three quadrature operators are
//   Hx  = F * a(kx),  Hy = F * b(ky),  Hxy = F * a(kx) * b(ky)
// with a(k) = -j for k in the first half (2k < N: index 0 in, N/2 out) and +j
// elsewhere (a(kx) * b(ky) is -1 when both indices lie in the same half, +1
// otherwise). The envelope is sqrt(0.5 * (x^2 + |hx|^2 + |hy|^2 + |hxy|^2)).
//
// Because each operator acts along one axis only, the inverse 2-D transform of
// F * a(kx) is the 1-D transform pair along the rows with a(kx) applied, and
// likewise along the columns for b(ky); hxy is the column operator applied to
// hx. Only the rows holding data and the columns that are written back are
// transformed, which gives the same values as four full 2-D transforms, up to
// rounding, at a fraction of the cost.
//
// The data are real, so every transform is a real one (half the work of a
// complex one). For a real line y of N points with spectrum Y, the operator
// gives Hr(y) + j * (-Y(0) + Y(N/2) * (-1)^n) / N, where Hr(y) is real: the
// bins 1 .. N/2 - 1 times -j, the others dropped, transformed back. So
// hx = g + j * d with g the real part along the rows and d[r][c] =
// u[r] + (-1)^c * v[r] (u = -X_r(0) / Nx, v = X_r(Nx/2) / Nx); the column
// operator of hx is that of g plus j times that of u and of v, the last two
// being two more real columns.
//
// One work context lives in the library for the whole process: the stored
// sizes, the padded plane size, the work planes and the transform plans (made
// once per shape and kept). It is not re-entrant; calls are serialised.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <tuple>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif
#include "Fft.h"
#include "calderix/Exports.h"

CALDERIX_DECLARE_EXPORT(CalderixBScanFilterFunction, BScanFilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixDoubleBScanFilterFunction, DoubleBScanFilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixInitSize, InitSize);
CALDERIX_DECLARE_EXPORT(CalderixFilterDescription, FilterDescription);

namespace {

namespace fft = calderix::fft;

struct ComplexFree {
    void operator()(fft::Complex* p) const { fft::FreeComplex(p); }
};
struct RealFree {
    void operator()(double* p) const { fft::FreeReal(p); }
};
using ComplexPlane = std::unique_ptr<fft::Complex, ComplexFree>;
using RealPlane = std::unique_ptr<double, RealFree>;

// Refuses planes that could never fit, instead of letting the system promise
// memory it cannot give and stop the program later.
bool FitsInMemory(std::size_t bytes) {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return bytes / static_cast<std::size_t>(pageSize) < static_cast<std::size_t>(pages);
#endif
    return true;
}

class Context {
public:
    std::mutex mutex;

    ~Context() {
        for (auto& [key, plan] : plans_) fft::DestroyRealBatchPlan(plan);
    }

    // Sizes the context for a block of S x T; keeps it when the stored sizes
    // already cover the block.
    bool Fit(std::size_t s, std::size_t t) {
        if (storedS_ >= s && storedT_ >= t) return true;
        return Resize(s, t);
    }

    // Re-sizes to P(S) x P(T) and stores (S, T). On failure the previous
    // context stays as it was.
    bool Resize(std::size_t s, std::size_t t) {
        const std::size_t nx = std::bit_ceil(s), ny = std::bit_ceil(t);
        const std::size_t points = nx * ny, columns = (nx + 2) * ny;
        const std::size_t bins = std::max(ny * (nx / 2 + 1), (nx + 2) * (ny / 2 + 1));
        if (!FitsInMemory((2 * points + columns) * sizeof(double) + bins * sizeof(fft::Complex))) return false;
        RealPlane lines(fft::AllocateReal(points));
        RealPlane cols(fft::AllocateReal(columns));
        RealPlane e(fft::AllocateReal(points));
        ComplexPlane spectrum(fft::AllocateComplex(bins));
        if (!lines || !cols || !e || !spectrum) return false;
        std::vector<double> u(ny), v(ny), parity(ny), y0(nx + 2), yn(nx + 2), g0(nx + 2), gn(nx + 2);
        // The plans were made on the planes that go now.
        for (auto& [key, plan] : plans_) fft::DestroyRealBatchPlan(plan);
        plans_.clear();
        lines_ = std::move(lines);
        cols_ = std::move(cols);
        energy_ = std::move(e);
        spectrum_ = std::move(spectrum);
        u_ = std::move(u);
        v_ = std::move(v);
        parity_ = std::move(parity);
        y0_ = std::move(y0);
        yn_ = std::move(yn);
        g0_ = std::move(g0);
        gn_ = std::move(gn);
        nx_ = nx;
        ny_ = ny;
        storedS_ = s;
        storedT_ = t;
        return true;
    }

    // The envelope of T traces of S doubles, in place.
    //
    // Every stage works on lines that do not depend on one another (rows of
    // the block, then its columns), so each stage is split into as many parts
    // as the machine has cores (at most kMaxParts), each part with transform
    // plans of its own lines.
    bool Envelope(double* data, std::size_t s, std::size_t t) {
        if (s == 0 || t == 0) return true;
        const std::size_t nx = nx_, ny = ny_, rowBins = nx / 2 + 1, colBins = ny / 2 + 1;
        // lines: first the T rows of Nx points, then the block transposed into
        // S columns of Ny points. cols: the real part of hx transposed, then the
        // columns u and v. Every transform runs on contiguous lines.
        double* lines = lines_.get();
        double* cols = cols_.get();
        double* energy = energy_.get();
        fft::Complex* spectrum = spectrum_.get();
        const std::size_t parts = Parts(std::min(s, t));
        const double rowScale = 1.0 / static_cast<double>(nx);

        // The plans of every part, made here, on this thread: planning is not
        // safe to run in parallel, running the plans is.
        struct PartPlans {
            fft::RealBatchPlan *rowForward, *rowBackward, *blockForward, *blockBackward, *hxForward, *hxBackward;
        };
        std::vector<PartPlans> plans(parts);
        for (std::size_t k = 0; k < parts; ++k) {
            const auto [r0, r1] = Range(t, parts, k);
            const auto [c0, c1] = Range(s, parts, k);
            const std::size_t h1 = k + 1 == parts ? s + 2 : c1;  // u and v go with the last part
            PartPlans& p = plans[k];
            p.rowForward = Plan(fft::kForward, nx, r1 - r0, lines + r0 * nx, spectrum + r0 * rowBins);
            p.rowBackward = Plan(fft::kInverse, nx, r1 - r0, lines + r0 * nx, spectrum + r0 * rowBins);
            p.blockForward = Plan(fft::kForward, ny, c1 - c0, lines + c0 * ny, spectrum + c0 * colBins);
            p.blockBackward = Plan(fft::kInverse, ny, c1 - c0, lines + c0 * ny, spectrum + c0 * colBins);
            p.hxForward = Plan(fft::kForward, ny, h1 - c0, cols + c0 * ny, spectrum + c0 * colBins);
            p.hxBackward = Plan(fft::kInverse, ny, h1 - c0, cols + c0 * ny, spectrum + c0 * colBins);
            if (!p.rowForward || !p.rowBackward || !p.blockForward || !p.blockBackward || !p.hxForward ||
                !p.hxBackward)
                return false;
        }

        // Rows: g, u and v of hx, and the row energy x^2 + |hx|^2.
        Split(parts, [&](std::size_t k) {
            const auto [r0, r1] = Range(t, parts, k);
            for (std::size_t r = r0; r < r1; ++r) {
                double* row = lines + r * nx;
                std::copy(data + r * s, data + r * s + s, row);
                std::fill(row + s, row + nx, 0.0);
            }
            fft::RunRealForward(plans[k].rowForward, lines + r0 * nx, spectrum + r0 * rowBins);
            for (std::size_t r = r0; r < r1; ++r) {
                fft::Complex* bins = spectrum + r * rowBins;
                u_[r] = -bins[0][0] * rowScale;
                v_[r] = nx >= 2 ? bins[nx / 2][0] * rowScale : 0.0;
                Quadrature(bins, nx);
            }
            fft::RunRealInverse(plans[k].rowBackward, spectrum + r0 * rowBins, lines + r0 * nx);
            for (std::size_t r = r0; r < r1; ++r) {
                const double* x = data + r * s;
                double* g = lines + r * nx;
                double* er = energy + r * s;
                const double even = u_[r] + v_[r], odd = u_[r] - v_[r];
                for (std::size_t c = 0; c < s; ++c) {
                    g[c] *= rowScale;
                    const double d = (c & 1) ? odd : even;
                    er[c] = x[c] * x[c] + g[c] * g[c] + d * d;
                }
            }
        });
        std::fill(u_.begin() + static_cast<std::ptrdiff_t>(t), u_.end(), 0.0);
        std::fill(v_.begin() + static_cast<std::ptrdiff_t>(t), v_.end(), 0.0);

        // g transposed into the columns of cols, then u and v.
        Split(parts, [&](std::size_t k) {
            const auto [c0, c1] = Range(s, parts, k);
            Transpose(lines, nx, cols, ny, t, c0, c1);
            for (std::size_t c = c0; c < c1; ++c) std::fill(cols + c * ny + t, cols + (c + 1) * ny, 0.0);
        });
        std::copy(u_.begin(), u_.end(), cols + s * ny);
        std::copy(v_.begin(), v_.end(), cols + (s + 1) * ny);

        // Columns: the block itself transposed into the columns of lines (the
        // rows of g are no longer needed), hy from it, and the column operator
        // of hx from g, u and v.
        Split(parts, [&](std::size_t k) {
            const auto [c0, c1] = Range(s, parts, k);
            const std::size_t h1 = k + 1 == parts ? s + 2 : c1;
            Transpose(data, s, lines, ny, t, c0, c1);
            for (std::size_t c = c0; c < c1; ++c) std::fill(lines + c * ny + t, lines + (c + 1) * ny, 0.0);
            fft::RunRealForward(plans[k].blockForward, lines + c0 * ny, spectrum + c0 * colBins);
            ColumnQuadrature(spectrum, colBins, ny, c0, c1, y0_.data(), yn_.data());
            fft::RunRealInverse(plans[k].blockBackward, spectrum + c0 * colBins, lines + c0 * ny);
            fft::RunRealForward(plans[k].hxForward, cols + c0 * ny, spectrum + c0 * colBins);
            ColumnQuadrature(spectrum, colBins, ny, c0, h1, g0_.data(), gn_.data());
            fft::RunRealInverse(plans[k].hxBackward, spectrum + c0 * colBins, cols + c0 * ny);
        });

        // hy = lines + j e; hxy = (G - qu - sc * qv) + j (f + pu + sc * pv),
        // with sc = (-1)^c, G and f from the columns of g, p and q from u and v.
        // Their energy is summed along the columns (contiguous), then added to
        // the row energy across the planes and the root taken along the rows.
        const double k = 1.0 / static_cast<double>(ny);
        double* qu = u_.data();  // u and v are no longer needed
        double* qv = v_.data();
        double* sr = parity_.data();
        const double* pu = cols + s * ny;
        const double* pv = cols + (s + 1) * ny;
        for (std::size_t r = 0; r < t; ++r) {
            sr[r] = (r & 1) ? -1.0 : 1.0;
            qu[r] = (-g0_[s] + sr[r] * gn_[s]) * k;
            qv[r] = (-g0_[s + 1] + sr[r] * gn_[s + 1]) * k;
        }
        Split(parts, [&](std::size_t part) {
            const auto [c0, c1] = Range(s, parts, part);
            for (std::size_t c = c0; c < c1; ++c) {
                const double sc = (c & 1) ? -1.0 : 1.0;
                const double y0 = -y0_[c] * k, yn = yn_[c] * k, g0 = -g0_[c] * k, gn = gn_[c] * k;
                double* hy = lines + c * ny;
                const double* big = cols + c * ny;
                for (std::size_t r = 0; r < t; ++r) {
                    const double hyRe = hy[r] * k;
                    const double hyIm = y0 + sr[r] * yn;
                    const double re = big[r] * k - qu[r] - sc * qv[r];
                    const double im = g0 + sr[r] * gn + (pu[r] + sc * pv[r]) * k;
                    hy[r] = hyRe * hyRe + hyIm * hyIm + re * re + im * im;
                }
            }
        });
        Split(parts, [&](std::size_t part) {
            const auto [r0, r1] = Range(t, parts, part);
            for (std::size_t rt = r0; rt < r1; rt += kTile)
                for (std::size_t c0 = 0; c0 < s; c0 += kTile)
                    for (std::size_t r = rt; r < std::min(rt + kTile, r1); ++r)
                        for (std::size_t c = c0; c < std::min(c0 + kTile, s); ++c)
                            energy[r * s + c] += lines[c * ny + r];
            // The energy is a sum of squares; the clamp only keeps a rounding
            // below zero out of the root, and lets the loop run as vector code.
            for (std::size_t i = r0 * s; i < r1 * s; ++i) data[i] = std::sqrt(std::max(energy[i], 0.0) * 0.5);
        });
        return true;
    }

private:
    static constexpr std::size_t kTile = 32;

    // The real part of the quadrature operator on the n / 2 + 1 bins of a real
    // line: bins 1 .. n/2 - 1 times -j, the first and the middle one dropped.
    static void Quadrature(fft::Complex* bins, std::size_t n) {
        const std::size_t half = n / 2;
        for (std::size_t k = 1; k < half; ++k) {
            const double re = bins[k][0], im = bins[k][1];
            bins[k][0] = im;
            bins[k][1] = -re;
        }
        bins[0][0] = bins[0][1] = 0.0;
        bins[half][0] = bins[half][1] = 0.0;
    }

    // The quadrature operator on the bins of columns c0 .. c1 - 1 (n points
    // each, `pitch` bins apart), keeping each column's first and middle bin,
    // which the operator drops, in zero[c] and middle[c].
    static void ColumnQuadrature(fft::Complex* spectrum, std::size_t pitch, std::size_t n, std::size_t c0,
                                 std::size_t c1, double* zero, double* middle) {
        for (std::size_t c = c0; c < c1; ++c) {
            fft::Complex* bins = spectrum + c * pitch;
            zero[c] = bins[0][0];
            middle[c] = n >= 2 ? bins[n / 2][0] : 0.0;
            Quadrature(bins, n);
        }
    }

    // Columns c0 .. c1 - 1 of the top `rows` rows of `from` (lines of
    // fromPitch) into lines c0 .. c1 - 1 of `to` (pitch toPitch), transposed,
    // in cache-sized tiles.
    static void Transpose(const double* from, std::size_t fromPitch, double* to, std::size_t toPitch,
                          std::size_t rows, std::size_t c0, std::size_t c1) {
        for (std::size_t r0 = 0; r0 < rows; r0 += kTile)
            for (std::size_t ct = c0; ct < c1; ct += kTile)
                for (std::size_t c = ct; c < std::min(ct + kTile, c1); ++c)
                    for (std::size_t r = r0; r < std::min(r0 + kTile, rows); ++r)
                        to[c * toPitch + r] = from[r * fromPitch + c];
    }

    // How many parts a stage of `lines` independent lines is split into: one
    // per core, at most kMaxParts, and one for small blocks, where a thread
    // costs more than it saves.
    static std::size_t Parts(std::size_t lines) {
        static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        if (lines < kMinLinesToSplit) return 1;
        return std::min({cores, kMaxParts, lines});
    }

    // Part k of `parts` near-equal ranges of [0, count).
    static std::pair<std::size_t, std::size_t> Range(std::size_t count, std::size_t parts, std::size_t k) {
        return {count * k / parts, count * (k + 1) / parts};
    }

    // Runs work(k) for every part: the first on this thread, the others on
    // threads of their own; a thread that cannot be started leaves its part
    // to this one.
    template <class Work>
    static void Split(std::size_t parts, Work&& work) {
        std::vector<std::thread> helpers;
        std::vector<std::size_t> left;
        for (std::size_t k = 1; k < parts; ++k) {
            try {
                helpers.emplace_back(work, k);
            } catch (const std::system_error&) {
                left.push_back(k);
            }
        }
        work(std::size_t{0});
        for (std::size_t k : left) work(k);
        for (std::thread& h : helpers) h.join();
    }

    // A batch planned once per shape and place in the work planes, and kept.
    fft::RealBatchPlan* Plan(fft::Direction direction, std::size_t n, std::size_t howmany, double* lines,
                             fft::Complex* bins) {
        const auto key = std::make_tuple(static_cast<int>(direction), n, howmany, lines, bins);
        auto it = plans_.find(key);
        if (it != plans_.end()) return it->second;
        if (plans_.size() >= kMaxPlans) {
            // Many different block shapes: start the cache afresh.
            for (auto& [k, p] : plans_) fft::DestroyRealBatchPlan(p);
            plans_.clear();
        }
        fft::RealBatchPlan* plan = fft::MakeRealBatchPlan(direction, n, howmany, lines, bins);
        if (plan) plans_.emplace(key, plan);
        return plan;
    }

    static constexpr std::size_t kMaxPlans = 64;
    static constexpr std::size_t kMaxParts = 4;
    static constexpr std::size_t kMinLinesToSplit = 64;
    std::size_t storedS_ = 0, storedT_ = 0;
    std::size_t nx_ = 0, ny_ = 0;
    RealPlane lines_, cols_, energy_;
    ComplexPlane spectrum_;
    std::vector<double> u_, v_, parity_, y0_, yn_, g0_, gn_;
    std::map<std::tuple<int, std::size_t, std::size_t, double*, fft::Complex*>, fft::RealBatchPlan*> plans_;
};

// Created when the library is loaded, released when it is unloaded.
Context g_context;

std::uint8_t FilterDoubles(double* samples, std::uint16_t s, std::uint16_t t) {
    if (!samples && s && t) return 0;
    std::lock_guard<std::mutex> lock(g_context.mutex);
    try {
        if (!g_context.Fit(s, t)) return 0;
        return g_context.Envelope(samples, s, t) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL BScanFilterFunction(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                                                  std::uint16_t traces, const std::uint8_t* /*block*/) {
    const std::size_t total = std::size_t(samplesPerTrace) * traces;
    if (!samples && total) return 0;
    std::vector<double> copy;
    try {
        copy.resize(total);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (std::size_t i = 0; i < total; ++i) copy[i] = samples[i];
    const std::uint8_t done = FilterDoubles(copy.data(), samplesPerTrace, traces);
    if (!done) return 0;  // the block stays as it was
    for (std::size_t i = 0; i < total; ++i)
        samples[i] = copy[i] > 127.0 ? std::int8_t{127} : static_cast<std::int8_t>(std::trunc(copy[i]));
    return done;
}

CALDERIX_EXPORT std::uint8_t DoubleBScanFilterFunction(double* samples, std::uint16_t samplesPerTrace,
                                                       std::uint16_t traces) {
    return FilterDoubles(samples, samplesPerTrace, traces);
}

CALDERIX_EXPORT std::uint8_t InitSize(std::uint16_t samplesPerTrace, std::uint16_t traces) {
    std::lock_guard<std::mutex> lock(g_context.mutex);
    try {
        return g_context.Resize(samplesPerTrace, traces) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Two-dimensional Hilbert envelope of the block of traces"; }
