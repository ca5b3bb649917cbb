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
using ComplexPlane = std::unique_ptr<fft::Complex, ComplexFree>;
using RealPlane = std::unique_ptr<double[]>;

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
        for (auto& [key, plan] : plans_) fft::DestroyBatchPlan(plan);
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
        const std::size_t points = nx * ny;
        if (!FitsInMemory(points * (2 * sizeof(fft::Complex) + sizeof(double)))) return false;
        ComplexPlane a(fft::AllocateComplex(points));
        ComplexPlane b(fft::AllocateComplex(points));
        RealPlane e(new (std::nothrow) double[points]);
        if (!a || !b || !e) return false;
        a_ = std::move(a);
        b_ = std::move(b);
        energy_ = std::move(e);
        nx_ = nx;
        ny_ = ny;
        storedS_ = s;
        storedT_ = t;
        return true;
    }

    // The envelope of T traces of S doubles, in place.
    bool Envelope(double* data, std::size_t s, std::size_t t) {
        if (s == 0 || t == 0) return true;
        const std::size_t nx = nx_, ny = ny_;
        // Plane a first holds the T rows of Nx points; afterwards both planes
        // hold S columns of Ny points each, one column per line, so every
        // transform runs on contiguous memory.
        fft::Complex* a = a_.get();
        fft::Complex* b = b_.get();
        double* energy = energy_.get();

        fft::BatchPlan* rowForward = Plan(fft::kForward, nx, t);
        fft::BatchPlan* rowBackward = Plan(fft::kInverse, nx, t);
        fft::BatchPlan* colForward = Plan(fft::kForward, ny, s);
        fft::BatchPlan* colBackward = Plan(fft::kInverse, ny, s);
        if (!rowForward || !rowBackward || !colForward || !colBackward) return false;

        // Rows: hx = the row operator applied to each trace.
        for (std::size_t r = 0; r < t; ++r) {
            fft::Complex* row = a + r * nx;
            const double* x = data + r * s;
            for (std::size_t c = 0; c < s; ++c) {
                row[c][0] = x[c];
                row[c][1] = 0.0;
            }
            std::memset(static_cast<void*>(row + s), 0, (nx - s) * sizeof(fft::Complex));
        }
        fft::RunBatch(rowForward, a);
        for (std::size_t r = 0; r < t; ++r) ApplyQuadrature(a + r * nx, nx);
        fft::RunBatch(rowBackward, a);

        // x^2 + |hx|^2, and hx transposed into the columns of plane b.
        const double rowScale = 1.0 / static_cast<double>(nx);
        for (std::size_t r = 0; r < t; ++r) {
            fft::Complex* row = a + r * nx;
            const double* x = data + r * s;
            double* er = energy + r * s;
            for (std::size_t c = 0; c < s; ++c) {
                row[c][0] *= rowScale;
                row[c][1] *= rowScale;
                er[c] = x[c] * x[c] + row[c][0] * row[c][0] + row[c][1] * row[c][1];
            }
        }
        Transpose(a, nx, b, ny, t, s);
        // The block itself transposed into the columns of plane a (the rows
        // of hx are no longer needed).
        for (std::size_t r0 = 0; r0 < t; r0 += kTile)
            for (std::size_t c0 = 0; c0 < s; c0 += kTile)
                for (std::size_t c = c0; c < std::min(c0 + kTile, s); ++c)
                    for (std::size_t r = r0; r < std::min(r0 + kTile, t); ++r) {
                        a[c * ny + r][0] = data[r * s + c];
                        a[c * ny + r][1] = 0.0;
                    }
        for (std::size_t c = 0; c < s; ++c) {
            std::memset(static_cast<void*>(a + c * ny + t), 0, (ny - t) * sizeof(fft::Complex));
            std::memset(static_cast<void*>(b + c * ny + t), 0, (ny - t) * sizeof(fft::Complex));
        }

        // Columns: hy = column operator on the block, hxy = column operator on hx.
        fft::RunBatch(colForward, a);
        fft::RunBatch(colForward, b);
        for (std::size_t c = 0; c < s; ++c) {
            ApplyQuadrature(a + c * ny, ny);
            ApplyQuadrature(b + c * ny, ny);
        }
        fft::RunBatch(colBackward, a);
        fft::RunBatch(colBackward, b);

        const double colScale = 1.0 / static_cast<double>(ny);
        const double colScale2 = colScale * colScale;
        for (std::size_t r0 = 0; r0 < t; r0 += kTile)
            for (std::size_t c0 = 0; c0 < s; c0 += kTile)
                for (std::size_t r = r0; r < std::min(r0 + kTile, t); ++r)
                    for (std::size_t c = c0; c < std::min(c0 + kTile, s); ++c) {
                        const fft::Complex& hy = a[c * ny + r];
                        const fft::Complex& hxy = b[c * ny + r];
                        energy[r * s + c] +=
                            colScale2 * (hy[0] * hy[0] + hy[1] * hy[1] + hxy[0] * hxy[0] + hxy[1] * hxy[1]);
                    }
        for (std::size_t i = 0; i < s * t; ++i) data[i] = energy[i] > 0.0 ? std::sqrt(energy[i] * 0.5) : 0.0;
        return true;
    }

private:
    static constexpr std::size_t kTile = 32;

    // Multiplies n contiguous bins by -j in the first half (2k < n) and +j elsewhere.
    static void ApplyQuadrature(fft::Complex* v, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            const double re = v[k][0], im = v[k][1];
            if (2 * k < n) {
                v[k][0] = im;
                v[k][1] = -re;
            } else {
                v[k][0] = -im;
                v[k][1] = re;
            }
        }
    }

    // The top-left rows x cols corner of `from` (lines of fromPitch) into the
    // lines of `to` (pitch toPitch), transposed, in cache-sized tiles.
    static void Transpose(const fft::Complex* from, std::size_t fromPitch, fft::Complex* to, std::size_t toPitch,
                          std::size_t rows, std::size_t cols) {
        for (std::size_t r0 = 0; r0 < rows; r0 += kTile)
            for (std::size_t c0 = 0; c0 < cols; c0 += kTile)
                for (std::size_t c = c0; c < std::min(c0 + kTile, cols); ++c)
                    for (std::size_t r = r0; r < std::min(r0 + kTile, rows); ++r) {
                        to[c * toPitch + r][0] = from[r * fromPitch + c][0];
                        to[c * toPitch + r][1] = from[r * fromPitch + c][1];
                    }
    }

    // In-place batch, planned once per shape on the work plane and kept.
    // `howmany` contiguous transforms of n points, one after another.
    fft::BatchPlan* Plan(fft::Direction sign, std::size_t n, std::size_t howmany) {
        const std::size_t stride = 1, dist = n;
        const auto key = std::make_tuple(sign, n, howmany, stride, dist);
        auto it = plans_.find(key);
        if (it != plans_.end()) return it->second;
        if (plans_.size() >= kMaxPlans) {
            // Many different block shapes: start the cache afresh.
            for (auto& [k, p] : plans_) fft::DestroyBatchPlan(p);
            plans_.clear();
        }
        fft::BatchPlan* plan = fft::MakeBatchPlan(sign, n, howmany, a_.get());
        if (plan) plans_.emplace(key, plan);
        return plan;
    }

    static constexpr std::size_t kMaxPlans = 64;
    std::size_t storedS_ = 0, storedT_ = 0;
    std::size_t nx_ = 0, ny_ = 0;
    ComplexPlane a_, b_;
    RealPlane energy_;
    std::map<std::tuple<int, std::size_t, std::size_t, std::size_t, std::size_t>, fft::BatchPlan*> plans_;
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
