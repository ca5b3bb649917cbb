/*
 * Builds the analytic signal of a real sequence with a radix-2 Fourier transform, and its envelope
 * from that. The constructor prepares tables for one size; Compute then transforms, removes the
 * negative frequencies and transforms back. The work arrays belong to the object and are
 * overwritten by each Compute, so calls on one object must not overlap.
 */
#include "core/common/AnalyticSignal.h"

#include <cmath>
#include <numbers>

namespace calderix {

// The size is at least twice the length, so zero padding separates the signal's end from its start
// in the circular transform. Compute's n must not exceed this length if that padding is to hold.
AnalyticSignal::AnalyticSignal(std::size_t length) {
    while (size_ < 2 * length) size_ *= 2;
    re_.resize(size_);
    im_.resize(size_);
    cos_.resize(size_ / 2 + 1);
    sin_.resize(size_ / 2 + 1);
    for (std::size_t k = 0; k <= size_ / 2; ++k) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size_);
        cos_[k] = std::cos(a);
        sin_[k] = std::sin(a);
    }
    reversed_.resize(size_);
    int bits = 0;
    while ((std::size_t{1} << bits) < size_) ++bits;
    // Bit-reversed positions: for size 8, index 1 (001) maps to 4 (100).
    for (std::size_t i = 0; i < size_; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
        reversed_[i] = r;
    }
}

void AnalyticSignal::Transform(bool inverse) {
    const std::size_t n = size_;
    // Swapping only when the partner is larger handles each pair once; a second swap would undo
    // the first.
    for (std::size_t i = 0; i < n; ++i)
        if (reversed_[i] > i) {
            std::swap(re_[i], re_[reversed_[i]]);
            std::swap(im_[i], im_[reversed_[i]]);
        }
    for (std::size_t len = 2; len <= n; len *= 2) {
        const std::size_t half = len / 2, stride = n / len;
        for (std::size_t s = 0; s < n; s += len)
            for (std::size_t k = 0; k < half; ++k) {
                // The sign of the sine alone selects the direction. Neither direction scales, so
                // Compute divides by the size afterwards.
                const double wr = cos_[k * stride], wi = inverse ? sin_[k * stride] : -sin_[k * stride];
                const std::size_t a = s + k, b = a + half;
                const double tr = re_[b] * wr - im_[b] * wi, ti = re_[b] * wi + im_[b] * wr;
                re_[b] = re_[a] - tr;
                im_[b] = im_[a] - ti;
                re_[a] += tr;
                im_[a] += ti;
            }
    }
}

void AnalyticSignal::Compute(const double* x, std::size_t n, double* re, double* im) {
    if (n == 0) return;
    for (std::size_t i = 0; i < size_; ++i) {
        re_[i] = i < n ? x[i] : 0.0;
        im_[i] = 0.0;
    }
    Transform(false);
    // Positive frequencies doubled, negative ones removed; 0 and the Nyquist
    // frequency kept as they are.
    for (std::size_t k = 1; k < size_ / 2; ++k) {
        re_[k] *= 2;
        im_[k] *= 2;
    }
    // With size 8, bins 1 to 3 were doubled and 5 to 7 are cleared, leaving 0 and 4.
    for (std::size_t k = size_ / 2 + 1; k < size_; ++k) re_[k] = im_[k] = 0;
    Transform(true);
    const double scale = 1.0 / static_cast<double>(size_);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = re_[i] * scale;
        im[i] = im_[i] * scale;
    }
}

// The magnitude of the complex signal at each sample, never negative.
void AnalyticSignal::Envelope(const double* x, std::size_t n, double* out) {
    std::vector<double> re(n), im(n);
    Compute(x, n, re.data(), im.data());
    for (std::size_t i = 0; i < n; ++i) out[i] = std::hypot(re[i], im[i]);
}

}  // namespace calderix
