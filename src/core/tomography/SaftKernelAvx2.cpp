// Row kernel for processors with AVX2; chosen at run time. Headers are
// included before the target switch so no shared inline code is built for it.
#include "core/tomography/SaftPrepared.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx2")
#define SAFT_ROWS_FUNCTION RowsImpl
#define SAFT_WIDE_KERNEL 1
#include "core/tomography/SaftKernel.inl"
#pragma GCC pop_options

namespace calderix {
void SaftRowsAvx2(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws) {
    RowsImpl(pr, rowBegin, rowEnd, sums, ws);
}
}  // namespace calderix
#endif
