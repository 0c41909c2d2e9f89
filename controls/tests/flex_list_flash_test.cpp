// The record list's flashing cells on the injected tick clock (the shared
// flash list's lookups, the bold flash colours on screen and the timer that
// ends them), FreshItem, the direct repainting of visible rows only, and the
// cell tool tips.
#include "controls/FlashList.h"
#include "controls/FlexListCtrl.h"
#include "controls/tests/FlexListTest.h"
#include "controls/tests/GridTest.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
DWORD g_tick = 1000;
DWORD Tick()
{
    return g_tick;
}

// The tick clock of a test, put back when it ends.
struct FakeClock
{
    explicit FakeClock(DWORD start = 1000)
    {
        g_tick = start;
        SetTickCountSource(&Tick);
    }
    ~FakeClock() { SetTickCountSource(nullptr); }
    void Advance(DWORD ms) { g_tick += ms; }
    // Time passing with the message loop running: the timers come.
    void Run(DWORD ms)
    {
        for (DWORD t = 0; t < ms; t += 10)
        {
            g_tick += std::min<DWORD>(10, ms - t);
            uitest::Pump();
        }
    }
};

RECT CellRect(CFlexListCtrl& l, int row, int col)
{
    CRect r;
    l.GetSubItemRect(row, col, LVIR_BOUNDS, r);
    if (col == 0)
        r.right = r.left + l.GetColumnWidth(0);
    return r;
}

// A cell's pixel away from its text: above it, 3 pixels in from the right.
COLORREF CellBackground(const QImage& img, CFlexListCtrl& l, int row, int col)
{
    RECT r = CellRect(l, row, col);
    return Pixel(img, r.right - 3, r.top + 1);
}

// The cells whose text-colour functor ran: (record, field).
std::vector<std::pair<int, int>> g_painted;
DWORD NoteColor(CFixRecord*, int recno, int field, long)
{
    g_painted.emplace_back(recno, field);
    return 0xFFFFFFFF;
}

struct FlashFixture : ListFixture
{
    CFixRecord rec;
    FlashFixture(DWORD style = FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR) : ListFixture(style)
    {
        FillOrders(rec);
        list.SetRecord(&rec, "", 0, 0);
        list.SetExtendedStyle(0);
        list.SetActiveItem(4); // rows 0 to 3 in their plain look
    }
};
} // namespace

// ---- the flash list ----

namespace
{
// Four entries made at tick 1000: (1, 2) for 500 ms, the whole row 1 for
// 500 ms, (3, 0) for 100 ms, (4, 1) for 50 ms; at 1060 the timer has ended
// (4, 1). At 1120, (3, 0) has run out but nobody has looked at it yet.
void MakeFour(CFlashList& l, FakeClock& clock)
{
    l.Start(1, 2, 0xFF, 0x00FF00, 500);
    l.Start(1, -1, 0xFF, 0xFFFFFFFF, 500);
    l.Start(3, 0, 0xFF, 0xFFFFFFFF, 100);
    l.Start(4, 1, 0xFF, 0xFFFFFFFF, 50);
    clock.Advance(60);
    EXPECT_EQ(l.Expire(), (std::vector<std::pair<int, int>>{{4, 1}}));
}
} // namespace

TEST(FlashList, FindFollowsItsModesAndEndsRunOutEntriesItMeets)
{
    struct Case
    {
        DWORD at;
        int row, column, mode;
        int found;
        int thirdActive; // the (3, 0) entry afterwards
    } const cases[] = {
        {1120, 1, 2, FLASHFIND_ACTIVE, 0, 1},
        {1120, 1, 5, FLASHFIND_ACTIVE, 1, 1},  // the whole-row entry
        {1120, 1, -1, FLASHFIND_ACTIVE, 1, 1}, // a whole-row lookup finds no single cell
        {1120, 1, 2, 0, 0, 1},
        {1120, 3, 0, FLASHFIND_ACTIVE, -1, 0}, // run out: ended when met
        {1120, 3, 0, 0, 2, 0},                 // any state counts
        {1120, 3, 0, FLASHFIND_REUSE, 2, 0},
        {1120, 4, 1, FLASHFIND_ACTIVE, -1, 1},
        {1120, 4, 1, FLASHFIND_ACTIVE | FLASHFIND_REUSE, 3, 1},
        {1120, 9, 0, FLASHFIND_ACTIVE | FLASHFIND_REUSE, 3, 1}, // no match: the inactive one
        {1120, 3, 7, FLASHFIND_ACTIVE | FLASHFIND_REUSE, 3, 1}, // other column: not met
        {1120, 9, 0, FLASHFIND_ACTIVE, -1, 1},
        {1120, 9, 0, 0, -1, 1},
        {1060, 3, 0, FLASHFIND_ACTIVE, 2, 1}, // still within its 100 ms
        {1100, 3, 0, FLASHFIND_ACTIVE, 2, 1}, // the last millisecond counts
        {1101, 3, 0, FLASHFIND_ACTIVE, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.at << " " << c.row << "," << c.column << " mode " << c.mode);
        FakeClock clock;
        CFlashList l;
        MakeFour(l, clock);
        g_tick = c.at;
        EXPECT_EQ(l.Find(c.row, c.column, c.mode), c.found);
        EXPECT_EQ(l[2].bActive != 0, c.thirdActive != 0);
        EXPECT_EQ(l.GetCount(), 4);
    }
}

TEST(FlashList, StartReusesTheCellsEntryOrAnEndedOneAndDefaultsTo300Milliseconds)
{
    FakeClock clock;
    CFlashList l;
    l.Start(2, 1, 0x11, 0x22, 0);
    EXPECT_EQ(l[0].nDuration, 300);
    clock.Advance(200);
    // Again for the same cell: the same entry, started anew.
    l.Start(2, 1, 0x33, 0x44, -5);
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l[0].dwStart, 1200u);
    EXPECT_EQ(l[0].nDuration, 300);
    EXPECT_EQ(l[0].crText, 0x33u);
    EXPECT_EQ(l[0].crBk, 0x44u);
    clock.Advance(300);
    EXPECT_NE(l.Active(2, 1), nullptr);
    clock.Advance(1);
    EXPECT_EQ(l.Active(2, 1), nullptr);
    // An ended entry is taken by the next cell; a running one is not.
    l.Start(5, -1, 0x55, 0xFFFFFFFF, 40);
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l[0].nRow, 5);
    EXPECT_EQ(l[0].nColumn, -1);
    l.Start(6, 0, 0x66, 0xFFFFFFFF, 40);
    EXPECT_EQ(l.GetCount(), 2);
    // Expire hands back each ended cell once.
    clock.Advance(41);
    EXPECT_EQ(l.Expire(), (std::vector<std::pair<int, int>>{{5, -1}, {6, 0}}));
    EXPECT_TRUE(l.Expire().empty());
}

TEST(FlashList, TimeIsMeasuredAcrossTheTickCountWrapping)
{
    FakeClock clock(0xFFFFFF00u);
    CFlashList l;
    l.Start(0, 0, 0x11, 0x22, 500);
    clock.Advance(0x200); // wrapped: 512 ms later
    EXPECT_EQ(l.Active(0, 0), nullptr);
    g_tick = 0xFFFFFF00u + 0x100;
    l.Start(0, 0, 0x11, 0x22, 500);
    clock.Advance(0x100); // wrapped: 256 ms later
    EXPECT_NE(l.Active(0, 0), nullptr);
}

// ---- the list's flashing ----

TEST(FlexListFlash, FlashingCellIsBoldInItsColoursUntilTheTimerEndsIt)
{
    FakeClock clock;
    FlashFixture f;
    QImage before = Shot(f.list.m_hWnd);
    RECT cell = CellRect(f.list, 1, 2);
    int plainInk = CountPixels(before, cell, &DarkInk);
    ASSERT_GT(plainInk, 10);
    COLORREF bk = f.list.GetBkColor();
    ASSERT_EQ(CellBackground(before, f.list, 1, 2), bk);

    // Red bold text on green, painted at once: nothing was invalidated.
    f.list.SetItemAnimate(1, 2, RGB(255, 0, 0), RGB(0, 255, 0), 0);
    ASSERT_TRUE(::GetUpdateRect(f.list.m_hWnd, nullptr, FALSE) == FALSE);
    QImage img = Shot(f.list.m_hWnd);
    EXPECT_EQ(CellBackground(img, f.list, 1, 2), RGB(0, 255, 0));
    int boldInk = CountPixels(img, cell, &RedInk);
    EXPECT_GT(boldInk, plainInk + plainInk / 5) << plainInk;
    EXPECT_EQ(CountPixels(img, cell, &DarkInk), 0);
    // The cells beside it are untouched.
    EXPECT_EQ(CellBackground(img, f.list, 1, 3), bk);
    EXPECT_EQ(CellBackground(img, f.list, 2, 2), bk);

    // The timer (every 100 ms through the message loop) leaves it until its
    // 300 ms are over, then paints it plain again within 100 ms.
    clock.Run(290);
    EXPECT_EQ(CellBackground(Shot(f.list.m_hWnd), f.list, 1, 2), RGB(0, 255, 0));
    clock.Run(110);
    img = Shot(f.list.m_hWnd);
    EXPECT_EQ(CellBackground(img, f.list, 1, 2), bk);
    EXPECT_EQ(CountPixels(img, cell, &RedInk), 0);
    EXPECT_EQ(CountPixels(img, cell, &DarkInk), plainInk);
}

TEST(FlexListFlash, WholeRowFlashColoursEveryCellAndKeepsItsTextColourWhenNoneIsGiven)
{
    FakeClock clock;
    FlashFixture f;
    f.list.SetItemAnimate(2, -1, 0xFFFFFFFF, RGB(0, 0, 255), 500);
    QImage img = Shot(f.list.m_hWnd);
    for (int c = 0; c < f.list.GetColumnCount(); ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(CellBackground(img, f.list, 2, c), RGB(0, 0, 255));
        EXPECT_EQ(CellBackground(img, f.list, 1, c), f.list.GetBkColor());
    }
    // No text colour: the row's own (dark), still in bold.
    EXPECT_GT(CountPixels(img, CellRect(f.list, 2, 2), &DarkInk), 10);
    clock.Run(600);
    img = Shot(f.list.m_hWnd);
    for (int c = 0; c < f.list.GetColumnCount(); ++c)
        EXPECT_EQ(CellBackground(img, f.list, 2, c), f.list.GetBkColor()) << c;
}

TEST(FlexListFlash, SequenceColumnNeverFlashesAndAHyperlinkStaysBlue)
{
    FakeClock clock;
    FlashFixture f((FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE) & ~FLEXLIST_INDICATOR);
    f.list.SetFieldHyperlink(1, 1);
    ASSERT_TRUE(f.list.IsHyperlinkColumn(2));
    f.list.SetItemAnimate(1, -1, RGB(255, 0, 0), RGB(0, 255, 0), 500);
    QImage img = Shot(f.list.m_hWnd);
    // The sequence column keeps its background and grey number.
    EXPECT_EQ(CellBackground(img, f.list, 1, 0), f.list.GetBkColor());
    EXPECT_EQ(CountPixels(img, CellRect(f.list, 1, 0), &RedInk), 0);
    // The hyperlink cell takes the flash background, not its text colour.
    EXPECT_EQ(CellBackground(img, f.list, 1, 2), RGB(0, 255, 0));
    EXPECT_EQ(CountPixels(img, CellRect(f.list, 1, 2), &RedInk), 0);
    EXPECT_GT(CountPixels(img, CellRect(f.list, 1, 3), &RedInk), 10);
}

TEST(FlexListFlash, FlashingAgainRestartsItAndRowsOutsideTheListAreIgnored)
{
    FakeClock clock;
    FlashFixture f;
    tagFLEXLISTEXTEND* x = f.list.GetExtendData();
    f.list.SetItemAnimate(0, 1, RGB(255, 0, 0), RGB(0, 255, 0), 200);
    clock.Run(150);
    f.list.SetItemAnimate(0, 1, RGB(255, 0, 0), RGB(0, 255, 0), 200);
    EXPECT_EQ(x->flashList.GetCount(), 1);
    clock.Run(150); // 300 ms after the first start, 150 after the second
    EXPECT_EQ(CellBackground(Shot(f.list.m_hWnd), f.list, 0, 1), RGB(0, 255, 0));
    clock.Run(150);
    EXPECT_EQ(CellBackground(Shot(f.list.m_hWnd), f.list, 0, 1), f.list.GetBkColor());

    for (int row : {-1, f.list.GetItemCount(), 99})
        f.list.SetItemAnimate(row, 1, RGB(255, 0, 0), 100);
    EXPECT_EQ(x->flashList.GetCount(), 1);
    EXPECT_FALSE(x->flashList[0].bActive);

    // The timer runs on after the flash ended, until the list's window goes.
    HWND h = f.list.m_hWnd;
    ASSERT_TRUE(::KillTimer(h, 1));
    f.list.DestroyWindow();
    EXPECT_EQ(f.list.GetExtendData(), nullptr);
    f.list.SetItemAnimate(0, 0, RGB(255, 0, 0), 100); // no window: nothing
}

TEST(FlexListFlash, TimerStopsWithTheWindowAndATimerCallLaterFindsNoList)
{
    FakeClock clock;
    FlashFixture f;
    f.list.SetItemAnimate(0, 1, RGB(255, 0, 0), 1000);
    HWND h = f.list.m_hWnd;
    f.list.DestroyWindow();
    EXPECT_FALSE(::KillTimer(h, 1));
    clock.Run(300);
}

TEST(FlexListFlash, BoldTextTakesTheCellsMarginsRatherThanAnEllipsis)
{
    FakeClock clock;
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    CMemRecord bare;
    bare.Create("key[C8],qty[N10]");
    bare.Append();
    bare.Set(0, "WW", 0);
    bare.Append();
    f.list.SetRecord(&bare, "", -1, 0);
    f.list.SetActiveItem(1);
    // The bold text's width, as the list measures it.
    LOGFONT lf{};
    ASSERT_TRUE(f.list.GetViewFont(&lf));
    lf.lfWeight = 900;
    HFONT bold = ::CreateFontIndirect(&lf);
    HDC dc = ::GetDC(f.list.m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, bold);
    SIZE sz{};
    ::GetTextExtentPoint32(dc, "WW", 2, &sz);
    ::SelectObject(dc, old);
    ::ReleaseDC(f.list.m_hWnd, dc);
    ::DeleteObject(bold);
    ASSERT_GT(sz.cx, 8);
    f.list.SetColumnWidth(0, 200);
    f.list.SetItemAnimate(0, 0, RGB(255, 0, 0), 1000);
    int whole = CountPixels(Shot(f.list.m_hWnd), CellRect(f.list, 0, 0), &RedInk);
    ASSERT_GT(whole, 10);
    // One pixel wider than the text: inside the margins it would not fit.
    f.list.SetColumnWidth(0, (int)sz.cx + 1);
    QImage img = Shot(f.list.m_hWnd);
    EXPECT_EQ(CountPixels(img, CellRect(f.list, 0, 0), &RedInk), whole);
}

// ---- FreshItem and the direct repainting ----

TEST(FlexListFlash, FreshItemOnTheSortColumnSortsAgainElsewhereOnlyRepaints)
{
    FlashFixture f;
    f.list.SortColumn(2, 1); // quantity, ascending
    ASSERT_EQ(Column(f.list, 2), (std::vector<std::string>{"100", "200", "300", "400", "500"}));
    // The first row's record grows: the other column keeps the order...
    int recno = f.list.GetMapRecno(0);
    f.rec.GetMemRecord()->Set(2, (LONG)450, recno);
    f.list.FreshItem(0, 1);
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"450", "200", "300", "400", "500"}));
    // ...the sort column puts it in its place.
    f.list.FreshItem(0, 2);
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"200", "300", "400", "450", "500"}));
    EXPECT_TRUE(::GetUpdateRect(f.list.m_hWnd, nullptr, FALSE));
}

TEST(FlexListFlash, FreshItemInTheFittedLayoutLaysTheColumnsOutForALongerText)
{
    FlashFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS);
    ASSERT_EQ(f.list.GetColumnCount(), 4);
    int before = f.list.GetColumnWidth(1);
    f.rec.GetMemRecord()->Set(1, "一个很长很长很长的名称", f.list.GetMapRecno(3));
    f.list.FreshItem(3, 0); // another column: no measuring of this one
    EXPECT_EQ(f.list.GetColumnWidth(1), before);
    f.list.FreshItem(3, 1);
    EXPECT_GT(f.list.GetColumnWidth(1), before);
}

TEST(FlexListFlash, OnlyVisibleRowsAndExistingColumnsArePaintedDirectly)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR, FALSE, 300, 120);
    CMemRecord bare;
    std::vector<std::string> keys;
    for (int i = 0; i < 30; ++i)
        keys.push_back("k" + std::to_string(i));
    bare.Create("key[C8],qty[N10]");
    for (int i = 0; i < 30; ++i)
    {
        bare.Append();
        bare.Set(0, keys[i].c_str(), i);
    }
    f.list.SetRecord(&bare, "", -1, 0);
    f.list.SetFieldTextColor(&NoteColor, 0);
    Shot(f.list.m_hWnd);
    int perPage = f.list.GetCountPerPage();
    ASSERT_LT(perPage + 1, 30);
    struct Case
    {
        int row, column;
        std::vector<std::pair<int, int>> painted;
    };
    std::vector<Case> cases = {
        {0, 1, {{0, 1}}},
        {0, -1, {{0, 0}, {0, 1}}},
        {perPage, 0, {{perPage, 0}}}, // the part row at the bottom
        {perPage + 1, 0, {}},
        {29, 0, {}},
        {0, 2, {}}, // no such column
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        g_painted.clear();
        f.list.FreshItem(c.row, c.column);
        EXPECT_EQ(g_painted, c.painted);
    }
    // Scrolled to the end: the first rows are above the top.
    f.list.EnsureVisible(29, FALSE);
    Shot(f.list.m_hWnd);
    ASSERT_GT(f.list.GetTopIndex(), 0);
    g_painted.clear();
    f.list.FreshItem(0, 0);
    f.list.FreshItem(29, 0);
    EXPECT_EQ(g_painted, (std::vector<std::pair<int, int>>{{29, 0}}));
    f.list.SetFieldTextColor(nullptr, 0);
}

// ---- tool tips ----

namespace
{
std::vector<std::pair<int, int>> g_tips;
const char* g_tipText = "";
char* TipText(CFixRecord* rec, int recno, int column, long user)
{
    g_tips.emplace_back(recno, column);
    EXPECT_NE(rec, nullptr);
    EXPECT_EQ(user, 42);
    return (char*)g_tipText;
}

POINT CellPoint(CFlexListCtrl& l, int row, int col)
{
    RECT r = CellRect(l, row, col);
    return POINT{r.left + 5, (r.top + r.bottom) / 2};
}

// Asks for a tip text as the framework's tip would: 'A' or 'W'.
std::string AskTip(CFlexListCtrl& l, HWND from, bool wide, bool* answered = nullptr)
{
    if (wide)
    {
        NMTTDISPINFOW w{};
        w.hdr.hwndFrom = from;
        w.hdr.code = TTN_NEEDTEXTW;
        l.SendMessage(WM_NOTIFY, 0, (LPARAM)&w);
        if (answered)
            *answered = w.lpszText != nullptr;
        std::u16string s = w.lpszText ? std::u16string(w.lpszText) : std::u16string(w.szText);
        char buf[4096] = {};
        ::WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)s.c_str(), -1, buf, sizeof buf, nullptr, nullptr);
        return buf;
    }
    NMTTDISPINFO a{};
    a.hdr.hwndFrom = from;
    a.hdr.code = TTN_NEEDTEXTA;
    l.SendMessage(WM_NOTIFY, 0, (LPARAM)&a);
    if (answered)
        *answered = a.lpszText != nullptr;
    return a.lpszText ? a.lpszText : a.szText;
}
} // namespace

TEST(FlexListToolTip, CellsAreToolsWithTheirLabelRectangleAndAnIdPerCell)
{
    FlashFixture f;
    f.list.SetToolTipCtrl(&TipText, 42);
    EXPECT_TRUE(f.list.m_nFlags & WF_TOOLTIPS);
    struct Case
    {
        int row, column;
    } const cases[] = {{0, 0}, {1, 1}, {4, 3}, {2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        TOOLINFO ti{};
        EXPECT_EQ(f.list.OnToolHitTest(CPoint(CellPoint(f.list, c.row, c.column)), &ti),
                  (INT_PTR)GridToolId(c.row, c.column));
        EXPECT_EQ(ti.hwnd, f.list.m_hWnd);
        EXPECT_EQ(ti.uId, GridToolId(c.row, c.column));
        EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACK);
        CRect label;
        f.list.GetSubItemRect(c.row, c.column, LVIR_LABEL, label);
        EXPECT_TRUE(EqualRect(&ti.rect, &label));
        // The text asks the functor for the record of the row hit and the column.
        g_tips.clear();
        g_tipText = "提示文字";
        EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, false), "提示文字");
        EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, true), "提示文字");
        std::pair<int, int> want{f.list.GetMapRecno(c.row), c.column};
        EXPECT_EQ(g_tips, (std::vector<std::pair<int, int>>{want, want}));
    }
    // Below the last row: the framework's own answer (no child there).
    CRect last;
    f.list.GetItemRect(4, &last, LVIR_BOUNDS);
    TOOLINFO ti{};
    EXPECT_EQ(f.list.OnToolHitTest(CPoint(10, last.bottom + 20), &ti), -1);
    f.list.SetToolTipCtrl(nullptr, 0);
    EXPECT_FALSE(f.list.m_nFlags & WF_TOOLTIPS);
}

TEST(FlexListToolTip, LongTextsAreCutAtTheBufferAndNothingShowsWithoutAText)
{
    FlashFixture f;
    f.list.SetToolTipCtrl(&TipText, 42);
    TOOLINFO ti{};
    ASSERT_GE(f.list.OnToolHitTest(CPoint(CellPoint(f.list, 1, 1)), &ti), 0);
    // 2000 two-byte characters: 1023 bytes are 511 whole characters.
    std::string longText;
    for (int i = 0; i < 2000; ++i)
        longText += "长";
    g_tipText = longText.c_str();
    std::string a = AskTip(f.list, f.host.m_hWnd, false);
    EXPECT_EQ(a.size(), 1022u);
    EXPECT_EQ(a, longText.substr(0, 1022));
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, true), a);
    // A NULL text shows nothing.
    g_tipText = nullptr;
    bool answered = true;
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, false, &answered), "");
    EXPECT_FALSE(answered);
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, true, &answered), "");
    EXPECT_FALSE(answered);
    // A request about a window tool of the list itself is not a cell's.
    g_tipText = "x";
    g_tips.clear();
    NMTTDISPINFO di{};
    di.hdr.hwndFrom = f.host.m_hWnd;
    di.hdr.idFrom = (UINT_PTR)f.list.m_hWnd;
    di.hdr.code = TTN_NEEDTEXTA;
    di.uFlags = TTF_IDISHWND;
    f.list.SendMessage(WM_NOTIFY, 0, (LPARAM)&di);
    EXPECT_TRUE(g_tips.empty());
    EXPECT_EQ(di.lpszText, nullptr);
    // Without the functor nothing is asked.
    f.list.SetToolTipCtrl(nullptr, 0);
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, false), "");
    EXPECT_TRUE(g_tips.empty());
}

TEST(FlexListToolTip, GroupRowsAndAnUnboundListShowNoTip)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"x", "y", "x"});
    f.list.SetRecord(&bare, "", -1, 0);
    f.list.SetMapDetail("0");
    f.list.Refresh();
    ASSERT_EQ(f.list.GetItemCount(), 2);
    f.list.SetToolTipCtrl(&TipText, 42);
    g_tipText = "x";
    g_tips.clear();
    TOOLINFO ti{};
    ASSERT_GE(f.list.OnToolHitTest(CPoint(CellPoint(f.list, 0, 1)), &ti), 0);
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, false), "");
    EXPECT_TRUE(g_tips.empty());
    // Expanded: a record row under a group row has its tip.
    ClickCell(f.list, 0, 0, 4);
    ASSERT_EQ(f.list.GetItemCount(), 4);
    ASSERT_GE(f.list.OnToolHitTest(CPoint(CellPoint(f.list, 1, 1)), &ti), 0);
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, false), "x");
    ASSERT_EQ(g_tips.size(), 1u);
    EXPECT_EQ(g_tips[0].second, 1);
    // Unbound: nothing.
    f.list.SetRecord((CMemRecord*)nullptr, "", -1, 0);
    g_tips.clear();
    EXPECT_EQ(AskTip(f.list, f.host.m_hWnd, false), "");
    EXPECT_TRUE(g_tips.empty());
}

namespace
{
DWORD g_hoverNow = 5000;
DWORD HoverTicks()
{
    return g_hoverNow;
}

HWND FindToolTipWindow()
{
    HWND tip = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) -> BOOL
        {
            char cls[32];
            GetClassName(h, cls, sizeof(cls));
            if (strcmp(cls, TOOLTIPS_CLASS) == 0)
                *(HWND*)out = h;
            return TRUE;
        },
        (LPARAM)&tip);
    return tip;
}
} // namespace

// The mouse resting on cells, as the message loop hands its moves to the
// framework's tips: each cell is its own tool, its text comes from the
// functor for the cell's record and column, and a cell without a text shows
// no tip.
TEST(FlexListToolTip, TheMouseRestingOnACellShowsItsText)
{
    SetTickCountSource(&HoverTicks);
    {
        FlashFixture f;
        f.list.SetToolTipCtrl(&TipText, 42);
        auto hover = [&](int row, int column)
        {
            POINT p = CellPoint(f.list, row, column);
            MSG m{f.list.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y), 0, {0, 0}};
            AfxPreTranslateMessage(&m);
            g_hoverNow += 600;
            uitest::Pump();
        };
        g_tipText = "提示文字";
        g_tips.clear();
        hover(1, 2);
        HWND tip = FindToolTipWindow();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(IsWindowVisible(tip));
        hover(3, 1);
        EXPECT_TRUE(IsWindowVisible(tip));
        EXPECT_EQ(g_tips, (std::vector<std::pair<int, int>>{{f.list.GetMapRecno(1), 2},
                                                             {f.list.GetMapRecno(3), 1}}));
        g_tipText = nullptr;
        hover(2, 0);
        EXPECT_FALSE(IsWindowVisible(tip)) << "no text, no tip";
        f.list.SetToolTipCtrl(nullptr, 0);
    }
    SetTickCountSource(nullptr);
}
