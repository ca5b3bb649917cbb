#pragma once
// A filter plug-in run in a host process of its own: calderix-plugin-host,
// next to the program, loads the library and calls its export on the samples
// the program puts in memory shared with it. A plug-in that crashes (or hangs)
// takes only its host with it: the call reports it, the samples stay as they
// were, and the filter is switched off for the rest of the session; the
// program is told once through the failure handler.
//
// The host is started at the first call and started again, with more shared
// memory, for a call that does not fit. Between calls that follow closely the
// two processes hand over through the shared memory without a system call, so
// a call costs little more than in this process.
//
// Where hosting is not available (the Windows build here, or no host program
// next to the program) PluginFolder hands out the export itself instead.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "core/plugins/PluginCall.h"

namespace calderix {

enum class PluginKind;

class HostedFilter {
public:
    HostedFilter(std::filesystem::path library, PluginKind kind);
    ~HostedFilter();
    HostedFilter(const HostedFilter&) = delete;
    HostedFilter& operator=(const HostedFilter&) = delete;

    // Runs the export on `bytes` (size bytes: the samples of the call) with
    // the call's counts (a, b, c as the export of the kind takes them) and
    // the 50-byte block. True with the export's result when it ran; false when
    // the host could not run it or died: `bytes` are then unchanged.
    bool Run(std::int8_t* bytes, std::size_t size, std::uint16_t a, std::uint16_t b, std::uint16_t c,
             const std::uint8_t* block, std::uint8_t& result);

    // False once the plug-in crashed, hung or could not be run.
    bool Usable() const;
    // Why it was switched off ("its host process ended by a memory access
    // fault (signal 11)", "it cannot be run (...)"); empty while usable.
    std::string Failure() const;
    const std::filesystem::path& Library() const { return library_; }
    // The library's file name, as the filter dialogs list it.
    std::string FileName() const;

    // Whether filters can be hosted here: the host program exists (and the
    // system has what hosting needs).
    static bool Available();
    // The host program: calderix-plugin-host next to the program, unless set
    // here (tests and benchmarks; an empty path returns to the default).
    static void SetHostProgram(const std::filesystem::path& program);
    static std::filesystem::path HostProgram();
    // Called once per filter that is switched off, with its file name and the
    // reason; on the thread of the call (the desktop passes it to its window thread).
    static void SetFailureHandler(std::function<void(const std::string& fileName, const std::string& why)> handler);
    // "The filter Crash.so stopped working and was switched off".
    static std::string SwitchedOffText(const std::string& fileName);
    // The same, with the reason: "...: its host process ended by a memory access fault (signal 11)."
    static std::string SwitchedOffMessage(const std::string& fileName, const std::string& why);

private:
    struct Process;
    bool EnsureRunning(std::size_t size);
    void Stop();
    void SwitchOff(const std::string& why);
    std::filesystem::path library_;
    PluginKind kind_;
    mutable std::recursive_mutex mutex_;  // the failure handler may ask again
    std::unique_ptr<Process> process_;
    std::string failure_;
};

}  // namespace calderix
