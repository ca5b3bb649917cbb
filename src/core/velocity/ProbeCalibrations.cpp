/*
 * Keeps a list of measured velocities and time zeros, looked up by probe type and frequency index,
 * and fills them into records that have no depth values of their own. A calibration is built from
 * a configuration and its depth model, filed in the list, and written as KEY:value text; storing,
 * renaming and removing change memory only, so the caller must save afterwards. On opening a
 * record the order runs the other way: choose the file, load it, find the probe's entry, turn it
 * into a depth model and apply that. Lookups return pointers into the list, which hold only until
 * the list is next changed.
 */
#include "core/velocity/ProbeCalibrations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/common/Environment.h"
#include "core/common/Errors.h"
#include "core/common/NativeFile.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/ApplyVelocity.h"

namespace calderix {

namespace {

constexpr std::string_view kVersionKey = "CALDERIX_PROBE_CALIBRATIONS";
// 4 << 20 is 4,194,304 bytes, the size limit handed to the reader in Load.
constexpr std::uint64_t kMaxStoreBytes = 4 << 20;

}  // namespace

// The calibration's name travels with the model, but made and source stay behind in the store.
DepthModel ProbeCalibration::Model() const {
    DepthModel m;
    m.velocity = velocity;
    m.velocitySigma = velocitySigma;
    m.timeZero = timeZero;
    m.timeZeroSigma = timeZeroSigma;
    m.origin = DepthOrigin::ProbeCalibration;
    m.method = method;
    m.calibration = name;
    return m;
}

// The text depends on the program's language, so a default name keeps the language it was stored
// in. Finding a probe's calibration goes by the two numbers and is not affected.
std::string ProbeCalibration::ProbeText() const {
    const std::string type =
        LangTextOr(static_cast<std::uint16_t>(probeType != 0 ? 53 : 52), probeType != 0 ? "Single-element" : "Dual-element");
    return type + ", " + ProbeFrequencyText(static_cast<unsigned>(frequencyIndex)) + " " + LangTextOr(67, "kHz");
}

// Leaves made and source empty for the caller to fill. The name comes last because ProbeText reads
// the probe type and frequency index set above it.
ProbeCalibration CalibrationOf(const TPetravoxConfigCell& config, const DepthModel& model) {
    ProbeCalibration c;
    c.probeType = config.PRB_TYPE;
    c.frequencyIndex = config.PRB_FREQ_INDEX;
    c.velocity = model.velocity;
    c.velocitySigma = model.velocitySigma;
    c.timeZero = model.timeZero;
    c.timeZeroSigma = model.timeZeroSigma;
    c.method = model.method;
    c.name = c.ProbeText();
    return c;
}

// Load does not refuse two entries for one probe; the first in file order is then the one used.
const ProbeCalibration* ProbeCalibrations::ForProbe(int probeType, int frequencyIndex) const {
    for (const auto& c : items)
        if (c.probeType == probeType && c.frequencyIndex == frequencyIndex) return &c;
    return nullptr;
}

const ProbeCalibration* ProbeCalibrations::Named(const std::string& name) const {
    for (const auto& c : items)
        if (c.name == name) return &c;
    return nullptr;
}

// The old entry of the probe is erased before names are compared, so a probe measured again can
// keep its name instead of colliding with itself. The new entry goes to the end of the list.
std::string ProbeCalibrations::Store(ProbeCalibration c) {
    c.name = SingleLine(c.name);
    if (c.name.empty()) c.name = c.ProbeText();
    auto same = std::find_if(items.begin(), items.end(), [&](const ProbeCalibration& o) {
        return o.probeType == c.probeType && o.frequencyIndex == c.frequencyIndex;
    });
    if (same != items.end()) items.erase(same);
    const std::string base = c.name;
    // Numbers are added to the untouched base: with "A" and "A (2)" taken, the third becomes "A
    // (3)", not "A (2) (3)".
    for (int n = 2; Named(c.name); ++n) c.name = base + " (" + std::to_string(n) + ")";
    items.push_back(c);
    return c.name;
}

std::string ProbeCalibrations::Rename(const std::string& from, const std::string& to) {
    const std::string name = SingleLine(to);
    auto it = std::find_if(items.begin(), items.end(), [&](const ProbeCalibration& c) { return c.name == from; });
    if (it == items.end()) return "there is no calibration \u201c" + from + "\u201d";
    // Finds nothing in an empty text as well as in one of spaces alone, so both are refused.
    if (name.find_first_not_of(' ') == std::string::npos) return "a calibration needs a name";
    // Without the comparison with `from`, renaming an entry to its present name would find the
    // entry itself and be refused.
    if (name != from && Named(name)) return "another calibration is called \u201c" + name + "\u201d";
    it->name = name;
    return {};
}

bool ProbeCalibrations::Remove(const std::string& name) {
    const auto before = items.size();
    std::erase_if(items, [&](const ProbeCalibration& c) { return c.name == name; });
    return items.size() != before;
}

// Entries are gathered in `read` and moved into the store only after the whole file has passed. As
// the store is cleared first, a failed load leaves it empty, not with its former content.
void ProbeCalibrations::Load(const std::string& path) {
    items.clear();
    std::error_code ec;
    if (!std::filesystem::exists(PathFromUtf8(path), ec)) return;
    const std::string text = ReadRegularFile(path, kMaxStoreBytes);
    std::vector<ProbeCalibration> read;
    bool versionSeen = false;
    std::int64_t lineNumber = 0;
    std::size_t pos = 0;
    // Throws on every call, which the parsing below relies on: nothing after a call to it runs.
    auto bad = [&](const std::string& what) { throw FormatError(path, lineNumber, "Not a probe calibration file: " + what); };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a line feed still counts; pos then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) bad("a line without a key");
        const std::string_view key = line.substr(0, colon), value = line.substr(colon + 1);
        if (!versionSeen) {
            if (key != kVersionKey || value != "1") bad("it does not start with " + std::string(kVersionKey) + ":1");
            versionSeen = true;
            continue;
        }
        if (key == "CALIBRATION") {
            read.emplace_back();
            read.back().name = std::string(value);
            continue;
        }
        if (read.empty()) continue;  // keys before the first calibration: passed over
        ProbeCalibration& c = read.back();
        // The whole value must be consumed, so "12.5x" or a leading space is refused; the isfinite
        // test is needed because from_chars accepts "inf" and "nan".
        auto number = [&](double& out) {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), out);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(out))
                bad(std::string(key) + " is not a number");
        };
        auto whole = [&](int& out, int lo, int hi) {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), out);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || out < lo || out > hi)
                bad(std::string(key) + " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        };
        // Unknown keys are passed over without an error, and a key that is absent leaves its field
        // at the default of 0 or empty.
        if (key == "PRB_TYPE") whole(c.probeType, 0, 255);
        else if (key == "PRB_FREQ_INDEX") whole(c.frequencyIndex, 0, 255);
        else if (key == "VELOCITY") number(c.velocity);
        else if (key == "VELOCITY_SIGMA") number(c.velocitySigma);
        else if (key == "TIME_ZERO") number(c.timeZero);
        else if (key == "TIME_ZERO_SIGMA") number(c.timeZeroSigma);
        else if (key == "METHOD") c.method = std::string(value);
        else if (key == "MADE") c.made = std::string(value);
        else if (key == "SOURCE") c.source = std::string(value);
    }
    if (!versionSeen) bad("it is empty");
    // Also catches a calibration without a VELOCITY line, whose velocity is still 0. The line
    // reported is the file's last, since reading is over by now.
    for (const auto& c : read)
        if (!(c.velocity > 0)) throw FormatError(path, lineNumber, "Not a probe calibration file: \u201c" + c.name + "\u201d has no velocity");
    items = std::move(read);
}

// Writes only the fields known here, so unknown keys that Load passed over are gone after a save.
// The free texts go through SingleLine because a line break in one would be read back as a new
// KEY:value line.
void ProbeCalibrations::Save(const std::string& path) const {
    TextFileWriter w(path);
    w.Line(std::string(kVersionKey) + ":1");
    for (const auto& c : items) {
        w.Line("CALIBRATION:" + SingleLine(c.name));
        w.Line("PRB_TYPE:" + std::to_string(c.probeType));
        w.Line("PRB_FREQ_INDEX:" + std::to_string(c.frequencyIndex));
        w.Line("VELOCITY:" + RoundTripText(c.velocity));
        w.Line("VELOCITY_SIGMA:" + RoundTripText(c.velocitySigma));
        w.Line("TIME_ZERO:" + RoundTripText(c.timeZero));
        w.Line("TIME_ZERO_SIGMA:" + RoundTripText(c.timeZeroSigma));
        w.Line("METHOD:" + SingleLine(c.method));
        w.Line("MADE:" + SingleLine(c.made));
        w.Line("SOURCE:" + SingleLine(c.source));
    }
    w.Commit();
}

// `write` names the user's file even when it does not exist yet or the working folder's copy is
// the one read; it is empty only without a configuration folder.
ProbeCalibrationFiles ProbeCalibrationFilesFor(const std::string& workingDir, const std::string& userConfigDir) {
    namespace fs = std::filesystem;
    ProbeCalibrationFiles files;
    std::error_code ec;
    if (!userConfigDir.empty()) files.write = Utf8FromPath(PathFromUtf8(userConfigDir) / kProbeCalibrationsFileName);
    if (!workingDir.empty()) {
        const fs::path local = PathFromUtf8(workingDir) / kProbeCalibrationsFileName;
        if (fs::exists(local, ec)) {
            files.read = Utf8FromPath(local);
            files.readOnly = true;
            return files;
        }
    }
    if (!files.write.empty() && fs::exists(PathFromUtf8(files.write), ec)) files.read = files.write;
    return files;
}

// No file at all counts as success with an empty store. `path` is set before loading, so it names
// the file on failure too.
bool LoadProgramProbeCalibrations(ProbeCalibrations& store, std::string* error, std::string* path) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // If the current folder cannot be determined, an empty working folder is passed and only the
    // user's file is considered.
    const std::string file = ProbeCalibrationFilesFor(ec ? std::string() : Utf8FromPath(here), UserConfigFolder()).read;
    if (path) *path = file;
    store.items.clear();
    if (file.empty()) return true;
    try {
        store.Load(file);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        store.items.clear();
        return false;
    }
}

bool ApplyProbeCalibration(TPetravoxConfigCell& config, const ProbeCalibrations& store) {
    if (DepthOf(config).Calibrated()) return false;
    const ProbeCalibration* c = store.ForProbe(config.PRB_TYPE, config.PRB_FREQ_INDEX);
    if (!c) return false;
    SetCalibration(config, c->Model());
    return true;
}

bool HoldsOwnDepth(const TCombinatDataCell& rec) {
    if (rec.Depth().Calibrated()) return true;
    if (!rec.Config) return true;  // nothing to compare with: what it holds is its own
    // The velocity is compared in whole m/s, after rounding; any SAFT delay other than 0 counts as
    // the record's own.
    return std::lround(rec.Velocity()) != rec.Config->OBJ_USONIC_VELOCITY || rec.SAFTDelay != 0;
}

// Null means either that nothing applied or that the values were refused; only the second sets
// `error`. `previous` is written on success alone.
const ProbeCalibration* ApplyProbeCalibration(TCombinatDataCell& rec, const ProbeCalibrations& store,
                                              VelocityValues* previous, std::string* error) {
    if (HoldsOwnDepth(rec)) return nullptr;
    // Config can be dereferenced here because HoldsOwnDepth returns true for a record without one.
    const ProbeCalibration* c = store.ForProbe(rec.Config->PRB_TYPE, rec.Config->PRB_FREQ_INDEX);
    if (!c) return nullptr;
    const VelocityValues before = CurrentValues(rec);
    VelocityValues v = before;
    const DepthModel model = c->Model();
    // The record takes whole m/s while the depth model keeps the exact figure: 2613.55 is applied
    // as 2614, and v.depth still holds 2613.55.
    v.velocity = static_cast<int>(std::lround(model.velocity));
    v.timeZero = static_cast<int>(SaftDelayOf(model));
    v.depth = model;
    if (std::string bad = ApplyValues(rec, v); !bad.empty()) {
        if (error) *error = "the probe calibration \u201c" + c->name + "\u201d does not fit an acquisition: " + bad;
        return nullptr;
    }
    if (previous) *previous = before;
    return c;
}

}  // namespace calderix
