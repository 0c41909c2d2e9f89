// The code keypad through its keys, its edit and its list: what matches a
// text (code or pinyin code, case aside, every product for an empty text),
// the list's lines (bounded), backspace and typed characters reaching the
// edit, and a double click on the list confirming.
#include <gtest/gtest.h>

#include <cstring>

#include "pages/CodeKeypadDlg.h"
#include "pages/QuoteResource.h"
#include "pages/tests/PageTest.h"
#include "session/ProductTable.h"

using namespace pagetest;

namespace
{
// Counts confirmations instead of passing them to the base class, so the dialog stays open and the
// test can read the count.
class Keypad : public CCodeKeypadDlg
{
public:
    int confirmed = 0;

protected:
    void OnOK() override { ++confirmed; }
};

class CodeKeypad : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Loaded before the dialog is created, since the list is filled from the product table as
        // soon as it opens. The 30 checked next is the figure the later counts rest on.
        LoadProductList(comm);
        ASSERT_EQ(g_recProducts.GetCount(), 30);
        ASSERT_TRUE(dlg.Create(IDD_CODEKEYPAD, nullptr));
        dlg.ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    void TearDown() override
    {
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
        PageTest::TearDown();
    }
    HWND Item(int id) { return ::GetDlgItem(dlg.m_hWnd, id); }
    void Press(int id)
    {
        CRect r;
        ::GetClientRect(Item(id), &r);
        uitest::Click(Item(id), r.Width() / 2, r.Height() / 2);
        uitest::Pump();
        uitest::Pump();
    }
    int ListCount() { return (int)::SendMessage(Item(IDC_KEYPAD_LIST), LVM_GETITEMCOUNT, 0, 0); }
    // The 128 bytes are ample: a formatted line has at most 63.
    std::string Line(int i)
    {
        char text[128] = {};
        LVITEM item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessage(Item(IDC_KEYPAD_LIST), LVM_GETITEMTEXT, i, (LPARAM)&item);
        return text;
    }
    std::string EditText()
    {
        char text[64] = {};
        ::GetWindowText(Item(IDC_KEYPAD_EDIT), text, sizeof text);
        return text;
    }

    Keypad dlg;
};

TEST_F(CodeKeypad, MatchesCodesAndPinyinCodesFromTheStart)
{
    struct Case
    {
        const char* text;
        // In the order of the product table, because the result is compared as a sequence.
        std::vector<std::string> codes;
    } cases[] = {
        {"10001", {"100010", "100011", "100012", "100013", "100014", "100015", "100016", "100017", "100018",
                   "100019"}},
        {"hb", {"100028", "100029"}},
        {"YC", {"100009", "100018"}},
        {"6", {}},
        {"LY", {}}, // inside a pinyin code is no match
    };
    for (const auto& c : cases)
    {
        dlg.Match(c.text);
        std::vector<std::string> got;
        // Matches are row numbers of the product table, turned into codes here so that a failure
        // is readable.
        for (int row : dlg.GetMatches())
            got.push_back((const char*)g_recProducts.Get(2007, row));
        EXPECT_EQ(got, c.codes) << c.text;
    }
    dlg.Match("");
    EXPECT_EQ(dlg.GetMatches().size(), 30u);
}

TEST_F(CodeKeypad, KeysTypeIntoTheEditAndTheListFollows)
{
    EXPECT_EQ(ListCount(), 30) << "an empty text lists every product";
    // The digit keys have consecutive ids, so the base plus the digit names the key: this types
    // 10002.
    for (int id : {IDC_KEYPAD_0 + 1, IDC_KEYPAD_0, IDC_KEYPAD_0, IDC_KEYPAD_0, IDC_KEYPAD_0 + 2})
        Press(id);
    EXPECT_EQ(EditText(), "10002");
    // The ten codes from 100020 to 100029.
    EXPECT_EQ(ListCount(), 10);
    EXPECT_EQ(Line(0).substr(0, 7), "100020 ");
    EXPECT_NE(Line(0).find("NXTY"), std::string::npos) << Line(0);
    Press(IDC_KEYPAD_BACK);
    EXPECT_EQ(EditText(), "1000");
    // Back at 1000, which begins the code of all 30 products: the list widens again as well as
    // narrowing.
    EXPECT_EQ(ListCount(), 30);

    // Letters: B (1556) and H (1562), and a character typed at the dialog.
    ::SetWindowText(Item(IDC_KEYPAD_EDIT), "");
    uitest::Pump();
    // The letter ids follow the alphabet: H is six after B, and 1562 is six after 1556.
    Press(1562); // H
    Press(1556); // B
    EXPECT_EQ(EditText(), "HB");
    EXPECT_EQ(ListCount(), 2);
    // Sent to the dialog, not to the edit. It must still be appended there and leave the focus in
    // the edit.
    dlg.SendMessage(WM_CHAR, 'L', 0);
    uitest::Pump();
    EXPECT_EQ(EditText(), "HBL");
    EXPECT_EQ(ListCount(), 1);
    EXPECT_EQ(::GetFocus(), Item(IDC_KEYPAD_EDIT));
}

TEST_F(CodeKeypad, DoubleClickOnTheListConfirms)
{
    CRect r;
    ::SendMessage(Item(IDC_KEYPAD_LIST), LVM_GETITEMRECT, 0, (LPARAM)&r);
    uitest::Click(Item(IDC_KEYPAD_LIST), r.left + 10, (r.top + r.bottom) / 2);
    // The second click at the same point makes the double click; the pair must confirm exactly
    // once.
    uitest::Click(Item(IDC_KEYPAD_LIST), r.left + 10, (r.top + r.bottom) / 2);
    uitest::Pump();
    uitest::Pump();
    EXPECT_EQ(dlg.confirmed, 1);
}

TEST_F(CodeKeypad, LineIsBoundedAndEndsOnACharacter)
{
    // Eight single-byte letters fit, so the line shows its plain form: code, name and pinyin code,
    // with one space between them.
    g_recProducts.Set(2010, std::string(8, 'N').c_str(), 0);
    EXPECT_STREQ(CCodeKeypadDlg::FormatLine(0), "100001 NNNNNNNN LXCY");
    // A name longer than the line: the line is cut at 63 bytes, never in
    // the middle of a double-byte character.
    static const tagFIXHEADERINFO kWide[] = {
        {2007, "ZQDM", "C8", 0}, {2010, "ZQMC", "C200", 0}, {643, "PYDM", "C8", 0}, {0, "", "", 0}};
    // Replaces the global table by one whose name field holds 200 bytes, room for the 81-byte name
    // built below.
    g_recProducts.Create(kWide);
    g_recProducts.GetMemRecord()->Append();
    g_recProducts.Set(2007, "100001");
    // The single byte shifts the double-byte characters. Code and space take 7 bytes and the A
    // one, so characters start at even offsets and the one at 62 would be split by a cut at 63.
    // Without the A they would end exactly at 63 and the test would miss the case.
    std::string name = "A";
    for (int i = 0; i < 40; ++i)
        name += "茶";
    g_recProducts.Set(2010, name.c_str());
    const char* line = CCodeKeypadDlg::FormatLine(0);
    EXPECT_LE(std::strlen(line), 63u);
    size_t i = 0, n = std::strlen(line);
    // Steps over whole characters. A lone lead byte at the end would carry i to n + 1, so the
    // equality below would fail.
    while (i < n)
        i += IsDBCSLeadByte((BYTE)line[i]) ? 2 : 1;
    EXPECT_EQ(i, n) << "no half character at the end";
}
} // namespace
