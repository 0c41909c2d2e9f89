/*
 * Tests conversion between GBK, UTF-8 and UTF-16, through the string helpers and through the
 * Win32-style calls. Tables cover malformed input and its replacement characters, then the calls
 * are checked for returned lengths, error codes and flags. The last two tests are exhaustive: one
 * walks the two-byte GBK range, the other tries a range of output sizes around the exact fit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::Hex;

namespace
{
// In C++20 a u8 literal has type char8_t, which does not convert to std::string; the cast views
// the same bytes as char.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
} // namespace

TEST(CodePage, GbkAndUtf8Texts)
{
    // Narrow literals are GBK; u8 and u literals are Unicode.
    const char* gbk = "通讯超时，超过%d秒没有应答！";
    EXPECT_EQ(GbkToUtf8(gbk), U8(u8"通讯超时，超过%d秒没有应答！"));
    EXPECT_EQ(Utf8ToGbk(U8(u8"通讯超时，超过%d秒没有应答！")), gbk);
    EXPECT_EQ(GbkToUtf16(gbk), u"通讯超时，超过%d秒没有应答！");
    EXPECT_EQ(Utf16ToGbk(u"委托价格"), "委托价格");

    struct Case
    {
        std::string gbk;     // bytes in
        std::u16string wide; // UTF-16 out
    } decode[] = {
        {"abc", u"abc"},
        {"\x80", u"\u20ac"},         // the euro sign of code page 936
        {"\x81", u"\ufffd"},         // a lead byte at the end
        {"\xff", u"\ufffd"},         // no character
        {"\x81\x30", u"\ufffd" u"0"}, // a bad trail byte is read again as itself
        {"\xa1\x7f" "A", u"\ufffd\u007f" u"A"},
        {"\xb0\x41", u"\u7646"},     // a trail byte that is a letter
        {"\x95\x5c", u"\u661e"},     // a trail byte that is '\'
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : decode)
        EXPECT_EQ(GbkToUtf16(c.gbk), c.wide) << Hex(c.gbk);
    // UTF-8 that is no character is replaced byte by byte.
    struct Utf8Case
    {
        std::string utf8;
        std::u16string wide;
    } utf8[] = {
        {"\xc0\x80", u"\ufffd\ufffd"},               // over-long
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},     // a surrogate
        {"\xe4\xb8", u"\ufffd\ufffd"},               // cut short
        {"\xf0\x9f\x98\x80", u"\U0001F600"},         // outside the BMP
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // past U+10FFFF
    };
    for (const Utf8Case& c : utf8)
    {
        // The 16 units exceed what any case produces, and only the first n are compared, so the
        // filler does not matter.
        std::u16string out(16, u'#');
        int n = MultiByteToWideChar(CP_UTF8, 0, c.utf8.data(), (int)c.utf8.size(), out.data(), 16);
        EXPECT_EQ(out.substr(0, n), c.wide) << Hex(c.utf8);
    }
    // Towards GBK, what it lacks becomes '?'.
    EXPECT_EQ(Utf16ToGbk(u"a\U0001F600b\u0e01"), "a?b?");
    EXPECT_EQ(Utf16ToGbk(std::u16string(1, (char16_t)0xD800) + u"x"), "?x");
    // The bad byte first becomes U+FFFD, which GBK lacks, and so ends as '?'.
    EXPECT_EQ(Utf8ToGbk("\xff" "a"), "?a");
}

TEST(CodePage, Win32Calls)
{
    const char* gbk = "价a";
    // -1: the terminator is converted and counted.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, nullptr, 0), 3);
    // An explicit length of 3 leaves the terminator out, so the count drops to 2.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, 3, nullptr, 0), 2);
    WCHAR wide[8];
    for (WCHAR& w : wide)
        w = u'#';
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // Three units do not fit in two, and the call must fail without writing a partial result.
    EXPECT_EQ(wide[0], u'#');
    EXPECT_EQ(MultiByteToWideChar(936, 0, gbk, -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"价a\0", 3));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xff", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
    // A source length of 0 is an invalid parameter, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, 0, wide, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, gbk, -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    // U+0E01 has no GBK code, so converting this text has to use the default character.
    const WCHAR* text = u"价\u0e01";
    char out[8] = "#######";
    BOOL usedDefault = FALSE;
    // Two bytes for the first character, one for the default character and one for the terminator
    // make 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 8, "*", &usedDefault), 4);
    EXPECT_STREQ(out, "价*");
    EXPECT_TRUE(usedDefault);
    // The flag is still TRUE from the call before, so this shows that a conversion without
    // substitutes resets it.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", 2, out, 8, nullptr, &usedDefault), 2);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // Both characters take three UTF-8 bytes, and the terminator brings the total to 7.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 8, nullptr, nullptr), 7);
    EXPECT_STREQ(out, U8(u8"价\u0e01").c_str());
    // A default character is refused for UTF-8; the same call without one succeeded above.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 8, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    const WCHAR lone[] = {0xDC00, 0};
    // The lone surrogate becomes U+FFFD, which is three bytes in UTF-8, plus the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 8, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "\xef\xbf\xbd");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
}

TEST(CodePage, EveryGbkCodeRoundTrips)
{
    int codes = 0, unmapped = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
        {
            if (trail == 0x7F)
                continue;
            std::string bytes = {(char)lead, (char)trail};
            std::u16string w = GbkToUtf16(bytes);
            // An unassigned code yields U+FFFD for the lead byte, and the trail byte is then read
            // again as a character of its own. Two units starting with U+FFFD therefore mean that
            // there is no mapping.
            if (w == u"\ufffd\ufffd" || (w.size() == 2 && w[0] == 0xFFFD))
            {
                ++unmapped;
                continue;
            }
            // A mapped pair must give exactly one UTF-16 unit. The round trip below compares
            // characters rather than bytes, so two codes for one character would both pass.
            ASSERT_EQ(w.size(), 1u) << Hex(bytes);
            ++codes;
            // Encoding gives a code that decodes to the same character.
            EXPECT_EQ(GbkToUtf16(Utf16ToGbk(w)), w) << Hex(bytes);
        }
    EXPECT_GT(codes, 21000); // GBK has 21886 two-byte characters
}

TEST(CodePage, BufferSizeSweepNeverWritesPastTheEnd)
{
    // Six bytes, four UTF-16 units: two double-byte characters, a letter and the single-byte euro
    // sign.
    const char* gbk = "委托a\x80";
    const std::u16string wide = GbkToUtf16(gbk);
    const int needW = (int)wide.size();
    // The sweep starts at 1 because size 0 asks for the needed length instead of converting.
    for (int size = 1; size <= needW + 1; ++size)
    {
        // The extra unit at index size is a guard: the call is told of only size units, so the '#'
        // there must survive.
        std::u16string buf(size + 1, u'#');
        int n = MultiByteToWideChar(CP_ACP, 0, gbk, (int)strlen(gbk), buf.data(), size);
        EXPECT_EQ(buf[size], u'#') << size;
        // The result is all or nothing: sizes 1 to 3 return 0, while 4 and 5 return 4.
        EXPECT_EQ(n, size >= needW ? needW : 0) << size;
    }
    const std::string back = Utf16ToGbk(wide);
    EXPECT_EQ(back, gbk);
    for (int size = 1; size <= (int)back.size() + 1; ++size)
    {
        std::string buf(size + 1, '#');
        int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), needW, buf.data(), size, nullptr, nullptr);
        EXPECT_EQ(buf[size], '#') << size;
        EXPECT_EQ(n, size >= (int)back.size() ? (int)back.size() : 0) << size;
    }
}
