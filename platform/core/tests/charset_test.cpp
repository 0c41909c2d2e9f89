// The system's narrow literals are GBK bytes in the binary.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestSupport.h"

TEST(Charset, ChineseLiteralIsGbk)
{
    const char* text = "通讯超时，超过%d秒没有应答！";
    // 通 讯 超 时 ， 超 过 % d 秒 ...
    EXPECT_EQ(testsupport::Hex(text, 12), "cd a8 d1 b6 b3 ac ca b1 a3 ac b3 ac");
    EXPECT_EQ(strlen(text), 28u);
}
