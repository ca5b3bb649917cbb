// info, export and render: dispatch to the handler of the file's kind.
// (`render` is registered with the pictures, CommandFilesRender.cpp.)
#include <map>
#include <utility>

#include "cli/Command.h"

namespace calderix::cli {

namespace {

// Maps a verb and a file extension to the handler that does the work. The handlers enter the table
// through FileVerbRegistration objects, and DispatchFileVerb looks them up by the extension of the
// first argument. The table is a function-local static because those objects are constructed
// during static initialization, in no fixed order between source files.
std::map<std::pair<std::string, std::string>, FileHandler>& Handlers() {
    static std::map<std::pair<std::string, std::string>, FileHandler> h;
    return h;
}

}  // namespace

int DispatchFileVerb(const std::string& verb, const Args& in) {
    // The handler takes its options out of a mutable list, so it works on a copy.
    Args args = in;
    if (args.empty()) return Fail(verb + ": no file given");
    std::string file = args.front();
    args.erase(args.begin());
    std::string ext = ExtensionOf(file);
    auto it = Handlers().find({verb, ext});
    if (it == Handlers().end()) {
        std::string known;
        // The map is sorted by verb, then extension, so the kinds are listed alphabetically, such
        // as ".btf, .dtf, .mtf".
        for (const auto& [key, h] : Handlers())
            if (key.first == verb) known += (known.empty() ? "." : ", .") + key.second;
        return Fail(verb + ": files of kind '." + ext + "' are not supported" +
                    (known.empty() ? std::string() : " (supported: " + known + ")"));
    }
    return it->second(file, args);
}

namespace {

const CommandRegistration infoCmd({"info", "  calderix-cli info FILE                 records of a .ctf/.dtf/.btf/.mtf/.gtf/.rtf file",
                                   [](const Args& a) { return DispatchFileVerb("info", a); }});
const CommandRegistration exportCmd(
    {"export",
     "  calderix-cli export FILE --to csv|lbv|lbv-reversed|segy [--record K] -o OUT   (also --output OUT)\n"
     "               csv: [--velocity M/S] [--time-zero US] [--no-probe-calibration]   the depth column's model\n"
     "               .gtf/.rtf: --to lbv|lbv-reversed|segy [--library QUILLET-LIBRARY]",
     [](const Args& a) { return DispatchFileVerb("export", a); }});

}  // namespace

FileVerbRegistration::FileVerbRegistration(const std::string& verb, const std::string& extension,
                                           FileHandler handler) {
    // Registering the same verb and extension again replaces the earlier handler.
    Handlers()[{verb, extension}] = std::move(handler);
}

}  // namespace calderix::cli
