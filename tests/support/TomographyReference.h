/*
 * Sums delayed, weighted samples of 630 element pairs into a short signal per pixel, then
 * collapses each signal into one normalised image value. The constructor fills the pair and
 * element tables. Once the inputs are set, Allocate must run before BuildBaseSignal, which writes
 * into the array it sizes, and BuildDiagram must run before any summing. Reconstruct starts from
 * zero for a given plane, while AddPair adds one pair at SlideShift to what SummData already
 * holds. ComputeImage then derives ResultData from SummData.
 */
#pragma once
// Plain transcription of the array reconstruction, written loop by loop the
// way the method is defined: per pixel and pair, both distances, angles and
// the weight are computed afresh, and the synthesised signals live in one
// vector per pixel. It is slow on purpose and serves as the yardstick the
// production reconstruction must match bit for bit.
//
// Choices shared with production: window positions past the last sample add
// nothing; a pixel straight below an element takes azimuth 0; a zero path
// length gives polar angle 0; a velocity of 0 adds nothing.
#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

namespace calderix::reference {

class ReferenceCombinat {
public:
    // Inputs, named as in the record.
    std::vector<std::vector<std::int32_t>> AScans;  // slots 0..630
    std::uint16_t ResultWidth = 0, ResultHeight = 0;
    double ReconstrStep = 0, SlideShift = 0;
    std::uint16_t LongitWaveVelocity = 0, TransvWaveVelocity = 0, SAFTDelay = 0;
    std::uint8_t WaveType = 0, BaseLength = 0;

    // Derived.
    std::uint8_t FirstElements[631] = {}, SecondElements[631] = {};
    // Slot 0 stays unused because elements count from 1; DelayAndWeight multiplies these grid
    // units by 20.
    double ElementU[37] = {}, ElementV[37] = {};
    double Diagram[91][181] = {};
    std::vector<std::int8_t> BaseSignal;
    std::vector<std::vector<std::int32_t>> SummData;
    std::vector<double> ResultData;

    ReferenceCombinat() {
        int k = 0;
        for (int a = 1; a <= 36; ++a)
            for (int b = a + 1; b <= 36; ++b) {
                // Pairs run in order of a, then b: slot 0 is (1, 2), slot 34 is (1, 36), slot 35
                // is (2, 3).
                FirstElements[k] = static_cast<std::uint8_t>(a);
                SecondElements[k] = static_cast<std::uint8_t>(b);
                ++k;
            }
        for (int e = 1; e <= 36; ++e) {
            // The integer division is intended: element 8 gets -1.5 in both directions, which
            // scales to -30.
            ElementU[e] = -2.5 + (e - 1) / 6;
            ElementV[e] = -2.5 + (e - 1) % 6;
        }
    }

    // Follows the current rounding mode, by default ties to even, so 2.5 becomes 2.
    static std::int64_t Round(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

    void Allocate() {
        BaseSignal.assign(BaseLength, 0);
        SummData.assign(static_cast<std::size_t>(ResultWidth) * ResultHeight, std::vector<std::int32_t>(BaseLength, 0));
        ResultData.assign(static_cast<std::size_t>(ResultWidth) * ResultHeight, 0.0);
    }

    void BuildBaseSignal() {
        const int L = BaseLength, c = L / 5;
        const long double pi = 3.14159265358979323846264338327950288L;
        // The j < L test matters only for length 0, where c is 0 and BaseSignal is empty. The
        // envelope reaches 1 at both c and c + 1: with L = 50, samples 10 and 11 become -48 and
        // -49.
        for (int j = 0; j <= c && j < L; ++j)
            BaseSignal[j] = static_cast<std::int8_t>(
                -std::nearbyintl(50.0L * std::sin(2.0L * pi * j / 50.0L) * std::exp((j - c) / 13.0L)));
        for (int j = c + 1; j <= L - 1; ++j)
            BaseSignal[j] = static_cast<std::int8_t>(
                -std::nearbyintl(50.0L * std::sin(2.0L * pi * j / 50.0L) * std::exp((c + 1 - j) / 40.0L)));
    }

    // Any other WaveType leaves the table as it was.
    void BuildDiagram() {
        const double pi = std::numbers::pi;
        if (WaveType == 0) {
            for (int p = 0; p <= 90; ++p)
                for (int q = 0; q <= 180; ++q) Diagram[p][q] = p <= 45 ? std::cos(2.0 * p * pi / 180.0) : 0.0;
        } else if (WaveType == 1) {
            for (int p = 0; p <= 90; ++p)
                for (int q = 0; q <= 90; ++q) {
                    // At p = 0 and q = 0 this is 2 / sqrt(2), so a weight can exceed 1.
                    double v = (std::cos(q * pi / 180.0) + std::cos(p * pi / 180.0)) / std::sqrt(2.0);
                    Diagram[p][90 - q] = v;
                    Diagram[p][90 + q] = v;
                }
        } else if (WaveType == 2) {
            for (int p = 0; p <= 90; ++p)
                for (int q = 0; q <= 180; ++q) Diagram[p][q] = 1.0;
        }
    }

    double Velocity() const { return WaveType == 0 ? LongitWaveVelocity : TransvWaveVelocity; }

    // Delay and weight of pair k at pixel (r, c) for plane position y.
    void DelayAndWeight(int k, int r, int c, double y, std::int64_t& d, double& w, bool& valid) const {
        const int T = FirstElements[k], R = SecondElements[k];
        const double z = r * ReconstrStep;
        const double x = (c - ResultWidth / 2.0) * ReconstrStep;
        const double uT = ElementU[T] * 20.0, vT = ElementV[T] * 20.0;
        const double uR = ElementU[R] * 20.0, vR = ElementV[R] * 20.0;
        const double hT = std::sqrt((y - vT) * (y - vT) + (x - uT) * (x - uT));
        const double dT = std::sqrt(hT * hT + z * z);
        const double hR = std::sqrt((y - vR) * (y - vR) + (x - uR) * (x - uR));
        const double dR = std::sqrt(hR * hR + z * z);
        const double V = Velocity();
        const double t = (dT + dR) / V * 1000.0 * 1.0;
        // Rejects zero velocity, where t is infinite or NaN, and keeps Round within range. A path
        // of 120 at velocity 6000 gives delay 20.
        valid = V > 0 && t < 2147483647.0;
        d = valid ? Round(t) : 0;
        const double pT = Polar(hT, dT), pR = Polar(hR, dR);
        const double aT = Azimuth(y, vT, hT), aR = Azimuth(y, vR, hR);
        w = Diagram[Index(pR)][Index(aR)] * Diagram[Index(pT)][Index(aT)];
    }

    static double Polar(double h, double d) {
        double ratio = d == 0.0 ? 0.0 : h / d;
        // Rounding can push the ratio just above 1, where acos would return NaN.
        if (ratio > 1.0) ratio = 1.0;
        return (std::numbers::pi / 2 - std::acos(ratio)) * 180.0 / std::numbers::pi;
    }
    static double Azimuth(double y, double v, double h) {
        if (h == 0.0) return 0.0;
        // The absolute value folds all four quadrants into 0 to 90 degrees.
        double ratio = std::fabs(y - v) / h;
        if (ratio > 1.0) ratio = 1.0;
        return std::acos(ratio) * 180.0 / std::numbers::pi;
    }
    static int Index(double angle) {
        std::int64_t i = Round(angle);
        return static_cast<int>(i < 0 ? 0 : i > 90 ? 90 : i);
    }

    void AddSegment(int k, std::int64_t d, double w, int c, int r) {
        const std::size_t p = static_cast<std::size_t>(r) * ResultWidth + c;
        const auto& A = AScans[k];
        for (int s = 0; s < BaseLength; ++s) {
            // Never negative, since d comes from a valid delay. With 100 samples, d = 90 and
            // SAFTDelay = 5, only s = 0 to 4 contribute.
            const std::int64_t i = d + SAFTDelay + s;
            if (i >= static_cast<std::int64_t>(A.size())) break;
            const double prod = static_cast<double>(A[i]) * w;
            const std::int64_t q = Round(prod);
            // Unsigned addition wraps where signed overflow would be undefined. As each product is
            // rounded first, the order of pairs cannot change the sum.
            SummData[p][s] = static_cast<std::int32_t>(static_cast<std::uint32_t>(SummData[p][s]) +
                                                       static_cast<std::uint32_t>(q));
        }
    }

    void AddPairIndex(int k, double y) {
        // Row 0 is skipped here and in Reconstruct, so its signals stay zero.
        for (int r = 1; r < ResultHeight; ++r)
            for (int c = 0; c < ResultWidth; ++c) {
                std::int64_t d;
                double w;
                bool valid;
                DelayAndWeight(k, r, c, y, d, w, valid);
                if (valid) AddSegment(k, d, w, c, r);
            }
    }

    // Needs at least 630 entries in AScans; an empty one adds nothing. SlideShift is not read
    // here.
    void Reconstruct(double y) {
        for (auto& v : SummData) std::fill(v.begin(), v.end(), 0);
        std::fill(ResultData.begin(), ResultData.end(), 0.0);
        for (int r = 1; r < ResultHeight; ++r)
            for (int c = 0; c < ResultWidth; ++c)
                for (int k = 0; k < 630; ++k) {
                    std::int64_t d;
                    double w;
                    bool valid;
                    DelayAndWeight(k, r, c, y, d, w, valid);
                    if (valid) AddSegment(k, d, w, c, r);
                }
    }

    // n counts from 1 to 630.
    void AddPair(int n) { AddPairIndex(n - 1, SlideShift); }

    void ComputeImage(std::uint8_t m) {
        // 255 keeps the previous ResultData.
        if (m == 255) return;
        for (std::size_t p = 0; p < SummData.size(); ++p) {
            double v = 0;
            for (int s = 0; s < BaseLength; ++s) {
                if (m == 1)
                    v += static_cast<std::int32_t>(static_cast<std::uint32_t>(BaseSignal[s]) *
                                                   static_cast<std::uint32_t>(SummData[p][s]));
                else
                    v += SummData[p][s];
            }
            // Only mode 1 drops negative sums; other modes keep the sign.
            if (m == 1 && v < 0) v = 0;
            ResultData[p] = v;
        }
        double M = 0;
        for (double v : ResultData) M = std::max(M, std::fabs(v));
        // Avoids 0 / 0 for an all-zero image. Otherwise sums of -4 and 2 become -1 and 0.5.
        if (M == 0) M = 1;
        for (double& v : ResultData) v /= M;
    }
};

}  // namespace calderix::reference
