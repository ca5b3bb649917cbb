#include "core/common/NativeMemory.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace calderix::native {

#ifdef _WIN32

// VirtualAlloc hands out committed, zero-filled pages on 64 KB boundaries;
// large pages need a privilege an ordinary user lacks, so plain pages it is.
PageBlock MapZeroedPages(std::size_t bytes, std::size_t /*alignment*/) {
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) return {};
    return {p, bytes};
}

void UnmapPages(const PageBlock& block) {
    if (block.base) VirtualFree(block.base, 0, MEM_RELEASE);
}

bool PopulatePages(void*, std::size_t) { return false; }

#else

// Over-map by one alignment unit so the block can start on its boundary, then
// give back the unused head and tail, and mark the block for transparent huge
// pages: the first touch is what dominates filling a large record.
PageBlock MapZeroedPages(std::size_t bytes, std::size_t alignment) {
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    const std::size_t length = rounded + alignment;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return {};
    const auto start = (reinterpret_cast<std::uintptr_t>(base) + alignment - 1) / alignment * alignment;
    const std::size_t head = start - reinterpret_cast<std::uintptr_t>(base);
    if (head) ::munmap(base, head);
    const std::size_t tail = length - head - rounded;
    if (tail) ::munmap(reinterpret_cast<void*>(start + rounded), tail);
    ::madvise(reinterpret_cast<void*>(start), rounded, MADV_HUGEPAGE);
    return {reinterpret_cast<void*>(start), rounded};
}

void UnmapPages(const PageBlock& block) {
    if (block.base) ::munmap(block.base, block.length);
}

bool PopulatePages(void* from, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kPage = 4096;
    auto begin = reinterpret_cast<std::uintptr_t>(from);
    auto end = begin + bytes;
    begin = (begin + kPage - 1) & ~(kPage - 1);
    end &= ~(kPage - 1);
    return end <= begin || ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void)from;
    (void)bytes;
    return false;
#endif
}

#endif

}  // namespace calderix::native
