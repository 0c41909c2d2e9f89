// Flex-item lists: lookup, numeric readers and in-place replacement.
#include "records/FlexItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Exercises the functions that read and rewrite "name=value|" text held in a plain char buffer.
// Two table-driven tests cover text lookup and in-place replacement, with one struct describing a
// lookup row and the other a replacement row. The tests between and after them call the functions
// directly for pointers into the text, double-byte characters, number conversion and numeric
// names. Replacement is checked both by the resulting text and by the change in length it returns.
struct GetCase
{
    const char* items;
    const char* name;
    const char* value;
    // Passed as the buffer size, terminator included: 4 turns "hello" into "hel". A size of 0
    // still gives the whole value, so such a row must fit the 32-byte buffer by itself.
    int size;
};

TEST(FlexItem, GetTable)
{
    const GetCase cases[] = {
        {"AB=1|A=2|", "A", "2", 32}, // documented example: "AB" is not "A"
        {"AB=1|A=2|", "AB", "1", 32},
        {"a=x=y|b=2|", "a", "x=y", 32}, // values may hold '='
        {"noeq|a=1|", "a", "1", 32},    // items without '=' are skipped
        {"a=1|noeq", "noeq", "", 32},
        {"a=|b=2|", "a", "", 32},
        {"a=1|b=2", "b", "2", 32}, // last item without its '|'
        {"a=hello|", "a", "hel", 4},
        {"a=hello|", "a", "hello", 0},
        {"", "a", "", 32},
        {"a=1|", "c", "", 32},
    };
    for (const auto& c : cases)
    {
        char buf[32];
        // With no zero byte in the buffer beforehand, a row expecting "" passes only if the call
        // writes the terminator.
        memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(GetFlexItem(c.items, c.name, buf, c.size), buf);
        EXPECT_STREQ(buf, c.value) << c.items << " " << c.name;
    }
    char buf[8] = "x";
    EXPECT_STREQ(GetFlexItem(nullptr, "a", buf, 8), "");
    EXPECT_EQ(GetFlexItem("a=1|", "a", nullptr, 8), nullptr);
}

TEST(FlexItem, EntryPointsIntoTheText)
{
    const char* items = "a=1|bb=xyz|";
    int len = -1;
    // "a=1|" takes 4 bytes and "bb=" 3, so the value starts at 7. It runs on into '|' with no
    // terminator, hence the separate length.
    EXPECT_EQ(GetFlexItemEntry(items, "bb", len), items + 7);
    EXPECT_EQ(len, 3);
    // "b" is only the start of "bb", and a miss also resets the length left at 3.
    EXPECT_EQ(GetFlexItemEntry(items, "b", len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST(FlexItem, GbkTrailBytesAreNotDelimiters)
{
    // A value whose double-byte character ends in '|' (0x81 0x7c).
    std::string items = "t=\x81\x7c|n=5|";
    char buf[32];
    EXPECT_EQ(std::string(GetFlexItem(items.c_str(), "t", buf, 32)), "\x81\x7c");
    EXPECT_EQ(GetFlexItemLong(items.c_str(), "n"), 5);
    // Bounded copy keeps whole characters.
    std::string wide = "t=a\xd6\xd0|";
    // Size 3 leaves room for two bytes, but the second would be half of a character, so only "a"
    // is copied.
    EXPECT_STREQ(GetFlexItem(wide.c_str(), "t", buf, 3), "a");
}

TEST(FlexItem, NumericReaders)
{
    const char* items = "n=-42x|d=3.25|big=99999999999|e=|h=0x1F|inf=inf|c=1,5|7=8|";
    EXPECT_EQ(GetFlexItemLong(items, "n"), -42);
    EXPECT_EQ(GetFlexItemLong(items, "d"), 3);
    EXPECT_EQ(GetFlexItemLong(items, "big"), INT32_MAX); // saturates
    EXPECT_EQ(GetFlexItemLong(items, "e"), 0);
    EXPECT_EQ(GetFlexItemLong(items, "absent"), 0);
    // A numeric name is matched as its decimal text, here "7".
    EXPECT_EQ(GetFlexItemLong(items, 7u), 8);
    EXPECT_DOUBLE_EQ(GetFlexItemDouble(items, "d"), 3.25);
    EXPECT_DOUBLE_EQ(GetFlexItemDouble(items, "h"), 0.0);   // no hex floats
    EXPECT_DOUBLE_EQ(GetFlexItemDouble(items, "inf"), 0.0); // nor "inf"
    EXPECT_DOUBLE_EQ(GetFlexItemDouble(items, "c"), 1.0);   // '.' only, whatever the locale
    EXPECT_DOUBLE_EQ(GetFlexItemDouble(items, 7u), 8.0);
    // The readers see the first 31 bytes of the value only.
    std::string longValue = "v=" + std::string(31, '1') + "9|";
    EXPECT_DOUBLE_EQ(GetFlexItemDouble(longValue.c_str(), "v"), 1111111111111111111111111111111.0);
}

struct SetCase
{
    const char* items;
    const char* name;
    const char* value;
    const char* out;
    int change;
};

TEST(FlexItem, SetTable)
{
    const SetCase cases[] = {
        {"gridline=0|bkcolor=255|", "gridline", "1", "gridline=1|bkcolor=255|", 0}, // documented
        {"gridline=0|bkcolor=255|", "rowspace", "3", "gridline=0|bkcolor=255|rowspace=3|", 11},
        {"a=1|b=2|", "b", "234", "a=1|b=234|", 2},
        {"a=123|b=2|", "a", "", "a=|b=2|", -3},
        {"", "a", "1", "a=1|", 4},
        {"a=1", "b", "2", "a=1|b=2|", 5}, // the missing '|' is added and counted
        {"a=1|", "b", nullptr, "a=1|b=|", 3},
        {"a=1\x81", "b", "2", "a=1\x81||b=2|", 6}, // a cut lead byte takes one '|' as its trail
    };
    // SetFlexItem is given no buffer size, so the caller must leave room for growth.
    for (const auto& c : cases)
    {
        char buf[128];
        strcpy(buf, c.items);
        EXPECT_EQ(SetFlexItem(buf, c.name, c.value), c.change) << c.items << " " << c.name;
        EXPECT_STREQ(buf, c.out);
        EXPECT_EQ((int)strlen(buf) - (int)strlen(c.items), c.change);
    }
}

TEST(FlexItem, SetNumbersAndIds)
{
    char buf[256] = "";
    EXPECT_EQ(SetFlexItem(buf, 12u, "x"), 5);
    EXPECT_EQ(SetFlexItem(buf, "n", (LONG)-7), 5);
    EXPECT_EQ(SetFlexItem(buf, "d", 1.5), 11);
    // This name exceeds the signed 32-bit range and must be written unsigned: 10 digits, '=', '1'
    // and '|' make 13.
    EXPECT_EQ(SetFlexItem(buf, 4000000000u, (LONG)1), 13);
    EXPECT_EQ(SetFlexItem(buf, 3u, 0.25), 11);
    EXPECT_STREQ(buf, "12=x|n=-7|d=1.500000|4000000000=1|3=0.250000|");
    EXPECT_EQ(SetFlexItem(buf, 12u, (LONG)99), 1);
    // The text takes under 50 bytes, so output at offset 200 doesn't overlap it.
    EXPECT_STREQ(GetFlexItem(buf, 12u, buf + 200, 32), "99");
    EXPECT_EQ(SetFlexItem(nullptr, "a", "1"), 0);
}
} // namespace
