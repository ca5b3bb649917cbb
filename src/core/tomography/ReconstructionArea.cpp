#include "core/tomography/ReconstructionArea.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/SaftGeometry.h"

namespace calderix {

namespace {
constexpr int kMaxPixels = 500;
constexpr int kMinPixels = 10;
// An echo of the flat-reflector stack counts when it stands this many times
// above the stack's median level (18 dB).
constexpr double kEchoOverNoise = 8.0;

double FrequencyKHz(const TPetravoxConfigCell* c) {
    const int fi = c ? c->PRB_FREQ_INDEX : 7;
    return ProbeFrequencyTable[static_cast<std::size_t>(fi >= 0 && fi < 16 ? fi : 7)];
}

std::string Mm(double v) {
    std::ostringstream s;
    s << std::round(v * 10) / 10;
    return s.str();
}
}  // namespace

double ProbeApertureMm() { return 5 * kElementPitchMm; }

double AcquisitionReachMm() { return ProbeApertureMm(); }

double RecordedSweepUs(const TPetravoxConfigCell* c) {
    // The clamp keeps the table index within 0..7; without a configuration, setting 4 applies.
    const int m = c ? std::clamp<int>(c->GEN_INDEX_MARK_MKS, 0, 7) : 4;
    const double sweepUs = 320.0 / SweepDenominatorTable[static_cast<std::size_t>(m)] * SweepNumeratorTable[static_cast<std::size_t>(m)];
    // Samples are 1 µs apart, so their count is also a time in µs.
    const double samples = c && c->ASCAN_PIXEL_LENGTH ? c->ASCAN_PIXEL_LENGTH : kCombinatSamples;
    return std::min(sweepUs, samples);
}

double WavelengthMm(const TPetravoxConfigCell* c, double velocity) { return velocity / FrequencyKHz(c); }

bool AreaCoversAperture(const TCombinatDataCell& rec) {
    const double step = rec.ReconstrStep;
    // Written as a negation so that a NaN step is refused too.
    if (!(step > 0)) return false;
    return rec.ResultWidth * step >= ProbeApertureMm() && rec.ResultHeight * step >= ProbeApertureMm();
}

std::string BlockDepth::Text() const {
    switch (kind) {
        case Kind::BackWall:
            return "the back wall at " + Mm(echoMm) + " mm";
        case Kind::DeepestEcho:
            return "the deepest echo at " + Mm(echoMm) + " mm";
        default:
            return "the sweep's " + Mm(echoMm) + " mm";
    }
}

BlockDepth FindBlockDepth(const TCombinatDataCell& rec) {
    return FindBlockDepth(rec, rec.Velocity() > 0 ? rec.Velocity() : 4000.0, rec.SAFTDelay);
}

BlockDepth FindBlockDepth(const TCombinatDataCell& rec, double velocity, std::uint16_t saftDelay) {
    BlockDepth result;
    const TPetravoxConfigCell* c = rec.Config.get();
    const double v = velocity > 0 ? velocity : 4000.0;
    const double sweepMm = RecordedSweepUs(c) * v / 2000.0;
    result.echoMm = result.depthMm = sweepMm;
    if (rec.AScans.size() < static_cast<std::size_t>(kPairCount)) return result;
    const double lambda = WavelengthMm(c, v);
    const double dz = std::max(0.5, lambda / 40);
    const int steps = static_cast<int>(sweepMm / dz);
    if (steps < 4) return result;

    // The stack: every pair in use at the time of a flat reflector at depth z.
    const auto& pos = ElementPositions();
    const auto& pairs = rec.PairsInUse();
    std::vector<double> stack(static_cast<std::size_t>(steps) + 1, 0.0);
    for (std::uint16_t k : pairs) {
        const int T = rec.FirstElements[k], R = rec.SecondElements[k];
        if (T < 1 || T > kArrayElements || R < 1 || R > kArrayElements || !rec.AScans[k]) continue;
        const double du = (pos[T].u - pos[R].u) * kElementPitchMm, dv = (pos[T].v - pos[R].v) * kElementPitchMm;
        const double ss = du * du + dv * dv;
        const auto samples = rec.AScans[k]->Samples.span();
        const double limit = std::min<double>(static_cast<double>(samples.size()), RecordedSweepUs(c));
        for (int i = 0; i <= steps; ++i) {
            const double z = i * dz;
            const double t = std::nearbyint(std::sqrt(ss + 4 * z * z) / v * 1000.0) + saftDelay;
            if (t >= limit) break;
            stack[static_cast<std::size_t>(i)] += samples[static_cast<std::size_t>(t)];
        }
    }
    // Its envelope: the largest magnitude within a quarter wavelength.
    const int w = std::max(1, static_cast<int>(std::lround(lambda / 4 / dz)));
    std::vector<double> level(stack.size(), 0.0);
    for (int i = 0; i <= steps; ++i)
        for (int j = std::max(0, i - w); j <= std::min(steps, i + w); ++j)
            level[static_cast<std::size_t>(i)] = std::max(level[static_cast<std::size_t>(i)], std::fabs(stack[static_cast<std::size_t>(j)]));

    // Below the direct waves' ring-down (two wavelengths), the median level is the noise.
    const int first = std::min(steps, static_cast<int>(std::ceil(2 * lambda / dz)));
    std::vector<double> below(level.begin() + first, level.end());
    if (below.size() < 4) return result;
    std::nth_element(below.begin(), below.begin() + below.size() / 2, below.end());
    const double noise = below[below.size() / 2];

    // Echoes: the highest level within half a wavelength, well above the noise.
    std::vector<double> echoes;
    const int half = std::max(1, static_cast<int>(std::lround(lambda / 2 / dz)));
    for (int i = first; i <= steps; ++i) {
        const double l = level[static_cast<std::size_t>(i)];
        if (!(l > 0) || l < kEchoOverNoise * noise) continue;
        bool peak = true;
        for (int j = std::max(0, i - half); j <= std::min(steps, i + half) && peak; ++j)
            peak = level[static_cast<std::size_t>(j)] < l || (level[static_cast<std::size_t>(j)] == l && j >= i);
        if (!peak) continue;
        // The level is flat around its peak: the echo is the stack's own largest magnitude there.
        int at = i;
        for (int j = i; j <= std::min(steps, i + 2 * w); ++j)
            if (std::fabs(stack[static_cast<std::size_t>(j)]) > std::fabs(stack[static_cast<std::size_t>(at)])) at = j;
        echoes.push_back(at * dz);
    }
    // An echo at the sum of two shallower ones (the same twice: a repeat) is
    // a multiple reflection, not a reflector of its own.
    // A repeat lies where its echoes add up, within the sampling of the stack.
    auto near = [&](double a, double b) { return std::fabs(a - b) <= std::max(lambda / 10, 0.01 * b); };
    std::vector<double> own;
    for (std::size_t j = 0; j < echoes.size(); ++j) {
        bool repeat = false;
        for (std::size_t a = 0; a < j && !repeat; ++a)
            for (std::size_t b = a; b < j && !repeat; ++b) repeat = near(echoes[a] + echoes[b], echoes[j]);
        if (!repeat) own.push_back(echoes[j]);
    }
    if (own.empty()) return result;
    const double deepest = own.back();
    const bool repeated = std::any_of(echoes.begin(), echoes.end(), [&](double e) { return near(2 * deepest, e); });
    result.kind = repeated ? BlockDepth::Kind::BackWall : BlockDepth::Kind::DeepestEcho;
    result.echoMm = deepest;
    result.depthMm = std::min(sweepMm, deepest + std::max(lambda / 2, 0.1 * deepest));
    return result;
}

ReconstructionArea ChooseReconstructionArea(const TCombinatDataCell& rec, std::string* reason) {
    const TPetravoxConfigCell* c = rec.Config.get();
    DepthModel model = rec.Depth();
    if (!(model.velocity > 0)) model.velocity = 4000.0;
    const double v = model.velocity;  // m/s
    const double samples = c && c->ASCAN_PIXEL_LENGTH ? c->ASCAN_PIXEL_LENGTH : kCombinatSamples;
    const double lambda = WavelengthMm(c, v);
    const BlockDepth block = FindBlockDepth(rec, v, rec.SAFTDelay);
    const double depth = block.depthMm;
    // A twentieth of the wavelength, rounded down to 0.1 mm: well within the
    // tenth no pixel may exceed, so the rows catch an echo's peak and not the
    // lobe of opposite sign beside it.
    double step = std::floor(lambda / 2 + 1e-9) / 10.0;
    if (depth / step > kMaxPixels) step = std::ceil(depth / kMaxPixels * 10.0 - 1e-9) / 10.0;
    step = std::clamp(step, 1.0, 50.0);
    const double across = 2 * AcquisitionReachMm();
    ReconstructionArea a;
    a.step = step;
    a.width = static_cast<std::uint16_t>(std::clamp<int>(static_cast<int>(std::ceil(across / step - 1e-9)), kMinPixels, kMaxPixels));
    a.height = static_cast<std::uint16_t>(std::clamp<int>(static_cast<int>(std::floor(depth / step + 1e-9)), kMinPixels, kMaxPixels));
    // Every pixel must lie within the recorded signal.
    auto feasible = [&](int height) {
        const double h = height * step, w = a.width / 2.0 * step;
        const double rmax = std::sqrt(h * h + w * w + rec.SlideShift * rec.SlideShift);
        return samples > (SaftDelayOf(model) + rmax / v * 1000.0) * 2.0;
    };
    int h = a.height;
    while (h > kMinPixels && !feasible(h)) --h;
    a.height = static_cast<std::uint16_t>(h);
    if (reason) {
        std::ostringstream s;
        s << a.width << " x " << a.height << " pixels of " << a.step << " mm: " << a.width * a.step
          << " mm across the probe's " << ProbeApertureMm() << " mm aperture and half of it on each side, "
          << a.height * a.step << " mm deep (" << block.Text() << " at " << v << " m/s); a pixel is "
          << (a.step <= lambda / 10 + 1e-9 ? "at most" : "more than") << " a tenth of the " << Mm(lambda)
          << " mm wavelength at " << FrequencyKHz(c) << " kHz";
        *reason = s.str();
    }
    return a;
}

}  // namespace calderix
