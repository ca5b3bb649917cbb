// calderix-plugin-host: runs one filter plug-in for the program, so that a
// plug-in that crashes takes only this process with it. The program starts
// it with the library, the size of the memory it shares with it (descriptor
// 3) and its own process number; the calls arrive through that memory (see
// core/plugins/PluginHostProtocol.h). It ends when asked, or with the program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <linux/futex.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginContract.h"
#include "core/plugins/PluginHostProtocol.h"

using namespace calderix;
using namespace calderix::pluginhost;

namespace {

// The C library has no futex wrapper, hence the raw system call. Callers pass the operations
// without the private flag, since the word lies in memory shared by two processes.
long Futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

// Stores the value before looking for a sleeper. With the flag read first, a program that went to
// sleep in between would be missed; sequential consistency on both keeps them in this order.
void Answer(std::atomic<std::uint32_t>& word, std::uint32_t value, Shared& s) {
    word.store(value, std::memory_order_seq_cst);
    if (s.programSleeping.load(std::memory_order_seq_cst)) Futex(word, FUTEX_WAKE, 1, nullptr);
}

// Waits for a call after `seen`; false when the program has gone.
bool WaitForCall(Shared& s, std::uint32_t seen, pid_t parent) {
    using clock = std::chrono::steady_clock;
    // Spins first, so that a call following closely on the last one costs no sleep and wake-up.
    const auto spinEnd = clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    for (int i = 0; s.request.load(std::memory_order_acquire) == seen; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
        if ((i & 255) == 0 && clock::now() > spinEnd) break;
    }
    while (s.request.load(std::memory_order_acquire) == seen) {
        // The flag goes up before the wait, so that a caller can tell a wake-up is needed. A
        // request stored just before the wait is not lost: the kernel sleeps only while the word
        // still equals `seen`.
        s.hostSleeping.store(1, std::memory_order_seq_cst);
        // One second at most per sleep, so the parent check below is reached even when no call
        // comes.
        const timespec slice{1, 0};
        Futex(s.request, FUTEX_WAIT, seen, &slice);
        s.hostSleeping.store(0, std::memory_order_seq_cst);
        if (::getppid() != parent) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "calderix-plugin-host: started by the program only (LIBRARY BYTES PARENT)\n");
        return 2;
    }
    const pid_t parent = static_cast<pid_t>(std::strtol(argv[3], nullptr, 10));
    // Ends with the program, however the program ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Must follow prctl: no signal comes for a parent that ended before the setting was made, but
    // its number no longer matches then.
    if (::getppid() != parent) return 3;
    const std::size_t mapped = std::strtoull(argv[2], nullptr, 10);
    void* m = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, 3, 0);
    // The second test keeps the subtraction for `capacity` from wrapping and leaves at least one
    // byte for samples.
    if (m == MAP_FAILED || mapped <= kDataOffset) return 4;
    ::close(3);
    auto& s = *static_cast<Shared*>(m);
    if (s.magic != kMagic) return 5;
    auto* data = reinterpret_cast<std::int8_t*>(static_cast<char*>(m) + kDataOffset);
    const std::size_t capacity = mapped - kDataOffset;

    const char* exportName = s.kind == BandScan  ? kBScanFilterFunctionName
                             : s.kind == MapScan ? kMapFilterFunctionName
                                                 : kFilterFunctionName;
    DynamicLibrary library(argv[1]);
    void* function = library.IsLoaded() ? library.Symbol(exportName) : nullptr;
    if (!function) {
        const std::string why = library.IsLoaded() ? std::string("export ") + exportName + " not found" : library.Error();
        std::strncpy(s.error, why.c_str(), kErrorBytes - 1);
        Answer(s.ready, LoadFailed, s);
        return 2;
    }
    Answer(s.ready, Loaded, s);

    // The first call therefore needs a request number other than 0.
    std::uint32_t seen = 0;
    for (;;) {
        if (!WaitForCall(s, seen, parent)) return 0;
        seen = s.request.load(std::memory_order_acquire);
        // Looked at only after the request number has changed; raising this flag alone does not
        // end the wait.
        if (s.quit.load(std::memory_order_acquire)) return 0;
        std::uint8_t result = 0;
        // A size beyond the shared area skips the plug-in, but the call is still answered, with
        // result 0.
        if (s.size <= capacity) {
            Prefetch(data, s.size);
            const auto c0 = static_cast<std::uint16_t>(s.counts[0]), c1 = static_cast<std::uint16_t>(s.counts[1]),
                       c2 = static_cast<std::uint16_t>(s.counts[2]);
            // The cast must fit the export looked up at loading, so `kind` has to keep its value
            // between calls.
            switch (s.kind) {
                case BandScan:
                    result = reinterpret_cast<TBScanFilterFunction>(function)(data, c0, c1, s.block);
                    break;
                case MapScan:
                    result = reinterpret_cast<TMapFilterFunction>(function)(data, c0, c1, c2, s.block);
                    break;
                default:
                    result = reinterpret_cast<TFilterFunction>(function)(data, c0, s.block);
                    break;
            }
        }
        s.result = result;
        // Comes after the result is stored: whoever sees this request's number in `reply` finds
        // the result and the filtered samples in place.
        Answer(s.reply, seen, s);
    }
}
