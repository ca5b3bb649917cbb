#pragma once
// The memory the program shares with calderix-plugin-host: a header page of
// counters and call parameters, then the samples of the call. The program
// posts a call by raising `request`; the host answers by setting `reply` to
// the same number. Each side waits by spinning briefly, then sleeping on the
// counter (a futex) and saying so in its `sleeping` flag, so a call that
// follows closely on the last one costs no system call at all.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace calderix::pluginhost {

// Tells the host program from the other programs of the folder.
inline constexpr std::uint32_t kMagic = 0x43504831;  // "CPH1"
inline constexpr std::size_t kDataOffset = 4096;     // the samples start on the second page
inline constexpr std::size_t kBlockBytes = 64;       // room for the 50-byte parameter block
inline constexpr std::size_t kErrorBytes = 1024;

enum Ready : std::uint32_t { Starting = 0, Loaded = 1, LoadFailed = 2 };
enum Kind : std::uint32_t { Single = 0, BandScan = 1, MapScan = 2 };

struct Shared {
    alignas(64) std::atomic<std::uint32_t> request;  // the program: number of the last call posted
    alignas(64) std::atomic<std::uint32_t> reply;    // the host: number of the last call done
    alignas(64) std::atomic<std::uint32_t> hostSleeping;
    std::atomic<std::uint32_t> programSleeping;
    std::atomic<std::uint32_t> ready;
    std::atomic<std::uint32_t> quit;
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t counts[3];
    std::uint32_t result;
    std::uint64_t size;  // bytes of samples of the call
    std::uint8_t block[kBlockBytes];
    char error[kErrorBytes];  // why the library could not be used
};
static_assert(sizeof(Shared) <= kDataOffset);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// How long a side spins before it goes to sleep: long enough for the next
// call of a loop over traces to arrive, short enough to cost nothing idle.
inline constexpr int kSpinMicroseconds = 200;

// Asks for every cache line of [p, p + n) at once: the samples of a short
// call sit in the other process's cache, and fetching them together rather
// than one by one as the filter walks them is most of what its hand-over
// costs. Long calls stream from memory anyway.
inline void Prefetch(const void* p, std::size_t n) {
    if (n > (std::size_t(64) << 10)) return;
    const char* c = static_cast<const char*>(p);
    for (std::size_t i = 0; i < n; i += 64) __builtin_prefetch(c + i);
}

}  // namespace calderix::pluginhost
