/*
 * Provides the zero-filled memory behind sample arrays and plug-in buffers. SampleBlock picks the
 * ordinary heap or whole mapped pages by size and remembers which, so that its destructor releases
 * the memory the same way. BlockPrefault touches a large block's pages ahead of the writer on its
 * own thread, and ByteBuffer lays a byte view over a block.
 */
#include "core/ascan/SampleArray.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"
#include "core/common/NativeMemory.h"

namespace calderix {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a block comes from the ordinary heap.
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;
}  // namespace

// Computed in long double so that huge counts from a file cannot wrap around and pass. Each sample
// counts 8 bytes, 4 per array; a total exactly at the limit is accepted.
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
    // Blocks from 1,048,576 values (4 MiB) upwards are mapped. calloc zeroes the smaller ones, so
    // both paths give the same contents.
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

// mapBase_ stays null for heap blocks and for empty ones, where free receives a null pointer and
// does nothing.
SampleBlock::~SampleBlock() {
    if (mapBase_)
        native::UnmapPages({mapBase_, mapLength_});
    else
        std::free(data_);
}

struct BlockPrefault::Worker {
    std::shared_ptr<SampleBlock> block;  // kept alive while the thread runs
    std::atomic<bool> stop{false};
    std::thread thread;
};

BlockPrefault::BlockPrefault(const std::shared_ptr<SampleBlock>& block, std::size_t parts) {
    if (!block || parts == 0) return;
    const std::size_t bytes = block->size() * sizeof(std::int32_t);
    if (bytes < kMapThreshold || bytes % parts != 0) return;  // small blocks come from the heap
    worker_ = std::make_unique<Worker>();
    worker_->block = block;
    // The thread works through this pointer into the heap object, which stays put until the
    // destructor has joined the thread.
    Worker* w = worker_.get();
    try {
        w->thread = std::thread([w, bytes, parts] {
            auto* base = reinterpret_cast<char*>(w->block->data());
            const std::size_t part = bytes / parts;
            for (std::size_t at = 0; at < part && !w->stop.load(std::memory_order_relaxed); at += kHugePage) {
                const std::size_t n = std::min(kHugePage, part - at);
                // The parts advance together: for 8 MiB in two parts the order is 0-2, 4-6, 2-4,
                // 6-8 MiB.
                for (std::size_t k = 0; k < parts; ++k)
                    if (!native::PopulatePages(base + k * part + at, n))
                        return;  // not supported here, or out of memory: the writer faults as usual
            }
        });
    } catch (const std::system_error&) {
        worker_.reset();  // no thread to be had: the writer faults as usual
    }
}

// The join has to come before worker_ is destroyed, as destroying a joinable std::thread ends the
// program.
BlockPrefault::~BlockPrefault() {
    if (!worker_) return;
    worker_->stop.store(true, std::memory_order_relaxed);
    if (worker_->thread.joinable()) worker_->thread.join();
}

// The byte count is rounded up to whole int32 values: 5 bytes take 2 values, while size() still
// reports 5.
ByteBuffer::ByteBuffer(std::size_t count)
    : block_(SampleBlock::Allocate((count + sizeof(std::int32_t) - 1) / sizeof(std::int32_t))),
      data_(reinterpret_cast<std::int8_t*>(block_->data())),
      count_(count) {}

}  // namespace calderix
