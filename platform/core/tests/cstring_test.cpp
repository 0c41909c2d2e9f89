/*
 * Covers the string class where its results are easy to get wrong: growth while formatting, direct
 * buffer access, slices outside the text, and GBK characters whose second byte equals an ASCII
 * character. Lengths and indexes count bytes, not characters.
 */
#include <gtest/gtest.h>

#include "platform/core/Win32.h"

TEST(CString, FormatGrowsPastSmallBuffer)
{
    CString s;
    s.Format("%d-%s", 42, std::string(1000, 'x').c_str());
    // Three bytes of "42-" plus 1000 of 'x'.
    EXPECT_EQ(s.GetLength(), 1003);
    EXPECT_EQ(s.Left(3), "42-");
}

TEST(CString, BufferRoundTrip)
{
    CString s("ab");
    char* p = s.GetBuffer(10);
    strcpy(p, "hello");
    // Without an argument ReleaseBuffer takes the length from the first NUL, so the text must be
    // terminated before this call.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    p = s.GetBuffer(0);
    p[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, "he");
    s.GetBufferSetLength(4);
    // An explicit length overrides the 4 set before and keeps just the first byte.
    s.ReleaseBuffer(1);
    EXPECT_EQ(s, "h");
}

TEST(CString, SlicesClampOutOfRange)
{
    // A negative start counts as 0 without shortening the count, so Mid(-1, 2) gives "ab" and not
    // "a".
    CString s("abcdef");
    struct Case
    {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(2), "cdef"},     {s.Mid(2, 2), "cd"}, {s.Mid(10), ""},     {s.Mid(-1, 2), "ab"},
        {s.Left(0), ""},        {s.Left(99), "abcdef"}, {s.Right(2), "ef"}, {s.Right(99), "abcdef"},
        {s.Mid(4, 99), "ef"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// "皘" is GBK 0xb0 0x7c: its trail byte is '|'. Searching, replacing and
// trimming must not take it for a separator.
TEST(CString, DoubleByteTrailIsNeverASeparator)
{
    CString s("皘|a");
    ASSERT_EQ(s.GetLength(), 4);
    // The 0x7c at index 1 is skipped as a trail byte, so the first real '|' is at 2.
    EXPECT_EQ(s.Find('|'), 2);
    EXPECT_EQ(s.ReverseFind('|'), 2);
    EXPECT_EQ(s.Find("|"), 2);
    ASSERT_EQ((unsigned char)s[1], 0x7c);
    CString r = s;
    EXPECT_EQ(r.Replace('|', ','), 1);
    EXPECT_EQ(r, "皘,a");
    CString t("a皘");
    t.TrimRight('|');
    EXPECT_EQ(t, "a皘");
    CString u("皘");
    EXPECT_EQ(u.Remove('|'), 0);
}

TEST(CString, CaseFoldingIsAsciiOnly)
{
    // "癮" is GBK 0xb0 0x61: its trail byte is 'a'.
    CString s("x癮y");
    ASSERT_EQ((unsigned char)s[2], 0x61);
    s.MakeUpper();
    EXPECT_EQ((unsigned char)s[2], 0x61);
    EXPECT_EQ(s[0], 'X');
    EXPECT_EQ(s[3], 'Y');
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    // Folding bytes blindly would turn 0x61 into 0x41 and make these two different characters
    // equal.
    EXPECT_NE(CString("癮").CompareNoCase("\xb0" "A"), 0);
}

TEST(CString, TrimAndReplaceStrings)
{
    CString s("  a b  ");
    s.Trim();
    EXPECT_EQ(s, "a b");
    CString r("a--b--c");
    EXPECT_EQ(r.Replace("--", "+"), 2);
    EXPECT_EQ(r, "a+b+c");
    CString q("xxhixx");
    q.Trim('x');
    EXPECT_EQ(q, "hi");
}
