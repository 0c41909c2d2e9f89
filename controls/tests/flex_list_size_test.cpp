// The record list's size handling: a list without header fitting every
// column to its content at each size change, the fitted layout following
// the client the frame leaves, ResizeToFit for each combination of its
// flags, scroll messages passed on to the parent only with their style bit,
// and the header's check-all box drawn as the rows are checked.
#include "controls/FlexListCtrl.h"
#include "controls/tests/FlexListTest.h"

#include <string>
#include <vector>

namespace
{
// Widths of the list's columns, in header order.
std::vector<int> Widths(CFlexListCtrl& l)
{
    std::vector<int> out;
    for (int c = 0; c < l.GetColumnCount(); ++c)
        out.push_back(l.GetColumnWidth(c));
    return out;
}

// The minimum width of every column by the list's own arithmetic.
std::vector<int> MinWidths(CFlexListCtrl& l)
{
    std::vector<int> out;
    for (int c = 0; c < l.GetColumnCount(); ++c)
        out.push_back(l.GetExtendData()->data.GetFieldMinWidth(l.GetFieldIndex(c), c));
    return out;
}

int TotalWidth(CFlexListCtrl& l)
{
    int w = 0;
    for (int x : Widths(l))
        w += x;
    return w;
}

// Every column made other than its content asks for.
void Disturb(CFlexListCtrl& l)
{
    for (int c = 0; c < l.GetColumnCount(); ++c)
        l.SetColumnWidth(c, c % 2 ? 5 : 250);
}

// WM_NCCALCSIZE as the frame sends it: with TRUE the window rectangle of
// the new position in rgrc[0], with FALSE a RECT.
void SendNcCalcSize(CFlexListCtrl& l, BOOL recalc, int width)
{
    CRect r;
    l.GetWindowRect(&r);
    l.GetParent()->ScreenToClient(&r);
    r.right = r.left + width;
    if (recalc)
    {
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = r;
        p.rgrc[1] = r;
        p.rgrc[2] = r;
        l.SendMessage(WM_NCCALCSIZE, TRUE, (LPARAM)&p);
    }
    else
        l.SendMessage(WM_NCCALCSIZE, FALSE, (LPARAM)(RECT*)&r);
}
} // namespace

TEST(FlexListSize, ListWithoutHeaderFitsEveryColumnToItsContentAtEverySizeChange)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE, FALSE, 400, 240, LVS_NOCOLUMNHEADER);
    CMemRecord bare;
    bare.Create("reference[C32],qty[N10]");
    for (const char* key : {"a", "b", "c"})
    {
        bare.Append();
        bare.Set(0, key, bare.GetCount() - 1);
        bare.Set(1, (LONG)100, bare.GetCount() - 1);
    }
    f.list.SetRecord(&bare, "", -1, 0);
    ASSERT_EQ(f.list.GetColumnCount(), 2);
    // Without a header the titles take no room: the first column holds
    // only its one-letter texts.
    const std::vector<int> fitted = MinWidths(f.list);
    EXPECT_LT(fitted[0], f.list.GetStringWidth("reference"));

    struct Case
    {
        const char* how;
        std::function<void()> change;
    } cases[] = {
        {"resized",
         [&] { f.list.SetWindowPos(nullptr, 0, 0, 360, 200, SWP_NOMOVE | SWP_NOZORDER); }},
        {"client recalculated", [&] { SendNcCalcSize(f.list, TRUE, 300); }},
        {"resized back",
         [&] { f.list.SetWindowPos(nullptr, 0, 0, 400, 240, SWP_NOMOVE | SWP_NOZORDER); }},
    };
    for (const Case& c : cases)
    {
        Disturb(f.list);
        c.change();
        EXPECT_EQ(Widths(f.list), fitted) << c.how;
    }
    // A frame query that recalculates nothing leaves the columns alone.
    Disturb(f.list);
    std::vector<int> disturbed = Widths(f.list);
    SendNcCalcSize(f.list, FALSE, 300);
    EXPECT_EQ(Widths(f.list), disturbed);

    // A longer text counts at the next size change, and a column shrinks
    // back when it goes.
    bare.Set(0, "a much longer key text", 1);
    f.list.Refresh();
    f.list.SetWindowPos(nullptr, 0, 0, 380, 220, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_GT(f.list.GetColumnWidth(0), fitted[0] + 50);
    EXPECT_EQ(Widths(f.list), MinWidths(f.list));
    bare.Set(0, "b", 1);
    f.list.Refresh();
    f.list.SetWindowPos(nullptr, 0, 0, 400, 240, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Widths(f.list), fitted);
}

TEST(FlexListSize, ListWithHeaderKeepsItsWidthsWhenResized)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"a", "b", "c"});
    f.list.SetRecord(&bare, "", -1, 0);
    Disturb(f.list);
    std::vector<int> disturbed = Widths(f.list);
    f.list.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    SendNcCalcSize(f.list, TRUE, 280);
    EXPECT_EQ(Widths(f.list), disturbed);
}

TEST(FlexListSize, FittedLayoutFillsTheClientTheFrameLeaves)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS, FALSE, 400, 240, WS_BORDER);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    ASSERT_EQ(f.list.GetColumnCount(), 4);
    CRect window, client;
    f.list.GetWindowRect(&window);
    f.list.GetClientRect(&client);
    int frame = window.Width() - client.Width();
    ASSERT_GT(frame, 0);
    // The client the recalculation leaves is the new window width less the
    // frame, before the window has taken it.
    for (int width : {360, 330, 390})
    {
        SendNcCalcSize(f.list, TRUE, width);
        int total = TotalWidth(f.list);
        EXPECT_LE(total, width - frame) << width;
        EXPECT_GT(total, width - frame - 4) << width;
    }
    // And the size the window takes in the end decides.
    f.list.SetWindowPos(nullptr, 0, 0, 300, 240, SWP_NOMOVE | SWP_NOZORDER);
    f.list.GetClientRect(&client);
    EXPECT_LE(TotalWidth(f.list), client.Width());
    EXPECT_GT(TotalWidth(f.list), client.Width() - 4);
}

TEST(FlexListSize, ResizeToFitSizesTheClientToTheRowsAndColumnsItWasAskedFor)
{
    struct Case
    {
        int fitHeight, fitWidth;
        int startW, startH; // the window at the start
    } cases[] = {
        {0, 0, 380, 230},
        {1, 0, 380, 230},
        {0, 1, 380, 230},
        {1, 1, 380, 230},
        // Too small for its content: scroll bars until it is fitted.
        {1, 1, 120, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fitHeight << "," << c.fitWidth << " from " << c.startW
                                        << "x" << c.startH);
        ListFixture f(FLEXLIST_DEFAULTSTYLE, FALSE, 400, 240, WS_BORDER);
        CFixRecord rec;
        FillOrders(rec);
        f.list.SetRecord(&rec, "", 0, 0);
        f.list.SetWindowPos(nullptr, 10, 12, c.startW, c.startH, SWP_NOZORDER);
        CRect window0, client0;
        f.list.GetWindowRect(&window0);
        f.list.GetClientRect(&client0);
        CPoint origin0(0, 0);
        f.list.ClientToScreen(&origin0);
        int left0 = origin0.x - window0.left, top0 = origin0.y - window0.top;

        // What every row and column takes: the header over the rows.
        RECT header{};
        f.list.GetHeaderCtrl()->GetWindowRect(&header);
        int contentH = (header.bottom - header.top) + 5 * f.list.GetItemHeight();
        int contentW = TotalWidth(f.list);

        f.list.ResizeToFit(c.fitHeight, c.fitWidth);
        uitest::Pump();
        CRect window, client;
        f.list.GetWindowRect(&window);
        f.list.GetClientRect(&client);
        CPoint origin(0, 0);
        f.list.ClientToScreen(&origin);
        EXPECT_EQ(origin, origin0); // the client's top-left stays
        EXPECT_EQ(origin.x - window.left, left0);
        EXPECT_EQ(origin.y - window.top, top0);
        if (c.startW > contentW)
        {
            // No scroll bar before or after: exact sizes.
            EXPECT_EQ(client.Width(), c.fitWidth ? contentW : client0.Width());
            EXPECT_EQ(client.Height(), c.fitHeight ? contentH : client0.Height());
            EXPECT_EQ(window.Width() - client.Width(), window0.Width() - client0.Width());
            EXPECT_EQ(window.Height() - client.Height(), window0.Height() - client0.Height());
        }
        else
        {
            // Everything shown, no scroll bar left.
            EXPECT_GE(client.Width(), contentW);
            EXPECT_GE(client.Height(), contentH);
            EXPECT_EQ(f.list.GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
            EXPECT_EQ(f.list.GetCountPerPage(), 5);
        }
    }
}

TEST(FlexListSize, ScrollMessagesReachTheParentOnlyWithTheirStyleBit)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE, FALSE, 200, 120);
    CFixRecord rec;
    FillOrders(rec);
    for (int i = 0; i < 20; ++i)
    {
        rec.GetMemRecord()->Append();
        rec.Set(682, "X");
    }
    f.list.SetRecord(&rec, "", 0, 0);
    struct Case
    {
        const char* how;
        std::function<void()> set;
        bool passed;
    } cases[] = {
        {"default style", [] {}, false},
        {"enabled", [&] { f.list.EnableScrollbarParentNotify(TRUE); }, true},
        {"disabled", [&] { f.list.EnableScrollbarParentNotify(FALSE); }, false},
        {"style bit", [&] { f.list.SetCtrlExStyle(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SCROLLNOTIFY); },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        c.set();
        f.host.scrolls.clear();
        int top = f.list.GetTopIndex();
        f.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        f.list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
        f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, (WORD)(SHORT)-120),
                           MAKELPARAM(30, 40));
        uitest::Pump();
        // The list scrolls itself either way.
        EXPECT_GT(f.list.GetTopIndex(), top);
        if (!c.passed)
        {
            EXPECT_TRUE(f.host.scrolls.empty());
            continue;
        }
        ASSERT_EQ(f.host.scrolls.size(), 3u);
        EXPECT_EQ(f.host.scrolls[0].message, (UINT)WM_VSCROLL);
        EXPECT_EQ(f.host.scrolls[0].wParam, MAKEWPARAM(SB_LINEDOWN, 0));
        EXPECT_EQ((HWND)f.host.scrolls[0].lParam, f.list.m_hWnd);
        EXPECT_EQ(f.host.scrolls[1].message, (UINT)WM_HSCROLL);
        EXPECT_EQ(f.host.scrolls[1].wParam, MAKEWPARAM(SB_THUMBPOSITION, 7));
        EXPECT_EQ((HWND)f.host.scrolls[1].lParam, f.list.m_hWnd);
        EXPECT_EQ(f.host.scrolls[2].message, (UINT)WM_MOUSEWHEEL);
        EXPECT_EQ(f.host.scrolls[2].wParam, MAKEWPARAM(MK_SHIFT, (WORD)(SHORT)-120));
        EXPECT_EQ(f.host.scrolls[2].lParam, MAKELPARAM(30, 40));
    }
    // Switching the bit leaves the other bits as they were.
    f.list.EnableScrollbarParentNotify(FALSE);
    EXPECT_EQ(f.list.GetCtrlExStyle() & FLEXLIST_USERBITS,
              (DWORD)(FLEXLIST_DEFAULTSTYLE & FLEXLIST_USERBITS));
}

TEST(FlexListSize, HeaderCheckAllBoxShowsNoneSomeOrAllRowsChecked)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    CFlexHeaderCtrl* h = f.list.GetExtendData()->pHeader;
    RECT box = h->CheckBoxRect();
    ASSERT_FALSE(::IsRectEmpty(&box));
    // A pixel of the tick, and a pixel of the box's inside off the tick.
    POINT tick{box.left + 6, box.top + 7}, blank{box.left + 3, box.top + 3};
    struct Case
    {
        const char* how;
        std::function<void()> check;
        int state;
        COLORREF tickColor;
    } cases[] = {
        {"none", [] {}, 0, 0xFFFFFF},
        {"one by the mouse", [&] { ClickCell(f.list, 1, 0, 6); }, 2, RGB(150, 150, 150)},
        {"another by the space key",
         [&]
         {
             f.list.SetActiveItem(3);
             f.list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
         },
         2, RGB(150, 150, 150)},
        {"all by the state image",
         [&]
         {
             for (int r = 0; r < 5; ++r)
                 f.list.SetItemState(r, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
         },
         1, RGB(34, 160, 34)},
        {"one unchecked again",
         [&] { f.list.SetItemState(4, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK); }, 2,
         RGB(150, 150, 150)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        c.check();
        uitest::Pump();
        EXPECT_EQ(h->GetCheckState(), c.state);
        QImage img = Shot(h->m_hWnd);
        EXPECT_EQ(Pixel(img, tick.x, tick.y), c.tickColor);
        EXPECT_EQ(Pixel(img, blank.x, blank.y), 0xFFFFFFu);
    }
}

TEST(FlexListSize, PositionChangeRepaintsTheHeader)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    HWND header = f.list.GetHeaderCtrl()->m_hWnd;
    uitest::Pump();
    ::UpdateWindow(header);
    ::ValidateRect(header, nullptr);
    ASSERT_FALSE(::GetUpdateRect(header, nullptr, FALSE));
    CRect r;
    f.list.GetWindowRect(&r);
    WINDOWPOS pos{f.list.m_hWnd,
                  nullptr,
                  0,
                  0,
                  r.Width(),
                  r.Height(),
                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    f.list.SendMessage(WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
    RECT dirty{}, client{};
    EXPECT_TRUE(::GetUpdateRect(header, &dirty, FALSE));
    ::GetClientRect(header, &client);
    EXPECT_TRUE(::EqualRect(&dirty, &client));
}
