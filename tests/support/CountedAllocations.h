#pragma once
// Every allocation of the program that includes this (once, in one file) is
// counted: the bytes held now and the most held since PeakOf began. The
// global allocation functions are replaced here, so include it in exactly one
// source file of a test or bench program.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#ifdef _WIN32
#define malloc_usable_size _msize
#endif

namespace calderix::test {
inline std::atomic<long long> gAllocatedNow{0}, gAllocatedPeak{0};
inline void CountAllocation(void* p) {
    if (!p) return;
    const long long n = static_cast<long long>(malloc_usable_size(p));
    const long long now = gAllocatedNow.fetch_add(n) + n;
    long long peak = gAllocatedPeak.load();
    while (now > peak && !gAllocatedPeak.compare_exchange_weak(peak, now)) {
    }
}
// The most memory `f` holds at once beyond what was held before it, bytes.
template <class F>
double PeakOf(F&& f) {
    const long long before = gAllocatedNow.load();
    gAllocatedPeak = before;
    f();
    return static_cast<double>(gAllocatedPeak.load() - before);
}
}  // namespace calderix::test

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    calderix::test::CountAllocation(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    calderix::test::CountAllocation(p);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept {
    if (p) calderix::test::gAllocatedNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
