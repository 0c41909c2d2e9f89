// Trimming, padding and field lists: the documented examples as golden cases,
// then the edges (absent fields, bounds, double-byte characters).
#include "records/StringFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A GBK character whose trail byte is '|' and one whose trail byte is ','
// cannot exist (',' < 0x40), so the separator cases use '|' and '\\'.
const char kBarChar[] = "\x81\x7c";   // lead 0x81, trail '|'
// In GBK these two bytes are one character, so a scan that compared bytes alone would take the
// 0x5c for a real backslash.
const char kSlashChar[] = "\x95\x5c"; // lead 0x95, trail '\\'

// One input with the results expected from ltrim, rtrim and alltrim, in that order.
struct TrimCase
{
    const char* in;
    const char* l;
    const char* r;
    const char* all;
};

TEST(Trim, Table)
{
    const TrimCase cases[] = {
        {"  ab  ", "ab  ", "  ab", "ab"},         {"", "", "", ""}, {"   ", "", "", ""},
        {"\tab\t", "\tab\t", "\tab\t", "\tab\t"}, // blanks only, not tabs
        {" a b ", "a b ", " a b", "a b"},
    };
    for (const auto& c : cases)
    {
        // Each function gets its own writable copy, so a change made by one trim cannot feed the
        // next.
        char b1[32], b2[32], b3[32];
        strcpy(b1, c.in);
        strcpy(b2, c.in);
        strcpy(b3, c.in);
        EXPECT_STREQ(ltrim(b1), c.l) << c.in;
        EXPECT_STREQ(rtrim(b2), c.r) << c.in;
        EXPECT_STREQ(alltrim(b3), c.all) << c.in;
    }
    EXPECT_EQ(ltrim(nullptr), nullptr);
    EXPECT_EQ(rtrim(nullptr), nullptr);
}

// n is the length the result must have: shorter texts are filled with c on the chosen side, longer
// ones keep their first n characters. Left padding cuts the same way, so "123456" at 5 gives
// "12345", not "23456".
struct PadCase
{
    bool left;
    const char* in;
    int n;
    char c;
    const char* out;
};

TEST(Pad, Table)
{
    const PadCase cases[] = {
        {true, "12", 5, '0', "00012"},    {true, "123456", 5, '0', "12345"},
        {true, "12345", 5, '0', "12345"}, {true, "", 3, ' ', "   "},
        {false, "ab", 4, '.', "ab.."},    {false, "abcdef", 4, '.', "abcd"},
        {false, "abcd", 4, '.', "abcd"},  {false, "ab", 0, '.', ""},
    };
    for (const auto& c : cases)
    {
        char buf[32];
        // The 'Z' fill makes a stray write visible to the last check in the loop.
        memset(buf, 'Z', sizeof buf);
        strcpy(buf, c.in);
        char* r = c.left ? strpadl(buf, c.n, c.c) : strpadr(buf, c.n, c.c);
        EXPECT_EQ(r, buf);
        EXPECT_STREQ(buf, c.out) << c.in << " " << c.n;
        // First index that neither strcpy nor the padding may touch. For "ab" at 4 it is 4 + 1 =
        // 5; for "abcdef" at 4 the input is the longer one, so it is 6 + 1 = 7.
        size_t used = std::max(strlen(c.in), (size_t)c.n) + 1;
        EXPECT_EQ(buf[used], 'Z') << "wrote past the n+1 bytes";
    }
}

TEST(CharOps, CountReplaceRemove)
{
    EXPECT_EQ(strcnt("a,b,,c", ','), 3);
    EXPECT_EQ(strcnt(nullptr, ','), 0);
    EXPECT_EQ(strcnt("", ','), 0);

    char s[32] = "a,b,c";
    // strcrep hands back the text, and it changes s itself: the strremove below works on "a;b;c",
    // not on the first value.
    EXPECT_STREQ(strcrep(s, ',', ';'), "a;b;c");
    strremove(s, ';');
    EXPECT_STREQ(s, "abc");

    // A '|' or '\\' that is the trail byte of a double-byte character is text.
    std::string t = std::string("a|") + kBarChar + "|b";
    // The text holds three 0x7c bytes, but the middle one is the trail of kBarChar, so only two
    // count as separators.
    EXPECT_EQ(strcnt(t.c_str(), '|'), 2);
    char u[32];
    strcpy(u, t.c_str());
    strcrep(u, '|', '#');
    EXPECT_EQ(std::string(u), std::string("a#") + kBarChar + "#b");
    // The bytes are 0x95 0x5c 0x5c 'x'. The first 0x5c belongs to the character and must stay;
    // only the second one is a backslash to remove.
    strcpy(u, (std::string(kSlashChar) + "\\x").c_str());
    strremove(u, '\\');
    EXPECT_EQ(std::string(u), std::string(kSlashChar) + "x");
}

// stuff replaces the first n characters of dst with src, taking at most m characters of it, or the
// whole text when m is -1. An n past the end drops all of dst, and a null src only deletes.
struct StuffCase
{
    const char* dst;
    int n;
    const char* src;
    int m;
    const char* out;
};

TEST(Stuff, Table)
{
    const StuffCase cases[] = {
        {"abcdef", 3, "XY", -1, "XYdef"}, // the documented example
        {"abcdef", 0, "XY", -1, "XYabcdef"},
        {"abcdef", 99, "XY", -1, "XY"},
        {"abcdef", 3, "XYZ", 1, "Xdef"},
        {"abcdef", 3, nullptr, -1, "def"},
        {"", 0, "XY", -1, "XY"},
        {"abc", 1, "XY", 5, "XYbc"}, // m beyond src's end reads no further
    };
    for (const auto& c : cases)
    {
        char buf[32];
        // The text is edited in place and can grow, as "abcdef" does to eight characters when n is
        // 0, so the buffer is larger than any expected result.
        strcpy(buf, c.dst);
        EXPECT_EQ(stuff(buf, c.n, c.src, c.m), buf);
        EXPECT_STREQ(buf, c.out) << c.dst << " " << c.n;
    }
    EXPECT_EQ(stuff(nullptr, 0, "x", -1), nullptr);
}

TEST(SubEntry, PointsIntoList)
{
    // The results are addresses inside the list, not copies: "bb" starts at offset 2 and "c" at
    // offset 5. A negative index counts as 0, and an index past the last field gives null.
    const char* list = "a,bb,c";
    EXPECT_EQ(GetSubEntry(list, ',', 0), list);
    EXPECT_EQ(GetSubEntry(list, ',', -3), list);
    EXPECT_EQ(GetSubEntry(list, ',', 1), list + 2);
    EXPECT_EQ(GetSubEntry(list, ',', 2), list + 5);
    EXPECT_EQ(GetSubEntry(list, ',', 3), nullptr);
    EXPECT_EQ(GetSubEntry(nullptr, ',', 0), nullptr);
}

// size is the room in the buffer with the terminator counted in. result is the full length of the
// field in bytes even when the copy was cut; 0 means an empty field and -1 an absent one.
struct SubCase
{
    const char* list;
    char sep;
    int n;
    int size;
    const char* out;
    int result;
};

TEST(GetSubString, Table)
{
    const SubCase cases[] = {
        {"a,,c", ',', 2, 32, "c", 1}, // documented examples
        {"a,,c", ',', 1, 32, "", 0},
        {"a,,c", ',', 3, 32, "", -1},
        {"", ',', 0, 32, "", 0}, // an empty text has one empty field
        {"abc", ',', 0, 32, "abc", 3},
        {"hello,x", ',', 0, 3, "he", 5}, // bounded copy, full length returned
        {"hello,x", ',', 0, 1, "", 5},
        {"hello,x", ',', 0, 0, "hello", 5}, // size <= 0: no bound
        {"a,b", ',', -1, 32, "a", 1},
    };
    for (const auto& c : cases)
    {
        char buf[32];
        // With the buffer full of 'Z', an expected "" can only come from a terminator the call
        // wrote, also when the field is absent.
        memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(GetSubString(c.list, c.sep, c.n, buf, c.size), c.result) << c.list << " " << c.n;
        EXPECT_STREQ(buf, c.out) << c.list << " " << c.n;
        // The CString form takes no size, so it would return "hello" where the bounded copy gave
        // "he"; such rows are left out of the comparison.
        if (c.size <= 0 || c.result < c.size) // the CString form is not cut
        {
            EXPECT_STREQ(GetSubString(c.list, c.sep, c.n), c.out);
        }
    }
    EXPECT_EQ(GetSubString(nullptr, ',', 0, nullptr, 0), -1);
}

TEST(GetSubString, BoundedCopyNeverSplitsADoubleByteCharacter)
{
    // "x" + two double-byte characters: a 4-byte buffer holds "x" and one of them.
    std::string list = std::string("x") + "\xd6\xd0\xce\xc4" + ",y";
    char buf[8];
    memset(buf, 'Z', sizeof buf);
    // Three bytes remain beside the terminator: "x" and one pair. The result is still the whole
    // field, 1 + 2 + 2 = 5 bytes.
    EXPECT_EQ(GetSubString(list.c_str(), ',', 0, buf, 4), 5);
    EXPECT_EQ(std::string(buf), "x\xd6\xd0");
    EXPECT_EQ(buf[4], 'Z');
    // Now four bytes remain, but the fourth could hold only the lead byte of the second character,
    // so it is not used and the text is the same as before.
    EXPECT_EQ(GetSubString(list.c_str(), ',', 0, buf, 5), 5);
    EXPECT_EQ(std::string(buf), "x\xd6\xd0");
}

TEST(GetSubString, SeparatorInsideDoubleByteCharacterIsText)
{
    std::string list = std::string("A") + kBarChar + "|B|";
    char buf[32];
    // The length counts bytes, not characters: 'A' and the two bytes of kBarChar make 3.
    EXPECT_EQ(GetSubString(list.c_str(), '|', 0, buf, 32), 3);
    EXPECT_EQ(std::string(buf), std::string("A") + kBarChar);
    EXPECT_EQ(GetSubString(list.c_str(), '|', 1, buf, 32), 1);
    EXPECT_STREQ(buf, "B");
    // A lead byte at the very end is a character of its own.
    EXPECT_EQ(GetSubString("ab\x81", '|', 0, buf, 32), 3);
}

TEST(GetSubString, CStringFormIsBoundedTo4094)
{
    std::string big(5000, 'q');
    EXPECT_EQ(GetSubString(big.c_str(), ',', 0).GetLength(), 4094);
    // An absent field comes back as an empty CString, so this form cannot tell it from an empty
    // one; the buffer form can.
    EXPECT_TRUE(GetSubString("a", ',', 1).IsEmpty());
}

// n picks the entry between '|' and m the field between ',' inside it: entry 1 of the dictionary
// is "2,Sell", and its field 1 is "Sell". Unlike GetSubString, an empty sub-field gives -1 here,
// the same as an absent one.
struct SubSubCase
{
    const char* list;
    int n;
    int m;
    const char* out;
    int result;
};

TEST(GetSubSubString, Table)
{
    const char* dict = "1,Buy|2,Sell|";
    const SubSubCase cases[] = {
        {dict, 1, 1, "Sell", 4}, // documented examples
        {dict, 1, 2, "", -1},    {dict, 0, 0, "1", 1},
        {dict, 0, 1, "Buy", 3},  {dict, 2, 0, "", -1},    // the empty field after the last '|'
        {dict, 3, 0, "", -1},    {"1,,x|", 0, 1, "", -1}, // empty sub-field
        {"1,,x|", 0, 2, "x", 1},
    };
    for (const auto& c : cases)
    {
        char buf[32];
        EXPECT_EQ(GetSubSubString(c.list, '|', c.n, ',', c.m, buf, 32), c.result)
            << c.list << " " << c.n << " " << c.m;
        EXPECT_STREQ(buf, c.out);
        EXPECT_STREQ(GetSubSubString(c.list, '|', c.n, ',', c.m), c.out);
    }
    char buf[4];
    // A buffer of 4 holds three characters and the terminator, yet the result is the full length
    // of "Sell".
    EXPECT_EQ(GetSubSubString("1,Buy|2,Sell|", '|', 1, ',', 1, buf, 4), 4);
    EXPECT_STREQ(buf, "Sel");
    EXPECT_EQ(GetSubSubString(nullptr, '|', 0, ',', 0, buf, 4), -1);
}

// result is the zero-based index of the first field equal to text as a whole, or -1.
struct FindCase
{
    const char* list;
    const char* text;
    int result;
};

TEST(FindSubString, TextTable)
{
    const FindCase cases[] = {
        {"10,1,100", "1", 1}, // documented example: "10" does not match "1"
        {"10,1,100", "100", 2}, {"10,1,100", "1000", -1}, {"a,,b", "b", 2},
        {"a,b", "", -1},        {nullptr, "a", -1},       {"a", nullptr, -1},
    };
    // Streaming a null char pointer is undefined, so the failure message replaces it with a word.
    for (const auto& c : cases)
        EXPECT_EQ(FindSubString(c.list, ',', c.text), c.result) << (c.text ? c.text : "(null)");
}

TEST(FindSubString, LongTable)
{
    // The casts pick the number overload; a bare 0 could also be taken as a null text pointer.
    EXPECT_EQ(FindSubString("10,1,100", ',', (LONG)1), 1);
    EXPECT_EQ(FindSubString("10,1,100", ',', (LONG)100), 2);
    EXPECT_EQ(FindSubString(" 7x,-3", ',', (LONG)7), 0); // decimal prefix
    EXPECT_EQ(FindSubString(" 7x,-3", ',', (LONG)-3), 1);
    // "a" reads as 0 and so matches 0, while the empty list two lines below matches nothing, not
    // even 0.
    EXPECT_EQ(FindSubString("a,5", ',', (LONG)0), 0); // no digits read as 0
    EXPECT_EQ(FindSubString("1,2", ',', (LONG)9), -1);
    EXPECT_EQ(FindSubString("", ',', (LONG)0), -1);
    EXPECT_EQ(FindSubString(nullptr, ',', (LONG)0), -1);
    // The decimal point of the locale or a hex prefix is never read.
    EXPECT_EQ(FindSubString("0x10,16", ',', (LONG)16), 1);
}

TEST(FindSubSubString, Table)
{
    const char* dict = "1,Buy|2,Sell|";
    // The index after the separators names the sub-field to compare, and the result is the index
    // of the entry: sub-field 0 equals "2" in entry 1.
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 0, "2"), 1); // documented example
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 1, "Buy"), 0);
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 1, "Bu"), -1);
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 2, "x"), -1);
    // The closing '|' leaves an empty last entry, yet a search for an empty text finds nothing.
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 0, ""), -1);
    EXPECT_EQ(FindSubSubString(nullptr, '|', ',', 0, "1"), -1);
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 0, (LONG)2), 1);
    EXPECT_EQ(FindSubSubString(dict, '|', ',', 0, (LONG)3), -1);
    EXPECT_EQ(FindSubSubString(nullptr, '|', ',', 0, (LONG)1), -1);
    // A GBK text whose trail byte is '|' stays inside its dictionary entry.
    std::string gbk = std::string("1,") + kBarChar + "|2,x|";
    // If the trail byte of kBarChar split its entry, "2" would be found at index 2 instead of 1.
    EXPECT_EQ(FindSubSubString(gbk.c_str(), '|', ',', 0, "2"), 1);
    EXPECT_EQ(FindSubSubString(gbk.c_str(), '|', ',', 1, kBarChar), 0);
}

// set chooses SetSubString or RemoveSubString; text is used only by the first.
struct EditCase
{
    bool set;
    const char* list;
    int n;
    const char* text;
    const char* out;
};

TEST(SetRemoveSubString, Table)
{
    // Setting past the last field adds the missing separators first. Removing takes the separator
    // after the field with it, but the last field leaves the one before it; an index past the end
    // changes nothing.
    const EditCase cases[] = {
        {true, "a,b", 3, "x", "a,b,,x"}, // documented examples
        {false, "a,b,c", 1, nullptr, "a,c"},
        {false, "a,b,c", 2, nullptr, "a,b,"},
        {true, "a,b,c", 1, "xyz", "a,xyz,c"},
        {true, "a,b,c", 0, "", ",b,c"},
        {true, "", 0, "q", "q"},
        {true, "", 2, "q", ",,q"},
        {false, "a,b,c", 0, nullptr, "b,c"},
        {false, "a,b,c", 3, nullptr, "a,b,c"},
        {false, "a", 0, nullptr, ""},
        {true, "a\x81", 1, "x", "a\x81,x"}, // ',' is never a trail byte
    };
    for (const auto& c : cases)
    {
        char buf[32];
        strcpy(buf, c.list);
        if (c.set)
            SetSubString(buf, ',', c.n, c.text);
        else
            RemoveSubString(buf, ',', c.n);
        EXPECT_STREQ(buf, c.out) << c.list << " " << c.n;
    }
    std::string gbk = std::string(kBarChar) + "|b";
    char buf[32];
    strcpy(buf, gbk.c_str());
    SetSubString(buf, '|', 1, "c");
    EXPECT_EQ(std::string(buf), std::string(kBarChar) + "|c");
    // Field 0 is the two-byte character, so both its bytes and the real separator go.
    RemoveSubString(buf, '|', 0);
    EXPECT_STREQ(buf, "c");
    // A text cut after a lead byte takes the first '|' as its trail.
    strcpy(buf, "a\x81");
    // The first '|' added joins 0x81 as its trail and separates nothing, so a second one is needed
    // before "x" becomes field 1.
    SetSubString(buf, '|', 1, "x");
    EXPECT_STREQ(buf, "a\x81||x");
    // Reading the field back shows that getter and setter split the text alike.
    EXPECT_EQ(GetSubString(buf, '|', 1), CString("x"));
}
} // namespace
