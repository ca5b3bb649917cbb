// Row kernel for every x86-64 processor (SSE2).
#include "core/tomography/SaftPrepared.h"

#define SAFT_ROWS_FUNCTION RowsImpl
#define SAFT_WIDE_KERNEL 0
#include "core/tomography/SaftKernel.inl"

namespace calderix {
void SaftRowsBaseline(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws) {
    RowsImpl(pr, rowBegin, rowEnd, sums, ws);
}
}  // namespace calderix
