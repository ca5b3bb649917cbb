/*
 * Explains the signals of a set of pairs by one common wavelet that travels each pair's distance
 * with a delay and a loss growing with frequency, plus an optional ringing that arrives undelayed.
 * The constructor turns the windowed signals into spectra over a common band and keeps them with
 * each pair's energy and noise; the other methods only read these. Semblance rates a slowness
 * without a fit. Fit takes slowness and attenuation as given and fills the caller's WaveModel with
 * wavelet, ringing, sizes and weights, so a search over slowness lies with the caller. Picks,
 * WaveletEnd and the two sample methods then work on a model that Fit has filled.
 */
#include "core/velocity/DirectWaveModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/velocity/EchoAnalysis.h"

namespace calderix::array_signals {

namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Products without the library's care for infinities (the values here are
// finite), which would cost a call per product in the inner loops.
inline Complex Times(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline Complex TimesConj(Complex a, Complex b) {  // a · conj(b)
    return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

}  // namespace

// Cuts every pair's signal at its window end, transforms it, finds the band the pairs share and
// stores only that band. If no pair has any signal, bins_ stays empty, and the other methods test
// for that before they touch the spectra.
DirectWaveModel::DirectWaveModel(const Signals& s, const std::array<double, kPairCount>& windowEnd, double taper) {
    // The longest window sets one transform length for all pairs, so that a bin means the same
    // frequency in each. A window of 400 samples needs 600 and gets 1024; one of 300 needs 500 and
    // gets 512.
    const double longest = *std::max_element(windowEnd.begin(), windowEnd.end());
    // Room for the wavelet to move by the largest delay without wrapping round.
    n_ = 256;
    while (n_ < longest + 200) n_ *= 2;
    std::vector<Complex> buf(static_cast<std::size_t>(n_));
    std::vector<double> power(static_cast<std::size_t>(n_ / 2), 0.0);
    std::vector<std::vector<Complex>> spectra(kPairCount);
    // The window is 1 up to `taper` samples before the end and falls to 0 at the end along half a
    // cosine: with a taper of 20, the weight 10 samples before the end is 0.5. A hard cut would
    // spread energy over the spectrum and widen the band found below. A taper of 0 never reaches
    // the division.
    auto windowed = [&](int k, int i) {
        const double end = std::min(windowEnd[static_cast<std::size_t>(k)], static_cast<double>(s.length - 1));
        if (i > static_cast<int>(end)) return 0.0;
        const double before = end - i;
        const double w = before >= taper ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * before / taper);
        return w * s.Trace(k)[i];
    };
    // Two real signals in one transform: x_k + i·x_(k+1).
    for (int k = 0; k < kPairCount; k += 2) {
        std::fill(buf.begin(), buf.end(), Complex{});
        const int last = std::min(s.length, n_);
        for (int i = 0; i < last; ++i) buf[static_cast<std::size_t>(i)] = Complex(windowed(k, i), k + 1 < kPairCount ? windowed(k + 1, i) : 0.0);
        FourierTransform(buf, false);
        auto& a0 = spectra[static_cast<std::size_t>(k)];
        a0.assign(static_cast<std::size_t>(n_ / 2), Complex{});
        std::vector<Complex>* a1 = k + 1 < kPairCount ? &spectra[static_cast<std::size_t>(k + 1)] : nullptr;
        if (a1) a1->assign(static_cast<std::size_t>(n_ / 2), Complex{});
        // The spectrum of a real signal at n − b is the conjugate of that at b, so sum and
        // difference of the two bins separate the pair in the real part from the one in the
        // imaginary part. Bin 0 is left at zero, which keeps a constant offset out of the energies
        // and the band.
        for (int b = 1; b < n_ / 2; ++b) {
            const Complex z = buf[static_cast<std::size_t>(b)], zc = std::conj(buf[static_cast<std::size_t>(n_ - b)]);
            a0[static_cast<std::size_t>(b)] = 0.5 * (z + zc);
            if (a1) (*a1)[static_cast<std::size_t>(b)] = Complex(0, -0.5) * (z - zc);
        }
    }
    for (int k = 0; k < kPairCount; ++k) {
        const auto& sp = spectra[static_cast<std::size_t>(k)];
        double e = 0;
        for (int b = 1; b < n_ / 2; ++b) e += std::norm(sp[static_cast<std::size_t>(b)]);
        // Divided by its own energy, each pair adds 1 in total, so a loud pair does not decide the
        // band alone. A silent pair is skipped, as it would give 0 / 0.
        if (e > 0)
            for (int b = 1; b < n_ / 2; ++b) power[static_cast<std::size_t>(b)] += std::norm(sp[static_cast<std::size_t>(b)]) / e;
    }
    // The band: around the pairs' common spectral peak, down to 2 % of it.
    const auto peak = static_cast<int>(std::max_element(power.begin() + 1, power.end()) - power.begin());
    if (!(power[static_cast<std::size_t>(peak)] > 0)) return;
    const double floor = 0.02 * power[static_cast<std::size_t>(peak)];
    // The band grows from the peak and stops on each side at the first bin not above the floor, so
    // a separate hump further out is not taken in. The bins are therefore consecutive, which
    // Propagator and Picks need for stepping from bin to bin by a constant factor.
    int lo = peak, hi = peak;
    while (lo > 1 && power[static_cast<std::size_t>(lo - 1)] > floor) --lo;
    while (hi + 1 < n_ / 2 && power[static_cast<std::size_t>(hi + 1)] > floor) ++hi;
    for (int b = lo; b <= hi; ++b) bins_.push_back(b);
    const std::size_t nb = bins_.size();
    // One row of nb bins per pair: bin j of pair k is at k · nb + j, the layout each method below
    // indexes by.
    x_.resize(static_cast<std::size_t>(kPairCount) * nb);
    for (int k = 0; k < kPairCount; ++k) {
        double e = 0;
        for (std::size_t j = 0; j < nb; ++j) {
            const Complex v = spectra[static_cast<std::size_t>(k)][static_cast<std::size_t>(bins_[j])];
            x_[static_cast<std::size_t>(k) * nb + j] = std::complex<float>(static_cast<float>(v.real()), static_cast<float>(v.imag()));
            e += std::norm(v);
        }
        energy_[static_cast<std::size_t>(k)] = e;
        // White noise of the pair's level over its window, in the band.
        const double length = std::max(1.0, std::min(windowEnd[static_cast<std::size_t>(k)], static_cast<double>(s.length - 1)) - 0.5 * taper);
        const double sigma = s.noise[static_cast<std::size_t>(k)];
        // The second term is a floor that keeps the noise energy above zero: it divides in the
        // weights and the excess of Fit, and a recording with zero noise would otherwise give an
        // infinite weight.
        noiseEnergy_[static_cast<std::size_t>(k)] = std::max(static_cast<double>(nb) * length * sigma * sigma, 1e-6 * e + 1e-12);
    }
}

// In cycles per sample: with a transform of 512 samples, bin 32 is 32 / 512 = 0.0625. Both limits
// are 0 when no band was found.
double DirectWaveModel::LowFrequency() const { return bins_.empty() ? 0 : static_cast<double>(bins_.front()) / n_; }
double DirectWaveModel::HighFrequency() const { return bins_.empty() ? 0 : static_cast<double>(bins_.back()) / n_; }

// Fills e with exp(−α·d·f − 2πi·f·s·d) for each bin, that is, a delay of s·d samples and a loss in
// proportion to frequency. Neighbouring bins differ by 1 / n_, so one exponential for the first
// bin and one for the step replace an exponential per bin. The band must not be empty, since the
// first bin is read unchecked; callers return earlier in that case.
void DirectWaveModel::Propagator(const WaveModel& m, int k, std::vector<Complex>& e) const {
    const double d = Geometry().distance[static_cast<std::size_t>(k)];
    e.resize(bins_.size());
    const double f0 = static_cast<double>(bins_.front()) / n_;
    const Complex first = std::exp(Complex(-m.alpha * d * f0, -kTwoPi * f0 * m.slowness * d));
    const Complex step = std::exp(Complex(-m.alpha * d / n_, -kTwoPi * m.slowness * d / n_));
    Complex v = first;
    for (std::size_t j = 0; j < bins_.size(); ++j) {
        e[j] = v;
        v = Times(v, step);
    }
}

// Alternating least squares for x = g·e·W + r·R: with the sizes g and r held, each frequency gives
// wavelet W and ringing R; with those held, each pair gives its g and r. Each round ends by
// rescaling and by new robust weights for the next. Slowness and attenuation stay as passed in, so
// the propagators are computed once, before the rounds.
void DirectWaveModel::Fit(WaveModel& m, const std::vector<bool>& use, int iterations) const {
    const std::size_t nb = bins_.size();
    if (nb == 0) return;
    std::vector<std::vector<Complex>> prop(kPairCount);
    for (int k = 0; k < kPairCount; ++k)
        if (use[static_cast<std::size_t>(k)]) Propagator(m, k, prop[static_cast<std::size_t>(k)]);
    // Start from sizes by the pairs' energies, unless a fit left sizes already.
    const bool warm = std::any_of(m.gain.begin(), m.gain.end(), [](double g) { return g != 0; });
    if (!warm) {
        double mean = 0;
        int count = 0;
        for (int k = 0; k < kPairCount; ++k)
            if (use[static_cast<std::size_t>(k)]) {
                mean += std::sqrt(energy_[static_cast<std::size_t>(k)]);
                ++count;
            }
        mean = count ? mean / count : 1.0;
        for (int k = 0; k < kPairCount; ++k) {
            const double g = mean > 0 ? std::sqrt(energy_[static_cast<std::size_t>(k)]) / mean : 1.0;
            m.gain[static_cast<std::size_t>(k)] = g;
            m.ringGain[static_cast<std::size_t>(k)] = m.ring ? 0.5 * g : 0.0;
            m.weight[static_cast<std::size_t>(k)] = 1.0;
        }
    }
    if (!m.ring) m.ringGain.fill(0.0);
    m.wavelet.assign(nb, Complex{});
    m.ringing.assign(nb, Complex{});
    // Each pair counts by its signal-to-noise ratio (least squares under
    // each pair's own noise), times its robust weight.
    auto pairWeight = [&](int k) {
        return use[static_cast<std::size_t>(k)] ? m.weight[static_cast<std::size_t>(k)] / noiseEnergy_[static_cast<std::size_t>(k)] : 0.0;
    };
    for (int it = 0; it < iterations; ++it) {
        // Wavelet and ringing, frequency by frequency.
        std::vector<double> a(nb, 0.0), c(nb, 0.0);
        std::vector<Complex> b(nb), y1(nb), y2(nb);
        for (int k = 0; k < kPairCount; ++k) {
            const double w = pairWeight(k);
            if (w <= 0) continue;
            const double g = m.gain[static_cast<std::size_t>(k)], r = m.ringGain[static_cast<std::size_t>(k)];
            const auto* x = &x_[static_cast<std::size_t>(k) * nb];
            const auto& e = prop[static_cast<std::size_t>(k)];
            for (std::size_t j = 0; j < nb; ++j) {
                const Complex xe(x[j].real(), x[j].imag());
                const Complex ce = std::conj(e[j]);
                // Sums of the normal equations per bin: a and c are the weighted powers with which
                // wavelet and ringing enter, b is their overlap, y1 and y2 are the data projected
                // on each. Multiplying by the conjugate propagator takes the pair's delay out, so
                // the pairs add up in step.
                a[j] += w * g * g * (e[j].real() * e[j].real() + e[j].imag() * e[j].imag());
                y1[j] += (w * g) * TimesConj(xe, e[j]);
                if (m.ring) {
                    b[j] += (w * g * r) * ce;
                    c[j] += w * r * r;
                    y2[j] += (w * r) * xe;
                }
            }
        }
        for (std::size_t j = 0; j < nb; ++j) {
            if (!m.ring) {
                m.wavelet[j] = a[j] > 0 ? y1[j] / a[j] : Complex{};
                continue;
            }
            // [a b; b* c] [W; R] = [y1; y2], a little damped.
            const double aa = a[j] * (1 + 1e-6), cc = c[j] * (1 + 1e-6) + 1e-30;
            const Complex det = aa * cc - std::norm(b[j]);
            if (std::abs(det) <= 0) continue;
            m.wavelet[j] = (cc * y1[j] - b[j] * y2[j]) / det;
            m.ringing[j] = (aa * y2[j] - std::conj(b[j]) * y1[j]) / det;
        }
        // The pairs' sizes, and how much of each the model leaves.
        std::vector<double> misfits, excess;
        double left = 0, total = 0;
        for (int k = 0; k < kPairCount; ++k) {
            const auto* x = &x_[static_cast<std::size_t>(k) * nb];
            const auto& e = prop[static_cast<std::size_t>(k)];
            if (!use[static_cast<std::size_t>(k)] || e.empty()) {
                m.misfit[static_cast<std::size_t>(k)] = 1;
                continue;
            }
            // Inner products over the band of the delayed wavelet (m), the ringing (r) and the
            // data (x). Only real parts are summed, since the sizes g and r are real numbers.
            double mm = 0, mr = 0, rr = 0, mx = 0, rx = 0, xx = 0;
            for (std::size_t j = 0; j < nb; ++j) {
                const Complex xe(x[j].real(), x[j].imag());
                const Complex model = Times(m.wavelet[j], e[j]);
                mm += model.real() * model.real() + model.imag() * model.imag();
                mx += model.real() * xe.real() + model.imag() * xe.imag();
                xx += xe.real() * xe.real() + xe.imag() * xe.imag();
                if (m.ring) {
                    const Complex& rg = m.ringing[j];
                    mr += model.real() * rg.real() + model.imag() * rg.imag();
                    rr += rg.real() * rg.real() + rg.imag() * rg.imag();
                    rx += rg.real() * xe.real() + rg.imag() * xe.imag();
                }
            }
            double g = 0, r = 0;
            if (m.ring) {
                const double det = mm * rr - mr * mr;
                // If the delayed wavelet and the ringing have nearly the same shape in this pair,
                // the split between them is undetermined. Both sizes then stay 0, the whole signal
                // counts as unexplained and the pair's weight drops.
                if (det > 1e-12 * mm * rr && det > 0) {
                    g = (rr * mx - mr * rx) / det;
                    r = (mm * rx - mr * mx) / det;
                }
            } else if (mm > 0) {
                g = mx / mm;
            }
            m.gain[static_cast<std::size_t>(k)] = g;
            m.ringGain[static_cast<std::size_t>(k)] = r;
            // |x − g·model − r·ringing|² by the normal equations.
            const double rest = std::max(0.0, xx - 2 * g * mx - 2 * r * rx + g * g * mm + 2 * g * r * mr + r * r * rr);
            m.misfit[static_cast<std::size_t>(k)] = xx > 0 ? std::clamp(rest / xx, 0.0, 1.0) : 1.0;
            misfits.push_back(m.misfit[static_cast<std::size_t>(k)]);
            // About 1 when only noise is left in the pair, whatever its loudness; this makes the
            // pairs comparable for the weights and the objective below.
            excess.push_back(rest / noiseEnergy_[static_cast<std::size_t>(k)]);
            const double w = pairWeight(k);
            left += w * rest;
            total += w * xx;
        }
        // Sizes relative to the typical pair; the wavelet carries the scale.
        std::vector<double> gains;
        for (int k = 0; k < kPairCount; ++k)
            if (use[static_cast<std::size_t>(k)]) gains.push_back(m.gain[static_cast<std::size_t>(k)]);
        // Wavelet and gains are fixed only up to a common factor, which would be free to drift
        // from round to round. Gains of 2, 4 and 6 become 0.5, 1 and 1.5 while the wavelet grows
        // by 4, so each product stays the same.
        const double typical = Median(gains);
        if (typical > 0) {
            for (auto& g : m.gain) g /= typical;
            for (auto& w : m.wavelet) w *= typical;
        }
        std::vector<double> rings;
        // Ringing sizes can have either sign, so their magnitudes are compared; a median of signed
        // values could lie near zero and blow up the division.
        for (int k = 0; k < kPairCount; ++k)
            if (use[static_cast<std::size_t>(k)]) rings.push_back(std::abs(m.ringGain[static_cast<std::size_t>(k)]));
        const double typicalRing = m.ring ? Median(rings) : 0.0;
        if (typicalRing > 0) {
            for (auto& r : m.ringGain) r /= typicalRing;
            for (auto& r : m.ringing) r *= typicalRing;
        }
        // Pairs the model does not explain (an echo across them, an element
        // without contact) weigh less in the next round: what each leaves,
        // over its noise, against the typical pair's.
        std::size_t i = 0;
        const double usual = std::max(Median(excess), 1.0);
        for (int k = 0; k < kPairCount; ++k) {
            if (!use[static_cast<std::size_t>(k)]) {
                m.weight[static_cast<std::size_t>(k)] = 0;
                continue;
            }
            // excess holds entries for the used pairs only, so i advances only past the skip
            // above. A pair at the usual excess gets u = 1/3 and weight 0.9, one at three times
            // that 0.5, one at six times 0.2. With the usual value held at 1 or more, pairs within
            // their noise are not marked down against even quieter ones.
            const double u = excess[i++] / (3 * usual);
            m.weight[static_cast<std::size_t>(k)] = 1.0 / (1.0 + u * u);
        }
        // What the slowness is judged by: a robust sum of what the pairs
        // leave over their noise (a pair the model misses counts by the
        // logarithm only); and the share of the signal left.
        double objective = 0;
        // An excess of 4 adds ln 2 ≈ 0.69 and one of 400 only about 4.6, so a single pair crossed
        // by an echo cannot outweigh the rest. Without any pair the result is 1e300, which ranks
        // behind every real fit.
        for (double x : excess) objective += std::log1p(x / 4);
        m.unexplained = excess.empty() ? 1e300 : objective / static_cast<double>(excess.size());
        m.share = total > 0 ? left / total : 1.0;
    }
}

// Takes each pair's travel delay out at this slowness, stacks the pairs and compares the stack's
// energy with what full agreement would give. Without attenuation, two equal pairs give 1 when in
// step and 0 when in opposite phase. No wavelet is needed, so it can be evaluated before any Fit.
double DirectWaveModel::Semblance(double slowness, const std::vector<bool>& use) const {
    const std::size_t nb = bins_.size();
    if (nb == 0) return 0;
    std::vector<Complex> stack(nb), e;
    double sum = 0;
    WaveModel m;
    m.slowness = slowness;
    for (int k = 0; k < kPairCount; ++k) {
        const double en = energy_[static_cast<std::size_t>(k)];
        if (!use[static_cast<std::size_t>(k)] || !(en > 0)) continue;
        // The share of the pair that is signal: a pair of noise alone (an
        // element without contact) adds next to nothing.
        const double signal = std::clamp(1.0 - noiseEnergy_[static_cast<std::size_t>(k)] / en, 0.0, 1.0);
        if (signal <= 0) continue;
        Propagator(m, k, e);
        // Dividing by the root of the energy makes loud and faint pairs equal; the factor `signal`
        // then ranks them by how far they stand above noise. A pair with four times its noise
        // energy counts 0.75, one at or below its noise is left out.
        const double a = signal / std::sqrt(en);
        const auto* x = &x_[static_cast<std::size_t>(k) * nb];
        for (std::size_t j = 0; j < nb; ++j) stack[j] += a * TimesConj(Complex(x[j].real(), x[j].imag()), e[j]);
        sum += signal;
    }
    double coherent = 0;
    for (const auto& v : stack) coherent += std::norm(v);
    return sum > 0 ? coherent / (sum * sum) : 0.0;
}

// Measures for each pair how far its signal lies from the modelled arrival, by correlating the two
// after the fitted ringing is taken off. A positive shift means the signal comes later than the
// model says. Pairs left out of the fit are picked too; an empty band, or a wavelet of another
// length, returns untouched picks.
std::array<ModelPick, kPairCount> DirectWaveModel::Picks(const WaveModel& m, double reach) const {
    std::array<ModelPick, kPairCount> out{};
    const std::size_t nb = bins_.size();
    if (nb == 0 || m.wavelet.size() != nb) return out;
    std::vector<Complex> e, p(nb);
    std::vector<double> freq(nb);
    for (std::size_t j = 0; j < nb; ++j) freq[j] = kTwoPi * bins_[j] / n_;
    const int steps = std::max(1, static_cast<int>(std::ceil(reach)));
    for (int k = 0; k < kPairCount; ++k) {
        Propagator(m, k, e);
        const auto* x = &x_[static_cast<std::size_t>(k) * nb];
        const double g = m.gain[static_cast<std::size_t>(k)], r = m.ringGain[static_cast<std::size_t>(k)];
        double dd = 0, mm = 0;
        for (std::size_t j = 0; j < nb; ++j) {
            const Complex d = Complex(x[j].real(), x[j].imag()) - r * m.ringing[j];
            const Complex model = Times(m.wavelet[j], e[j]);
            p[j] = TimesConj(d, model);
            dd += std::norm(d);
            mm += std::norm(model);
        }
        if (!(dd > 0 && mm > 0)) continue;
        // c(δ) = Re Σ p·e^{iωδ} and its derivatives.
        const double dOmega = nb > 1 ? freq[1] - freq[0] : 0.0;
        auto corr = [&](double delta, double* d1, double* d2) {
            double c0 = 0, c1 = 0, c2 = 0;
            Complex turn = std::exp(Complex(0, freq[0] * delta));
            const Complex step = std::exp(Complex(0, dOmega * delta));
            for (std::size_t j = 0; j < nb; ++j, turn = Times(turn, step)) {
                const Complex v = Times(p[j], turn);
                c0 += v.real();
                if (d1) {
                    c1 += -freq[j] * v.imag();
                    c2 += -freq[j] * freq[j] * v.real();
                }
            }
            if (d1) *d1 = c1;
            if (d2) *d2 = c2;
            return c0;
        };
        double best = -1e300;
        int at = 0;
        // Whole samples are tried first because the correlation of an oscillating wavelet has
        // several peaks, and Newton's steps alone would settle on whichever is nearest to the
        // start.
        for (int i = -steps; i <= steps; ++i) {
            const double c = corr(i, nullptr, nullptr);
            if (c > best) {
                best = c;
                at = i;
            }
        }
        ModelPick& pk = out[static_cast<std::size_t>(k)];
        // A maximum at the edge of the search may still be rising beyond it, so it does not count
        // as found: a reach of 2.5 searches −3 to 3 and accepts −2 to 2.
        pk.found = at > -steps && at < steps;
        double delta = at;
        for (int it = 0; it < 4; ++it) {
            double c1 = 0, c2 = 0;
            corr(delta, &c1, &c2);
            // Without downward curvature the next step would head for a minimum, so the position
            // reached so far is kept. The clamp below holds the result within one sample of the
            // grid's best, so it cannot slip to a neighbouring cycle.
            if (!(c2 < 0)) break;
            delta = std::clamp(delta - c1 / c2, at - 1.0, at + 1.0);
        }
        pk.shift = delta;
        // |p| sums over half the spectrum: the correlation of the real signals.
        pk.correlation = corr(delta, nullptr, nullptr) / std::sqrt(dd * mm);
        // The gain is not part of the correlated model, so an inverted pair shows up here through
        // its negative gain, not through the correlation alone.
        pk.found = pk.found && g > 0;
    }
    return out;
}

// Puts the band back at its bins and the conjugates at the mirrored ones, which makes the inverse
// transform real. Frequencies outside the band stay zero, so the result is the band-limited wave
// over n_ samples.
std::vector<double> DirectWaveModel::Samples(const std::vector<Complex>& spectrum) const {
    std::vector<Complex> buf(static_cast<std::size_t>(n_));
    for (std::size_t j = 0; j < bins_.size() && j < spectrum.size(); ++j) {
        buf[static_cast<std::size_t>(bins_[j])] = spectrum[j];
        buf[static_cast<std::size_t>(n_ - bins_[j])] = std::conj(spectrum[j]);
    }
    FourierTransform(buf, true);
    std::vector<double> out(static_cast<std::size_t>(n_));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = buf[i].real();
    return out;
}

// Filling only the positive frequencies, doubled, gives the analytic signal, whose magnitude is
// the envelope. The end is the last sample, within half a transform after the envelope's top, that
// still reaches `level` times that top; the zero crossings of the wave itself do not end it early.
double DirectWaveModel::WaveletEnd(const WaveModel& m, double level) const {
    std::vector<Complex> buf(static_cast<std::size_t>(n_));
    for (std::size_t j = 0; j < bins_.size() && j < m.wavelet.size(); ++j) buf[static_cast<std::size_t>(bins_[j])] = 2.0 * m.wavelet[j];
    FourierTransform(buf, true);
    std::size_t top = 0;
    for (std::size_t i = 1; i < buf.size(); ++i)
        if (std::abs(buf[i]) > std::abs(buf[top])) top = i;
    const double limit = level * std::abs(buf[top]);
    // The wavelet lies in the first half of the transform; its tail does not wrap.
    std::size_t last = top;
    for (std::size_t i = top; i < buf.size() / 2 + top && i < buf.size(); ++i)
        if (std::abs(buf[i]) >= limit) last = i;
    return static_cast<double>(last);
}

std::vector<double> DirectWaveModel::WaveletSamples(const WaveModel& m) const { return Samples(m.wavelet); }
std::vector<double> DirectWaveModel::RingingSamples(const WaveModel& m) const { return Samples(m.ringing); }

}  // namespace calderix::array_signals
