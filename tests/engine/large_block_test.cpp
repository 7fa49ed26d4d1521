#include "large_block.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

// Small blocks come from the heap, large ones from the system on a large
// page's boundary; either way the whole room is there and starts zeroed.
TEST(LargeBlock, GivesZeroedRoomOfTheSizeAsked) {
    for (const size_t bytes : {size_t{1}, size_t{4096}, (size_t{2} << 20) - 1, size_t{2} << 20, (size_t{5} << 20) + 3}) {
        SCOPED_TRACE(bytes);
        LargeBlock block(bytes);
        ASSERT_EQ(block.size(), bytes);
        auto* p = static_cast<unsigned char*>(block.data());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[bytes / 2], 0);
        EXPECT_EQ(p[bytes - 1], 0);
        std::memset(p, 0xA5, bytes);
        LargeBlock moved(std::move(block));
        EXPECT_TRUE(block.empty());
        EXPECT_EQ(moved.data(), p);
        EXPECT_EQ(static_cast<unsigned char*>(moved.data())[bytes - 1], 0xA5);
    }
}

}  // namespace
}  // namespace velmora
