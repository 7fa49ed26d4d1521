#pragma once
// Room for a run's largest working arrays, made by the system in 2 MB pages
// where it can. Memory made anew costs a page fault for each 4 KB page
// touched, and on some machines (virtual ones especially) a fault costs as
// much as computing a few short-orbit pixels; a large page costs one fault
// and a fast clear for 512 of them.

#include <cstddef>
#include <utility>

namespace velmora {

class LargeBlock {
public:
    LargeBlock() = default;
    // `bytes` of zeroed room; throws std::bad_alloc when the system has none.
    explicit LargeBlock(size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept { swap(other); }
    LargeBlock& operator=(LargeBlock&& other) noexcept {
        LargeBlock gone(std::move(other));
        swap(gone);
        return *this;
    }

    void* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void swap(LargeBlock& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(mapped_, other.mapped_);
        std::swap(mappedSize_, other.mappedSize_);
    }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    void* mapped_ = nullptr;  // what goes back to the system
    size_t mappedSize_ = 0;
};

}  // namespace velmora
