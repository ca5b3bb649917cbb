#pragma once
// Small dense linear systems of the velocity fits (row-major N × N).
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace calderix {

// Solves m·x = r by Gaussian elimination with partial pivoting; false when
// the matrix is singular.
template <std::size_t N>
bool SolveLinear(std::array<double, N * N> m, std::array<double, N> r, std::array<double, N>& x) {
    for (std::size_t c = 0; c < N; ++c) {
        std::size_t piv = c;
        for (std::size_t i = c + 1; i < N; ++i)
            if (std::abs(m[i * N + c]) > std::abs(m[piv * N + c])) piv = i;
        if (!(std::abs(m[piv * N + c]) > 1e-300)) return false;
        if (piv != c) {
            for (std::size_t j = 0; j < N; ++j) std::swap(m[c * N + j], m[piv * N + j]);
            std::swap(r[c], r[piv]);
        }
        for (std::size_t i = c + 1; i < N; ++i) {
            const double f = m[i * N + c] / m[c * N + c];
            for (std::size_t j = c; j < N; ++j) m[i * N + j] -= f * m[c * N + j];
            r[i] -= f * r[c];
        }
    }
    for (std::size_t i = N; i-- > 0;) {
        double s = r[i];
        for (std::size_t j = i + 1; j < N; ++j) s -= m[i * N + j] * x[j];
        x[i] = s / m[i * N + i];
    }
    for (double v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

// The inverse, column by column.
template <std::size_t N>
bool InvertMatrix(const std::array<double, N * N>& m, std::array<double, N * N>& inv) {
    for (std::size_t c = 0; c < N; ++c) {
        std::array<double, N> e{}, x{};
        e[c] = 1;
        if (!SolveLinear<N>(m, e, x)) return false;
        for (std::size_t i = 0; i < N; ++i) inv[i * N + c] = x[i];
    }
    return true;
}

}  // namespace calderix
