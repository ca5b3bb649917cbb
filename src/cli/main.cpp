// calderix-cli: finds the command named by the first word and runs it.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>

#include "cli/Command.h"
#include "core/ascan/SampleArray.h"
#include "core/common/Environment.h"
#include "core/common/Errors.h"
#include "core/common/Version.h"
#include "core/settings/Language.h"

using namespace calderix::cli;

static void PrintUsage(std::ostream& out) {
    out << "calderix-cli - the records of the ultrasonic instrument without windows\n\nUsage:\n";
    auto cmds = Registry();
    std::sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    for (const auto& c : cmds) out << c.usage << "\n";
    out << "  calderix-cli --version                  the version of the program\n";
    out << "  calderix-cli --help                     this help\n";
    out << "\nSee also: calderix(1), the desktop program.\n";
}

// Texts of summaries and labels: the English language file next to the
// program, or else the first one there.
static void ChooseLanguage() {
    const std::string program = ProgramFile();
    std::string english = calderix::LanguageFolder(program) + "English.txt";
    std::error_code ec;
    calderix::SetCurrentLanguageFile(std::filesystem::exists(english, ec) ? english
                                                                          : calderix::DefaultLanguageFile(program));
}

int main(int argc, char** argv) {
    Args args = calderix::ProgramArguments(argc, argv);
    if (!args.empty() && args[0] == "--version") {
        std::cout << calderix::VersionLine("calderix-cli") << "\n";
        return 0;
    }
    ChooseLanguage();
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    const std::string name = args[0];
    args.erase(args.begin());
    const auto command = std::find_if(Registry().begin(), Registry().end(), [&](const Command& c) { return c.name == name; });
    if (command == Registry().end()) {
        std::cerr << "calderix-cli: unknown command '" << name << "'\n";
        PrintUsage(std::cerr);
        return 2;
    }
    // The one place errors reach the user: a command throws what it cannot
    // do (a damaged or unreadable file, a bad option, a record too large for
    // memory) and it is reported here as one line, exit code 1.
    try {
        return command->run(args);
    } catch (const calderix::MemoryLimitError& e) {
        return Fail(std::string(calderix::kMemoryErrorCaption) + ": " + e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
