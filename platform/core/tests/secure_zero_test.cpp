// SecureZeroMemory zeros the whole block and nothing beside it, and hands
// the block back; an empty or null block is left alone.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/SecureZero.h"

TEST(SecureZeroMemory, ZerosTheBlockAndNothingBeside)
{
    char bytes[16];
    memset(bytes, 'x', sizeof bytes);
    EXPECT_EQ(SecureZeroMemory(bytes + 4, 8), bytes + 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], i >= 4 && i < 12 ? 0 : 'x') << i;
    EXPECT_EQ(SecureZeroMemory(bytes, 0), bytes);
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_EQ(SecureZeroMemory(nullptr, 5), nullptr);
}
