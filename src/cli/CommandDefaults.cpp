// calderix-cli defaults config|colorscheme: the factory text forms, byte for
// byte as the program writes them (CR LF line ends).
#include <iostream>

#include "cli/Command.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"

namespace calderix::cli {

namespace {

int RunDefaults(const Args& args) {
    if (args.size() != 1) return Fail("defaults: say which: config or colorscheme");
    std::string text;
    if (args[0] == "config") {
        TPetravoxConfigCell cell;
        cell.SetDefaults(0);
        cell.WriteText(text);
    } else if (args[0] == "colorscheme") {
        text = TColorScheme().ToText();
    } else {
        return Fail("defaults: unknown kind '" + args[0] + "' (config or colorscheme)");
    }
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    return std::cout ? 0 : Fail("defaults: cannot write the output");
}

const CommandRegistration defaultsCmd(
    {"defaults",
     "  calderix-cli defaults config|colorscheme   print the default configuration text form or colorscheme.cfg",
     &RunDefaults});

}  // namespace

}  // namespace calderix::cli
