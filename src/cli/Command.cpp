// The command registry and the small helpers every command uses.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "cli/Command.h"
#include "core/common/Errors.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "core/settings/ColorScheme.h"

namespace calderix::cli {

// Holds the list of commands and turns the words of a command line into checked values. The option
// helpers consume what they read: each erases its words from args, so a command takes its options
// in turn and can then refuse whatever is left over. Number options go through TakeOption, which
// goes through TakeTextOption; a bad value leaves as std::invalid_argument, while an option not
// given yields nullopt, false or the default. The list is a function-local static, created on
// first call, so registrations that run during static initialization of other source files find it
// ready.
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

std::optional<std::int64_t> IntOption(Args& args, const std::string& name, std::int64_t lo, std::int64_t hi) {
    const std::string text = TakeOption(args, name);
    // Empty can only mean that the option was not given, because TakeOption throws when an empty
    // value follows the name.
    if (text.empty()) return std::nullopt;
    const auto v = ParseStrictInt(text);
    if (!v || *v < lo || *v > hi)
        throw std::invalid_argument(name + " takes a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ", not '" + text + "'");
    return v;
}

std::optional<double> RealOption(Args& args, const std::string& name, double lo, double hi) {
    const std::string text = TakeOption(args, name);
    if (text.empty()) return std::nullopt;
    // The whole text must be the number; out of the range of a double is refused too.
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    const bool whole = end == text.c_str() + text.size() && errno != ERANGE;
    // strtod also accepts "nan" and "inf". A NaN compares false with both bounds and would pass
    // the range test, hence the separate isfinite test.
    if (!whole || !std::isfinite(v) || v < lo || v > hi)
        throw std::invalid_argument(name + " takes a number from " + std::to_string(lo).substr(0, 6) + " to " +
                                    std::to_string(hi).substr(0, 6) + ", not '" + text + "'");
    return v;
}

std::optional<std::uint8_t> WeightingOption(Args& args) {
    const std::string text = TakeOption(args, "--weighting");
    if (text.empty()) return std::nullopt;
    if (text == "none") return 0;
    if (text == "sign-coherence") return 1;
    if (text == "phase-coherence") return 2;
    throw std::invalid_argument("--weighting is none, sign-coherence or phase-coherence, not '" + text + "'");
}

std::optional<std::string> TakeTextOption(Args& args, const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) throw std::invalid_argument("option " + name + " needs a value");
            std::string v = args[i + 1];
            // Erases the name and its value together. The search stops at the first match, so a
            // repeated option stays in args for the caller to find.
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return v;
        }
    }
    return std::nullopt;
}

std::string TakeOption(Args& args, const std::string& name, const std::string& def) {
    const auto v = TakeTextOption(args, name);
    if (!v) return def;
    // An empty value ('' from a script whose variable was unset) is not the option left out.
    if (v->empty()) throw std::invalid_argument("option " + name + " needs a value, not an empty one");
    return *v;
}

bool TakeFlag(Args& args, const std::string& name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

std::string ExtensionOf(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char outside ASCII can have.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

int Fail(const std::string& message) {
    std::cerr << "calderix-cli: " << message << "\n";
    return 1;
}

std::string ProgramFile() { return (calderix::ProgramFolder() / "calderix-cli").string(); }

TColorScheme ProgramScheme() {
    TColorScheme scheme;
    std::string error, path;
    if (!LoadProgramColorScheme(scheme, &error, &path))
        std::cerr << "calderix-cli: " << path << ": " << error << "; default colours used\n";
    return scheme;
}

}  // namespace calderix::cli
