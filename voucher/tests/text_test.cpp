// The text tokenizer and the variable substitution of report texts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "voucher/ReportDoc.h"
#include "voucher/Substitute.h"
#include "voucher/TextSplitter.h"

namespace
{
std::vector<std::string> Items(CTextSplitter& s)
{
    std::vector<std::string> out;
    for (int i = 1; i <= s.GetCount(); ++i)
        out.push_back(s.GetItem(i).m_strText.GetString());
    return out;
}

using V = std::vector<std::string>;
} // namespace

TEST(TextSplitter, SplitsAtDelimitersAndBetweenPairs)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        V items;
    } cases[] = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"1;2,3", ";,", {"1", "2", "3"}},
        {"set.col.0", ".", {"set", "col", "0"}},
        // A trail byte with the value of a delimiter is part of its
        // character: "亅" is 0x81 0x7B ('{' as the second byte).
        {"甲,乙", ",", {"甲", "乙"}},
    };
    for (const Case& c : cases)
    {
        CTextSplitter s(c.text, c.delimiters);
        EXPECT_EQ(Items(s), c.items) << c.text;
    }
    struct PairCase
    {
        const char* text;
        V items;
    } pairs[] = {
        {"x{a.b.0}y{c}", {"a.b.0", "c"}},
        {"no braces", {}},
        {"tail}x{", {"tail"}},
        {"{a{b}", {"b"}},
        {"{\x81\x7d}", {"\x81\x7d"}}, // the trail byte 0x7D is no closing brace
    };
    for (const PairCase& c : pairs)
    {
        CTextSplitter s(c.text, '{', '}');
        EXPECT_EQ(Items(s), c.items) << c.text;
    }
}

TEST(TextSplitter, GettersRangesAndTheHeldText)
{
    CTextSplitter s(" 12 ,x, 2.5", ",");
    ASSERT_EQ(s.GetCount(), 3);
    CString text = "keep";
    EXPECT_FALSE(s.GetText(0, text));
    EXPECT_EQ(text, "");
    LONG l = 77;
    EXPECT_FALSE(s.GetLong(4, &l));
    EXPECT_EQ(l, 77);
    EXPECT_TRUE(s.GetLong(1, &l));
    EXPECT_EQ(l, 12);
    EXPECT_TRUE(s.GetText(1, text));
    EXPECT_EQ(text, "12");
    double d;
    EXPECT_TRUE(s.GetDouble(3, &d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_EQ(s.GetItem(9).m_strText, "");
    char small[2];
    EXPECT_TRUE(s.GetText(1, small, sizeof small));
    EXPECT_STREQ(small, "1");

    // A held text is never replaced; Reset starts over.
    EXPECT_FALSE(s.SetTextSplit("a;b", ";"));
    s.Reset();
    EXPECT_STREQ(s.GetDelimiters(), ",");
    EXPECT_TRUE(s.SetTextSplit("a;b", ";"));
    EXPECT_EQ(s.GetCount(), 2);
    s.SetDelimiters("0123456789ABC");
    EXPECT_STREQ(s.GetDelimiters(), "012345678");
}

TEST(TextSplitter, LoadsAtMost2048BytesOfAFile)
{
    testsupport::TempDir dir;
    std::string path = dir.path() + "/items.txt";
    {
        std::ofstream f(path, std::ios::binary);
        f << std::string(3000, 'a');
    }
    CTextSplitter s;
    EXPECT_TRUE(s.LoadAndSplit(path.c_str(), ";"));
    ASSERT_EQ(s.GetCount(), 1);
    EXPECT_EQ(s.GetItem(1).m_strText.GetLength(), 2048);
    EXPECT_FALSE(s.LoadFromFile(path.c_str())); // a text is held

    CTextSplitter missing;
    EXPECT_FALSE(missing.LoadFromFile((dir.path() + "/none.txt").c_str()));
    std::ofstream(dir.path() + "/empty.txt").close();
    EXPECT_FALSE(missing.LoadFromFile((dir.path() + "/empty.txt").c_str()));
    EXPECT_EQ(missing.GetCount(), 0);
}

TEST(Substitution, NamesOnlyWhereTheyStandFree)
{
    // percent: the "%name%" pass alone; else both passes.
    struct Case
    {
        bool percent;
        const char* text;
        const char* expect;
    } cases[] = {
        {true, "No.%_wth%", "No.123"},
        {true, "%_wth%x", "%_wth%x"},
        {true, "a%_wth%", "a%_wth%"},
        {true, "100%_wth%", "100%_wth%"},
        {true, "100 %_wth%%", "100 123%"},
        {false, "(_wth)", "(123)"},
        {false, "_wth2 x_wth", "_wth2 x_wth"},
        {false, "_wth_wth", "_wth_wth"},
        {false, "_wth,_wth", "123,123"},
        // A double-byte character beside the name is no letter, even when
        // its trail byte has a letter's value (0x81 0x43 ends in 'C').
        {false, "编号_wth号", "编号123号"},
        {false, "\x81\x43_wth", "\x81\x43" "123"},
        {false, "C_wth", "C_wth"},
        // A trail byte of '_' (0x81 0x5F) followed by "wth" is a character
        // and a word, not the name: the character stays whole.
        {false, "\x81\x5F" "wth", "\x81\x5F" "wth"},
        {false, "\x81\x5F" "wth _wth", "\x81\x5F" "wth 123"},
    };
    for (const Case& c : cases)
    {
        CString text = c.text;
        CString copy = c.percent ? SubstitutePercentName(text, "_wth", "123") : SubstituteVariable(text, "_wth", "123");
        EXPECT_EQ(text, c.expect) << c.text;
        EXPECT_EQ(copy, text);
    }
    // A value holding the pattern is not replaced again in its pass, nor
    // read as a format.
    CString text = "[%x%] [%x%]";
    SubstitutePercentName(text, "x", "%x% %s %n");
    EXPECT_EQ(text, "[%x% %s %n] [%x% %s %n]");
    text = "x x";
    SubstituteWord(text, "x", "x x");
    EXPECT_EQ(text, "x x x x");
}

TEST(Substitution, VariablesPadAndReplacePercentFormsFirst)
{
    std::vector<CReportVariable*> vars;
    auto add = [&vars](const char* name, const char* value, long length) {
        auto* v = new CReportVariable;
        v->Name = name;
        v->Value = value;
        v->Length = length;
        vars.push_back(v);
    };
    add("a", "b", 0);
    add("b", "12", 6);
    add("c", "ab", -4);
    add("d", "toolong", 3);
    // Every %name% goes before any bare name: "%b%" becomes "    12" in the
    // first pass, and the "b" that variable a inserts is replaced in the
    // second, while the bare a is replaced first.
    CString text = "%a%|%b%|%c%|%d%|a";
    SubstituteVariables(text, vars);
    EXPECT_EQ(text, "    12|    12|ab  |toolong|    12");
    for (CReportVariable* v : vars)
        delete v;
    EXPECT_EQ(PadValue("ab", 10), "        ab");
}

TEST(Substitution, DateCodesOfHeadersAndFooters)
{
    struct tm local = {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 6;
    local.tm_hour = 13;
    local.tm_min = 4;
    local.tm_sec = 5;
    CString text = "&D|&d|&T|&t|&p";
    SubstituteDateCodes(text, local);
    EXPECT_EQ(text, "2024年05月06日|2024.05.06|13:04:05|01:04:05 PM|&p");
}
