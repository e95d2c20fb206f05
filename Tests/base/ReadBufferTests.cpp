/*
 * Checks that a ReadBuffer of one byte, of 4096 bytes and of 524291 bytes gives a non-null block
 * of exactly that size, writable at both ends.
 */
#include "base/ReadBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ReadBuffer, HoldsTheBytesAskedForWhateverTheSize) {
    for (std::size_t bytes : {std::size_t(1), std::size_t(4096), std::size_t(524288) + 3}) {
        SCOPED_TRACE(bytes);
        ReadBuffer buffer(bytes);
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_EQ(buffer.size(), bytes);
        std::memset(buffer.data(), 0x5a, bytes);
        EXPECT_EQ(buffer.data()[0], 0x5a);
        EXPECT_EQ(buffer.data()[bytes - 1], 0x5a);
    }
}

}  // namespace
