#include "SimSignals.h"

#include <algorithm>
#include <cmath>

namespace tarnwire {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Small, fast, deterministic noise.
struct Noise {
    std::uint32_t s;
    explicit Noise(std::uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {
        if (s == 0) s = 1;
    }
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

double PathTime(double mm, int velocity) { return mm / velocity * 1000.0; }

// A point reflector seen from the surface at lateral distance dx: a hyperbola
// whose amplitude falls off with the angle and the path.
void AddPointReflector(EchoList& e, double dx, double depth, double amp, const PageFacts& f) {
    const double r = std::sqrt(dx * dx + depth * depth);
    const double c = depth / r;
    const double a = amp * c * c * c * (100.0 / (100.0 + r));
    if (std::abs(a) >= 2) e.Add(PathTime(2 * r, f.velocity), a);
}

}  // namespace

std::uint16_t EncodeSample(int value, int s, std::uint32_t dither) {
    value = std::clamp(value, -512, 511);
    const int scale = 1 << s;
    const int extra = scale > 1 ? int(dither % unsigned(scale)) : 0;
    // The sum of 2^s acquisitions whose average (rounded as the program
    // decodes it) is value.
    const int sum = value >= 0 ? value * scale + extra : value * scale - extra;
    return std::uint16_t(std::int16_t(sum));
}

AScanSynth::AScanSynth(const PageFacts& f) : f_(f) {
    const double period = 1000.0 / f.freqKHz;  // microseconds
    const int len = int(std::ceil(period * (f.periods + 2.0)));
    pulse_.resize(len);
    for (int j = 0; j < len; ++j) {
        const double t = j / period;
        double env;
        if (t < f.periods)
            env = std::sin(Pi * t / f.periods);
        else
            env = 0.0;
        env += 0.35 * std::exp(-(t - 0.5) * 1.2) * (t > 0.5 ? 1.0 : t * 2);  // ringing tail
        pulse_[j] = float(-std::sin(2 * Pi * t) * env / 1.25);
    }
    const int bang = int(std::ceil(period * 4 + std::max(0, f.probeDelay) * 0.5));
    ringDown_.resize(bang);
    for (int j = 0; j < bang; ++j) {
        const double t = j / period;
        ringDown_[j] = float(480.0 * std::sin(2 * Pi * t) * std::exp(-t * 0.9));
    }
}

void AScanSynth::Render(const EchoList& echoes, std::uint32_t seed, int samples, std::uint8_t* out,
                        std::size_t outBytes, bool ringDown) {
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(samples, 0)), outBytes / 2);
    acc_.assign(n, 0.0f);
    if (ringDown)
        for (std::size_t j = 0; j < std::min(n, ringDown_.size()); ++j) acc_[j] += ringDown_[j];
    for (int k = 0; k < echoes.n; ++k) {
        const Echo& e = echoes.e[k];
        const long start = std::lround(e.time);
        for (std::size_t j = 0; j < pulse_.size(); ++j) {
            const long i = start + long(j);
            if (i >= 0 && std::size_t(i) < n) acc_[std::size_t(i)] += float(e.amp) * pulse_[j];
        }
    }
    Noise noise(seed);
    const int s = f_.averaging;
    const int scale = 1 << s;
    const std::uint32_t mask = std::uint32_t(scale - 1);
    // Averaging more acquisitions leaves less noise.
    const float noiseStep = 3.0f / std::sqrt(float(scale)) / 32768.0f;
    float* acc = acc_.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t r = noise.Next();
        const float v = acc[i] + float(int(r & 0xFFFF) - 32768) * noiseStep;
        // Round to nearest without a library call; the offset keeps the value positive.
        int value = int(v + 1024.5f) - 1024;
        value = value < -512 ? -512 : (value > 511 ? 511 : value);
        const int extra = int((r >> 16) & mask);
        const int sum = value >= 0 ? value * scale + extra : value * scale - extra;
        out[2 * i] = std::uint8_t(sum);
        out[2 * i + 1] = std::uint8_t(std::uint32_t(sum) >> 8);
    }
    std::fill(out + 2 * n, out + outBytes, std::uint8_t{0});
}

EchoList StoredAScanEchoes(int record, const PageFacts& f) {
    // A concrete block whose thickness varies from record to record; every
    // third record sits over a void.
    EchoList e;
    const double length = f.pixelLength;
    const double thickness = 0.6 * length * f.velocity / 2000.0 * (0.75 + 0.05 * (record % 5));
    const bool overVoid = record % 3 == 1;
    if (overVoid) {
        const double voidDepth = thickness * (0.35 + 0.05 * (record % 4));
        e.Add(PathTime(2 * voidDepth, f.velocity), 260.0);
        e.Add(PathTime(4 * voidDepth, f.velocity), 70.0);  // second round trip
        e.Add(PathTime(2 * thickness, f.velocity), 60.0);  // back wall in the void's shadow
    } else {
        e.Add(PathTime(2 * thickness, f.velocity), 230.0);
        e.Add(PathTime(4 * thickness, f.velocity), 60.0);
    }
    if (record % 4 == 2) e.Add(PathTime(2 * 45.0, f.velocity), 120.0);  // a reinforcement bar near the surface
    return e;
}

EchoList BandEchoes(BandScene scene, int i, const PageFacts& f) {
    EchoList e;
    const double x = double(i) * f.bandStep;
    const double maxDepth = f.pixelLength * f.velocity / 2000.0;
    switch (scene) {
    case BandScene::RebarAndVoid: {
        // Back wall at 70 % of the sweep, a bar at 12 %, a void at 40 %; the
        // bar a third of the way along the band, the void at two thirds.
        const double length = double(f.bandLast + 1) * f.bandStep;
        const double wall = 0.7 * maxDepth;
        const double voidX = length * 0.66, voidDepth = 0.4 * maxDepth, voidRadius = 60.0;
        const double barX = length * 0.33, barDepth = 0.12 * maxDepth;
        AddPointReflector(e, x - barX, barDepth, 320.0, f);
        const double dv = x - voidX;
        const double r = std::sqrt(dv * dv + voidDepth * voidDepth) - voidRadius;
        const double c = voidDepth / (r + voidRadius);
        if (c > 0.2) e.Add(PathTime(2 * r, f.velocity), 280.0 * c * c * (100.0 / (100.0 + r)));
        const double shadow = std::abs(dv) < voidRadius * 1.5 ? 0.25 : 1.0;
        e.Add(PathTime(2 * wall, f.velocity), 200.0 * shadow);
        break;
    }
    case BandScene::Thin: {
        const double wall = 0.35 * maxDepth * (1.0 + 0.1 * std::sin(x / 300.0));
        e.Add(PathTime(2 * wall, f.velocity), 250.0);
        e.Add(PathTime(4 * wall, f.velocity), 90.0);
        break;
    }
    case BandScene::Plain:
    default: {
        const double wall = 0.55 * maxDepth;
        e.Add(PathTime(2 * wall, f.velocity), 220.0);
        AddPointReflector(e, x - 0.5 * (f.bandLast + 1) * f.bandStep, 0.2 * maxDepth, 200.0, f);
        break;
    }
    }
    return e;
}

EchoList MapEchoes(MapScene scene, int row, int col, const PageFacts& f) {
    EchoList e;
    const double x = double(col) * f.mapHStep, y = double(row) * f.mapVStep;
    const double width = double(f.mapCols) * f.mapHStep, height = double(f.mapRows) * f.mapVStep;
    const double maxDepth = f.pixelLength * f.velocity / 2000.0;
    const double wall = 0.65 * maxDepth;
    // A void: a flattened disc at 35 % of the sweep; the back wall lies in its shadow.
    const double vx = width * 0.6, vy = height * 0.45, vr = std::max(0.12 * std::min(width, height), 1.5 * f.mapHStep);
    const double d = std::hypot(x - vx, y - vy);
    double shadow = 1.0;
    if (d < vr) {
        const double edge = 1.0 - d / vr;
        e.Add(PathTime(2 * 0.35 * maxDepth, f.velocity), 150.0 + 150.0 * edge);
        shadow = 0.2 + 0.8 * (1.0 - edge) * (1.0 - edge);
    }
    e.Add(PathTime(2 * wall, f.velocity), 210.0 * shadow);
    // Reinforcement bars running along the rows, one every quarter of the width
    // (large map) or one in the middle (small map).
    const int bars = scene == MapScene::LargeSlab ? 4 : 1;
    const double barDepth = 0.1 * maxDepth;
    for (int b = 0; b < bars; ++b) {
        const double bx = width * (b + 0.5) / bars;
        if (std::abs(x - bx) < 4 * barDepth) AddPointReflector(e, x - bx, barDepth, 260.0, f);
    }
    return e;
}

ArrayPair PairOfReading(int reading) {
    int n = 0;
    for (int a = 1; a <= 35; ++a)
        for (int b = a + 1; b <= 36; ++b, ++n)
            if (n == reading) return {a, b};
    return {0, 0};
}

void ElementPosition(int element, double& u, double& v) {
    u = 20.0 * (-2.5 + (element - 1) / 6);
    v = 20.0 * (-2.5 + (element - 1) % 6);
}

EchoList LiveEchoes(int reading, const PageFacts& f, ProbePlace probe, const ArrayCoupling& coupling) {
    EchoList e;
    const ArrayPair p = PairOfReading(reading);
    if (p.first == 0) return e;
    const double contact = coupling.Of(p.first, p.second);
    if (contact <= 0) return e;  // nothing reaches the receiver but its noise
    double uT, vT, uR, vR;
    ElementPosition(p.first, uT, vT);
    ElementPosition(p.second, uR, vR);
    // The elements on the block.
    const double xT = probe.x + uT, yT = probe.y + vT, xR = probe.x + uR, yR = probe.y + vR;
    // Surface wave straight from transmitter to receiver.
    const double direct = std::hypot(uT - uR, vT - vR);
    e.Add(PathTime(direct, f.velocity) + 2.0, 90.0 * 40.0 / (40.0 + direct));
    // The void: a point scatterer.
    auto leg = [](double x, double y) {
        const double dx = ArrayScene::VoidX - x, dy = ArrayScene::VoidY - y;
        return std::sqrt(dx * dx + dy * dy + ArrayScene::VoidDepth * ArrayScene::VoidDepth);
    };
    const double dT = leg(xT, yT), dR = leg(xR, yR);
    const double cosT = ArrayScene::VoidDepth / dT, cosR = ArrayScene::VoidDepth / dR;
    e.Add(PathTime(dT + dR, f.velocity), 260.0 * cosT * cosR * (200.0 / (dT + dR)) * 1.8);
    // The bar: a line along y. Its echo comes from the point of the line
    // with the shortest path, found by unfolding the two legs into one plane.
    {
        const double aT = std::hypot(xT - ArrayScene::BarX, ArrayScene::BarDepth);
        const double aR = std::hypot(xR - ArrayScene::BarX, ArrayScene::BarDepth);
        const double path = std::hypot(aT + aR, yT - yR);
        const double c = (ArrayScene::BarDepth / aT) * (ArrayScene::BarDepth / aR);
        const double amp = 170.0 * c * (200.0 / path);
        if (amp >= 2) e.Add(PathTime(path, f.velocity), amp);
    }
    // The delamination: a horizontal crack that mirrors the pulse where the
    // midpoint of the pair lies over it, and hides the back wall there.
    const double mx = (xT + xR) / 2, my = (yT + yR) / 2;
    const bool overPatch = mx >= ArrayScene::PatchX0 && mx <= ArrayScene::PatchX1 && my >= ArrayScene::PatchY0 &&
                           my <= ArrayScene::PatchY1;
    if (overPatch) {
        const double path = std::sqrt(direct * direct + 4 * ArrayScene::PatchDepth * ArrayScene::PatchDepth);
        e.Add(PathTime(path, f.velocity), 200.0 * (2 * ArrayScene::PatchDepth / path));
    } else {
        // Back wall: mirror path.
        const double wallPath = std::sqrt(direct * direct + 4 * ArrayScene::BlockThickness * ArrayScene::BlockThickness);
        e.Add(PathTime(wallPath, f.velocity), 110.0 * (2 * ArrayScene::BlockThickness / wallPath));
    }
    for (int k = 0; k < e.n; ++k) e.e[std::size_t(k)].amp *= contact;
    return e;
}

}  // namespace tarnwire
