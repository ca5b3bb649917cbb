// The transforms through FFTW: real-to-complex and complex-to-real plans for
// RealFft, many-transform real plans for the batches.
#include <fftw3.h>

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Fft.h"

namespace calderix::fft {

namespace {

// FFTW keeps its planner's tables in memory of its own until told to let go.
// A plug-in is unloaded while the program runs on, so the tables are given
// back when the plug-in goes (this object is made on loading, before any plan,
// and so is destroyed after every plan a plug-in keeps).
struct PlannerRelease {
    ~PlannerRelease() { fftw_cleanup(); }
} plannerRelease;

}  // namespace

struct RealFft::Impl {
    double* signal = nullptr;
    fftw_complex* spectrum = nullptr;
    double* result = nullptr;
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
    ~Impl() {
        if (forward) fftw_destroy_plan(forward);
        if (inverse) fftw_destroy_plan(inverse);
        fftw_free(signal);
        fftw_free(spectrum);
        fftw_free(result);
    }
};

RealFft::RealFft(std::size_t n) : n_(n), impl_(std::make_unique<Impl>()) {
    Impl& i = *impl_;
    i.signal = static_cast<double*>(fftw_malloc(sizeof(double) * n));
    i.spectrum = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
    i.result = static_cast<double*>(fftw_malloc(sizeof(double) * n));
    if (!i.signal || !i.spectrum || !i.result) throw std::bad_alloc();
    i.forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), i.signal, i.spectrum, FFTW_ESTIMATE);
    i.inverse = fftw_plan_dft_c2r_1d(static_cast<int>(n), i.spectrum, i.result, FFTW_ESTIMATE);
    if (!i.forward || !i.inverse) throw std::bad_alloc();
}

RealFft::~RealFft() = default;

double* RealFft::Signal() { return impl_->signal; }
// fftw_complex is laid out as std::complex<double> (both are two doubles).
std::complex<double>* RealFft::Spectrum() { return reinterpret_cast<std::complex<double>*>(impl_->spectrum); }
double* RealFft::Result() { return impl_->result; }

void RealFft::Forward() { fftw_execute(impl_->forward); }
// c2r overwrites its input; the spectrum is the caller's scratch after this.
void RealFft::Inverse() { fftw_execute(impl_->inverse); }

static_assert(sizeof(Complex) == sizeof(fftw_complex));

Complex* AllocateComplex(std::size_t count) {
    return reinterpret_cast<Complex*>(fftw_malloc(count * sizeof(fftw_complex)));
}

void FreeComplex(Complex* data) { fftw_free(data); }

double* AllocateReal(std::size_t count) {
    const std::size_t bytes = count * sizeof(double);
    auto* data = static_cast<double*>(fftw_malloc(bytes));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the whole 2 MB pages inside the block are offered.
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = (start + kHuge - 1) & ~(kHuge - 1);
    const auto end = (start + bytes) & ~(kHuge - 1);
    if (data && end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    return data;
}

void FreeReal(double* data) { fftw_free(data); }

struct RealBatchPlan {
    fftw_plan plan;
};

RealBatchPlan* MakeRealBatchPlan(Direction direction, std::size_t n, std::size_t howmany, double* lines,
                                 Complex* bins) {
    const int size = static_cast<int>(n), count = static_cast<int>(howmany);
    const int realDist = size, binDist = size / 2 + 1;
    fftw_complex* b = reinterpret_cast<fftw_complex*>(bins);
    fftw_plan plan = direction == kForward
                         ? fftw_plan_many_dft_r2c(1, &size, count, lines, nullptr, 1, realDist, b, nullptr, 1,
                                                  binDist, FFTW_ESTIMATE)
                         : fftw_plan_many_dft_c2r(1, &size, count, b, nullptr, 1, binDist, lines, nullptr, 1,
                                                  realDist, FFTW_ESTIMATE);
    return plan ? new RealBatchPlan{plan} : nullptr;
}

void RunRealForward(const RealBatchPlan* plan, double* lines, Complex* bins) {
    fftw_execute_dft_r2c(plan->plan, lines, reinterpret_cast<fftw_complex*>(bins));
}

void RunRealInverse(const RealBatchPlan* plan, Complex* bins, double* lines) {
    fftw_execute_dft_c2r(plan->plan, reinterpret_cast<fftw_complex*>(bins), lines);
}

void DestroyRealBatchPlan(RealBatchPlan* plan) {
    if (!plan) return;
    fftw_destroy_plan(plan->plan);
    delete plan;
}

}  // namespace calderix::fft
