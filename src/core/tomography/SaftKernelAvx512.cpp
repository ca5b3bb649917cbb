// Row kernel for processors with AVX-512 (foundation, VL, DQ, BW); chosen at
// run time. It differs from the AVX2 kernel only in the longer windows, which
// it sums eight positions per instruction. Headers are included before the
// target switch so no shared inline code is built for it.
#include "core/tomography/SaftPrepared.h"

// GCC 12's AVX-512 intrinsics pass an undefined vector as the unused source
// of their masked builtins, which its own uninitialised-use check reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq,avx512bw")
#define SAFT_ROWS_FUNCTION RowsImpl
#define SAFT_WIDE_KERNEL 2
#include "core/tomography/SaftKernel.inl"
#pragma GCC pop_options

namespace calderix {
void SaftRowsAvx512(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws) {
    RowsImpl(pr, rowBegin, rowEnd, sums, ws);
}
}  // namespace calderix
#endif
