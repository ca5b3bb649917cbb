#pragma once
// Runs the built calderix-cli from a shell, as a user or a batch script would,
// and gives back its exit code and what it wrote to each stream.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace calderix::test {

struct CliRun {
    int exitCode = -1;  // -1: ended by a signal, or stopped by the time limit
    std::string out;    // standard output
    std::string err;    // error output
};

struct CliLimits {
    // Stops a run that takes longer (0: no limit); a stopped run has exit code -1.
    int timeoutSeconds = 0;
    // `ulimit -f` of the run (512-byte blocks; 0: none). SIGXFSZ is ignored, so
    // a write past the limit fails as it does on a full disk.
    int fileSizeBlocks = 0;
};

// `args`: the shell text after the program name (quote what needs quoting).
inline CliRun RunCli(const std::string& args, const CliLimits& limits = {}) {
    TempDir streams;
    std::string command = BinDir() + "/calderix-cli " + args;
    if (limits.timeoutSeconds > 0) command = "timeout " + std::to_string(limits.timeoutSeconds) + " " + command;
    if (limits.fileSizeBlocks > 0)
        command = "trap '' XFSZ; ulimit -f " + std::to_string(limits.fileSizeBlocks) + "; exec " + command;
    const std::string out = streams.Path("stdout"), err = streams.Path("stderr");
    const int status = std::system(("(" + command + ") >'" + out + "' 2>'" + err + "'").c_str());
    CliRun r;
    const bool timedOut = limits.timeoutSeconds > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 124;
    if (WIFEXITED(status) && !timedOut) r.exitCode = WEXITSTATUS(status);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
}

}  // namespace calderix::test
