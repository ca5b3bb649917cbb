#include "core/ascan/SampleArray.h"

#include <new>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"
#include "core/common/NativeMemory.h"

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
    const native::PageBlock pages = native::MapZeroedPages(bytes, kHugePage);
    if (!pages.base) throw MemoryLimitError(kRecordMemoryErrorText);
    b->mapBase_ = pages.base;
    b->mapLength_ = pages.length;
    b->data_ = static_cast<std::int32_t*>(pages.base);
    return b;
}

SampleBlock::~SampleBlock() {
    if (mapBase_)
        native::UnmapPages({mapBase_, mapLength_});
    else
        std::free(data_);
}

ByteBuffer::ByteBuffer(std::size_t count)
    : block_(SampleBlock::Allocate((count + sizeof(std::int32_t) - 1) / sizeof(std::int32_t))),
      data_(reinterpret_cast<std::int8_t*>(block_->data())),
      count_(count) {}

}  // namespace calderix
