// Envela: replaces one A-scan of signed 8-bit samples by its envelope, the
// magnitude of its analytic signal, in place.
//
// The trace is padded with zeros to the next power of two N. Its analytic
// signal (negative frequencies dropped, positive ones doubled, 0 and N/2 kept
// once) has the trace itself as real part and, as imaginary part, the inverse
// of -j X(k) over 0 < k < N/2 with its Hermitian mirror: one real forward and
// one real inverse transform give it. Each magnitude is written back as 127 when above 127, otherwise
// truncated toward zero. Transform plans and buffers are made once per size
// and kept for the life of the library.
#include <fftw3.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "calderix/Exports.h"

CALDERIX_DECLARE_EXPORT(CalderixFilterFunction, FilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixFilterDescription, FilterDescription);

namespace {

// Buffers and plans for one transform size.
struct SizeContext {
    std::size_t n = 0;
    double* real = nullptr;        // the padded trace
    fftw_complex* half = nullptr;  // n/2 + 1 bins of the forward transform
    double* quadrature = nullptr;  // imaginary part of the analytic signal, times n
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;

    ~SizeContext() {
        if (forward) fftw_destroy_plan(forward);
        if (backward) fftw_destroy_plan(backward);
        fftw_free(real);
        fftw_free(half);
        fftw_free(quadrature);
    }
    bool Make(std::size_t size) {
        n = size;
        real = static_cast<double*>(fftw_malloc(sizeof(double) * n));
        half = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
        quadrature = static_cast<double*>(fftw_malloc(sizeof(double) * n));
        if (!real || !half || !quadrature) return false;
        forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), real, half, FFTW_ESTIMATE);
        backward = fftw_plan_dft_c2r_1d(static_cast<int>(n), half, quadrature, FFTW_ESTIMATE);
        return forward && backward;
    }
};

struct Context {
    std::mutex mutex;
    std::map<std::size_t, std::unique_ptr<SizeContext>> sizes;

    SizeContext* For(std::size_t n) {
        auto it = sizes.find(n);
        if (it != sizes.end()) return it->second.get();
        auto made = std::make_unique<SizeContext>();
        if (!made->Make(n)) return nullptr;
        return sizes.emplace(n, std::move(made)).first->second.get();
    }
};

Context& TheContext() {
    static Context context;  // created on first use, released when the library is unloaded
    return context;
}

}  // namespace

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL FilterFunction(std::int8_t* samples, std::uint16_t count,
                                                      const std::uint8_t* /*block*/) {
    if (count == 0) return 1;
    if (!samples) return 0;
    Context& context = TheContext();
    std::lock_guard<std::mutex> lock(context.mutex);
    SizeContext* c = nullptr;
    try {
        c = context.For(std::bit_ceil(std::size_t{count}));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!c) return 0;
    const std::size_t n = c->n;
    for (std::size_t i = 0; i < count; ++i) c->real[i] = samples[i];
    for (std::size_t i = count; i < n; ++i) c->real[i] = 0.0;
    fftw_execute(c->forward);

    // -j X(k) for 0 < k < N/2; DC and N/2 carry no quadrature part.
    const std::size_t halfN = n / 2;
    for (std::size_t k = 0; k <= halfN; ++k) {
        const double re = c->half[k][0], im = c->half[k][1];
        if (k == 0 || 2 * k == n) {
            c->half[k][0] = 0.0;
            c->half[k][1] = 0.0;
        } else {
            c->half[k][0] = im;
            c->half[k][1] = -re;
        }
    }
    fftw_execute(c->backward);

    const double scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::hypot(c->real[i], c->quadrature[i] * scale);
        samples[i] = v > 127.0 ? std::int8_t{127} : static_cast<std::int8_t>(std::trunc(v));
    }
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Envelope: magnitude of the analytic signal of the A-scan"; }
