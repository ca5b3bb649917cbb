// The check every array acquisition makes of itself by its direct wave: the
// simulator's acquisition (with elements it was told are dead or weak), and
// synthetic records whose truth the test sets (no direct wave, only an echo
// from a shallow layer, noise alone).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ElementUse.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/VelocityFixture.h"
#include "support/SimulatedAcquisition.h"
#include "support/TempDir.h"

using namespace calderix;

namespace {

// A record of 631 slots under a default configuration (50 kHz), filled by `fill`
// with each pair's distance, transmitter and receiver (0-based).
template <class Fill>
std::unique_ptr<TCombinatDataCell> Synthetic(Fill fill) {
    auto rec = std::make_unique<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    rec->Config->ASCAN_PIXEL_LENGTH = 2048;
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = 4000;
    const auto& pos = ElementPositions();
    const auto& t = ArrayPairTable();
    for (int k = 0; k < kPairCount; ++k) {
        const auto& a = pos[t.first[static_cast<std::size_t>(k)]];
        const auto& b = pos[t.second[static_cast<std::size_t>(k)]];
        std::vector<double> s(kCombinatSamples, 0.0);
        fill(s, k, a, b);
        auto out = rec->SlotSamples(k);
        for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<std::int32_t>(std::lround(s[i]));
    }
    rec->AScanCount = kCombinatSlots;
    return rec;
}

// A two-cycle burst at 50 kHz whose envelope peaks at `peak`.
void AddBurst(std::vector<double>& s, double peak, double amp) {
    const double period = 20.0;
    for (int i = std::max(0, int(peak - 2 * period)); i < std::min<int>(int(s.size()), int(peak + 2 * period)); ++i) {
        const double d = (i - peak) / period;
        s[std::size_t(i)] += amp * std::cos(std::numbers::pi * d / 4) * std::cos(std::numbers::pi * d / 4) *
                             std::cos(2 * std::numbers::pi * d);
    }
}

TEST(AcquisitionCheck, SimulatorsDirectWaveGivesVelocityTimeZeroAndHealthyElements) {
    const auto& rec = test::SimRecords::Get().array;
    const double truth = rec.Config->OBJ_USONIC_VELOCITY;
    const AcquisitionCheck c = CheckAcquisition(rec);
    ASSERT_TRUE(c.directWave) << c.estimate.refusal;
    const VelocityEstimate& e = c.estimate;
    EXPECT_EQ(e.method, VelocityMethod::DirectWave);
    EXPECT_NEAR(e.velocity, truth, 0.01 * truth) << e.note;
    EXPECT_LE(std::abs(e.velocity - truth), VelocityHalfWidth(e)) << e.note;  // the interval holds the truth
    // The simulator's surface wave leaves 2 µs after its echoes, whose
    // largest crest lies 15 µs after their onset.
    EXPECT_NEAR(e.timeZero, 17.0, 1.0);
    EXPECT_GE(c.pairsUsed, kPairCount - 10);  // every pair holds the wave; a few picks may stray
    EXPECT_NEAR(c.periodUs, 20.0, 1.5);
    for (const auto& el : c.elements) EXPECT_EQ(el.health, ElementHealth::Good);
    EXPECT_NE(AcquisitionCheckLine(c).find("36 good"), std::string::npos) << AcquisitionCheckLine(c);
}

TEST(AcquisitionCheck, DeadAndWeakElementsFromTheSimulator) {
    test::SimulatedAcquisitions sim;
    sim.Instrument().Control("element 14 dead");
    sim.Instrument().Control("element 3 dead");
    sim.Instrument().Control("element 27 weak");
    const auto rec = sim.At(0, 0);
    sim.Instrument().Control("elements good");
    const AcquisitionCheck c = CheckAcquisition(*rec);
    ASSERT_TRUE(c.directWave) << c.estimate.refusal;
    EXPECT_NEAR(c.estimate.velocity, rec->Config->OBJ_USONIC_VELOCITY, 0.01 * rec->Config->OBJ_USONIC_VELOCITY);
    ElementSet lost, weak;
    lost.set(13).set(2);
    weak.set(26);
    EXPECT_EQ(c.Lost(), lost) << AcquisitionCheckLine(c);
    EXPECT_EQ(c.Weak(), weak) << AcquisitionCheckLine(c);
    EXPECT_NEAR(c.elements[26].coupling, 0.3, 0.08);
    EXPECT_LT(c.elements[13].coupling, 0.15);
    // The line rests on the pairs of the elements in contact only.
    EXPECT_LE(c.pairsUsed, 34 * 33 / 2);
    const auto grid = ElementGridLines(c);
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_NE(grid[1].find("14 lost"), std::string::npos) << grid[1];  // element 14: u = -10 mm, v = -30 mm
    EXPECT_NE(grid[2].find("27 weak"), std::string::npos) << grid[2];
}

TEST(AcquisitionCheck, RecordsWithoutADirectWaveAreRefused) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    struct Case {
        const char* what;
        std::function<void(std::vector<double>&, double)> fill;  // samples, distance mm
        const char* because;
    } cases[] = {
        {"noise alone", [&](std::vector<double>& s, double) { for (double& v : s) v += noise(rng); }, "no wave runs"},
        // Echoes of a point 150 mm down only.
        {"echoes only",
         [&](std::vector<double>& s, double d) {
             AddBurst(s, 15 + std::hypot(d, 300.0) / 4.0, 150);
             for (double& v : s) v += noise(rng);
         },
         kNoDirectWaveText},
        // A layer 40 mm down mirrors the pulse: its arrivals bend as √(d² + 80²).
        {"a shallow layer",
         [&](std::vector<double>& s, double d) {
             AddBurst(s, 20 + std::hypot(d, 80.0) / 4.0, 80);
             for (double& v : s) v += noise(rng);
         },
         "bends like an echo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rec = Synthetic([&](std::vector<double>& s, int, const ElementPosition& a, const ElementPosition& b) {
            c.fill(s, kElementPitchMm * std::hypot(a.u - b.u, a.v - b.v));
        });
        const AcquisitionCheck check = CheckAcquisition(*rec);
        EXPECT_FALSE(check.directWave) << AcquisitionCheckLine(check) << " " << check.estimate.note;
        EXPECT_FALSE(check.estimate.ok);
        EXPECT_EQ(check.estimate.refusal.rfind(kNoDirectWaveText, 0), 0u) << check.estimate.refusal;
        EXPECT_NE(check.estimate.refusal.find(c.because), std::string::npos) << check.estimate.refusal;
        for (const auto& el : check.elements) EXPECT_EQ(el.health, ElementHealth::Unknown);
    }
    TCombinatDataCell empty;
    EXPECT_NE(CheckAcquisition(empty).estimate.refusal.find("not complete"), std::string::npos);
}

TEST(AcquisitionCheck, AnotherPulseVelocityAndTimeZero) {
    // 2600 m/s, the envelope's peak 31 µs after a zero path: a two-cycle burst
    // is symmetric, so its largest crest is the envelope's peak. Alone, and
    // under a ring-down that every pair holds at the time zero (the wave of
    // the nearest pairs rides on it).
    for (const double ring : {0.0, 25.0}) {
        SCOPED_TRACE(ring);
        std::mt19937 rng(11);
        std::normal_distribution<double> noise(0.0, 1.5);
        auto rec = Synthetic([&](std::vector<double>& s, int, const ElementPosition& a, const ElementPosition& b) {
            const double d = kElementPitchMm * std::hypot(a.u - b.u, a.v - b.v);
            AddBurst(s, 31 + d / 2.6, 60 * 40 / (40 + d));
            AddBurst(s, 31 + std::hypot(d, 2 * 300.0) / 2.6, 90);  // a back wall 300 mm down
            if (ring > 0) AddBurst(s, 31, ring);
            for (double& v : s) v += noise(rng);
        });
        const AcquisitionCheck c = CheckAcquisition(*rec);
        ASSERT_TRUE(c.directWave) << c.estimate.refusal;
        EXPECT_NEAR(c.estimate.velocity, 2600, 0.01 * 2600) << c.estimate.note;
        EXPECT_LE(std::abs(c.estimate.velocity - 2600), VelocityHalfWidth(c.estimate)) << c.estimate.note;
        EXPECT_NEAR(c.estimate.timeZero, 31, 1.0) << c.estimate.note;
        EXPECT_LE(std::abs(c.estimate.timeZero - 31), TimeZeroHalfWidth(c.estimate) + 0.5);
    }
}

TEST(ElementUse, LeftOutElementsTravelBesideTheRecordFile) {
    test::TempDir dir;
    TCombinatDataCell rec;
    rec.CopyFrom(test::SimRecords::Get().array);
    rec.ElementsLeftOut.set(13).set(4);
    EXPECT_FALSE(rec.PairInUse(0 + 4 * 35 - 6));  // pair (5, 6)
    EXPECT_EQ(rec.PairsInUse().size(), static_cast<std::size_t>(34 * 33 / 2));
    EXPECT_EQ(ElementsLeftOutText(rec.ElementsLeftOut), "2 of 36 elements left out (5, 14)");
    const std::string gtf = dir.Path("a.gtf");
    ASSERT_EQ(rec.SaveSourceFile(gtf), 0);
    const std::string text = test::ReadAll(ElementUseFileName(gtf));
    EXPECT_EQ(text.substr(0, 25), "ELEMENTS_LEFT_OUT:5,14\r\nR");
    TCombinatDataCell back;
    ASSERT_EQ(back.LoadSourceFile(gtf), 0);
    EXPECT_EQ(back.ElementsLeftOut, rec.ElementsLeftOut);
    // The .gtf itself is as the format writes it: a copy without the
    // companion reads with every element in use.
    TCombinatDataCell plain;
    plain.CopyFrom(rec);
    plain.ElementsLeftOut.reset();
    ASSERT_EQ(plain.SaveSourceFile(dir.Path("plain.gtf")), 0);
    EXPECT_EQ(test::ReadAll(gtf), test::ReadAll(dir.Path("plain.gtf")));
    EXPECT_FALSE(std::filesystem::exists(ElementUseFileName(dir.Path("plain.gtf"))));
    // A record file changed since (another program saved over it) no longer
    // matches its companion, which is then ignored.
    {
        std::ofstream f(gtf, std::ios::binary | std::ios::app);
        f << "0\r\n";
    }
    EXPECT_EQ(LoadElementUse(gtf).state, ElementUseState::Stale);
    ASSERT_EQ(back.LoadSourceFile(gtf), 0);
    EXPECT_TRUE(back.ElementsLeftOut.none());
    // Damaged companions are ignored as well; saving with none left out removes it.
    for (const char* bad : {"", "ELEMENTS_LEFT_OUT:0\r\nRECORD_BYTES:1\r\nRECORD_CHECK:0000000000000000\r\n",
                            "ELEMENTS_LEFT_OUT:5,x\r\n"}) {
        std::ofstream(ElementUseFileName(gtf), std::ios::binary) << bad;
        EXPECT_EQ(LoadElementUse(gtf).state, ElementUseState::Damaged) << bad;
    }
    ASSERT_EQ(plain.SaveSourceFile(gtf), 0);
    EXPECT_FALSE(std::filesystem::exists(ElementUseFileName(gtf)));
}

TEST(ElementUse, ReconstructionSumsOnlyThePairsInUse) {
    // Every pair of element 9 carries a strong spike, every other pair a weak one:
    // left out, the image holds only the weak ones.
    auto rec = Synthetic([&](std::vector<double>& s, int k, const ElementPosition&, const ElementPosition&) {
        const auto& t = ArrayPairTable();
        const bool nine = t.first[static_cast<std::size_t>(k)] == 9 || t.second[static_cast<std::size_t>(k)] == 9;
        for (double& v : s) v = nine ? 1000 : 1;
    });
    rec->WaveType = 2;
    rec->BaseLength = 1;
    rec->ReconstrStep = 5;
    rec->ResultWidth = rec->ResultHeight = 10;
    rec->Allocate(10, 10, 5, 1);
    rec->BuildDiagram();
    rec->Reconstruct(0);
    const std::int32_t all = rec->Summ(5 * 10 + 5, 0);
    EXPECT_EQ(all, 35 * 1000 + (630 - 35));
    rec->ElementsLeftOut.set(8);
    rec->Reconstruct(0);
    EXPECT_EQ(rec->Summ(5 * 10 + 5, 0), 630 - 35);
    rec->ClearSums();
    for (int n = 1; n <= kPairCount; ++n) rec->AddPair(n);
    EXPECT_EQ(rec->Summ(5 * 10 + 5, 0), 630 - 35);
}

}  // namespace
