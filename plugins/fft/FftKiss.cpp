// The transforms through KissFFT's header-only complex transform: RealFft as
// a complex transform of the full length, batches one transform at a time.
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

struct BatchPlan {
    BatchPlan(Direction direction, std::size_t n, std::size_t howmany)
        : fft(n, direction == kInverse), n(n), howmany(howmany), out(n) {}
    kissfft<double> fft;
    std::size_t n, howmany;
    mutable std::vector<std::complex<double>> out;
};

BatchPlan* MakeBatchPlan(Direction direction, std::size_t n, std::size_t howmany, Complex*) {
    return new (std::nothrow) BatchPlan(direction, n, howmany);
}

void RunBatch(const BatchPlan* plan, Complex* data) {
    auto* d = reinterpret_cast<std::complex<double>*>(data);
    for (std::size_t i = 0; i < plan->howmany; ++i) {
        std::complex<double>* line = d + i * plan->n;
        plan->fft.transform(line, plan->out.data());
        std::memcpy(static_cast<void*>(line), plan->out.data(), plan->n * sizeof(std::complex<double>));
    }
}

void DestroyBatchPlan(BatchPlan* plan) { delete plan; }

}  // namespace calderix::fft
