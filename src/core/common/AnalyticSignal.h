#pragma once
// The analytic signal of a real sequence (the sequence plus i times its
// Hilbert transform), through a radix-2 FFT of the sequence padded with zeros
// to at least twice its length, so that its two ends do not wrap into each
// other. Its magnitude is the sequence's envelope, its argument the
// instantaneous phase.
#include <cstddef>
#include <vector>

namespace calderix {

// Reusable tables and buffers for sequences of up to `length` values.
class AnalyticSignal {
public:
    explicit AnalyticSignal(std::size_t length);
    // The analytic signal of x[0..n) (n ≤ the length given): re[i] = x[i] up
    // to rounding, im[i] the Hilbert transform.
    void Compute(const double* x, std::size_t n, double* re, double* im);
    // |analytic signal| of x[0..n) into out (may be x itself).
    void Envelope(const double* x, std::size_t n, double* out);

private:
    void Transform(bool inverse);
    std::size_t size_ = 1;
    std::vector<double> re_, im_, cos_, sin_;
    std::vector<std::size_t> reversed_;
};

}  // namespace calderix
