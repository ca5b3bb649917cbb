// A command line built without the XML and SEG-Y libraries the volume files
// are written with: `volume` says so instead of running.
#include "cli/Command.h"

namespace calderix::cli {
namespace {

const CommandRegistration volumeCmd(
    {"volume", "  calderix-cli volume SOURCE.gtf ...        tomography volume (not in this build)",
     [](const Args&) { return Fail(std::string("volume: ") + kNeedsVolumeLibraries); }});

}  // namespace
}  // namespace calderix::cli
