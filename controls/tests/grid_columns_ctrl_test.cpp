// Columns of the grid window: widths by the minimum-width arithmetic with a
// fixed-pitch font (exact), the order text's layout, fitting into the
// client width, moving by header drag, and the header's refusals.
#include "controls/tests/GridTest.h"

#include <algorithm>
#include <cstring>

namespace
{
const tagFIXHEADERINFO kAscii[] = {
    {1, "aa", "C12", 0},
    {2, "bbbbbb", "C12", 0},
    {3, "cccc", "N10", 0},
    {0, "", "", 0},
};

struct ColumnsFixture : GridFixture
{
    CFixRecord rec;
    HFONT font;
    explicit ColumnsFixture(DWORD style, int w = 400, const char* face = "Courier New") : GridFixture(style, w, 200)
    {
        LOGFONT lf{};
        lf.lfHeight = -12;
        strcpy(lf.lfFaceName, face);
        lf.lfPitchAndFamily = strcmp(face, "Courier New") ? VARIABLE_PITCH | FF_SWISS : FIXED_PITCH | FF_MODERN;
        font = ::CreateFontIndirect(&lf);
        grid.SendMessage(WM_SETFONT, (WPARAM)font, FALSE);
        rec.Create(kAscii);
        const char* a[] = {"x", "xxxxxxxxx", "xxx"};
        const char* b[] = {"yy", "y", ""};
        const LONG c[] = {5, -1234567, 42};
        for (int r = 0; r < 3; ++r)
        {
            rec.GetMemRecord()->Append();
            rec.Set(1, a[r]);
            rec.Set(2, b[r]);
            rec.Set(3, c[r]);
        }
    }
    ~ColumnsFixture() { ::DeleteObject(font); }
    int Cw() { return grid.GetStringWidth("0"); }
    std::vector<int> Widths()
    {
        std::vector<int> w;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            w.push_back(grid.GetColumnWidth(c));
        return w;
    }
    std::vector<int> Fields()
    {
        std::vector<int> w;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            w.push_back(grid.GetFieldIndex(c));
        return w;
    }
    LRESULT HeaderNotify(UINT code, int item, HDITEM* pitem = nullptr)
    {
        NMHEADER nm{};
        nm.hdr.hwndFrom = grid.GetHeaderCtrl()->m_hWnd;
        nm.hdr.code = code;
        nm.iItem = item;
        nm.pitem = pitem;
        return grid.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
    }
};
} // namespace

TEST(GridColumnsCtrl, WidthsAreTheLongerOfNameAndTextPlusTwoMarginsWithAFixedPitchFont)
{
    ColumnsFixture f(0x0003);
    f.grid.SetRecord(&f.rec, "", 0, 0);
    int cw = f.Cw();
    ASSERT_GT(cw, 0);
    EXPECT_EQ(f.grid.GetStringWidth("abcdef"), 6 * cw); // the font is fixed-pitch
    int m = CGridCtrl::GetCellMargin();
    ASSERT_GT(m, 0);
    // "aa" vs "xxxxxxxxx"; "bbbbbb" vs "yy"; "cccc" vs "-1234567".
    EXPECT_EQ(f.Widths(), (std::vector<int>{9 * cw + 2 * m, 6 * cw + 2 * m, 8 * cw + 2 * m}));
    // A text that needs more room widens its column at the next refresh...
    f.rec.Set(2, "yyyyyyyyyyyy", 1);
    f.grid.Refresh();
    EXPECT_EQ(f.grid.GetColumnWidth(1), 12 * cw + 2 * m);
    // ...but a shorter one never narrows it outside AdjustField.
    f.rec.Set(2, "y", 1);
    f.grid.Refresh();
    EXPECT_EQ(f.grid.GetColumnWidth(1), 12 * cw + 2 * m);
    f.grid.AdjustField(-1);
    EXPECT_EQ(f.grid.GetColumnWidth(1), 6 * cw + 2 * m);
}

// One changed cell widens its column when its text needs more room, in a
// proportional font where a text as long as the widest one so far may still
// be wider; a text that fits leaves the width, and the cell shows its text.
TEST(GridColumnsCtrl, AChangedCellWidensItsColumnWhenItsTextNeedsMoreRoom)
{
    ColumnsFixture f(0x0003, 400, "Arial");
    for (int r = 0; r < 3; ++r)
        f.rec.Set(1, "111", r);
    f.grid.SetRecord(&f.rec, "", 0, 0);
    ASSERT_GT(f.grid.GetStringWidth("WWW"), f.grid.GetStringWidth("111")) << "a proportional font";
    const int m = CGridCtrl::GetCellMargin();
    int widest = std::max(f.grid.GetStringWidth("aa"), f.grid.GetStringWidth("111"));
    ASSERT_EQ(f.grid.GetColumnWidth(0), widest + 2 * m);
    struct Case
    {
        int row;
        const char* text;
    } cases[] = {
        {0, "11"},         // shorter
        {1, "999"},        // as long and as wide
        {2, "WWW"},        // as long but wider
        {0, "1111111111"}, // longer
        {1, "WWW"},        // fits now
        {2, "中文"},       // double-byte characters that fit
        {1, "中文中文中"}, // and that do not
        {0, "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        f.rec.Set(1, c.text, c.row);
        f.grid.FreshItem(c.row, 0);
        widest = std::max(widest, f.grid.GetStringWidth(c.text));
        EXPECT_EQ(f.grid.GetColumnWidth(0), widest + 2 * m);
        EXPECT_EQ(Cell(f.grid, c.row, 0), c.text);
    }
    // Another font measures again.
    LOGFONT lf{};
    lf.lfHeight = -24;
    strcpy(lf.lfFaceName, "Arial");
    HFONT big = ::CreateFontIndirect(&lf);
    f.grid.SendMessage(WM_SETFONT, (WPARAM)big, FALSE);
    f.grid.AdjustField(-1);
    ASSERT_EQ(f.grid.GetColumnWidth(0), f.grid.GetStringWidth("中文中文中") + 2 * m);
    f.rec.Set(1, "WWWWWWWWWW", 2);
    f.grid.FreshItem(2, 0);
    EXPECT_EQ(f.grid.GetColumnWidth(0), f.grid.GetStringWidth("WWWWWWWWWW") + 2 * m);
    ::DeleteObject(big);
}

TEST(GridColumnsCtrl, OrderTextLayoutAndItsFallback)
{
    ColumnsFixture f(0x0003);
    f.grid.SetRecord(&f.rec, "", 0, 0);
    int cw = f.Cw(), m = CGridCtrl::GetCellMargin();
    struct Case
    {
        const char* order;
        std::vector<int> fields;
        std::vector<int> widths; // -1: the minimum
    } cases[] = {
        {"3:200,1:5,", {2, 0}, {200, 9 * cw + 2 * m}}, // 5 is below the minimum
        {"2,", {1}, {-1}},
        {"2:90,77:10,", {0, 1, 2}, {-1, -1, -1}}, // an absent identity: the default layout
        {"", {0, 1, 2}, {-1, -1, -1}},
    };
    int minimum[] = {9 * cw + 2 * m, 6 * cw + 2 * m, 8 * cw + 2 * m};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        f.grid.SetColumnOrder(nullptr); // back to the default widths
        f.grid.SetColumnOrder(c.order);
        EXPECT_EQ(f.Fields(), c.fields);
        std::vector<int> want;
        for (size_t i = 0; i < c.widths.size(); ++i)
            want.push_back(c.widths[i] >= 0 ? c.widths[i] : minimum[c.fields[i]]);
        EXPECT_EQ(f.Widths(), want);
    }
}

TEST(GridColumnsCtrl, FittingSharesTheClientWidthAndDropsWhatDoesNotFit)
{
    ColumnsFixture f(0x0023, 400);
    f.grid.SetRecord(&f.rec, "", 0, 0);
    int cw = f.Cw(), m = CGridCtrl::GetCellMargin();
    int mins[] = {9 * cw + 2 * m, 6 * cw + 2 * m, 8 * cw + 2 * m};
    CRect client;
    f.grid.GetClientRect(&client);
    int W = client.Width();
    int spare = (W - (mins[0] + mins[1] + mins[2])) / 3;
    EXPECT_EQ(f.Widths(), (std::vector<int>{mins[0] + spare, mins[1] + spare, mins[2] + spare}));
    // Narrower than the first two: the third is dropped; narrower than the
    // first alone: that one stays.
    int narrow = mins[0] + mins[1] + 4;
    f.grid.SetWindowPos(nullptr, 0, 0, narrow + (400 - W), 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(f.Fields(), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.Widths(), (std::vector<int>{mins[0] + 2, mins[1] + 2}));
    f.grid.SetWindowPos(nullptr, 0, 0, 20, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(f.Fields(), (std::vector<int>{0}));
    // Widened again, the dropped columns come back.
    f.grid.SetWindowPos(nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(f.Fields(), (std::vector<int>{0, 1, 2}));
    // The user can neither drag a divider nor size by double click.
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = 10;
    EXPECT_NE(f.HeaderNotify(HDN_BEGINTRACKA, 1, &hi), 0);
    EXPECT_NE(f.HeaderNotify(HDN_ENDTRACKA, 1, &hi), 0);
    int before = f.grid.GetColumnWidth(1);
    f.HeaderNotify(HDN_DIVIDERDBLCLICKA, 1);
    EXPECT_EQ(f.grid.GetColumnWidth(1), before);
}

TEST(GridColumnsCtrl, DraggedHeaderMovesTheFieldAndTheHeaderKeepsDisplayOrder)
{
    ColumnsFixture f(0x0003);
    f.grid.SetRecord(&f.rec, "", 0, 0);
    HDITEM hi{};
    hi.mask = HDI_ORDER;
    hi.iOrder = 0;
    EXPECT_NE(f.HeaderNotify(HDN_ENDDRAG, 2, &hi), 0); // the header's own reorder is refused
    EXPECT_EQ(f.Fields(), (std::vector<int>{2, 0, 1}));
    int order[3] = {};
    f.grid.GetHeaderCtrl()->GetOrderArray(order, 3);
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{0, 1, 2}));
    // A drop at its own place changes nothing.
    hi.iOrder = 1;
    EXPECT_EQ(f.HeaderNotify(HDN_ENDDRAG, 1, &hi), 0);
    EXPECT_EQ(f.Fields(), (std::vector<int>{2, 0, 1}));
    // Removing and moving by MoveColumn.
    f.grid.MoveColumn(0, -1);
    EXPECT_EQ(f.Fields(), (std::vector<int>{0, 1}));
    f.grid.MoveColumn(1, 0);
    EXPECT_EQ(f.Fields(), (std::vector<int>{1, 0}));
    EXPECT_EQ(f.grid.GetColumnIndex(0), 1);
    EXPECT_EQ(f.grid.GetColumnIndex(2), -1);
    EXPECT_EQ(f.grid.GetFieldIndex(5), -1);
    // A tracked width is the column's width once the track ends.
    hi.mask = HDI_WIDTH;
    hi.cxy = 77;
    f.HeaderNotify(HDN_ENDTRACKA, 0, &hi);
    EXPECT_EQ(f.grid.GetColumnWidth(0), 77);
}
