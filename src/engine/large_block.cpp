#include "large_block.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmora {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

LargeBlock::LargeBlock(size_t bytes) {
    if (bytes == 0) return;
#if defined(__linux__)
    if (bytes >= kLargePage) {
        // Mapped with a large page's room to spare, so that the block can
        // start on a large page's boundary.
        const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        if (rounded < bytes || rounded > SIZE_MAX - kLargePage) throw std::bad_alloc();
        const size_t mappedSize = rounded + kLargePage;
        void* mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
        // Only advice: without large pages the block still works, page by page.
        madvise(reinterpret_cast<void*>(start), rounded, MADV_HUGEPAGE);
        mapped_ = mapped;
        mappedSize_ = mappedSize;
        data_ = reinterpret_cast<void*>(start);
        size_ = bytes;
        return;
    }
#endif
    data_ = std::calloc(bytes, 1);
    if (data_ == nullptr) throw std::bad_alloc();
    size_ = bytes;
}

LargeBlock::~LargeBlock() {
#if defined(__linux__)
    if (mapped_ != nullptr) {
        munmap(mapped_, mappedSize_);
        return;
    }
#endif
    std::free(data_);
}

}  // namespace velmora
