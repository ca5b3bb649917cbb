// The acquisition sequence of the array probe, and the gap lists of
// acquisitions that stopped short.
#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/common/Errors.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

// Joins neighbouring slots into runs: slots 0, 1, 2 and 5 with the separator ", " give "0-2, 5".
// An empty set gives an empty text.
std::string SlotRangesText(const SlotSet& slots, const char* separator) {
    std::string out;
    for (int k = 0; k < kCombinatSlots;) {
        if (!slots.test(static_cast<std::size_t>(k))) {
            ++k;
            continue;
        }
        int last = k;
        while (last + 1 < kCombinatSlots && slots.test(static_cast<std::size_t>(last + 1))) ++last;
        if (!out.empty()) out += separator;
        out += std::to_string(k);
        if (last > k) out += "-" + std::to_string(last);
        k = last + 1;
    }
    return out;
}

// Reads back what SlotRangesText writes with a comma separator: "0-2, 5" sets slots 0, 1, 2 and 5.
// Repeated or overlapping items merge, while an empty list, an empty item or a slot out of range
// throws.
SlotSet ParseSlotRanges(std::string_view text) {
    SlotSet slots;
    auto number = [&](std::string_view t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        int v = -1;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // The end-pointer test refuses trailing characters, so "3x" fails, and so does "3-5-7",
        // whose second part "5-7" stops at the dash.
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 0 || v >= kCombinatSlots)
            throw std::invalid_argument("'" + std::string(t) + "' is not a slot 0 to " +
                                        std::to_string(kCombinatSlots - 1));
        return v;
    };
    if (text.empty()) throw std::invalid_argument("no slots are listed");
    while (true) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const auto dash = item.find('-');
        const int first = number(item.substr(0, dash));
        const int last = dash == std::string_view::npos ? first : number(item.substr(dash + 1));
        if (last < first) throw std::invalid_argument("'" + std::string(item) + "' is not a range of slots");
        for (int k = first; k <= last; ++k) slots.set(static_cast<std::size_t>(k));
        // With a comma found the loop goes on even if nothing follows it, so "1,2," throws on its
        // empty last item.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return slots;
}

void RequireCompleteSource(const TCombinatDataCell& record, const std::string& fileName) {
    if (record.NotAcquired.none()) return;
    throw FileError(fileName, "Incomplete array acquisition: slots " + SlotRangesText(record.NotAcquired, ", ") +
                                  " hold no reading (acquire it again)");
}

namespace {

std::string ReadingText(int slot) { return "the reading of slot " + std::to_string(slot); }

}  // namespace

bool TCombinatAcquisition::ReadConfig(TCombinatDataCell&, TPetravoxConfigCell& into) {
    // Only the instrument's own configuration will do: defaults put in the
    // place of an erased or unread page would be made up.
    if (readConfig_(into) != 0) return false;
    // Whatever length the instrument reports is replaced, so every acquisition works with
    // kCombinatSamples per trace.
    into.ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(kCombinatSamples);
    return true;
}

// Shared by Start and Restart. Returns true while the sequence is under way, also when the first
// reading was refused as busy, and false when the configuration or the first reading ended it.
bool TCombinatAcquisition::Begin(TCombinatDataCell& record, bool fresh) {
    TPetravoxConfigCell config;
    config.SetDefaults(0);
    if (!ReadConfig(record, config)) {
        // Nothing of the record changes: a re-acquisition that cannot begin
        // leaves the previous acquisition whole.
        record.Acquisition.state = AcquisitionState::NoConfiguration;
        record.Acquisition.failedReadings = 1;
        record.Acquisition.message =
            "The instrument's working configuration could not be read, so there is no acquisition: nothing was "
            "acquired.";
        return false;
    }
    if (record.AScans.size() != static_cast<std::size_t>(kCombinatSlots)) record.CreateAScans();
    record.EnsureConfig(&config);
    // Only Start takes the wave velocities from the instrument; Restart keeps those already in the
    // record.
    if (fresh) {
        record.LongitWaveVelocity = record.Config->OBJ_USONIC_VELOCITY;
        record.TransvWaveVelocity = record.Config->OBJ_USONIC_VELOCITY;
    }
    record.LinkAScanConfigs();
    // Empty slots: what this acquisition does not read is empty, never old.
    record.ClearAScans();
    // Every slot counts as missing until its reading succeeds, so the gap list is right wherever
    // the sequence stops.
    record.NotAcquired.set();
    record.AScanCount = 0;
    record.Acquisition = {AcquisitionState::Acquiring, 0, 0, {}};
    // Takes the first reading at once. It must follow the set-up above, because Tick does nothing
    // unless the state is Acquiring and picks its slot from AScanCount.
    Tick(record);
    return record.Acquisition.state == AcquisitionState::Acquiring ||
           record.Acquisition.state == AcquisitionState::Complete;
}

bool TCombinatAcquisition::Start(TCombinatDataCell& record) { return Begin(record, true); }

bool TCombinatAcquisition::Restart(TCombinatDataCell& record) { return Begin(record, false); }

// The count is taken from the gaps because AScanCount restarts at 0 with each new pass. If the
// first pass read slots 0 to 9 and the second failed at slot 3, the record still holds 10 readings
// in step.
void TCombinatAcquisition::Stop(TCombinatDataCell& record, AcquisitionState state, std::string message) {
    // The slots read in step form the front of the record; the count says how
    // many, the gaps which are missing.
    int filled = 0;
    while (filled < kCombinatSlots && !record.NotAcquired.test(static_cast<std::size_t>(filled))) ++filled;
    record.AScanCount = static_cast<std::int16_t>(filled);
    record.Acquisition.state = state;
    record.Acquisition.message = std::move(message);
}

void TCombinatAcquisition::Abandon(TCombinatDataCell& record, const std::string& why) {
    // A sequence that has already ended keeps its state and message.
    if (record.Acquisition.state != AcquisitionState::Acquiring) return;
    Stop(record, AcquisitionState::Incomplete,
         why + (why.empty() ? "" : " ") + "Slots " + SlotRangesText(record.NotAcquired, ", ") + " hold no reading.");
}

void TCombinatAcquisition::Complete(TCombinatDataCell& record) {
    record.Acquisition.state = AcquisitionState::Complete;
    record.Acquisition.message.clear();
    // Comes before the callback, so that onComplete_ gets a record whose result is already
    // allocated.
    record.Allocate(record.ResultWidth, record.ResultHeight, record.ReconstrStep, record.BaseLength);
    if (onComplete_) onComplete_(record);
}

// Begins the whole sequence again from slot 0 after a failed reading, or ends it as Incomplete
// when the new starts are used up or the configuration cannot be read.
void TCombinatAcquisition::BeginAgain(TCombinatDataCell& record, int failedSlot) {
    AcquisitionStatus& st = record.Acquisition;
    const std::string failed = "The acquisition stopped: " + ReadingText(failedSlot) + " failed";
    // Tested before counting, so kMaxRestarts new starts are made and the next failure ends the
    // sequence.
    if (st.restarts >= kMaxRestarts) {
        Stop(record, AcquisitionState::Incomplete,
             failed + " after " + std::to_string(st.restarts) + " new starts of the sequence. Slots " +
                 SlotRangesText(record.NotAcquired, ", ") + " hold no reading.");
        return;
    }
    ++st.restarts;
    TPetravoxConfigCell config;
    config.SetDefaults(0);
    // Needed even when the configuration has not changed, since this read is what returns the
    // instrument to its first reading.
    if (!ReadConfig(record, config)) {
        ++st.failedReadings;
        Stop(record, AcquisitionState::Incomplete,
             failed + ", and the instrument's configuration could not be read again to begin the sequence anew. "
                      "Slots " +
                 SlotRangesText(record.NotAcquired, ", ") + " hold no reading.");
        return;
    }
    // Readings taken under another configuration (changed on the instrument
    // meanwhile) are not of this acquisition.
    if (config.DevicePage() != record.Config->DevicePage()) {
        // With an unchanged page this is skipped: readings of the earlier pass stay, their gaps
        // stay closed, and the new pass reads over them.
        record.EnsureConfig(&config);
        record.LinkAScanConfigs();
        record.ClearAScans();
        record.NotAcquired.set();
    }
    // Reading the configuration put the instrument back at reading 0.
    record.AScanCount = 0;
}

// Takes one reading per call. False means call again; true means the sequence is over, whether
// complete, stopped or never begun, so the caller must look at the state to tell which.
bool TCombinatAcquisition::Tick(TCombinatDataCell& record) {
    if (record.Acquisition.state != AcquisitionState::Acquiring) return true;
    // Guards the slot index used below against a record that was changed between two calls.
    if (record.AScanCount < 0 || record.AScanCount >= kCombinatSlots ||
        record.AScans.size() != static_cast<std::size_t>(kCombinatSlots)) {
        Stop(record, AcquisitionState::Incomplete, "The acquisition lost its record.");
        return true;
    }
    const int slot = record.AScanCount;
    TSingleAScanDataCell& ascan = *record.AScans[static_cast<std::size_t>(slot)];
    const int r = readAScan_(ascan);
    // Busy is not a failure: nothing is counted or moved on, and the next call tries the same
    // slot.
    if (r == kReadingRefusedBusy) return false;
    if (r != 0) {
        ++record.Acquisition.failedReadings;
        // A failed reading may have left part of a transfer in the slot.
        if (record.NotAcquired.test(static_cast<std::size_t>(slot))) ascan.ZeroSamples();
        BeginAgain(record, slot);
        // After a new start the state is still Acquiring and this gives false; it gives true only
        // when BeginAgain gave up.
        return record.Acquisition.state != AcquisitionState::Acquiring;
    }
    // The gap closes only after the reading succeeded, and the count then moves on to the next
    // slot.
    record.NotAcquired.reset(static_cast<std::size_t>(slot));
    record.AScanCount = static_cast<std::int16_t>(slot + 1);
    if (record.AScanCount < kCombinatSlots) return false;
    Complete(record);
    return true;
}

}  // namespace calderix
