// The persisted layout texts of a grid: the column order of "LISTORDER", the
// attributes of "LISTCTRL" and the font of "LISTFONT", through the private
// store, with their omission and range rules and hostile stored texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/GridLayout.h"
#include "controls/tests/StoreTest.h"
#include "platform/core/AppInfo.h"
#include "platform/core/Registry.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

namespace
{
// Positions in this table, not identities, are what a parsed layout stores: 682 is 0, 17 is 1 and
// 38 is 2. The "color" entry at 3 splits the three fields a grid may show from 55 behind it, and
// the entry with identity 0 ends the table.
const tagFIXHEADERINFO kTable[] = {
    {682, "代码", "C8", 0}, {17, "名称", "C16", 0}, {38, "数量", "N10", 0},
    {900, "color", "N4", 0}, {55, "备注", "C8", 0}, {0, "", "", 0},
};

class GridLayout : public PrivateStoreTest
{
protected:
    CFixRecord rec;

    void SetUp() override
    {
        PrivateStoreTest::SetUp();
        rec.Create(kTable);
    }
};

// Renders a layout as "position/width " per column, so a whole vector compares as one string and a
// failure prints readably: {0, 90}, {1, 120} becomes "0/90 1/120 ".
std::string Layout(const std::vector<tagGRIDCOLUMN>& c)
{
    std::string s;
    for (const tagGRIDCOLUMN& x : c)
        s += std::to_string(x.nField) + "/" + std::to_string(x.nWidth) + " ";
    return s;
}
} // namespace

TEST_F(GridLayout, OrderTexts)
{
    // A refused text must leave the layout empty even when its first items were good:
    // "682:90,999:10," starts with a valid column, yet no column is kept. A missing, zero,
    // negative or oversized width is no reason to refuse; the column stays with width 0.
    struct Case
    {
        const char* order;
        const char* disabled;
        BOOL ok;
        const char* layout;
    } cases[] = {
        {"682:90,17:120,", "", TRUE, "0/90 1/120 "},
        {"38,682:0,17:-5", "", TRUE, "2/0 0/0 1/0 "},
        {"682:90,999:10,", "", FALSE, ""},          // absent identity: default layout
        {"682:90,55:10,", "", FALSE, ""},           // a field after "color"
        {"682:90,17:120,", "682,17", FALSE, ""},    // every item disabled
        {"682:90,17:120,38", "17", TRUE, "0/90 2/0 "},
        {"682:99999999999999999999,", "", TRUE, "0/0 "}, // width out of range ignored
        {"", "", FALSE, ""},
        {",,682,,", "", TRUE, "0/0 "},
    };
    for (const Case& c : cases)
    {
        std::vector<tagGRIDCOLUMN> cols;
        // The 3 is the number of fields ahead of "color", which is why 55 at position 4 is refused
        // although the record has it.
        EXPECT_EQ(ParseGridOrder(&rec, c.order, 3, c.disabled, cols), c.ok) << c.order;
        EXPECT_EQ(Layout(cols), c.layout) << c.order;
    }
    // An item longer than 127 characters is read only as far as 127.
    std::string longItem = "17:" + std::string(200, '9');
    // "17:" takes three characters, so 124 of the 200 nines fall within the limit. That number is
    // still out of range, and the column is accepted with width 0.
    std::vector<tagGRIDCOLUMN> cols;
    EXPECT_TRUE(ParseGridOrder(&rec, longItem.c_str(), 3, "", cols));
    EXPECT_EQ(Layout(cols), "1/0 ");
}

TEST_F(GridLayout, OrderRoundTripThroughTheStore)
{
    // The positions 0, 2, 1 are deliberately out of table order, so the text 682, 38, 17 shows
    // that the order of the vector is kept and that positions are turned into identities.
    std::vector<tagGRIDCOLUMN> cols{{0, 90}, {2, 60}, {1, 120}};
    CString text = FormatGridOrder(&rec, cols);
    EXPECT_STREQ(text, "682:90,38:60,17:120,");
    ASSERT_TRUE(WritePrivateConfigure("LISTORDER", "CQ_WTLB", text));
    CString back = ReadPrivateConfigure("LISTORDER", "CQ_WTLB");
    std::vector<tagGRIDCOLUMN> read;
    ASSERT_TRUE(ParseGridOrder(&rec, back, 3, "", read));
    EXPECT_EQ(Layout(read), Layout(cols));
}

TEST_F(GridLayout, AttributesApplyWithRanges)
{
    // Row space is taken from 3 to 255, and a value outside leaves the 0 of a fresh look. A switch
    // counts any non-zero number as on, so gridline=1 gives 0x0002 and indicator=7 gives 0x0004,
    // together 0x0006. A negative or empty colour keeps the default.
    struct Case
    {
        const char* text;
        int rowSpace;
        int rowHeight;
        DWORD style;
        DWORD grid;
    } cases[] = {
        {"rowspace=2|", 0, 0, 0, 0xEBEBEB},
        {"rowspace=3|", 3, 0, 0, 0xEBEBEB},
        {"rowspace=255|", 255, 0, 0, 0xEBEBEB},
        {"rowspace=256|", 0, 0, 0, 0xEBEBEB},
        {"rowheight=0|rowheight=1|", 0, 0, 0, 0xEBEBEB}, // first item counts
        {"rowheight=255|", 0, 255, 0, 0xEBEBEB},
        {"gridline=1|indicator=7|", 0, 0, 0x0006, 0xEBEBEB},
        {"gridcolor=-5|", 0, 0, 0, 0xEBEBEB},
        {"gridcolor=|", 0, 0, 0, 0xEBEBEB},
        {"gridcolor=255|", 0, 0, 0, 0xFF},
    };
    for (const Case& c : cases)
    {
        // A new look for each case, so a value that was refused shows up as the default and not as
        // a leftover of the case before.
        tagGRIDLOOK look;
        ApplyGridAttribute(c.text, look);
        EXPECT_EQ(look.nRowSpace, c.rowSpace) << c.text;
        EXPECT_EQ(look.nRowHeight, c.rowHeight) << c.text;
        EXPECT_EQ(look.dwStyle, c.style) << c.text;
        EXPECT_EQ(look.crGrid, c.grid) << c.text;
    }
}

TEST_F(GridLayout, AttributeTextOrderOmissionAndRoundTrip)
{
    tagGRIDLOOK look;
    // The two switches and the two line colours are written even at their defaults, here 0xEBEBEB
    // and 0xA0A0A0 in decimal. A row space of 0 and colours not yet set are left out.
    EXPECT_STREQ(FormatGridAttribute(look), "indicator=0|gridline=0|gridcolor=15461355|headergridcolor=10526880|");
    look.dwStyle = 0x0006;
    look.nRowSpace = 7;
    // Black is a real colour and must be written as headerbkcolor=0, so zero cannot double as the
    // mark for a colour that is not set.
    look.crHeaderBk = 0;
    look.crSelectedText = 0xFFFFFF;
    look.crBk = 0x102030;
    look.crText = 0;
    CString text = FormatGridAttribute(look);
    EXPECT_STREQ(text, "indicator=1|gridline=1|rowspace=7|gridcolor=15461355|headerbkcolor=0|"
                       "headergridcolor=10526880|selectedtextcolor=16777215|bkcolor=1056816|textcolor=0|");
    ASSERT_TRUE(WritePrivateConfigure("LISTCTRL", "CQ_WTLB", text));
    tagGRIDLOOK back;
    ApplyGridAttribute(ReadPrivateConfigure("LISTCTRL", "CQ_WTLB"), back);
    // Formatting the look again compares every written attribute at once.
    EXPECT_EQ(FormatGridAttribute(back), text);
}

TEST_F(GridLayout, FontOnlyAtItsSixtyBytes)
{
    LOGFONT lf;
    // Clearing the structure leaves lfCharSet at 0, the value whose replacement is checked after
    // reading.
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    strcpy(lf.lfFaceName, "宋体");
    ASSERT_TRUE(WriteGridFont("CQ_WTLB", &lf));
    LOGFONT back;
    ASSERT_TRUE(ReadGridFont("CQ_WTLB", &back));
    EXPECT_EQ(back.lfHeight, -12);
    EXPECT_EQ(back.lfCharSet, DEFAULT_CHARSET) << "character set 0 becomes DEFAULT_CHARSET";
    EXPECT_STREQ(back.lfFaceName, "宋体");

    // A stored value of another size is refused; a full face is terminated.
    char shortValue[59] = {};
    ASSERT_TRUE(WritePrivateConfigureStruct("LISTFONT", "SHORT", shortValue, sizeof shortValue));
    EXPECT_FALSE(ReadGridFont("SHORT", &back));
    char longValue[61] = {};
    ASSERT_TRUE(WritePrivateConfigureStruct("LISTFONT", "LONG", longValue, sizeof longValue));
    EXPECT_FALSE(ReadGridFont("LONG", &back));
    // All 32 bytes of the face are filled and no terminator is left. Reading has to give up the
    // last character for one, hence the length of 31; otherwise strlen would run past the array.
    memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
    ASSERT_TRUE(WriteGridFont("FULL", &lf));
    ASSERT_TRUE(ReadGridFont("FULL", &back));
    EXPECT_EQ(strlen(back.lfFaceName), 31u);
    EXPECT_FALSE(ReadGridFont("", &back));
}

// Identities are compared as whole numbers, so 6820 does not match 682, and blanks before a number
// are skipped. An empty or null list contains nothing.
TEST(GridIdentityList, Membership)
{
    EXPECT_TRUE(IsGridIdentityListed("682,17", 17));
    EXPECT_TRUE(IsGridIdentityListed(" 682, 17", 682));
    EXPECT_FALSE(IsGridIdentityListed("6820,17", 682));
    EXPECT_FALSE(IsGridIdentityListed("", 682));
    EXPECT_FALSE(IsGridIdentityListed(nullptr, 682));
}
