/*
 * Passes samples to a plug-in in another process and copies the answer back, with a request number
 * and a reply number in shared memory as the handshake. Run locks the filter, lets EnsureRunning
 * start or replace the host, writes the samples and counts, raises the request and waits in
 * WaitChange for the reply. A failure on that path goes to SwitchOff, which records the reason,
 * ends the host and calls the handler; later calls then return false at once. The host path and
 * handler are shared by all filters under settingsMutex, while mutex_ guards one filter. Outside
 * Linux, short versions at the end refuse to run.
 */
#include "core/plugins/HostedFilter.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "core/common/NativeFile.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/PluginHostProtocol.h"
#include "core/plugins/ProgramFolder.h"

#if defined(__linux__)
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
extern char** environ;
#define CALDERIX_PLUGIN_HOSTING 1
#endif

namespace calderix {

namespace {

// Guards the two settings below. It is not recursive, so no callback may be called while it is
// held.
std::mutex settingsMutex;
std::filesystem::path hostProgram;
std::function<void(const std::string&, const std::string&)> failureHandler;

// A call that takes longer than this is taken for a hung plug-in.
constexpr auto kCallLimit = std::chrono::seconds(60);
// Counted from just after the spawn until the host moves its ready word away from Starting.
constexpr auto kStartLimit = std::chrono::seconds(10);

}  // namespace

namespace plugin_call {
// A 0 may be the export's own answer or a call that did not run; a caller that must tell them
// apart has to use Run itself.
std::uint8_t RunHosted(HostedFilter& filter, std::int8_t* bytes, std::size_t size, std::uint16_t a, std::uint16_t b,
                       std::uint16_t c, const std::uint8_t* block) {
    std::uint8_t result = 0;
    return filter.Run(bytes, size, a, b, c, block, result) ? result : 0;
}
bool Usable(const HostedFilter& filter) { return filter.Usable(); }
}  // namespace plugin_call

void HostedFilter::SetHostProgram(const std::filesystem::path& program) {
    const std::lock_guard lock(settingsMutex);
    hostProgram = program;
}

std::filesystem::path HostedFilter::HostProgram() {
    const std::lock_guard lock(settingsMutex);
    return hostProgram.empty() ? ProgramFolder() / "calderix-plugin-host" : hostProgram;
}

void HostedFilter::SetFailureHandler(std::function<void(const std::string&, const std::string&)> handler) {
    const std::lock_guard lock(settingsMutex);
    failureHandler = std::move(handler);
}

std::string HostedFilter::SwitchedOffText(const std::string& fileName) {
    return "The filter " + fileName + " stopped working and was switched off";
}

std::string HostedFilter::SwitchedOffMessage(const std::string& fileName, const std::string& why) {
    return SwitchedOffText(fileName) + (why.empty() ? std::string(".") : ": " + why + ".");
}

HostedFilter::HostedFilter(std::filesystem::path library, PluginKind kind) : library_(std::move(library)), kind_(kind) {}

std::string HostedFilter::FileName() const { return Utf8FromPath(library_.filename()); }

// Run holds the same lock for its whole length, so asking from another thread can block until a
// running call has ended or timed out.
bool HostedFilter::Usable() const {
    const std::lock_guard lock(mutex_);
    return failure_.empty();
}

std::string HostedFilter::Failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

// Expects mutex_ to be held and `why` not to be empty, since an empty failure_ is what marks the
// filter as usable. The reason is set before the handler runs, so a handler that asks Usable or
// Failure already sees the filter switched off.
void HostedFilter::SwitchOff(const std::string& why) {
    failure_ = why;
    Stop();
    // Copied under the lock and called after it is released, so the handler may itself use
    // SetFailureHandler or HostProgram without a deadlock.
    std::function<void(const std::string&, const std::string&)> handler;
    {
        const std::lock_guard lock(settingsMutex);
        handler = failureHandler;
    }
    if (handler) handler(FileName(), why);
}

#if defined(CALDERIX_PLUGIN_HOSTING)

namespace {

// The op is passed without FUTEX_PRIVATE_FLAG because the word lies in memory shared by two
// processes; a private futex would not reach the other one.
long Futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Translates to the protocol's own codes, so the order of PluginKind does not matter to the host.
std::uint32_t KindCode(PluginKind kind) {
    switch (kind) {
        case PluginKind::Single: return pluginhost::Single;
        case PluginKind::BandScan: return pluginhost::BandScan;
        case PluginKind::MapScan: return pluginhost::MapScan;
    }
    return pluginhost::Single;
}

// Turns a waitpid status into words that follow "its host process", for example "ended with exit
// code 3".
std::string SignalText(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = sig == SIGSEGV ? "a memory access fault"
                           : sig == SIGBUS ? "a bus error"
                           : sig == SIGFPE ? "an arithmetic fault"
                           : sig == SIGILL ? "an illegal instruction"
                           : sig == SIGABRT ? "an abort"
                           : sig == SIGKILL ? "being killed"
                                            : "a signal";
        return std::string("ended by ") + name + " (signal " + std::to_string(sig) + ")";
    }
    if (WIFEXITED(status)) return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

}  // namespace

// There is no destructor: Close must be called before an object is dropped, and a started child
// must have been ended and reaped as well, which Stop does.
struct HostedFilter::Process {
    pid_t pid = -1;
    int memory = -1;
    std::size_t capacity = 0;  // bytes of samples the shared memory holds
    pluginhost::Shared* shared = nullptr;
    std::size_t mapped = 0;
    std::uint32_t sequence = 0;

    std::int8_t* Data() const { return reinterpret_cast<std::int8_t*>(shared) + pluginhost::kDataOffset; }

    // The host's end once it has gone: its exit reason, or empty while it runs.
    std::string Ended(bool wait) {
        if (pid < 0) return "not started";
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
        if (r == 0) return {};
        // The child is reaped now and the system may give its number to another process, so it is
        // forgotten at once and can no longer be signalled by mistake.
        pid = -1;
        return r < 0 ? std::string("ended") : SignalText(status);
    }

    // Waits until `word` leaves `seen` (spinning, then sleeping), checking
    // that the host still runs. Empty when it moved; else why not.
    std::string WaitChange(std::atomic<std::uint32_t>& word, std::uint32_t seen, std::chrono::steady_clock::duration limit) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        const auto spinEnd = start + std::chrono::microseconds(pluginhost::kSpinMicroseconds);
        for (int i = 0; word.load(std::memory_order_acquire) == seen; ++i) {
            Pause();
            // The clock is read on every 256th turn only, which keeps the spin itself cheap.
            if ((i & 255) == 0 && clock::now() > spinEnd) break;
        }
        while (word.load(std::memory_order_acquire) == seen) {
            shared->programSleeping.store(1, std::memory_order_seq_cst);
            const timespec slice{0, 10'000'000};  // 10 ms: a host that died is noticed within it
            // The kernel sleeps only if the word still equals `seen`, so a change made after the
            // test above returns at once instead of being missed.
            Futex(word, FUTEX_WAIT, seen, &slice);
            shared->programSleeping.store(0, std::memory_order_seq_cst);
            // Looked at before the host's state: a host that answered and then exited still counts
            // as having answered.
            if (word.load(std::memory_order_acquire) != seen) break;
            if (std::string ended = Ended(false); !ended.empty()) return ended;
            if (clock::now() - start > limit) return "stopped answering";
        }
        return {};
    }

    // Works on a half-built object and may be called twice, as each handle is tested and then
    // reset. It does not touch the child.
    void Close() {
        if (shared) ::munmap(shared, mapped);
        shared = nullptr;
        if (memory >= 0) ::close(memory);
        memory = -1;
    }
};

// The error_code form makes a missing host program a plain false instead of an exception.
bool HostedFilter::Available() {
    std::error_code ec;
    const auto program = HostProgram();
    return std::filesystem::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
}

// Leaves failure_ alone, so EnsureRunning can use it just to replace a host whose memory is too
// small. References into process_ or its shared memory are dead afterwards.
void HostedFilter::Stop() {
    if (!process_) return;
    Process& p = *process_;
    if (p.pid > 0 && p.shared) {
        // Asked to end; a host that does not is ended.
        p.shared->quit.store(1, std::memory_order_seq_cst);
        // The number must change as well as the quit flag, because a host sleeping on this word
        // only wakes for good when its value has moved.
        p.shared->request.fetch_add(1, std::memory_order_seq_cst);
        Futex(p.shared->request, FUTEX_WAKE, 1, nullptr);
        // Polls for up to 50 times 2 ms, about 100 ms. Ended sets pid to -1 once the host is gone,
        // which skips the kill below.
        for (int i = 0; i < 50 && p.Ended(false).empty(); ++i) ::usleep(2000);
        if (p.pid > 0) {
            ::kill(p.pid, SIGKILL);
            // Blocks until the killed host is reaped, so that no zombie is left behind.
            p.Ended(true);
        }
    }
    p.Close();
    process_.reset();
}

HostedFilter::~HostedFilter() {
    const std::lock_guard lock(mutex_);
    Stop();
}

bool HostedFilter::EnsureRunning(std::size_t size) {
    // pid stays positive until Ended has reaped the child, so a host that died between two calls
    // is noticed by WaitChange during the next call, not here.
    if (process_ && process_->pid > 0 && process_->capacity >= size) return true;
    Stop();
    auto p = std::make_unique<Process>();
    // Room for the largest call so far, and some to spare, in whole megabytes.
    p->capacity = std::max<std::size_t>(((size + (size >> 2)) | 0xFFFFF) + 1, std::size_t(1) << 20);
    p->mapped = pluginhost::kDataOffset + p->capacity;
    p->memory = static_cast<int>(::syscall(SYS_memfd_create, "calderix-plugin", 1u /* MFD_CLOEXEC */));
    if (p->memory < 0 || ::ftruncate(p->memory, static_cast<off_t>(p->mapped)) != 0) {
        // `p` is not yet in process_, so the Stop inside SwitchOff would not find it; it has to be
        // closed here.
        p->Close();
        SwitchOff("it cannot get shared memory for its host process");
        return false;
    }
    void* m = ::mmap(nullptr, p->mapped, PROT_READ | PROT_WRITE, MAP_SHARED, p->memory, 0);
    if (m == MAP_FAILED) {
        p->Close();
        SwitchOff("it cannot get shared memory for its host process");
        return false;
    }
    // The header is built and filled in before the spawn, so the host finds it complete when it
    // maps the memory.
    p->shared = new (m) pluginhost::Shared();
    p->shared->magic = pluginhost::kMagic;
    p->shared->kind = KindCode(kind_);

    const std::string program = HostProgram().string();
    const std::string library = library_.string();
    const std::string mapped = std::to_string(p->mapped);
    const std::string parent = std::to_string(::getpid());
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(library.c_str()),
                    const_cast<char*>(mapped.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The shared memory is descriptor 3 of the host; nothing else is passed on.
    posix_spawn_file_actions_adddup2(&actions, p->memory, 3);
    const int spawned = ::posix_spawn(&p->pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so that value and not errno goes into the
    // message.
    if (spawned != 0) {
        p->pid = -1;
        p->Close();
        SwitchOff("its host program " + program + " cannot be started (" + native::ErrorText(spawned) + ")");
        return false;
    }
    process_ = std::move(p);
    const std::string why = process_->WaitChange(process_->shared->ready, pluginhost::Starting, kStartLimit);
    const std::uint32_t ready = process_->shared->ready.load();
    if (!why.empty() || ready != pluginhost::Loaded) {
        // The host's own text wins when it reported a failed load, even if it has exited since. It
        // is copied out before SwitchOff unmaps the memory, and strnlen bounds the read if no
        // terminator was written.
        std::string reason = ready == pluginhost::LoadFailed
                                 ? std::string(process_->shared->error, strnlen(process_->shared->error, pluginhost::kErrorBytes))
                                 : "its host process " + (why.empty() ? std::string("did not start") : why);
        SwitchOff("it cannot be run (" + reason + ")");
        return false;
    }
    return true;
}

bool HostedFilter::Run(std::int8_t* bytes, std::size_t size, std::uint16_t a, std::uint16_t b, std::uint16_t c,
                       const std::uint8_t* block, std::uint8_t& result) {
    const std::lock_guard lock(mutex_);
    if (!failure_.empty() || !EnsureRunning(size)) return false;
    Process& p = *process_;
    pluginhost::Shared& s = *p.shared;
    std::memcpy(p.Data(), bytes, size);
    if (block) std::memcpy(s.block, block, 50);
    s.counts[0] = a;
    s.counts[1] = b;
    s.counts[2] = c;
    s.size = size;
    // A new Process starts at 0, so its first call is number 1 and waits for the reply to leave 0.
    // Unsigned wrap-around keeps number - 1 right after 4294967295 as well.
    const std::uint32_t number = ++p.sequence;
    s.request.store(number, std::memory_order_seq_cst);
    // The request is stored before this flag is read, both sequentially consistent; in the other
    // order a host just going to sleep could miss its wake-up. While the host spins, the system
    // call is saved.
    if (s.hostSleeping.load(std::memory_order_seq_cst)) Futex(s.request, FUTEX_WAKE, 1, nullptr);
    const std::string why = p.WaitChange(s.reply, number - 1, kCallLimit);
    // The reply must be exactly this call's number; any other value means the two sides no longer
    // agree on which call is being answered.
    if (!why.empty() || s.reply.load(std::memory_order_acquire) != number) {
        SwitchOff("its host process " + (why.empty() ? std::string("lost its place") : why));
        return false;
    }
    pluginhost::Prefetch(p.Data(), size);
    // The caller's samples are first written here, after the reply has matched, which is why a
    // failed call leaves them as they were.
    std::memcpy(bytes, p.Data(), size);
    result = static_cast<std::uint8_t>(s.result);
    return true;
}

#else

// No hosting here: PluginFolder hands out the export itself.
struct HostedFilter::Process {};
// Makes PluginFolder::Discover create no hosted filters, so calls go straight to the export.
bool HostedFilter::Available() { return false; }
void HostedFilter::Stop() { process_.reset(); }
HostedFilter::~HostedFilter() = default;
bool HostedFilter::EnsureRunning(std::size_t) {
    SwitchOff("it cannot be run in a host process on this system");
    return false;
}
bool HostedFilter::Run(std::int8_t*, std::size_t, std::uint16_t, std::uint16_t, std::uint16_t, const std::uint8_t*,
                       std::uint8_t&) {
    const std::lock_guard lock(mutex_);
    // The first call switches the filter off and tells the handler; later ones find failure_ set
    // and stay silent.
    if (failure_.empty()) EnsureRunning(0);
    return false;
}

#endif

}  // namespace calderix
