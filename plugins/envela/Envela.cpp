// Envela: replaces one A-scan of signed 8-bit samples by its envelope, the
// magnitude of its analytic signal, in place.
//
// The trace is padded with zeros to the next power of two N. Its analytic
// signal (negative frequencies dropped, positive ones doubled, 0 and N/2 kept
// once) has the trace itself as real part and, as imaginary part, the inverse
// of -j X(k) over 0 < k < N/2 with its Hermitian mirror: one real forward and
// one real inverse transform give it. Each magnitude is written back as 127 when above 127, otherwise
// truncated toward zero. Transforms and their buffers are made once per size
// and kept for the life of the library.
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "Fft.h"
#include "calderix/Exports.h"

CALDERIX_DECLARE_EXPORT(CalderixFilterFunction, FilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixFilterDescription, FilterDescription);

namespace {

using calderix::fft::RealFft;

struct Context {
    std::mutex mutex;
    std::map<std::size_t, std::unique_ptr<RealFft>> sizes;

    RealFft& For(std::size_t n) {
        auto it = sizes.find(n);
        if (it != sizes.end()) return *it->second;
        return *sizes.emplace(n, std::make_unique<RealFft>(n)).first->second;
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
    RealFft* c = nullptr;
    try {
        c = &context.For(std::bit_ceil(std::size_t{count}));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::size_t n = c->Size();
    double* real = c->Signal();
    for (std::size_t i = 0; i < count; ++i) real[i] = samples[i];
    for (std::size_t i = count; i < n; ++i) real[i] = 0.0;
    c->Forward();

    // -j X(k) for 0 < k < N/2; DC and N/2 carry no quadrature part.
    std::complex<double>* half = c->Spectrum();
    const std::size_t halfN = n / 2;
    for (std::size_t k = 0; k <= halfN; ++k) {
        if (k == 0 || 2 * k == n)
            half[k] = 0.0;
        else
            half[k] = {half[k].imag(), -half[k].real()};
    }
    c->Inverse();

    const double* quadrature = c->Result();
    const double scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::hypot(real[i], quadrature[i] * scale);
        samples[i] = v > 127.0 ? std::int8_t{127} : static_cast<std::int8_t>(std::trunc(v));
    }
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Envelope: magnitude of the analytic signal of the A-scan"; }
