// info, export and render: dispatch to the handler of the file's kind.
#include <map>
#include <utility>

#include "cli/Command.h"

namespace calderix::cli {

namespace {

// Routes info, export and render to a handler chosen by the pair of verb and lower-case file
// extension. Handlers arrive through FileVerbRegistration objects and sit in a function-local
// static map that is built at first use, so the initialisation order of the source files does not
// matter. Dispatch takes the first argument as the file, passes the remaining words to the handler
// and returns its result as the result of the command.
std::map<std::pair<std::string, std::string>, FileHandler>& Handlers() {
    static std::map<std::pair<std::string, std::string>, FileHandler> h;
    return h;
}

int Dispatch(const std::string& verb, const Args& in) {
    // Handlers erase the options they take, so they work on a copy of the constant argument list.
    Args args = in;
    if (args.empty()) return Fail(verb + ": no file given");
    std::string file = args.front();
    args.erase(args.begin());
    std::string ext = ExtensionOf(file);
    auto it = Handlers().find({verb, ext});
    if (it == Handlers().end()) {
        std::string known;
        // The map is sorted by verb and then extension, so the list comes out alphabetically, for
        // example ".btf, .dtf, .mtf". A verb without handlers leaves it empty and the hint is
        // dropped.
        for (const auto& [key, h] : Handlers())
            if (key.first == verb) known += (known.empty() ? "." : ", .") + key.second;
        return Fail(verb + ": files of kind '." + ext + "' are not supported" +
                    (known.empty() ? std::string() : " (supported: " + known + ")"));
    }
    return it->second(file, args);
}

const CommandRegistration infoCmd({"info", "  calderix-cli info FILE                 records of a .ctf/.dtf/.btf/.mtf/.gtf/.rtf file",
                                   [](const Args& a) { return Dispatch("info", a); }});
const CommandRegistration exportCmd(
    {"export",
     "  calderix-cli export FILE --to csv|lbv|lbv-reversed|segy [--record K] -o OUT   (also --output OUT)\n"
     "               .gtf/.rtf: --to lbv|lbv-reversed|segy [--library QUILLET.so]",
     [](const Args& a) { return Dispatch("export", a); }});
const CommandRegistration renderCmd(
    {"render",
     "  calderix-cli render FILE [--record K] -o IMAGE.png [--size WxH] [options]   picture of a record\n"
     "               --view trace (.dtf); band|trace (.btf); plan|bsection|dsection|trace (.mtf)\n"
     "               --gradation 0..3  --lower 0..255  --upper 0..255  --smooth 0..5\n"
     "               --depth SAMPLE (map plan)  --scheme colorscheme.cfg\n"
     "               without --size a band is drawn wide enough to show all its A-scans\n"
     "               .gtf/.rtf: [--size WxH] [--gradation 0..3] [--stretch]   square pixels unless --stretch",
     [](const Args& a) { return Dispatch("render", a); }});

}  // namespace

FileVerbRegistration::FileVerbRegistration(const std::string& verb, const std::string& extension,
                                           FileHandler handler) {
    // Registering the same verb and extension again replaces the earlier handler.
    Handlers()[{verb, extension}] = std::move(handler);
}

}  // namespace calderix::cli
