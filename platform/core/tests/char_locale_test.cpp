#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/CharClass.h"
#include "platform/core/CodePage.h"
#include "platform/core/CrtLocale.h"

TEST(CharClass, AsciiLettersAndDigitsOnly)
{
    for (int c = 0; c < 256; ++c)
    {
        bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z',
             digit = c >= '0' && c <= '9';
        EXPECT_EQ(!!IsCharAlphaA((CHAR)c), upper || lower) << c;
        EXPECT_EQ(!!IsCharAlphaNumericA((CHAR)c), upper || lower || digit) << c;
        EXPECT_EQ(!!IsCharUpperA((CHAR)c), upper) << c;
        EXPECT_EQ(!!IsCharLowerA((CHAR)c), lower) << c;
    }
    // Both bytes of "变量" (b1 e4 c1 bf) and of a character whose trail byte
    // is 'a' (0x81 0x61): the lead bytes are no letters.
    for (unsigned char b : {0xb1, 0xe4, 0xc1, 0xbf, 0x81})
        EXPECT_FALSE(IsCharAlphaNumericA((CHAR)b)) << (int)b;
}

TEST(CrtLocale, NamesMapToCodePagesWithoutTouchingTheProcessLocale)
{
    struct Case
    {
        const char* name;
        UINT cp;
    } cases[] = {
        {"chinese-simplified", 936},
        {"Chinese-Simplified", 936},
        {"chs", 936},
        {"Chinese_China.936", 936},
        {".936", 936},
        {"", 936},
        {"C", 20127},
        {"klingon", 0},
        {"en_US.UTF-8", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrtLocaleCodePage(c.name), c.cp) << c.name;

    std::string before = setlocale(LC_ALL, nullptr);
    // Another thread converts and classifies while the locale is set.
    std::thread other(
        []
        {
            for (int i = 0; i < 1000; ++i)
                EXPECT_FALSE(IsCharAlphaNumericA((CHAR)0xb1));
        });
    ASSERT_STREQ(_tsetlocale(LC_ALL, "chinese-simplified"), "Chinese_China.936");
    other.join();
    EXPECT_EQ(GetCrtCodePage(), 936u);
    EXPECT_STREQ(_tsetlocale(LC_ALL, nullptr), "Chinese_China.936");
    EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), before); // the process locale is as it was

    // The code page converts GBK explicitly.
    const char gbk[] = "\xb1\xe4\xc1\xbf"; // 变量
    WCHAR wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(GetCrtCodePage(), 0, gbk, -1, wide, 8), 3);
    EXPECT_EQ(wide[0], 0x53D8);
    EXPECT_EQ(wide[1], 0x91CF);

    EXPECT_EQ(_tsetlocale(LC_ALL, "klingon"), nullptr); // unknown: nothing changes
    EXPECT_EQ(GetCrtCodePage(), 936u);
    EXPECT_STREQ(_tsetlocale(LC_NUMERIC, "C"), "C");
    EXPECT_EQ(GetCrtCodePage(), 936u); // only LC_ALL and LC_CTYPE choose the code page
    EXPECT_STREQ(_tsetlocale(LC_ALL, "C"), "C");
    EXPECT_EQ(GetCrtCodePage(), 20127u);
}
