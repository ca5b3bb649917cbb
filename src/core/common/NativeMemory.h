#pragma once
// Large zero-filled blocks straight from the operating system, for the
// sample storage of big records. One seam for Linux and Windows.
#include <cstddef>

namespace calderix::native {

struct PageBlock {
    void* base = nullptr;  // nullptr when the memory could not be had
    std::size_t length = 0;
};

// At least `bytes` of zero-filled memory, aligned to `alignment` (a power of
// two) and, where the system offers it, backed by huge pages.
PageBlock MapZeroedPages(std::size_t bytes, std::size_t alignment);
void UnmapPages(const PageBlock& block);

// Asks the system to fault in and clear the whole pages inside
// [from, from + bytes) now, so that a later writer finds them ready. False
// when the system cannot (then the writer faults them in as usual).
bool PopulatePages(void* from, std::size_t bytes);

}  // namespace calderix::native
