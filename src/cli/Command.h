#pragma once
// calderix-cli dispatch: every command lives in its own Command*.cpp and
// registers itself with a static CommandRegistration. A command reports what
// it cannot do by throwing (or by returning Fail); main turns every error into
// one line on stderr.
#include <functional>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/plugins/ProgramFolder.h"

class QImage;

namespace calderix {
struct AcquisitionCheck;
struct TomogramPicture;
class TColorScheme;
class TPetravoxConfigCell;
}

namespace calderix::cli {

using Args = std::vector<std::string>;

struct Command {
    std::string name;     // first word, e.g. "info" or "instrument"
    std::string usage;    // one line per form, shown by `calderix-cli help`
    std::function<int(const Args& args)> run;  // args without the command word
};

std::vector<Command>& Registry();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { Registry().push_back(std::move(c)); }
};

// The file commands `info FILE`, `export FILE ...` and `render FILE ...` are
// dispatched by the file's extension: each record kind registers its handler
// for each verb it supports, e.g.
//   static FileVerbRegistration r("info", "ctf", &InfoConfigFile);
// A handler gets the file name and the remaining arguments.
using FileHandler = std::function<int(const std::string& file, Args& args)>;
struct FileVerbRegistration {
    FileVerbRegistration(const std::string& verb, const std::string& extension, FileHandler handler);
};
// Runs `verb FILE args...` through the handler registered for FILE's extension.
int DispatchFileVerb(const std::string& verb, const Args& args);

// Small helpers for commands.
// Value of --name VALUE, or def when absent; removes both words from args.
// The value after option `name`, removed from args; `def` when the option is
// not given. An empty value is refused (std::invalid_argument).
std::string TakeOption(Args& args, const std::string& name, const std::string& def = {});
// The same for a free text, which may be empty; nullopt when not given.
std::optional<std::string> TakeTextOption(Args& args, const std::string& name);
bool TakeFlag(Args& args, const std::string& name);
// Value of --name as a whole number within lo..hi (std::invalid_argument
// otherwise), or nothing when absent.
std::optional<std::int64_t> IntOption(Args& args, const std::string& name, std::int64_t lo, std::int64_t hi);
// The same for a decimal number; the whole text must be the number.
std::optional<double> RealOption(Args& args, const std::string& name, double lo, double hi);
// --weighting none|sign-coherence|phase-coherence (0, 1, 2), or nothing when absent.
std::optional<std::uint8_t> WeightingOption(Args& args);
// Lower-case extension without the dot ("dtf").
std::string ExtensionOf(const std::string& path);
// Prints "calderix-cli: message" to stderr and returns 1.
int Fail(const std::string& message);

// The check of an array acquisition by its direct wave, as every command
// that reads or takes one prints it: one line, then the 6 × 6 element grid.
void PrintAcquisitionCheck(const AcquisitionCheck& check);

// Writes a picture as PNG, replacing the file only once it is complete;
// FileError on failure (the previous file is then left as it was).
void SavePng(const QImage& image, const std::string& path);
// A tomogram picture with its rulers as PNG (same guarantees as SavePng).
void WriteTomogramPng(const TomogramPicture& picture, const std::string& path);

// Pictures and reports need the desktop libraries (Qt). A build without them
// keeps every other command; this throws, with the text below, where such a
// command or option is asked for, before any work is done.
inline constexpr const char* kNeedsDesktopLibraries = "not in this build: needs the desktop libraries";
inline constexpr const char* kNeedsVolumeLibraries = "not in this build: needs the XML and SEG-Y libraries";
void RequireDesktopLibraries(const std::string& what);
// The colour scheme the desktop program would use here: the working folder's
// "colorscheme.cfg" when there is one, else the user's copy, else the
// defaults; a file that cannot be read is named on stderr and the defaults
// are used. The command line never writes the scheme.
TColorScheme ProgramScheme();
// The program file, in the program folder (where Lib/ and Langs/ are).
std::string ProgramFile();

// The depth options of report, render and export: --velocity M/S and
// --time-zero US give the depth model outright; --no-probe-calibration
// leaves the stored probe calibrations out.
struct DepthOptions {
    std::optional<double> velocity, timeZero;
    bool probeCalibrations = true;
};
inline constexpr const char* kDepthOptionsUsage = "[--velocity M/S] [--time-zero US] [--no-probe-calibration]";
DepthOptions TakeDepthOptions(Args& args);
// Gives a record just read its depth model as the desktop program does:
// values given outright, else its own saved calibration, else its probe's
// stored calibration (probecalibrations.cfg, found as colorscheme.cfg is;
// one that cannot be read is named on stderr), else its configuration.
void ApplyDepthOptions(TPetravoxConfigCell& config, const DepthOptions& options);

}  // namespace calderix::cli
