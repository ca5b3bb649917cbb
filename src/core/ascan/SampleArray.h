#pragma once
// Storage of A-scan samples.
//
// A single A-scan owns its two sample arrays. The A-scans of a band or a map
// instead look into one large block that their container allocates for all of
// them, so that a map of millions of samples is two contiguous runs of memory
// (fast to fill, to copy and to pack for plug-ins) rather than thousands of
// small heap blocks. SampleArray hides the difference: it behaves like a
// fixed-size vector of int32 whose elements either live in its own storage or
// in such a shared block, which it keeps alive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace calderix {

// The message the user sees when a record cannot be sized, and the caption of
// its box. Records throw MemoryLimitError carrying the text; the window that
// started the operation shows it under kMemoryErrorCaption.
inline constexpr const char* kMemoryErrorCaption = "Memory Error";
inline constexpr const char* kAScanMemoryErrorText = "Memory handling error! Not enough memory! Restart programm!";
inline constexpr const char* kRecordMemoryErrorText = "Memory handling error! Restart programm!";

// The most memory one record may take (both sample arrays and the A-scan
// objects). Sizes read from a file or a device page are checked against it
// before anything is allocated: the largest map the instrument holds needs
// about 230 MB, a damaged size field could ask for tens of gigabytes.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{2} << 30;
// Throws MemoryLimitError(text) when `ascans` A-scans of `samples` samples
// would exceed kMaxRecordBytes.
void CheckRecordSize(std::size_t ascans, std::size_t samples, const char* text);

// Zero-filled memory for sample blocks. Large blocks come straight from the
// kernel, 2 MB aligned and marked for transparent huge pages: their first touch
// is what dominates loading a large map, and huge pages make it ~20 × cheaper.
class SampleBlock {
public:
    // Throws MemoryLimitError when the memory cannot be obtained.
    static std::shared_ptr<SampleBlock> Allocate(std::size_t count);
    ~SampleBlock();
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;

    std::int32_t* data() const { return data_; }
    std::size_t size() const { return count_; }

private:
    SampleBlock() = default;
    std::int32_t* data_ = nullptr;
    std::size_t count_ = 0;
    void* mapBase_ = nullptr;  // non-null when obtained from the system in whole pages
    std::size_t mapLength_ = 0;
};

// Has the system provide the memory of a block that is about to be filled,
// on a thread of its own, a little ahead of the writer: the first touch of
// fresh memory (the system clears every page it hands out) then costs the
// writer nothing. The block is taken as `parts` equal parts written side by
// side (a record's current and original samples), and is populated in that
// order. Leaves the contents alone; waits for the thread on destruction. Where
// the system cannot populate memory ahead, nothing happens.
class BlockPrefault {
public:
    BlockPrefault(const std::shared_ptr<SampleBlock>& block, std::size_t parts);
    ~BlockPrefault();
    BlockPrefault(const BlockPrefault&) = delete;
    BlockPrefault& operator=(const BlockPrefault&) = delete;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

// A signed 8-bit work buffer for plug-ins, with the same allocation strategy
// (a map's buffer holds one byte per sample of the whole grid).
class ByteBuffer {
public:
    explicit ByteBuffer(std::size_t count);
    std::int8_t* data() const { return data_; }
    std::size_t size() const { return count_; }

private:
    std::shared_ptr<SampleBlock> block_;
    std::int8_t* data_ = nullptr;
    std::size_t count_ = 0;
};

class SampleArray {
public:
    using value_type = std::int32_t;
    using iterator = std::int32_t*;
    using const_iterator = const std::int32_t*;

    SampleArray() = default;
    explicit SampleArray(std::size_t n) { resize(n); }
    SampleArray(std::initializer_list<std::int32_t> v) { assign(v.begin(), v.end()); }
    // Copies have their own storage.
    SampleArray(const SampleArray& o) { assign(o.begin(), o.end()); }
    SampleArray(SampleArray&& o) noexcept
        : owner_(std::move(o.owner_)), data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    // Assigning values of the same length writes them in place (an A-scan of
    // a map keeps its place in the map's block); another length reallocates.
    SampleArray& operator=(const SampleArray& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    SampleArray& operator=(SampleArray&& o) noexcept {
        if (this != &o) {
            owner_ = std::move(o.owner_);
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::int32_t* data() { return data_; }
    const std::int32_t* data() const { return data_; }
    std::int32_t& operator[](std::size_t i) { return data_[i]; }
    const std::int32_t& operator[](std::size_t i) const { return data_[i]; }
    std::int32_t* begin() { return data_; }
    std::int32_t* end() { return data_ + size_; }
    const std::int32_t* begin() const { return data_; }
    const std::int32_t* end() const { return data_ + size_; }
    std::span<std::int32_t> span() { return {data_, size_}; }
    std::span<const std::int32_t> span() const { return {data_, size_}; }
    operator std::span<const std::int32_t>() const { return span(); }
    std::vector<std::int32_t> ToVector() const { return {begin(), end()}; }

    // New length: the kept part keeps its values, new elements are 0. A view
    // into a container's block becomes an array of its own.
    void resize(std::size_t n) {
        if (n == size_) return;
        auto fresh = std::make_shared<std::int32_t[]>(n);  // zero-filled
        if (size_) std::memcpy(fresh.get(), data_, std::min(n, size_) * sizeof(std::int32_t));
        data_ = fresh.get();
        size_ = n;
        owner_ = std::move(fresh);
    }
    template <class It>
    void assign(It first, It last) {
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        if (n != size_) {
            owner_.reset();
            data_ = nullptr;
            size_ = 0;
            resize(n);
        }
        std::copy(first, last, data_);
    }
    void fill(std::int32_t v) { std::fill(begin(), end(), v); }
    void clear() {
        owner_.reset();
        data_ = nullptr;
        size_ = 0;
    }
    // Looks at n elements of a container's block from p on, keeping it alive.
    void AttachTo(std::shared_ptr<const void> owner, std::int32_t* p, std::size_t n) {
        owner_ = std::move(owner);
        data_ = p;
        size_ = n;
    }
    friend bool operator==(const SampleArray& a, const SampleArray& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const SampleArray& a, const std::vector<std::int32_t>& b) {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::shared_ptr<const void> owner_;
    std::int32_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace calderix
