// The transforms through KissFFT's header-only complex transform: RealFft and
// the real batches as complex transforms of the full length, a line at a time.
#include <kissfft/kissfft.hh>

#include <cstring>
#include <new>
#include <vector>

#include "Fft.h"

namespace calderix::fft {

struct RealFft::Impl {
    explicit Impl(std::size_t n)
        : forward(n, false), inverse(n, true), signal(n), spectrum(n / 2 + 1), result(n), in(n), out(n) {}
    kissfft<double> forward, inverse;
    std::vector<double> signal;
    std::vector<std::complex<double>> spectrum;
    std::vector<double> result;
    std::vector<std::complex<double>> in, out;  // full-length work buffers
};

RealFft::RealFft(std::size_t n) : n_(n), impl_(std::make_unique<Impl>(n)) {}

RealFft::~RealFft() = default;

double* RealFft::Signal() { return impl_->signal.data(); }
std::complex<double>* RealFft::Spectrum() { return impl_->spectrum.data(); }
double* RealFft::Result() { return impl_->result.data(); }

void RealFft::Forward() {
    Impl& i = *impl_;
    for (std::size_t k = 0; k < n_; ++k) i.in[k] = {i.signal[k], 0.0};
    i.forward.transform(i.in.data(), i.out.data());
    for (std::size_t k = 0; k <= n_ / 2; ++k) i.spectrum[k] = i.out[k];
}

void RealFft::Inverse() {
    Impl& i = *impl_;
    // The full spectrum of a real signal: the stored half and its conjugate mirror.
    for (std::size_t k = 0; k <= n_ / 2; ++k) i.in[k] = i.spectrum[k];
    for (std::size_t k = n_ / 2 + 1; k < n_; ++k) i.in[k] = std::conj(i.spectrum[n_ - k]);
    i.inverse.transform(i.in.data(), i.out.data());
    for (std::size_t k = 0; k < n_; ++k) i.result[k] = i.out[k].real();
}

// std::complex<double> is laid out as two doubles, real part first.
static_assert(sizeof(Complex) == sizeof(std::complex<double>));

Complex* AllocateComplex(std::size_t count) {
    return static_cast<Complex*>(::operator new(count * sizeof(Complex), std::align_val_t{64}, std::nothrow));
}

void FreeComplex(Complex* data) { ::operator delete(data, std::align_val_t{64}); }

double* AllocateReal(std::size_t count) {
    return static_cast<double*>(::operator new(count * sizeof(double), std::align_val_t{64}, std::nothrow));
}

void FreeReal(double* data) { ::operator delete(data, std::align_val_t{64}); }

// One complex transform of the full length a line: the forward one on the
// real line, the inverse one on the bins and their conjugate mirror.
struct RealBatchPlan {
    RealBatchPlan(Direction direction, std::size_t n, std::size_t howmany)
        : fft(n, direction == kInverse), n(n), howmany(howmany), in(n), out(n) {}
    kissfft<double> fft;
    std::size_t n, howmany;
    mutable std::vector<std::complex<double>> in, out;
};

RealBatchPlan* MakeRealBatchPlan(Direction direction, std::size_t n, std::size_t howmany, double*, Complex*) {
    return new (std::nothrow) RealBatchPlan(direction, n, howmany);
}

void RunRealForward(const RealBatchPlan* plan, double* lines, Complex* bins) {
    const std::size_t n = plan->n, half = n / 2 + 1;
    auto* b = reinterpret_cast<std::complex<double>*>(bins);
    for (std::size_t i = 0; i < plan->howmany; ++i) {
        const double* line = lines + i * n;
        for (std::size_t k = 0; k < n; ++k) plan->in[k] = {line[k], 0.0};
        plan->fft.transform(plan->in.data(), plan->out.data());
        std::memcpy(static_cast<void*>(b + i * half), plan->out.data(), half * sizeof(std::complex<double>));
    }
}

void RunRealInverse(const RealBatchPlan* plan, Complex* bins, double* lines) {
    const std::size_t n = plan->n, half = n / 2 + 1;
    const auto* b = reinterpret_cast<const std::complex<double>*>(bins);
    for (std::size_t i = 0; i < plan->howmany; ++i) {
        const std::complex<double>* spectrum = b + i * half;
        for (std::size_t k = 0; k < half && k < n; ++k) plan->in[k] = spectrum[k];
        for (std::size_t k = half; k < n; ++k) plan->in[k] = std::conj(spectrum[n - k]);
        plan->fft.transform(plan->in.data(), plan->out.data());
        double* line = lines + i * n;
        for (std::size_t k = 0; k < n; ++k) line[k] = plan->out[k].real();
    }
}

void DestroyRealBatchPlan(RealBatchPlan* plan) { delete plan; }

}  // namespace calderix::fft
