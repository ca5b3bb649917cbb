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

// ---- Complex numbers and work memory for spectra ------------------------------------

// A complex number as two doubles (real, imaginary), the layout both back
// ends work on.
using Complex = double[2];

enum Direction : int { kForward = -1, kInverse = +1 };

// Work memory for spectra, aligned as the back end likes it.
Complex* AllocateComplex(std::size_t count);  // nullptr when it cannot be had
void FreeComplex(Complex* data);

// ---- Batches of real transforms, out of place ----------------------------------

// Work memory for real lines, aligned as the back end likes it; large blocks
// are asked to sit on huge pages where the system has them (transposes walk
// across the lines, and with small pages nearly every step is a new page).
double* AllocateReal(std::size_t count);  // nullptr when it cannot be had
void FreeReal(double* data);

// `howmany` real lines of n points, one after another, and their n / 2 + 1
// bins each, also one line after another. Forward takes the lines to the
// bins; Inverse takes the bins back to the lines and leaves the bins
// undefined. Made once for a shape on buffers like those it will run on.
struct RealBatchPlan;
RealBatchPlan* MakeRealBatchPlan(Direction direction, std::size_t n, std::size_t howmany, double* lines,
                                 Complex* bins);
void RunRealForward(const RealBatchPlan* plan, double* lines, Complex* bins);
void RunRealInverse(const RealBatchPlan* plan, Complex* bins, double* lines);
void DestroyRealBatchPlan(RealBatchPlan* plan);

}  // namespace calderix::fft
