/*
 * Fits synthetic bands of known velocity and zero time and prints each error in units of the fit's
 * own sigma; nothing is asserted.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "core/velocity/Envelope.h"
#include "core/velocity/VelocityFixture.h"
using namespace calderix;
TEST(Scratch, Dump) {
    for (double v : {2300.0, 3400.0, 4600.0}) {
        double sv = 0, st = 0; int n = 0;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            calderix::test::SyntheticBand b(v, 0, 14, 300, 90, seed);
            // The point passed in is two A-scans and 5 µs off the true apex: 269.9 µs instead of
            // 274.9 at 2300.
            auto e = FitDiffractionCurve(b.traces, 92, 14 + 2000.0 * 300 / v - 5);
            if (!e.ok) { printf("refused %s\n", e.refusal.c_str()); continue; }
            const double zv = (e.velocity - v) / e.velocitySigma, zt = (e.timeZero - 14) / e.timeZeroSigma;
            sv += zv * zv; st += zt * zt; ++n;
            printf("v=%.0f seed %u: dv=%.1f (%.2f sig) dt0=%.2f (%.2f sig) picks=%zu rms=%.2f\n", v, seed, e.velocity - v, zv, e.timeZero - 14, zt, e.picks.size(), e.residualRms);
        }
        // Root mean square of the scaled errors: near 1 when the reported sigmas match the real
        // scatter.
        printf("chi v %.2f t0 %.2f\n", std::sqrt(sv / n), std::sqrt(st / n));
    }
}
