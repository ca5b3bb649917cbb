// calderix-cli instrument ...: the instrument's directory, a dump of every
// record it holds, and writing configurations back to it.
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "cli/CommandInstrument.h"
#include "core/common/Errors.h"
#include "core/common/StrictInt.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/InstrumentArchive.h"

namespace calderix::cli {

// Runs the instrument command: static registration objects fill one shared list of subcommands
// before main starts, and the dispatcher looks up the first argument word in it. An unknown word
// is refused before a link is opened. Otherwise the dispatcher connects, reads the memory
// directory and hands the subcommand a session of references to its own local objects. The list is
// a function-local static, created at its first use, so registrations in other source files work
// whatever order the static initialisers run in.
std::vector<InstrumentSubcommand>& InstrumentRegistry() {
    static std::vector<InstrumentSubcommand> subcommands;
    return subcommands;
}

namespace {

// Nothing here waits for input, so a command can run unattended.
class StderrNotifier : public Notifier {
public:
    void Error(const std::string& caption, const std::string& text) override {
        std::cerr << "\n" << caption << ": " << text << "\n";
    }
    // Every question is answered no, so code that asks before going on gets a refusal.
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void Hourglass(bool) override {}
};

// One progress line on stderr, rewritten in place: "label: 45%".
class StderrProgress : public Progress {
public:
    // Public because the dispatcher lends it to the session as progressLabel, and the subcommands
    // change it between pieces of work.
    std::string label;
    // A line left open by a command that ended early is closed.
    ~StderrProgress() override { Hide(); }
    // -1 matches no printed percentage, so the next value is drawn even if it equals the one
    // before the reset.
    void ResetProgress() override { last_ = -1; }
    // Redraws only when the whole percentage changes, however often it is called. Hide leaves
    // last_ at 100, so a repeated 100% returns early and does not print a second finished line.
    void SetProgress(double current, double total) override {
        const int p = ProgressPercent(current, total);
        if (p == last_) return;
        last_ = p;
        // The return character goes back to the start of the line without clearing it. The
        // trailing spaces cover what a longer text left behind, as when 45% is followed by 5%
        // after a reset.
        std::cerr << "\r" << label << ": " << p << "%   " << std::flush;
        shown_ = true;
        // The line is finished once the work is: whatever follows starts on a line of its own.
        if (p >= 100) Hide();
    }
    void Show() override { last_ = -1; }
    // shown_ guards the output, so hiding twice, or destroying the object after a finished line,
    // prints nothing more.
    void Hide() override {
        if (shown_) std::cerr << "\r" << label << ": done   \n" << std::flush;
        shown_ = false;
    }

private:
    int last_ = -1;
    // True while a progress line is on screen without its closing newline.
    bool shown_ = false;
};

// The size is end minus start, so end counts as the first address past the area: 4096, 8192 and
// 1024 give "4096..8192, 1024 of 4096 bytes used".
std::string Area(std::uint32_t start, std::uint32_t end, std::uint32_t used) {
    std::ostringstream s;
    s << start << ".." << end << ", " << used << " of " << (end - start) << " bytes used";
    return s.str();
}

// The area lines come from the directory already read at connect; the configurations are fetched
// from the instrument one at a time.
int List(InstrumentSession& s, Args& args) {
    if (!args.empty()) return Fail("instrument list: unexpected argument '" + args.front() + "'");
    const auto& d = s.directory;
    // The stream keeps its number base between statements, so it must be set back to decimal or
    // the figures that follow would come out in hexadecimal.
    std::cout << "Flash: " << (d.FlashSizeIndex ? "4 MB" : "2 MB") << " (last address 0x" << std::hex
              << std::uppercase << TPetravoxAbsConfigCell::FlashEnd[d.FlashSizeIndex & 1] << std::dec << ")\n";
    std::cout << "Configurations area: " << d.ConfigsStart << ".." << d.ConfigsEnd << "\n";
    std::cout << "A-scans: " << d.AScansCount << " (area " << Area(d.AScansStart, d.AScansEnd, d.AScansUsed) << ")\n";
    std::cout << "Maps: " << d.MapsCount << " (area " << Area(d.MapsStart, d.MapsEnd, d.MapsUsed) << ")\n";
    std::cout << "Bands: " << d.BandsCount << " (area " << Area(d.BandsStart, d.BandsEnd, d.BandsUsed) << ")\n";
    std::cout << "Configurations:\n";
    int failures = 0;
    // Slot 0 is the working configuration and 1 to 20 are the stored ones, which makes 21 reads.
    for (std::uint16_t n = 0; n <= 20; ++n) {
        TPetravoxConfigCell c;
        c.SetDefaults(n);
        const std::uint8_t code = s.link.ReadConfiguration(&c, n);
        std::cout << std::setw(4) << n << "  ";
        // A failed slot is counted and the loop goes on, so one bad read does not hide the others.
        // An erased slot is no failure: its row is printed and marked.
        if (code == DeviceTransportFailure || code == DeviceBusy) {
            std::cout << "(not read)\n";
            ++failures;
            continue;
        }
        std::string name = c.NameUtf8();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // Left alignment is for the name only; right alignment is restored for the slot number of
        // the next row.
        std::cout << std::left << std::setw(24) << name << std::right << ProbeFrequencyText(c.PRB_FREQ_INDEX)
                  << " kHz  " << c.OBJ_USONIC_VELOCITY << " m/s  " << c.ASCAN_PIXEL_LENGTH << " samples"
                  << (n == 0 ? "  (working configuration)" : "") << (code == DeviceDefaults ? "  (erased: defaults)" : "")
                  << "\n";
    }
    return failures ? Fail("instrument list: " + std::to_string(failures) + " configurations could not be read") : 0;
}

int Dump(InstrumentSession& s, Args& args) {
    if (args.size() != 1) return Fail("instrument dump: give one folder");
    const std::filesystem::path dir(args.front());
    std::error_code ec;
    // The error code overload does not throw, and its result is not consulted: the directory test
    // after it decides, so a folder that already exists is accepted.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) return Fail("instrument dump: cannot create folder " + dir.string());
    struct Item { InstrumentRecordKind kind; const char* file; const char* what; };
    const Item items[] = {{InstrumentRecordKind::Configurations, "configs.ctf", "configurations"},
                          {InstrumentRecordKind::AScans, "ascans.dtf", "A-scans"},
                          {InstrumentRecordKind::Bands, "bands.btf", "bands"},
                          {InstrumentRecordKind::Maps, "maps.mtf", "maps"}};
    // The cast is unchecked and relies on the dispatcher having put a StderrProgress into the
    // session; another Progress type there would be undefined behaviour.
    auto& progress = static_cast<StderrProgress&>(s.progress);
    int problems = 0;
    for (const auto& item : items) {
        progress.label = std::string("Reading ") + item.what;
        const std::string path = (dir / item.file).string();
        const SaveAllReport r = SaveAllRecords(s.link, s.directory, item.kind, path, s.notifier, s.progress);
        std::cout << item.file << ": " << SaveAllSummary(r, item.kind) << "\n";
        // Failures add up over the four kinds without stopping the loop: 2 failed A-scans and 1
        // failed map end as "3 downloads failed" after every file was attempted.
        problems += r.failed;
    }
    return problems ? Fail("instrument dump: " + std::to_string(problems) + " downloads failed") : 0;
}

// The options are taken out of the arguments first, so what remains must be exactly the file name.
int WriteConfig(InstrumentSession& s, Args& args) {
    const bool all = TakeFlag(args, "--all");
    const std::string slotText = TakeOption(args, "--slot");
    const std::string recordText = TakeOption(args, "--record", "1");
    if (args.size() != 1) return Fail("instrument write-config: give one .ctf file");
    if (all && !slotText.empty()) return Fail("instrument write-config: --slot and --all exclude each other");
    const std::string file = args.front();
    if (!std::filesystem::is_regular_file(file)) return Fail("instrument write-config: no such file " + file);
    auto& progress = static_cast<StderrProgress&>(s.progress);
    progress.label = "Writing configurations";
    if (all) {
        const ApplyAllReport r = ApplyAllConfigs(s.link, file, s.notifier, s.progress);
        // A file with a single record writes nothing here yet counts as success, while one with no
        // record is a failure.
        if (r.records <= 1) {
            std::cout << "Nothing written: " << file << " holds " << r.records
                      << " configuration (writing all needs more than one).\n";
            return r.records == 1 ? 0 : Fail("instrument write-config: no configuration in " + file);
        }
        // Records past the last slot are taken off: 25 records with 5 beyond leave slots 1..20.
        const int slots = r.records - r.beyond;
        std::cout << "Wrote " << r.written << " of " << slots << " configurations into slots 1.." << slots << ".\n";
        if (r.beyond)
            std::cout << r.beyond << " configurations of the file beyond slot " << kInstrumentConfigSlots
                      << " have no slot and were not written.\n";
        if (!r.error.empty()) return Fail("instrument write-config: " + r.error);
        return r.failed ? Fail("instrument write-config: " + std::to_string(r.failed) + " slots were not written") : 0;
    }
    // Writing one record needs the slot said explicitly: the number stored in
    // a record is often 0, the instrument's working configuration.
    if (slotText.empty())
        return Fail("instrument write-config: give --slot N (0 = working configuration, 1..20) or --all");
    // Text that is no integer becomes -1 and is caught by the same range check as 21.
    const std::int64_t slot = ParseStrictInt(slotText).value_or(-1);
    if (slot < 0 || slot > kInstrumentConfigSlots) return Fail("instrument write-config: --slot wants 0..20");
    const auto parsedRecord = ParseStrictInt(recordText);
    // Unreadable text becomes 0, below the lowest record. The upper limit of 255 keeps the later
    // narrowing to eight bits exact; 256 would turn into 0.
    const std::int64_t record = parsedRecord.value_or(0);
    if (record < 1 || record > 255)
        return Fail("instrument write-config: --record wants 1..255");
    TPetravoxConfigCell config;
    const int code = config.LoadFileRecord(file, std::uint8_t(record));
    if (code == kRecordMissing) return Fail("instrument write-config: " + file + " has no configuration " + recordText);
    if (code != kRecordOk) return Fail("instrument write-config: " + file + " is not a configuration file of version 1");
    const DeviceResult result = ApplySingleConfig(s.link, config, std::uint16_t(slot), s.notifier);
    if (result == DeviceRefused)
        return Fail("instrument write-config: the instrument refused the configuration for slot " + slotText);
    if (result != DeviceDone) return Fail("instrument write-config: the instrument did not take the configuration");
    std::cout << "Wrote configuration " << record << " of " << file << " into slot " << slot << ".\n";
    return 0;
}

// Registration order is also the order of the usage lines.
const InstrumentRegistration listCmd({"list", "instrument list", &List});
const InstrumentRegistration dumpCmd({"dump", "instrument dump DIR", &Dump});
const InstrumentRegistration writeCmd(
    {"write-config", "instrument write-config FILE.ctf (--slot N [--record K] | --all)", &WriteConfig});

// Closes a connected link when it goes out of scope.
struct ConnectedLink {
    TPetravoxUSB& link;
    // In the dispatcher this object is declared after the link, so it is destroyed first and the
    // link still exists when it is disconnected.
    ~ConnectedLink() { link.Disconnect(); }
};

// Newlines go between entries only, so the text ends without one.
std::string Usage() {
    std::string u;
    for (const auto& s : InstrumentRegistry()) u += (u.empty() ? "  calderix-cli " : "\n  calderix-cli ") + s.usage;
    return u;
}

int Run(const Args& in) {
    Args args = in;
    if (args.empty()) return Fail("instrument: give a subcommand\n" + Usage());
    const std::string sub = args.front();
    args.erase(args.begin());
    const InstrumentSubcommand* found = nullptr;
    // The search does not stop at a match, so of two subcommands with the same name the one
    // registered last runs.
    for (const auto& s : InstrumentRegistry())
        if (s.name == sub) found = &s;
    if (!found) return Fail("instrument: unknown subcommand '" + sub + "'\n" + Usage());

    StderrNotifier notifier;
    StderrProgress progress;
    // The link's own progress (one band or map) stays quiet; the subcommands
    // show one line for the whole command.
    SilentProgress transferProgress;
    // The notifier and the progress object are declared before the link that is given them, so
    // they are destroyed after it.
    TPetravoxUSB link(notifier, transferProgress);
    // A library that cannot be used says why (missing, built for 32-bit
    // Windows, lacking an export).
    if (link.Connect() != 0)
        return Fail("no instrument answered (" +
                    (link.LibraryError().empty() ? "transport library " + link.TransportPath() : link.LibraryError()) +
                    ")");
    // The link is closed however the subcommand ends, an error included
    // (main reports it).
    const ConnectedLink closer{link};
    TPetravoxAbsConfigCell directory;
    const std::uint8_t code = link.ReadDirectory(&directory);
    if (code == DeviceTransportFailure) return Fail("instrument: the memory directory could not be read");
    // Only a warning: the subcommand still runs, with the directory as the read left it.
    if (code == DeviceDefaults) std::cerr << "calderix-cli: the instrument's memory directory is erased or damaged\n";
    // The session only refers to these locals, so a subcommand must not keep it after returning.
    // The label is passed separately because subcommands in other source files cannot name
    // StderrProgress, which is local to this one.
    InstrumentSession session{link, directory, notifier, progress, progress.label};
    return found->run(session, args);
}

// The usage line lists the subcommands registered by every file.
const CommandRegistration instrumentCmd({"instrument",
                                         "  calderix-cli instrument list|dump DIR|write-config|acquire-array ...   "
                                         "talk to the instrument (the Tarnwire library next to the program)\n"
                                         "  calderix-cli instrument list\n"
                                         "  calderix-cli instrument dump DIR\n"
                                         "  calderix-cli instrument write-config FILE.ctf [--record K] [--slot N | --all]\n"
                                         "  calderix-cli instrument acquire-array -o SOURCE.gtf [--velocity M/S] [--delay US] [--leave-out-lost] [--save-incomplete]",
                                         &Run});

}  // namespace

}  // namespace calderix::cli
