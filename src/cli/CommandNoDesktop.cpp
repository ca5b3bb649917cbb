// A command line built without the desktop libraries: `render`, `report` and
// the --png pictures of `reconstruct` and `compose` say so instead of running.
#include <stdexcept>

#include "cli/Command.h"

namespace calderix::cli {

void RequireDesktopLibraries(const std::string& what) { throw std::runtime_error(what + ": " + kNeedsDesktopLibraries); }

void WriteTomogramPng(const TomogramPicture&, const std::string&) { RequireDesktopLibraries("--png"); }

namespace {

int Refuse(const std::string& command) { return Fail(command + ": " + kNeedsDesktopLibraries); }

const CommandRegistration renderCmd({"render",
                                     "  calderix-cli render FILE ...             picture of a record (not in this build)",
                                     [](const Args&) { return Refuse("render"); }});
const CommandRegistration reportCmd({"report",
                                     "  calderix-cli report FILE ...             one-page report (not in this build)",
                                     [](const Args&) { return Refuse("report"); }});

}  // namespace
}  // namespace calderix::cli
