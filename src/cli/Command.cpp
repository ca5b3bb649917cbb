// The command registry and the small helpers every command uses.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "cli/Command.h"
#include "core/common/Errors.h"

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

std::string ProgramFile() { return (calderix::ProgramFolder() / "calderix-cli").string(); }

}  // namespace calderix::cli
