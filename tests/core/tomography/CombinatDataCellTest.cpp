// The combination record: reconstruction against the plain transcription,
// worked examples, files, exports and composites.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

#include "core/common/Errors.h"
#include "core/common/TextFile.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ReconstructionRun.h"
#include "support/TempDir.h"
#include "support/TomographyReference.h"

namespace calderix {
namespace {

using reference::ReferenceCombinat;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// A complete record with random samples and the given parameters.
std::unique_ptr<TCombinatDataCell> MakeRecord(std::mt19937& rng, int amplitude = 500) {
    auto rec = std::make_unique<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    rec->LinkAScanConfigs();
    // The bounds are built in 64 bits and reach one further below zero than above: the default
    // amplitude of 500 draws from -501 to 500. The - 1 therefore cannot overflow, whatever int is
    // passed.
    std::uniform_int_distribution<std::int64_t> d(-static_cast<std::int64_t>(amplitude) - 1, amplitude);
    // Samples and OriginalSamples get the same number, so a test may compare a loaded or copied
    // record with either of them.
    for (auto& a : rec->AScans)
        for (std::size_t i = 0; i < a->Samples.size(); ++i) a->Samples[i] = a->OriginalSamples[i] = static_cast<std::int32_t>(d(rng));
    rec->AScanCount = kCombinatSlots;
    return rec;
}

// Takes its own copy of the samples and parameters, so later work on the record cannot change the
// reference. Call it after the record's Allocate, because the sizes, step and base length are read
// from the record's fields.
ReferenceCombinat ReferenceOf(const TCombinatDataCell& rec) {
    ReferenceCombinat ref;
    for (const auto& a : rec.AScans) ref.AScans.emplace_back(a->Samples.begin(), a->Samples.end());
    ref.ResultWidth = rec.ResultWidth;
    ref.ResultHeight = rec.ResultHeight;
    ref.ReconstrStep = rec.ReconstrStep;
    ref.SlideShift = rec.SlideShift;
    ref.LongitWaveVelocity = rec.LongitWaveVelocity;
    ref.TransvWaveVelocity = rec.TransvWaveVelocity;
    ref.SAFTDelay = rec.SAFTDelay;
    ref.WaveType = rec.WaveType;
    ref.BaseLength = rec.BaseLength;
    // The record's table goes in before BuildDiagram runs, so entries that the builder leaves
    // alone start out equal on both sides.
    std::memcpy(ref.Diagram, rec.Diagram, sizeof ref.Diagram);
    // Allocate takes no arguments here and works from the fields copied above, so it has to follow
    // them.
    ref.Allocate();
    ref.BuildBaseSignal();
    ref.BuildDiagram();
    return ref;
}

// The reference keeps one vector of sums per pixel, while the record keeps a single array with
// BaseLength sums per pixel, pixel after pixel. Joining the vectors in order gives that same
// layout, so the two can be compared directly.
std::vector<std::int32_t> Flatten(const ReferenceCombinat& ref) {
    std::vector<std::int32_t> out;
    for (const auto& v : ref.SummData) out.insert(out.end(), v.begin(), v.end());
    return out;
}

TEST(CombinatReconstruction, RecordMatchesReferenceForEveryMeasure) {
    // The cases mix the three wave types, shifts to both sides and none, and base lengths from 1
    // up to 200, the longest that Allocate keeps. Measure 255 is there beside 0 and 1 so that a
    // value outside the usual two is also held to the reference.
    struct Case {
        int w, h;
        double step, shift;
        int wave, base, delay, measure;
    } cases[] = {
        {9, 7, 4.0, 0.0, 0, 1, 0, 0},     {8, 6, 6.5, -12.34, 1, 5, 7, 1}, {10, 5, 9.0, 25.0, 2, 100, 0, 1},
        {7, 6, 15.0, 10.0, 1, 200, 40, 0}, {6, 5, 3.0, -40.0, 2, 1, 100, 1}, {9, 4, 11.0, 0.0, 0, 64, 3, 255},
    };
    std::mt19937 rng(99);
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << cs.wave << " base " << cs.base << " measure " << cs.measure);
        auto rec = MakeRecord(rng, 2000);
        // The velocities fall in 1500 to 6499 here and 1000 to 3999 below, so neither can be zero,
        // which would leave no delay to compute.
        rec->LongitWaveVelocity = 1500 + rng() % 5000;
        rec->TransvWaveVelocity = 1000 + rng() % 3000;
        rec->WaveType = cs.wave;
        rec->SAFTDelay = cs.delay;
        rec->SlideShift = cs.shift;
        // Allocate sets the base length that BuildBaseSignal sizes its signal by, so it comes
        // first. The wave type must likewise be set before BuildDiagram.
        rec->Allocate(cs.w, cs.h, cs.step, cs.base);
        rec->BuildBaseSignal();
        rec->BuildDiagram();
        ReferenceCombinat ref = ReferenceOf(*rec);
        rec->Reconstruct(cs.shift, 2);
        ref.Reconstruct(cs.shift);
        // The integer sums are compared before any image is computed, so a failure here points at
        // delays, weights or windows, and a later one at the measure.
        ASSERT_EQ(rec->SummData, Flatten(ref));
        ASSERT_EQ(rec->BaseSignal, ref.BaseSignal);
        rec->ComputeImage(cs.measure);
        ref.ComputeImage(cs.measure);
        ASSERT_EQ(rec->ResultData, ref.ResultData);  // bit for bit

        // Pair by pair with an image every tenth pair ends at the same place.
        rec->ClearSums();
        // AddPair counts pairs from 1, so the loop runs up to and including kPairCount, while the
        // A-scan slots count from 0: AddPair(1) reads slot 0.
        for (int n = 1; n <= kPairCount; ++n) {
            rec->AddPair(n, 1);
            // An interim image must leave the sums as they are, or the pairs after it would add to
            // altered values. The comparison below also relies on kPairCount being a multiple of
            // ten, so that the last image follows the last pair.
            if (n % 10 == 0) rec->ComputeImage(cs.measure);
        }
        EXPECT_EQ(rec->ResultData, ref.ResultData);
    }
}

TEST(CombinatReconstruction, WorkedExampleOfPairZero) {
    // Pair 0 (elements 1 and 2) at row 10, column 0 of a 100-column tomogram,
    // step 1 mm, plane 0, 3540 m/s: delay 23, polar 79 and 72, azimuths 0.
    ReferenceCombinat ref;
    ref.ResultWidth = 100;
    ref.ResultHeight = 20;
    ref.ReconstrStep = 1.0;
    ref.LongitWaveVelocity = ref.TransvWaveVelocity = 3540;
    // The pixel is 10 mm deep and lies 50 and 30 mm to the side of the two elements. The paths are
    // √2600 = 50.99 mm and √1000 = 31.62 mm, together 82.61 mm, which at 3540 m/s takes 23.34 µs
    // and gives sample 23.
    EXPECT_NEAR(ReferenceCombinat::Polar(50.0, std::sqrt(2600.0)), 78.69, 0.01);
    EXPECT_NEAR(ReferenceCombinat::Polar(30.0, std::sqrt(1000.0)), 71.57, 0.01);
    // Type 0 gives 0 because both polar angles lie beyond 45 degrees. Type 1 multiplies two table
    // entries at azimuth 0: (cos 79° / √2) × (cos 72° / √2) = 0.1908 × 0.3090 / 2 = 0.0295. Type 2
    // weighs the pair with 1.
    const double weights[] = {0.0, 0.0295, 1.0};
    for (int wave = 0; wave <= 2; ++wave) {
        ref.WaveType = wave;
        ref.BuildDiagram();
        std::int64_t d;
        double w;
        bool valid;
        ref.DelayAndWeight(0, 10, 0, 0.0, d, w, valid);
        EXPECT_TRUE(valid);
        EXPECT_EQ(d, 23);
        EXPECT_NEAR(w, weights[wave], 5e-5) << wave;
    }

    // The record's own sums for that pair and pixel: one window of the
    // signal from sample 23 (+ delay), weighted.
    std::mt19937 rng(1);
    auto rec = MakeRecord(rng);
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = 3540;
    // Type 2 has weight 1 at this pixel, so the sums must equal the raw samples and can be checked
    // without rounding.
    rec->WaveType = 2;
    rec->SAFTDelay = 5;
    rec->Allocate(100, 20, 1.0, 3);
    rec->BuildDiagram();
    rec->ClearSums();
    rec->AddPair(1);
    const std::size_t p = 10 * 100 + 0;
    // With the delay of 5 the window covers samples 28, 29 and 30. The sums hold this one pair
    // only because ClearSums ran just before AddPair.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(rec->Summ(p, s), rec->AScans[0]->Samples[23 + 5 + s]);
}

TEST(CombinatReconstruction, DiagramsAndBaseSignals) {
    TCombinatDataCell rec;
    rec.WaveType = 0;
    rec.BuildDiagram();
    // The first index is the polar angle in degrees, the second the azimuth. Type 0 follows cos(2
    // × polar) whatever the azimuth: 1 at 0°, 0.5 at 30°, 0 at 45°. Beyond 45° the cosine would
    // turn negative, and the table holds exactly 0 instead, hence the exact comparison at 46°.
    EXPECT_DOUBLE_EQ(rec.Diagram[0][17], 1.0);
    EXPECT_NEAR(rec.Diagram[45][3], 0.0, 1e-15);
    EXPECT_EQ(rec.Diagram[46][0], 0.0);
    EXPECT_NEAR(rec.Diagram[30][180], 0.5, 1e-15);
    rec.WaveType = 1;
    rec.BuildDiagram();
    // Type 1 falls with the cosine of the polar angle and does depend on azimuth: at 60° and
    // azimuth 0 it is cos 60° / √2, while straight down at azimuth 90 it is twice 1 / √2. It is
    // symmetric about azimuth 90, so 30 and 150 agree.
    EXPECT_NEAR(rec.Diagram[0][90], 2.0 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(rec.Diagram[60][0], 0.5 / std::sqrt(2.0), 1e-15);
    EXPECT_EQ(rec.Diagram[60][30], rec.Diagram[60][150]);
    rec.WaveType = 7;  // unknown type keeps the table
    rec.BuildDiagram();
    EXPECT_NEAR(rec.Diagram[0][90], 2.0 / std::sqrt(2.0), 1e-15);

    // BuildBaseSignal replaces the signal with one of exactly BaseLength values, so the same
    // record can go from 5 to 1 to 100 without leftovers. The signal starts at 0 for each of these
    // lengths, and at length 1 that zero is all there is.
    rec.BaseLength = 5;
    rec.BuildBaseSignal();
    EXPECT_EQ(rec.BaseSignal, (std::vector<std::int8_t>{0, -6, -12, -18, -23}));
    rec.BaseLength = 1;
    rec.BuildBaseSignal();
    EXPECT_EQ(rec.BaseSignal, std::vector<std::int8_t>{0});
    rec.BaseLength = 100;
    rec.BuildBaseSignal();
    EXPECT_EQ(rec.BaseSignal[20], -29);
    EXPECT_EQ(rec.BaseSignal[0], 0);
    EXPECT_EQ(rec.BaseSignal[12], -27);
}

TEST(CombinatReconstruction, CovariationWithOneSampleWindowIsZeroAndRowZeroStaysEmpty) {
    std::mt19937 rng(3);
    auto rec = MakeRecord(rng);
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = 2500;
    rec->WaveType = 1;
    // The sizes are set as plain fields and Allocate is not called: RunReconstruction sizes the
    // arrays itself, and can be run again on the same record with another measure.
    rec->ResultWidth = 12;
    rec->ResultHeight = 8;
    rec->ReconstrStep = 5.0;
    rec->BaseLength = 1;
    rec->RunReconstruction(kMeasureCovariation);
    for (double v : rec->ResultData) EXPECT_EQ(v, 0.0);
    rec->RunReconstruction(kMeasureEnergy);
    double largest = 0;
    for (double v : rec->ResultData) largest = std::max(largest, std::fabs(v));
    // The image is scaled by its largest absolute value, and a nonzero number divided by itself is
    // exactly 1, so no tolerance is needed.
    EXPECT_EQ(largest, 1.0);
    // The image is stored row by row, so the first 12 values are row 0, at depth zero, which the
    // reconstruction leaves out.
    for (int c = 0; c < 12; ++c) EXPECT_EQ(rec->ResultData[c], 0.0);
}

TEST(CombinatReconstruction, FeasibilityAndWindowsPastTheSignal) {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.Config->ASCAN_PIXEL_LENGTH = 2048;
    rec.WaveType = 0;
    // At 1000 m/s one millimetre takes one microsecond, so the path lengths below can be read
    // directly as times.
    rec.LongitWaveVelocity = 1000;
    rec.ResultHeight = 100;
    rec.ResultWidth = 100;
    rec.ReconstrStep = 1.0;
    // Rmax = sqrt(100² + 50²) = 111.8 mm -> 111.8 µs; (0 + 111.8) × 2 < 2048.
    EXPECT_TRUE(rec.CanReconstruct());
    rec.SAFTDelay = 913;  // (913 + 111.8) × 2 = 2049.6
    EXPECT_FALSE(rec.CanReconstruct());
    // This is the last delay that fits: (912 + 111.8) × 2 = 2047.6, just under 2048. One more
    // microsecond crosses the limit, as the check before it shows.
    rec.SAFTDelay = 912;
    EXPECT_TRUE(rec.CanReconstruct());
    // Without a velocity there is no travel time to compute, so zero has to be refused before any
    // division by it.
    rec.LongitWaveVelocity = 0;
    EXPECT_FALSE(rec.CanReconstruct());

    // A window that runs past sample 2047 adds only the samples that exist.
    for (auto& a : rec.AScans) a->Samples.fill(1);
    rec.SAFTDelay = 2;
    rec.Allocate(1, 2, 1.0, 10);
    // The start 2038 plus the delay of 2 is sample 2040, so eight samples up to 2047 exist and the
    // last two places of the ten-sample window stay 0. The target is pixel 1, whose sums begin at
    // index 10, after those of pixel 0.
    rec.AddSegment(0, 2038, 1.0, 0, 1);
    std::vector<std::int32_t> expect = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(std::vector<std::int32_t>(rec.SummData.begin() + 10, rec.SummData.end()), expect);
}

TEST(CombinatComposite, CountsWidthsAndPlacement) {
    // Three tomograms of 50 columns, each 40 further on than the last: 50 + 2 × 40 = 130.
    EXPECT_EQ(CompositeWidth(3, 40, 50, 1.0), 130);
    TCombinatDataCell rec;
    rec.ResultHeight = 2;
    rec.ResultWidth = 50;
    rec.ReconstrStep = 1.0;
    rec.FileCount = 3;
    rec.FileShift = 40;
    rec.MultiWidth = 130;
    rec.AllocateMulti();
    rec.BuildMultiCounts();
    for (int i = 0; i < 130; ++i) {
        const int expect = i < 40 ? 1 : i < 80 ? 2 : i < 120 ? 3 : 2;
        ASSERT_EQ(rec.MultiCounts[i], expect) << i;
    }
    // File 2 lands at columns 80..129.
    rec.ResultData.assign(100, 0.0);
    rec.ResultData[0] = 1.0;
    // Row 1, column 49 is the last pixel of the tomogram. Placed at column 80 it lands in row 1,
    // column 129 of the composite, so the row offset must use the composite's width of 130 and not
    // the tomogram's 50.
    rec.ResultData[50 + 49] = 2.0;
    rec.AddToMulti(80);
    EXPECT_EQ(rec.MultiData[80], 1.0);
    EXPECT_EQ(rec.MultiData[130 + 129], 2.0);
    // FinishMulti first divides each column by its count and then everything by the largest
    // result. Column 129 gives 2 / 2 = 1 and column 80 gives 1 / 3, so MaxValue is 1 and the
    // second division changes nothing here.
    rec.FinishMulti();
    EXPECT_EQ(rec.MaxValue, 1.0);  // 2 / count 2 is the largest
    EXPECT_DOUBLE_EQ(rec.MultiData[130 + 129], 1.0);
    EXPECT_DOUBLE_EQ(rec.MultiData[80], 1.0 / 3.0);

    // A wide tomogram with a plateau: N = 3, s = 40, W = 200.
    rec.ResultWidth = 200;
    // The three files cover columns 0 to 199, 40 to 239 and 80 to 279. Column 39 has one of them,
    // 150 all three, 239 the last two and 279 only the third.
    rec.MultiWidth = CompositeWidth(3, 40, 200, 1.0);
    EXPECT_EQ(rec.MultiWidth, 280);
    rec.AllocateMulti();
    rec.BuildMultiCounts();
    EXPECT_EQ(rec.MultiCounts[39], 1);
    EXPECT_EQ(rec.MultiCounts[150], 3);
    EXPECT_EQ(rec.MultiCounts[239], 2);
    EXPECT_EQ(rec.MultiCounts[279], 1);

    // Zero counts and an all-zero composite stay unscaled.
    rec.MultiCounts.assign(rec.MultiWidth, 0);
    rec.MultiData.assign(rec.MultiData.size(), 0.0);
    rec.MultiData[5] = 0.0;
    // Both divisors are 0 here, the counts and the largest value. Dividing by either would turn
    // the zeros into NaN, so each division has to be skipped.
    rec.FinishMulti();
    EXPECT_EQ(rec.MaxValue, 0.0);
    for (double v : rec.MultiData) EXPECT_FALSE(std::isnan(v));
}

TEST(CombinatComposite, SequenceFileNames) {
    EXPECT_EQ(SequenceFileName("/data/line3.gtf", 1), "/data/line4.gtf");
    EXPECT_EQ(SequenceFileName("/data/line3.gtf", 2), "/data/line5.gtf");
    // The number is raised as a number, not as a character, so 9 is followed by 10 and the name
    // grows by one digit.
    EXPECT_EQ(SequenceFileName("/data/line9.gtf", 1), "/data/line10.gtf");
    EXPECT_EQ(SequenceFileName("line0.gtf", 0), "line0.gtf");
    EXPECT_THROW(SequenceFileName("/data/lineA.gtf", 1), ConversionError);
    EXPECT_THROW(SequenceFileName("/data/line.gtf", 1), ConversionError);
}

TEST(CombinatComposite, ComposeSequenceOfThreeFiles) {
    TempDir dir;
    std::mt19937 rng(5);
    auto rec = MakeRecord(rng);
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = 2000;
    rec->WaveType = 2;
    rec->Allocate(10, 6, 4.0, 4);
    ASSERT_EQ(rec->SaveSourceFile(dir.Path("p1.gtf")), 0);
    for (auto& a : rec->AScans) a->Samples.fill(3);
    ASSERT_EQ(rec->SaveSourceFile(dir.Path("p2.gtf")), 0);
    ASSERT_EQ(rec->SaveSourceFile(dir.Path("p3.gtf")), 0);
    // Counting starts at the file given, not at the first of the series, and stops where the next
    // number has no file: p4 does not exist, so p1 gives 3 and p2 gives 2.
    EXPECT_EQ(CountSequenceFiles(dir.Path("p1.gtf")), 3);
    EXPECT_EQ(CountSequenceFiles(dir.Path("p2.gtf")), 2);

    TCombinatDataCell seq;
    ASSERT_EQ(seq.LoadSourceFile(dir.Path("p1.gtf")), 0);
    std::vector<int> seen;
    // The callback is first called with 0, before a file is finished, and then once for each file,
    // so three files give four calls.
    ComposeSequence(seq, dir.Path("p1.gtf"), 40, kMeasureEnergy, [&](int e, int) { seen.push_back(e); });
    EXPECT_EQ(seq.FileCount, 3);
    EXPECT_EQ(seq.MultiWidth, CompositeWidth(3, 40, 10, 4.0));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(seq.MaxValue != 0.0, true);
    double largest = 0;
    for (double v : seq.MultiData) largest = std::max(largest, std::fabs(v));
    EXPECT_DOUBLE_EQ(largest, 1.0);
    // The last file's samples are what the record holds afterwards.
    EXPECT_EQ(seq.AScans[100]->Samples[7], 3);
}

TEST(CombinatFiles, SourceFileRoundTrip) {
    TempDir dir;
    std::mt19937 rng(8);
    // Samples up to 70000 do not fit in 16 bits, so a reader or writer that narrowed them would
    // fail the comparison below.
    auto rec = MakeRecord(rng, 70000);
    // Step and shift are written as whole hundredths: 1.5 becomes 150 and -12.34 becomes -1234.
    // Only two decimals survive a round trip, so the values here have no more than that.
    rec->ReconstrStep = 1.5;
    rec->SlideShift = -12.34;
    rec->WaveType = 1;
    rec->LongitWaveVelocity = 4100;
    rec->TransvWaveVelocity = 2300;
    rec->BaseLength = 37;
    rec->ResultHeight = 120;
    rec->ResultWidth = 90;
    rec->SAFTDelay = 12;
    ASSERT_EQ(rec->SaveSourceFile(dir.Path("a.gtf")), 0);
    const std::string text = ReadAll(dir.Path("a.gtf"));
    EXPECT_NE(text.find("\r\nRECONSTR_STEP:150\r\nSLIDE_SHIFT:-1234\r\nRECONSTR_WAVE_TYPE:1\r\n"
                        "LONGIT_WAVE_VELOCITY:4100\r\nTRANSV_WAVE_VELOCITY:2300\r\nBASE_LENGTH:37\r\n"
                        "TOMOGR_ARRAY_HEIGHT:120\r\nTOMOGR_ARRAY_WIDTH:90\r\nSAFT_DELAY:12\r\n"),
              std::string::npos);
    std::size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    // There are 161 lines before the parameters, nine parameter lines and one line for each sample
    // of the 631 slots: 170 + 1292288 = 1292458 in total.
    EXPECT_EQ(lines, 161u + 9u + 631u * 2048u);

    TCombinatDataCell back;
    ASSERT_EQ(back.LoadSourceFile(dir.Path("a.gtf")), 0);
    EXPECT_EQ(back.AScanCount, 631);
    EXPECT_DOUBLE_EQ(back.ReconstrStep, 1.5);
    EXPECT_DOUBLE_EQ(back.SlideShift, -12.34);
    EXPECT_EQ(back.WaveType, 1);
    EXPECT_EQ(back.LongitWaveVelocity, 4100);
    EXPECT_EQ(back.TransvWaveVelocity, 2300);
    EXPECT_EQ(back.BaseLength, 37);
    EXPECT_EQ(back.ResultHeight, 120);
    EXPECT_EQ(back.ResultWidth, 90);
    EXPECT_EQ(back.SAFTDelay, 12);
    EXPECT_EQ(back.Config->ConfigNumber, 0);
    for (int i = 0; i < kCombinatSlots; ++i) {
        ASSERT_EQ(back.AScans[i]->Samples, rec->AScans[i]->Samples) << i;
        // The file has one line per sample, so the loader fills both arrays from the same value.
        ASSERT_EQ(back.AScans[i]->OriginalSamples, rec->AScans[i]->Samples) << i;
        // This compares pointers: the A-scans share the record's configuration object, so a change
        // to it is seen by each of them.
        ASSERT_EQ(back.AScans[i]->Config, back.Config);
        ASSERT_EQ(back.AScans[i]->Number, i);
    }
    EXPECT_EQ(back.FirstElements[629], 35);

    // Only the A-scans: parameters stay, configuration replaced.
    TCombinatDataCell other;
    other.CreateAScans();
    other.EnsureConfig(nullptr);
    other.ResultWidth = 7;
    ASSERT_EQ(other.LoadSourceAScans(dir.Path("a.gtf")), 0);
    EXPECT_EQ(other.ResultWidth, 7);
    // LoadSourceAScans fills the slots but leaves AScanCount alone, so a caller that needs the
    // count has to set it.
    EXPECT_EQ(other.AScanCount, 0);
    EXPECT_EQ(other.AScans[630]->Samples, rec->AScans[630]->Samples);
}

TEST(CombinatFiles, DamagedAndShortSourceFiles) {
    TempDir dir;
    std::mt19937 rng(9);
    auto rec = MakeRecord(rng);
    ASSERT_EQ(rec->SaveSourceFile(dir.Path("a.gtf")), 0);
    std::string text = ReadAll(dir.Path("a.gtf"));
    const std::size_t params = text.find("RECONSTR_STEP:");
    ASSERT_NE(params, std::string::npos);
    const std::size_t firstSample = text.find("SAFT_DELAY:");
    // SAFT_DELAY is the last parameter line; skipping its line end gives the offset of the first
    // sample.
    const std::size_t afterParams = text.find("\r\n", firstSample) + 2;

    // Ends early: the rest stays 0 and the record is complete.
    std::string shortText = text.substr(0, afterParams) + "5\r\nabc\r\n-7\r\n";
    WriteAll(dir.Path("short.gtf"), shortText);
    TCombinatDataCell back;
    ASSERT_EQ(back.LoadSourceFile(dir.Path("short.gtf")), 0);
    EXPECT_EQ(back.AScanCount, 631);
    EXPECT_EQ(back.AScans[0]->Samples[0], 5);
    EXPECT_EQ(back.AScans[0]->Samples[1], 0);  // a bad sample line gives 0
    EXPECT_EQ(back.AScans[0]->Samples[2], -7);
    EXPECT_EQ(back.AScans[0]->Samples[3], 0);
    EXPECT_EQ(back.AScans[630]->Samples[2047], 0);

    // A bad parameter line ends the read with a conversion error.
    std::string bad = text;
    bad.replace(params, std::strlen("RECONSTR_STEP:"), "RECONSTR_STEP:x");
    WriteAll(dir.Path("bad.gtf"), bad);
    TCombinatDataCell fail;
    EXPECT_THROW(fail.LoadSourceFile(dir.Path("bad.gtf")), ConversionError);
    // Nothing after the configuration.
    WriteAll(dir.Path("cut.gtf"), text.substr(0, params));
    // The same record is loaded again after a failed load, so an exception must leave it fit for
    // another attempt.
    EXPECT_THROW(fail.LoadSourceFile(dir.Path("cut.gtf")), ConversionError);

    // No configuration: an empty file and result 1.
    TCombinatDataCell empty;
    empty.CreateAScans();
    // The file is still created, so a caller has to look at the result code: the file's existence
    // does not mean that anything was saved.
    EXPECT_EQ(empty.SaveSourceFile(dir.Path("none.gtf")), 1);
    EXPECT_EQ(ReadAll(dir.Path("none.gtf")), "");
}

TEST(CombinatFiles, ResultFileRoundTripAndComposite) {
    TempDir dir;
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.LinkAScanConfigs();
    rec.Allocate(3, 2, 2.5, 10);
    rec.SlideShift = 7.25;
    rec.SAFTDelay = 4;
    // Values are written in ten-thousandths. 0.12344 becomes 1234 and reads back as 0.1234, while
    // 0.000049 and -0.00004 are below half a unit and become a plain 0 without a sign.
    rec.ResultData = {0.12344, -1.0, 0.5, 0.000049, -0.00004, 1.0};
    ASSERT_EQ(rec.SaveResultFile(dir.Path("r.rtf")), 0);
    const std::string text = ReadAll(dir.Path("r.rtf"));
    EXPECT_NE(text.find("RESULT_HEIGHT:2\r\nRESULT_WIDTH:3\r\nRESULT_WIDTH_MULTIPLE:0\r\nSAFT_DELAY:4\r\n"
                        "RECONSTR_STEP:250\r\nSLIDE_SHIFT:725\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("BASE_LENGTH:10\r\n1234\r\n-10000\r\n5000\r\n0\r\n0\r\n10000\r\n"), std::string::npos);

    TCombinatDataCell back;
    ASSERT_EQ(back.LoadResultFile(dir.Path("r.rtf")), 0);
    EXPECT_EQ(back.AScanCount, 631);
    EXPECT_EQ(back.ResultWidth, 3);
    EXPECT_DOUBLE_EQ(back.SlideShift, 7.25);
    EXPECT_EQ(back.ResultData, (std::vector<double>{0.1234, -1.0, 0.5, 0.0, 0.0, 1.0}));

    // A composite is written instead of the image and opens as a wide tomogram.
    rec.MultiWidth = 4;
    // Eight values are two rows of four: the composite uses its own width with the record's height
    // of 2. The reader then takes the composite's width as ResultWidth.
    rec.MultiData = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    ASSERT_EQ(rec.SaveResultFile(dir.Path("m.rtf")), 0);
    TCombinatDataCell wide;
    ASSERT_EQ(wide.LoadResultFile(dir.Path("m.rtf")), 0);
    EXPECT_EQ(wide.ResultWidth, 4);
    EXPECT_EQ(wide.ResultData.size(), 8u);
    EXPECT_DOUBLE_EQ(wide.ResultData[7], 0.8);

    // A missing value line ends the read with a conversion error.
    WriteAll(dir.Path("short.rtf"), text.substr(0, text.size() - 8));
    // The last line is "10000" and its line end, seven bytes. The eighth byte cut is the line feed
    // before it, so the sixth value is gone entirely and not merely shortened.
    TCombinatDataCell shortRec;
    EXPECT_THROW(shortRec.LoadResultFile(dir.Path("short.rtf")), ConversionError);
}

// A file that does not read as a tomogram is refused where it stops reading
// as one, never shown as a picture of its numbers.
TEST(CombinatFiles, AResultReaderRefusesWhatIsNotATomogram) {
    TempDir dir;
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.LinkAScanConfigs();
    rec.Allocate(3, 2, 2.5, 10);
    rec.ResultData = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    ASSERT_EQ(rec.SaveResultFile(dir.Path("r.rtf")), 0);
    const std::string text = ReadAll(dir.Path("r.rtf"));
    const std::int64_t params = kConfigTextLines + 1;  // the line of RESULT_HEIGHT
    // Walks to the start of the given line, counted from 1, and swaps the value while keeping the
    // key. A colon found past the line's end belongs to a later line, so such a line is replaced
    // whole.
    auto replaceLine = [&](std::int64_t line, const std::string& value) {
        std::string t = text;
        std::size_t at = 0;
        for (std::int64_t l = 1; l < line; ++l) at = t.find("\r\n", at) + 2;
        const std::size_t end = t.find("\r\n", at);
        const std::size_t colon = t.find(':', at);
        const std::size_t from = colon < end ? colon + 1 : at;
        return t.substr(0, from) + value + t.substr(end);
    };
    // RESULT_HEIGHT is at params, the step four lines on, the wave type six. The ten parameter
    // lines are followed by 3 × 2 = 6 values, so the first surplus value stands at params + 10 +
    // 6.
    const struct {
        const char* what;
        std::string file;
        std::int64_t line;
    } cases[] = {
        {"wave type 3", replaceLine(params + 6, "3"), params + 6},
        {"step 0", replaceLine(params + 4, "0"), params + 4},
        {"values beyond the counts", text + "17\r\n-3\r\n", params + 10 + 6},
    };
    for (const auto& c : cases) {
        WriteAll(dir.Path("bad.rtf"), c.file);
        TCombinatDataCell back;
        try {
            back.LoadResultFile(dir.Path("bad.rtf"));
            ADD_FAILURE() << c.what << ": read as a tomogram";
        } catch (const ConversionError& e) {
            // The reader may refuse with either exception, and both must point at the offending
            // line: this one by number, the other in its message.
            EXPECT_EQ(e.line(), c.line) << c.what;
            EXPECT_TRUE(e.OutOfRange()) << c.what;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    // Trailing empty lines are still the same tomogram.
    WriteAll(dir.Path("tail.rtf"), text + "\r\n");
    TCombinatDataCell tail;
    EXPECT_EQ(tail.LoadResultFile(dir.Path("tail.rtf")), 0);
}

TEST(CombinatFiles, TextCopiesByPresentation) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(3, 2, 1.0, 1);
    rec.ResultData = {0.5, -0.25, 0.0004, -1.0, 0.0015, 0.9994};
    rec.MultiWidth = 2;
    rec.MultiData = {0.1, -0.2, 0.3, -0.4};
    // Values are rounded to whole thousandths: 0.0015 gives 2 and 0.0004 gives 0. Type 2 keeps the
    // sign, types 0 and 3 drop it. Type 3 has no composite text and type 4 has no text at all.
    struct { int type; const char* image; const char* multi; } cases[] = {
        {2, "500\t-250\t0\n-1000\t2\t999\n", "100\t-200\n300\t-400\n"},
        {0, "500\t250\t0\n1000\t2\t999\n", "100\t200\n300\t400\n"},
        {3, "500\t250\t0\n1000\t2\t999\n", ""},
        {4, "", ""},
    };
    for (auto cs : cases) {
        rec.Config->GEN_SIGNAL_TYPE = cs.type;
        EXPECT_EQ(rec.CopyImageText(), cs.image) << cs.type;
        EXPECT_EQ(rec.CopyMultiText(), cs.multi) << cs.type;
    }
}

TEST(CombinatFiles, RawBinaryExport) {
    TempDir dir;
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.AScans[0]->Samples[0] = 1234;  // slot 0 is not written
    // Only the low 16 bits are written: 70000 - 65536 = 4464, which is 0x1170. The flag chooses
    // the byte order: false puts the high byte 11 first, true the low byte 70.
    rec.AScans[1]->Samples[0] = 70000;
    rec.AScans[1]->Samples[1] = -1;
    rec.AScans[630]->Samples[2047] = 0x0102;
    rec.ExportRawBinary(dir.Path("a.lbv"), false);
    rec.ExportRawBinary(dir.Path("b.lbv"), true);
    const std::string a = ReadAll(dir.Path("a.lbv")), b = ReadAll(dir.Path("b.lbv"));
    // 630 slots of 2048 samples at two bytes each make 2580480 bytes.
    ASSERT_EQ(a.size(), 2580480u);
    ASSERT_EQ(b.size(), 2580480u);
    EXPECT_EQ(a.substr(0, 4), std::string("\x11\x70\xFF\xFF", 4));
    EXPECT_EQ(b.substr(0, 4), std::string("\x70\x11\xFF\xFF", 4));
    EXPECT_EQ(a.substr(a.size() - 2), std::string("\x01\x02", 2));
    TCombinatDataCell none;
    // A record without A-scans writes nothing, not even an empty file.
    none.ExportRawBinary(dir.Path("c.lbv"), false);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("c.lbv")));
}

TEST(CombinatRecord, CopyFromAndAllocate) {
    std::mt19937 rng(11);
    auto src = MakeRecord(rng);
    src->Allocate(20, 10, 2.0, 7);
    src->WaveType = 1;
    src->BuildDiagram();
    src->SlideShift = 3.5;
    src->SAFTDelay = 9;
    src->LongitWaveVelocity = 3000;
    src->TransvWaveVelocity = 1800;
    src->ResultData[5] = 0.7;
    src->Config->GEN_SIGNAL_TYPE = 2;
    TCombinatDataCell dst;
    // The target has no A-scans, configuration or arrays yet; CopyFrom creates them at the
    // source's sizes.
    dst.CopyFrom(*src);
    EXPECT_EQ(dst.AScanCount, 631);
    EXPECT_EQ(dst.ResultWidth, 20);
    EXPECT_EQ(dst.ResultHeight, 10);
    EXPECT_EQ(dst.BaseLength, 7);
    EXPECT_EQ(dst.SummData.size(), 20u * 10u * 7u);
    EXPECT_EQ(dst.ResultData[5], 0.0);  // results are recomputed, not copied
    EXPECT_EQ(std::memcmp(dst.Diagram, src->Diagram, sizeof dst.Diagram), 0);
    EXPECT_EQ(dst.SAFTDelay, 9);
    EXPECT_EQ(dst.SlideShift, 3.5);
    EXPECT_EQ(dst.Config->GEN_SIGNAL_TYPE, 2);
    // The configuration is copied, not shared, so editing one record leaves the other as it was.
    // The copied A-scans must point at the new one, as checked below.
    EXPECT_NE(dst.Config, src->Config);
    EXPECT_EQ(dst.AScans[77]->Samples, src->AScans[77]->Samples);
    EXPECT_EQ(dst.AScans[77]->Config, dst.Config);

    // A base length above 200 is held to 200; sums kept when sizes stay.
    dst.Allocate(20, 10, 2.0, 7);
    dst.SummData[3] = 42;
    dst.Allocate(20, 10, 2.0, 7);
    EXPECT_EQ(dst.SummData[3], 42);
    dst.Allocate(2, 2, 1.0, 250);
    EXPECT_EQ(dst.BaseLength, 200);
    // Sizes that cannot be sane are refused, the record keeps its arrays.
    EXPECT_THROW(dst.Allocate(65535, 65535, 1.0, 200), MemoryLimitError);
    // The refused request would need 65535 × 65535 × 200 sums of four bytes, over three terabytes.
    // The check has to come before any field changes, or the base length would no longer match the
    // arrays.
    EXPECT_EQ(dst.BaseLength, 200);

    dst.FreeArrays();
    EXPECT_EQ(dst.BaseLength, 0);
    EXPECT_TRUE(dst.SummData.empty());
    // FreeAScans also drops the configuration, so EnsureConfig is needed again before the record
    // is used.
    dst.FreeAScans();
    EXPECT_TRUE(dst.AScans.empty());
    EXPECT_EQ(dst.Config, nullptr);
}

}  // namespace
}  // namespace calderix

namespace calderix {
namespace {

// Pair signals of one point reflector at lateral x, plane v = 0, depth z.
void PointReflector(TCombinatDataCell& rec, double x, double z, double velocity) {
    const auto& pos = ElementPositions();
    for (int k = 0; k < kPairCount; ++k) {
        auto path = [&](int e) {
            // Element positions are in grid units of 20 mm. The reflector lies in plane 0, so the
            // element's own v offset is the whole distance across the plane.
            const double du = x - pos[e].u * 20.0, dv = pos[e].v * 20.0;
            return std::sqrt(du * du + dv * dv + z * z);
        };
        // Millimetres divided by m/s and multiplied by 1000 give microseconds, and one sample is
        // one microsecond.
        const double t = (path(rec.FirstElements[k]) + path(rec.SecondElements[k])) / velocity * 1000.0;
        const int i = static_cast<int>(std::lround(t));
        auto& s = rec.AScans[k]->Samples;
        s[i] = 400;
        // The pulse is three samples wide, so rounding the arrival time still leaves signal next
        // to the peak. For the 60 mm depth used below, the path is at least 120 mm, or 40 µs at
        // 3000 m/s, so i - 1 stays inside the array.
        s[i - 1] = s[i + 1] = 200;
    }
}

TEST(CombinatReconstruction, PointReflectorIsTheBrightestPixel) {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.Config->ASCAN_PIXEL_LENGTH = 2048;
    rec.LinkAScanConfigs();
    rec.AScanCount = kCombinatSlots;
    PointReflector(rec, 10.0, 60.0, 3000.0);
    rec.WaveType = 2;
    // This is the only velocity set, and CanReconstruct must still hold: wave type 2 takes its
    // travel times from the transverse velocity.
    rec.TransvWaveVelocity = 3000;
    rec.ResultWidth = 40;
    rec.ResultHeight = 40;
    rec.ReconstrStep = 2.5;
    rec.BaseLength = 1;
    ASSERT_TRUE(rec.CanReconstruct());
    rec.RunReconstruction(kMeasureEnergy);
    const auto it = std::max_element(rec.ResultData.begin(), rec.ResultData.end());
    const auto p = static_cast<int>(it - rec.ResultData.begin());
    EXPECT_EQ(*it, 1.0);
    EXPECT_EQ(p / 40, 24);      // 60 mm / 2.5 mm
    EXPECT_EQ(p % 40, 20 + 4);  // 10 mm right of the centre
}

}  // namespace

TEST(CombinatReconstruction, RunStepsGiveTheSameTomogramAllAtOnceAndPairByPair) {
    std::mt19937 rng(7);
    auto whole = MakeRecord(rng, 2000);
    whole->LongitWaveVelocity = 4000;
    whole->TransvWaveVelocity = 2400;
    whole->SAFTDelay = 3;
    whole->SlideShift = 5.0;
    whole->Allocate(8, 6, 6.0, 20);
    auto paired = std::make_unique<TCombinatDataCell>();
    paired->CreateAScans();
    paired->EnsureConfig(whole->Config.get());
    paired->CopyFrom(*whole);
    paired->LinkAScanConfigs();
    paired->Allocate(8, 6, 6.0, 20);

    std::atomic<int> rows{0};
    SaftRunControl control;
    // The control holds pointers to the caller's atomics, so these must outlive the run.
    control.rowsDone = &rows;
    ReconstructionSteps steps;
    steps.measure = kMeasureCovariation;
    ASSERT_TRUE(RunReconstructionSteps(*whole, steps, control));
    EXPECT_EQ(rows.load(), 5);  // rows 1..height − 1

    steps.pairByPair = true;
    int lastPair = 0, images = 0;
    steps.pairDone = [&](int n) { lastPair = n; };
    steps.interimImage = [&](const std::vector<double>&) { ++images; };
    rows = 0;
    ASSERT_TRUE(RunReconstructionSteps(*paired, steps, control));
    EXPECT_EQ(lastPair, kPairCount);
    EXPECT_EQ(images, kPairCount / 10);
    EXPECT_EQ(rows.load(), 0);  // the pairs are counted, not the rows
    // Both ways add the same integer sums, so the images must agree exactly, not just within a
    // tolerance.
    EXPECT_EQ(paired->ResultData, whole->ResultData);
    EXPECT_GT(*std::max_element(whole->ResultData.begin(), whole->ResultData.end()), 0.0);

    // A run told to stop says so and stops.
    std::atomic<bool> cancel{true};
    control.cancel = &cancel;
    lastPair = 0;
    // The flag is already set when the run begins, so not one pair may be reported. The call after
    // it checks that the run over whole rows obeys the same flag.
    EXPECT_FALSE(RunReconstructionSteps(*paired, steps, control));
    EXPECT_EQ(lastPair, 0);
    steps.pairByPair = false;
    EXPECT_FALSE(RunReconstructionSteps(*whole, steps, control));
}

}  // namespace calderix
