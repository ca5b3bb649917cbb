#include "core/ascan/SampleArray.h"

#include <new>

#include <sys/mman.h>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"

namespace calderix {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a block comes from the ordinary heap.
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;
}  // namespace

void CheckRecordSize(std::size_t ascans, std::size_t samples, const char* text) {
    const long double bytes = static_cast<long double>(ascans) *
                              (sizeof(TSingleAScanDataCell) + 2.0L * sizeof(std::int32_t) * static_cast<long double>(samples));
    if (bytes > static_cast<long double>(kMaxRecordBytes)) throw MemoryLimitError(text);
}

std::shared_ptr<SampleBlock> SampleBlock::Allocate(std::size_t count) {
    std::shared_ptr<SampleBlock> b(new SampleBlock());
    b->count_ = count;
    if (count == 0) return b;
    if (count > kMaxRecordBytes / sizeof(std::int32_t) * 2) throw MemoryLimitError(kRecordMemoryErrorText);
    const std::size_t bytes = count * sizeof(std::int32_t);
    if (bytes < kMapThreshold) {
        auto* p = static_cast<std::int32_t*>(std::calloc(count, sizeof(std::int32_t)));
        if (!p) throw MemoryLimitError(kRecordMemoryErrorText);
        b->data_ = p;
        return b;
    }
    // Over-map by one huge page so the block can start on a 2 MB boundary,
    // then give back the unused head and tail.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t length = rounded + kHugePage;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw MemoryLimitError(kRecordMemoryErrorText);
    auto start = (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t head = start - reinterpret_cast<std::uintptr_t>(base);
    if (head) ::munmap(base, head);
    const std::size_t tail = length - head - rounded;
    if (tail) ::munmap(reinterpret_cast<void*>(start + rounded), tail);
    ::madvise(reinterpret_cast<void*>(start), rounded, MADV_HUGEPAGE);
    b->mapBase_ = reinterpret_cast<void*>(start);
    b->mapLength_ = rounded;
    b->data_ = reinterpret_cast<std::int32_t*>(start);
    return b;
}

SampleBlock::~SampleBlock() {
    if (mapBase_)
        ::munmap(mapBase_, mapLength_);
    else
        std::free(data_);
}

ByteBuffer::ByteBuffer(std::size_t count)
    : block_(SampleBlock::Allocate((count + sizeof(std::int32_t) - 1) / sizeof(std::int32_t))),
      data_(reinterpret_cast<std::int8_t*>(block_->data())),
      count_(count) {}

}  // namespace calderix
