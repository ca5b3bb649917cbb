#pragma once
// `calderix-cli instrument SUBCOMMAND ...`: subcommands that talk to the
// instrument. Each lives in its own file and registers itself here, e.g.
//   static InstrumentRegistration r({"acquire-array", "instrument acquire-array FILE.gtf", &Run});
// The dispatcher connects to the instrument, reads its memory directory, runs
// the subcommand and closes the link again.
#include <functional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "core/common/Notifier.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"

namespace calderix::cli {

// What a subcommand gets: the connected link and the directory read at connect.
struct InstrumentSession {
    TPetravoxUSB& link;
    TPetravoxAbsConfigCell& directory;
    Notifier& notifier;  // errors go to stderr as "caption: text"
    Progress& progress;  // a percentage line on stderr
    std::string& progressLabel;  // what the line counts: "Reading bands: 45%"
};

struct InstrumentSubcommand {
    std::string name;   // second word, e.g. "list"
    std::string usage;  // one line, e.g. "instrument list"
    std::function<int(InstrumentSession& session, Args& args)> run;  // args after the subcommand word
};

std::vector<InstrumentSubcommand>& InstrumentRegistry();

struct InstrumentRegistration {
    explicit InstrumentRegistration(InstrumentSubcommand s) { InstrumentRegistry().push_back(std::move(s)); }
};

}  // namespace calderix::cli
