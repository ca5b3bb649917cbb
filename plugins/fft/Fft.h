#pragma once
// One-dimensional discrete Fourier transforms for the envelope plug-ins,
// behind one small seam: FFTW where it is packaged (Linux), the header-only
// KissFFT elsewhere (Windows). Both give the same transforms: forward and
// inverse unscaled (a round trip multiplies by n), the forward one with the
// exponent's sign negative.
#include <complex>
#include <cstddef>
#include <memory>

namespace calderix::fft {

// ---- Real signals ------------------------------------------------------------

class RealFft {
public:
    // A transform of n points (n >= 1); buffers are made once. Throws
    // std::bad_alloc when the memory cannot be had.
    explicit RealFft(std::size_t n);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t Size() const { return n_; }
    // n real input points of Forward.
    double* Signal();
    // n/2 + 1 bins: Forward's output and Inverse's input (the other half is
    // the complex conjugate mirror).
    std::complex<double>* Spectrum();
    // n real output points of Inverse.
    double* Result();

    void Forward();  // Signal -> Spectrum
    void Inverse();  // Spectrum -> Result

private:
    struct Impl;
    std::size_t n_;
    std::unique_ptr<Impl> impl_;
};

// ---- Batches of complex transforms, in place -------------------------------------

// A complex number as two doubles (real, imaginary), the layout both back
// ends work on.
using Complex = double[2];

enum Direction : int { kForward = -1, kInverse = +1 };

// Work memory for complex data, aligned as the back end likes it.
Complex* AllocateComplex(std::size_t count);  // nullptr when it cannot be had
void FreeComplex(Complex* data);

// `howmany` transforms of n contiguous points, one after another, in place.
// Made once for a shape (and, for FFTW, on a buffer like the ones it will run
// on: same alignment) and run on any such buffer.
struct BatchPlan;
BatchPlan* MakeBatchPlan(Direction direction, std::size_t n, std::size_t howmany, Complex* like);
void RunBatch(const BatchPlan* plan, Complex* data);
void DestroyBatchPlan(BatchPlan* plan);

}  // namespace calderix::fft
