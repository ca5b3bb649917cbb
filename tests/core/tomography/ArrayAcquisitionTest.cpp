// The array acquisition sequence under faults: slot k holds pair k's reading
// of this acquisition or nothing, named as a gap; a re-acquisition never keeps
// a reading of the one before; no acquisition with a gap counts as complete.
// The sweeps put a fault at every transfer of an acquisition, first against an
// instrument model of this file (every n, in a fraction of a second), then
// against the simulated instrument through the device link (the transfers
// around every boundary).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/common/Errors.h"
#include "core/device/PetravoxUSB.h"
#include "core/tomography/CombinatDataCell.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

namespace calderix {
namespace {

using test::TempDir;

// ---- An instrument model behind the sequence's two reads ------------------------

enum class Fault {
    None,
    FailSend,            // the command never reaches the instrument: it stays at its reading
    FailReceiveLost,     // the reading was sent and lost: the instrument is one further
    FailReceiveKept,     // the reading was not sent: the instrument stays
    Unplug,              // this transfer and every one after it fail
};

// Each read is two transfers (command, data), counted from 1. A reading carries
// its acquisition and pair in its first two samples; configuration 0 puts
// the instrument back at reading 0.
struct ModelInstrument {
    Fault fault = Fault::None;
    long at = 0;        // the transfer that fails
    int tag = 1;        // the acquisition the readings belong to
    long transfers = 0;
    int reading = 0;
    std::uint16_t velocity = 4000;
    bool unplugged = false;

    // 0, or the failing transfer's kind: 1 send, 2 receive.
    int Transfer() {
        ++transfers;
        if (unplugged) return 1;
        if (fault == Fault::Unplug && transfers >= at) {
            unplugged = true;
            return 1;
        }
        return transfers == at ? 1 + static_cast<int>(transfers % 2 == 0) : 0;
    }
    int Read(bool& advance) {
        advance = true;
        const int send = Transfer();
        const int receive = Transfer();
        if (send) {
            advance = false;
            return 5;
        }
        if (receive) {
            advance = fault == Fault::FailReceiveLost;
            return 5;
        }
        return 0;
    }
    int ReadConfig(TPetravoxConfigCell& c) {
        bool advance;
        const int r = Read(advance);
        if (r == 0 || advance) reading = 0;
        if (r != 0) return r;
        c.SetDefaults(0);
        c.OBJ_USONIC_VELOCITY = velocity;
        return 0;
    }
    int ReadAScan(TSingleAScanDataCell& a) {
        bool advance;
        const int r = Read(advance);
        if (advance) {
            if (r == 0) {
                // Its acquisition, its pair, and a mark at the end of the slot.
                a.Samples[0] = tag;
                a.Samples[1] = reading;
                a.Samples[a.Samples.size() - 1] = 7;
            }
            reading = (reading + 1) % kCombinatSlots;
        }
        return r;
    }
    TCombinatAcquisition Sequence() {
        return TCombinatAcquisition([this](TPetravoxConfigCell& c) { return ReadConfig(c); },
                                    [this](TSingleAScanDataCell& a) { return ReadAScan(a); });
    }
};

// Every slot holds its own pair's reading of acquisition `tag`, or is an
// empty slot named as a gap; the state says complete exactly when no slot is
// a gap. Returns a description of the first slot that breaks this.
std::optional<std::string> MisplacedSlot(const TCombinatDataCell& rec, int tag) {
    for (int k = 0; k < kCombinatSlots; ++k) {
        const auto s = rec.SlotSamples(k);
        if (rec.NotAcquired.test(static_cast<std::size_t>(k))) {
            if (std::any_of(s.begin(), s.end(), [](std::int32_t v) { return v != 0; }))
                return "gap slot " + std::to_string(k) + " holds samples";
        } else if (s[0] != tag || s[1] != k) {
            return "slot " + std::to_string(k) + " holds reading " + std::to_string(s[1]) + " of acquisition " +
                   std::to_string(s[0]);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Misplaced(const TCombinatDataCell& rec, int tag) {
    if (auto wrong = MisplacedSlot(rec, tag)) return wrong;
    const bool complete = rec.Acquisition.state == AcquisitionState::Complete;
    if (complete != rec.NotAcquired.none()) return std::string("the state does not match the gaps");
    if (complete != rec.IsComplete()) return std::string("IsComplete does not match the state");
    if (rec.Acquisition.state == AcquisitionState::Acquiring) return std::string("still acquiring");
    if (!complete && rec.Acquisition.message.empty()) return std::string("an incomplete acquisition says nothing");
    return std::nullopt;
}

TCombinatDataCell FreshRecord() {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.ResultWidth = 30;
    rec.ResultHeight = 20;
    rec.ReconstrStep = 2.0;
    rec.BaseLength = 3;
    return rec;
}

void RunToEnd(TCombinatAcquisition& seq, TCombinatDataCell& rec, bool fresh) {
    if (fresh ? seq.Start(rec) : seq.Restart(rec)) {
        int ticks = 0;
        while (!seq.Tick(rec)) ASSERT_LT(++ticks, 10 * kCombinatSlots);
    }
}

// Two transfers a reading: one configuration read and 631 readings, and as
// many again for the restarts a fault causes.
constexpr long kTransfersOfAnAcquisition = 2 * (1 + kCombinatSlots);

TEST(ArrayAcquisition, AFaultAtEveryTransferNeverPutsAReadingInAnotherSlot) {
    const Fault kinds[] = {Fault::FailSend, Fault::FailReceiveLost, Fault::FailReceiveKept, Fault::Unplug};
    for (const Fault kind : kinds) {
        int completes = 0, incompletes = 0, noConfig = 0;
        TCombinatDataCell rec = FreshRecord();  // one record for the sweep: each start empties its slots
        for (long n = 1; n <= kTransfersOfAnAcquisition + 4; ++n) {
            // Each run's readings carry a tag of their own: none of an earlier run may stay.
            const int tag = static_cast<int>(n) + 1;
            ModelInstrument instrument{.fault = kind, .at = n, .tag = tag};
            TCombinatAcquisition seq = instrument.Sequence();
            rec.Acquisition = {};
            RunToEnd(seq, rec, true);
            const auto wrong = rec.Acquisition.state == AcquisitionState::NoConfiguration ? std::nullopt
                                                                                          : Misplaced(rec, tag);
            ASSERT_FALSE(wrong) << "fault " << int(kind) << " at transfer " << n << ": " << *wrong;
            switch (rec.Acquisition.state) {
                case AcquisitionState::Complete: ++completes; break;
                case AcquisitionState::Incomplete: ++incompletes; break;
                case AcquisitionState::NoConfiguration: ++noConfig; break;
                default: FAIL() << "state " << int(rec.Acquisition.state);
            }
            if (rec.Acquisition.state == AcquisitionState::NoConfiguration) {
                EXPECT_LE(n, 2) << "only the first configuration read leaves no acquisition";
                EXPECT_EQ(rec.AScanCount, 0);
                EXPECT_TRUE(std::all_of(rec.AScans.begin(), rec.AScans.end(),
                                        [](const auto& a) { return a->Samples[0] == 0 && a->Samples[1] == 0; }));
            }
        }
        // A single failed transfer is made good by beginning again; an
        // instrument that has gone leaves the readings taken before it went.
        if (kind == Fault::Unplug) {
            EXPECT_EQ(completes, 4) << "only faults after the last reading leave it complete";
            EXPECT_EQ(noConfig, 2);
        } else {
            EXPECT_EQ(incompletes, 0) << int(kind);
            EXPECT_EQ(noConfig, 2) << int(kind);
        }
    }
}

TEST(ArrayAcquisition, AReAcquisitionThatFailsNeverKeepsThePreviousReadings) {
    for (const Fault kind : {Fault::FailReceiveLost, Fault::Unplug}) {
        for (long n = 1; n <= kTransfersOfAnAcquisition; n += 7) {
            ModelInstrument instrument;
            TCombinatAcquisition seq = instrument.Sequence();
            TCombinatDataCell rec = FreshRecord();
            RunToEnd(seq, rec, true);
            ASSERT_EQ(rec.Acquisition.state, AcquisitionState::Complete);
            rec.LongitWaveVelocity = 5000;  // edited in the window: a re-acquisition keeps it
            // The probe moved: the next acquisition's readings carry tag 2.
            instrument.tag = 2;
            instrument.fault = kind;
            instrument.at = instrument.transfers + n;
            RunToEnd(seq, rec, false);
            if (rec.Acquisition.state == AcquisitionState::NoConfiguration) {
                // It never began: the previous acquisition stays whole.
                EXPECT_FALSE(MisplacedSlot(rec, 1)) << n;
                EXPECT_TRUE(rec.IsComplete());
                continue;
            }
            const auto wrong = Misplaced(rec, 2);
            ASSERT_FALSE(wrong) << "fault " << int(kind) << " at transfer " << n << " of the re-acquisition: " << *wrong;
            EXPECT_EQ(rec.LongitWaveVelocity, 5000);
        }
    }
}

TEST(ArrayAcquisition, RestartsAreFewThenTheAcquisitionStopsWithItsGapsNamed) {
    // Every tenth reading fails: each new start gets no further than the first.
    int reads = 0, configReads = 0;
    TCombinatAcquisition seq(
        [&](TPetravoxConfigCell& c) {
            ++configReads;
            c.SetDefaults(0);
            c.OBJ_USONIC_VELOCITY = 3210;
            return 0;
        },
        [&](TSingleAScanDataCell& a) {
            if (++reads % 10 == 0) return 5;
            a.Samples.fill(reads);
            return 0;
        });
    TCombinatDataCell rec = FreshRecord();
    RunToEnd(seq, rec, true);
    EXPECT_EQ(rec.Acquisition.state, AcquisitionState::Incomplete);
    EXPECT_EQ(rec.Acquisition.restarts, TCombinatAcquisition::kMaxRestarts);
    EXPECT_EQ(configReads, 1 + TCombinatAcquisition::kMaxRestarts);
    EXPECT_EQ(rec.AScanCount, 9);
    EXPECT_EQ(SlotRangesText(rec.NotAcquired), "9-630");
    EXPECT_NE(rec.Acquisition.message.find("9-630"), std::string::npos) << rec.Acquisition.message;
    EXPECT_FALSE(rec.IsComplete());
    EXPECT_FALSE(rec.CanReconstruct());
    EXPECT_TRUE(seq.Tick(rec));  // ended: nothing more is read
    EXPECT_EQ(reads, 40);
}

TEST(ArrayAcquisition, CompletesOnceWithTheArraysAndTheHook) {
    int reads = 0, hooks = 0;
    TCombinatAcquisition seq(
        [&](TPetravoxConfigCell& c) {
            c.SetDefaults(0);
            c.OBJ_USONIC_VELOCITY = 3210;
            c.ASCAN_PIXEL_LENGTH = 1024;
            return 0;
        },
        [&](TSingleAScanDataCell& a) {
            ++reads;
            if (reads == 8) return 1;  // refused as busy: nothing was asked, the slot is read next time
            a.Samples.fill(reads);
            return 0;
        },
        [&](TCombinatDataCell& r) {
            ++hooks;
            EXPECT_TRUE(r.IsComplete());
        });
    TCombinatDataCell rec = FreshRecord();
    ASSERT_TRUE(seq.Start(rec));
    EXPECT_EQ(rec.AScanCount, 1);
    EXPECT_EQ(rec.Config->ASCAN_PIXEL_LENGTH, 2048);
    EXPECT_EQ(rec.LongitWaveVelocity, 3210);
    EXPECT_EQ(rec.TransvWaveVelocity, 3210);
    int ticks = 0;
    while (!seq.Tick(rec)) ASSERT_LT(++ticks, 700);
    EXPECT_EQ(rec.Acquisition.state, AcquisitionState::Complete);
    EXPECT_EQ(rec.Acquisition.restarts, 0);
    EXPECT_EQ(reads, 632);
    EXPECT_EQ(rec.AScans[7]->Samples[0], 9);
    EXPECT_EQ(rec.SummData.size(), 30u * 20u * 3u);  // prepared on completion
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(seq.Tick(rec));
    EXPECT_EQ(hooks, 1);
}

TEST(ArrayAcquisition, WithoutTheConfigurationThereIsNoAcquisition) {
    // An erased working configuration (defaults, code 2) is no configuration either.
    for (const int code : {5, 2}) {
        TCombinatAcquisition seq([&](TPetravoxConfigCell&) { return code; },
                                 [](TSingleAScanDataCell&) -> int { throw std::logic_error("read without configuration"); });
        TCombinatDataCell rec = FreshRecord();
        rec.Config->OBJ_USONIC_VELOCITY = 1234;
        EXPECT_FALSE(seq.Start(rec));
        EXPECT_EQ(rec.Acquisition.state, AcquisitionState::NoConfiguration);
        EXPECT_FALSE(rec.Acquisition.message.empty());
        EXPECT_EQ(rec.LongitWaveVelocity, 0);
        EXPECT_EQ(rec.Config->OBJ_USONIC_VELOCITY, 1234);
        EXPECT_TRUE(seq.Tick(rec));
    }
}

TEST(ArrayAcquisition, AConfigurationChangedBetweenStartsEmptiesTheSlots) {
    ModelInstrument instrument{.fault = Fault::FailReceiveLost, .at = 2 + 2 * 300};
    int configReads = 0;
    TCombinatAcquisition seq(
        [&](TPetravoxConfigCell& c) {
            if (++configReads == 2) instrument.velocity = 4500;  // changed on the instrument meanwhile
            return instrument.ReadConfig(c);
        },
        [&](TSingleAScanDataCell& a) { return instrument.ReadAScan(a); });
    TCombinatDataCell rec = FreshRecord();
    ASSERT_TRUE(seq.Start(rec));
    // Stop in the second pass, before it catches up with the first one.
    while (!seq.Tick(rec) && rec.Acquisition.restarts == 0) {
    }
    for (int i = 0; i < 10; ++i) seq.Tick(rec);
    seq.Abandon(rec, "Stopped by the test.");
    EXPECT_EQ(rec.Config->OBJ_USONIC_VELOCITY, 4500);
    EXPECT_EQ(rec.AScanCount, 10);
    EXPECT_EQ(SlotRangesText(rec.NotAcquired), "10-630");
    EXPECT_FALSE(Misplaced(rec, 1));
}

// ---- Gaps in the source file ---------------------------------------------------------

TEST(ArrayAcquisition, GapsAreNamedInTheSourceFileAndRefusedAsASource) {
    TempDir dir;
    TCombinatDataCell rec = FreshRecord();
    rec.AScanCount = kCombinatSlots;
    for (int k = 0; k < 298; ++k) rec.SlotSamples(k)[5] = k + 1;
    for (int k = 298; k < kCombinatSlots; ++k) rec.NotAcquired.set(static_cast<std::size_t>(k));
    rec.NotAcquired.set(3);
    rec.SlotSamples(3)[5] = 0;
    ASSERT_EQ(rec.SaveSourceFile(dir.Path("gap.gtf")), 0);
    const std::string bytes = test::ReadAll(dir.Path("gap.gtf"));
    EXPECT_TRUE(bytes.ends_with("0\r\nNOT_ACQUIRED:3,298-630\r\n")) << bytes.substr(bytes.size() - 60);

    TCombinatDataCell back;
    bool all = false;
    ASSERT_EQ(back.LoadSourceFile(dir.Path("gap.gtf"), &all), 0);
    EXPECT_TRUE(all);
    EXPECT_EQ(back.NotAcquired, rec.NotAcquired);
    EXPECT_EQ(back.SlotSamples(297)[5], 298);
    EXPECT_FALSE(back.IsComplete());
    EXPECT_FALSE(back.CanReconstruct());
    try {
        RequireCompleteSource(back, dir.Path("gap.gtf"));
        ADD_FAILURE() << "a source with gaps was accepted";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("3, 298-630"), std::string::npos) << e.what();
    }
    // A complete acquisition has no such line and reads as complete.
    rec.NotAcquired.reset();
    ASSERT_EQ(rec.SaveSourceFile(dir.Path("whole.gtf")), 0);
    EXPECT_EQ(test::ReadAll(dir.Path("whole.gtf")).find("NOT_ACQUIRED"), std::string::npos);
    ASSERT_EQ(back.LoadSourceFile(dir.Path("whole.gtf")), 0);
    EXPECT_TRUE(back.IsComplete());
    EXPECT_NO_THROW(RequireCompleteSource(back, "whole.gtf"));
    // A damaged list is named, not taken as no gaps.
    test::WriteAll(dir.Path("bad.gtf"), bytes.substr(0, bytes.rfind("NOT_ACQUIRED")) + "NOT_ACQUIRED:3,700\r\n");
    EXPECT_THROW(back.LoadSourceFile(dir.Path("bad.gtf")), FormatError);
}

TEST(ArrayAcquisition, SlotRangesReadBackAsWritten) {
    const struct {
        const char* text;
        std::size_t count;
    } cases[] = {{"0", 1}, {"630", 1}, {"3,17-20,298-630", 338}, {"0-630", 631}};
    for (const auto& c : cases) {
        const SlotSet s = ParseSlotRanges(c.text);
        EXPECT_EQ(s.count(), c.count) << c.text;
        EXPECT_EQ(SlotRangesText(s), c.text);
    }
    for (const char* bad : {"", "x", "1-", "5-3", "631", "-1", "1,,2"})
        EXPECT_THROW(ParseSlotRanges(bad), std::invalid_argument) << bad;
}

// ---- Against the simulated instrument, through the device link -----------------------

// The simulator's faults (its README): a failed send or receive at the n-th
// transfer of its kind, an unplug at the n-th transfer, and the warning status
// 8 that still carries the data.
TEST(ArrayAcquisition, SimulatedInstrumentFaultsLeaveEverySlotItsOwnPairOrAGap) {
    test::SimulatedInstrument sim;
    test::RecordingNotifier notifier;
    test::RecordingProgress progress;
    TPetravoxUSB link(notifier, progress);
    link.SetTransportPath(test::SimulatedInstrument::LibraryPath());
    link.SetSleep([](int) {});
    ASSERT_EQ(link.Connect(), 0);
    TCombinatAcquisition seq([&](TPetravoxConfigCell& c) { return int(link.ReadConfiguration(&c, 0)); },
                             [&](TSingleAScanDataCell& a) { return int(link.ReadCurrentAScan(&a)); });
    TCombinatDataCell reference = FreshRecord();
    RunToEnd(seq, reference, true);
    ASSERT_EQ(reference.Acquisition.state, AcquisitionState::Complete);

    // Sends and receives of one acquisition each count 632 (configuration and
    // readings); transfers of every kind 1264.
    const long around[] = {1, 2, 3, 4, 299, 300, 301, 631, 632, 633};
    const long aroundTransfers[] = {1, 2, 3, 4, 5, 599, 600, 601, 1262, 1263, 1264, 1265};
    struct Kind {
        const char* control;
        std::span<const long> at;
        bool completes;  // a single fault of this kind is made good
    } kinds[] = {
        {"fail-send %ld", around, true},
        {"fail-receive %ld", around, true},
        {"fail-send %ld 8", around, true},
        {"fail-receive %ld 8", around, true},
        {"fail-receive %ld 3", around, true},
        {"unplug %ld", aroundTransfers, false},
    };
    for (const auto& kind : kinds) {
        for (const long n : kind.at) {
            ASSERT_EQ(link.Connect(), 0);  // plugs an unplugged instrument back in
            sim.Control("clear-faults");
            char command[64];
            std::snprintf(command, sizeof command, kind.control, n);
            sim.Control(command);
            TCombinatDataCell rec = FreshRecord();
            RunToEnd(seq, rec, true);
            const std::string where = std::string(command);
            ASSERT_NE(rec.Acquisition.state, AcquisitionState::Acquiring) << where;
            if (rec.Acquisition.state == AcquisitionState::NoConfiguration) {
                EXPECT_LE(n, 2) << where;
                continue;
            }
            for (int k = 0; k < kCombinatSlots; ++k) {
                const auto got = rec.SlotSamples(k);
                const bool gap = rec.NotAcquired.test(static_cast<std::size_t>(k));
                const bool own = std::equal(got.begin(), got.end(), reference.SlotSamples(k).begin());
                const bool empty = std::all_of(got.begin(), got.end(), [](std::int32_t v) { return v == 0; });
                ASSERT_TRUE(gap ? empty : own) << where << ": slot " << k;
            }
            EXPECT_EQ(rec.Acquisition.state == AcquisitionState::Complete, rec.NotAcquired.none()) << where;
            if (kind.completes) EXPECT_EQ(rec.Acquisition.state, AcquisitionState::Complete) << where;
        }
    }
    sim.Control("clear-faults");
    link.Disconnect();
}

}  // namespace
}  // namespace calderix
