#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>

#include <unistd.h>

#include "cli/Command.h"
#include "core/common/Errors.h"
#include "core/common/Version.h"
#include "core/settings/Language.h"

namespace calderix::cli {

std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

std::string TakeOption(Args& args, const std::string& name, const std::string& def) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) throw std::invalid_argument("option " + name + " needs a value");
            std::string v = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return v;
        }
    }
    return def;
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
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

int Fail(const std::string& message) {
    std::cerr << "calderix-cli: " << message << "\n";
    return 1;
}

std::string ProgramFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return p.parent_path().string();
}

}  // namespace calderix::cli

using namespace calderix::cli;

static void PrintUsage(std::ostream& out) {
    out << "Calderix command line — records of the ultrasonic instrument without windows.\n\nUsage:\n";
    auto cmds = Registry();
    std::sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    for (const auto& c : cmds) out << c.usage << "\n";
    out << "  calderix-cli --version                  the version of the program\n";
}

// Texts of summaries and labels: the English language file next to the
// program, or else the first one there.
static void ChooseLanguage() {
    const std::string program = ProgramFolder() + "/calderix-cli";
    std::string english = calderix::LanguageFolder(program) + "English.txt";
    std::error_code ec;
    calderix::SetCurrentLanguageFile(std::filesystem::exists(english, ec) ? english
                                                                          : calderix::DefaultLanguageFile(program));
}

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--version") {
        std::cout << calderix::VersionLine("calderix-cli") << "\n";
        return 0;
    }
    ChooseLanguage();
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    std::string name = args[0];
    args.erase(args.begin());
    for (const auto& c : Registry()) {
        if (c.name != name) continue;
        try {
            return c.run(args);
        } catch (const calderix::ConversionError& e) {
            return Fail(e.what());
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }
    std::cerr << "calderix-cli: unknown command '" << name << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
