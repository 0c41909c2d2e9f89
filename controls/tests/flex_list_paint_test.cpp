// What the record list paints around its rows, read back as pixels: the
// prompt of an empty list, the grid lines below the rows, the background of
// a disabled list, the border, the double-buffered client area that copies
// only what was invalid, and the record indicator with its text, place and
// visibility.
#include "controls/FlexListCtrl.h"
#include "controls/tests/FlexListTest.h"
#include "controls/tests/GridTest.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace
{
struct PaintList : ListFixture
{
    CFixRecord rec;
    // A list of the five orders (or of none), bound without a profile.
    explicit PaintList(bool rows = true, DWORD style = FLEXLIST_DEFAULTSTYLE) : ListFixture(style)
    {
        if (rows)
            FillOrders(rec);
        else
            rec.Create(kGridOrders);
        list.SetRecord(&rec, "", 0, 0);
    }
    // The client area below the header.
    CRect Body()
    {
        CRect r;
        list.GetClientRect(&r);
        CRect hr;
        list.GetHeaderCtrl()->GetWindowRect(&hr);
        list.ScreenToClient(&hr);
        r.top = hr.bottom;
        return r;
    }
};

// The pixels of r that are not bk: their bounding box and count.
struct Marks
{
    CRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int count = 0;
};

Marks MarksIn(const QImage& img, const RECT& r, COLORREF bk)
{
    Marks m;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Pixel(img, x, y) != bk)
            {
                ++m.count;
                m.box.left = std::min(m.box.left, (LONG)x);
                m.box.top = std::min(m.box.top, (LONG)y);
                m.box.right = std::max(m.box.right, (LONG)x + 1);
                m.box.bottom = std::max(m.box.bottom, (LONG)y + 1);
            }
    return m;
}

// Text is smoothed: no pixel of a small text may be fully covered. The
// pixel farthest from white must be colour mixed with white, each channel
// the same share of the way from white.
bool InkOf(const QImage& img, const RECT& r, COLORREF colour)
{
    COLORREF best = 0xFFFFFF;
    int most = -1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
        {
            COLORREF c = Pixel(img, x, y);
            int d = 765 - GetRValue(c) - GetGValue(c) - GetBValue(c);
            if (d > most)
                most = d, best = c;
        }
    const int got[] = {GetRValue(best), GetGValue(best), GetBValue(best)};
    const int want[] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    int k = 0; // the channel farthest from white decides the share
    for (int i = 1; i < 3; ++i)
        if (want[i] < want[k])
            k = i;
    double share = (255.0 - got[k]) / (255.0 - want[k]);
    if (share < 0.6)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(255.0 - share * (255 - want[i]) - got[i]) > 12)
            return false;
    return true;
}

// The marks of a prompt lie inside the line that DrawText centres in body
// for text in the list's prompt font.
void ExpectCentred(CFlexListCtrl& l, const char* text, const CRect& body, const CRect& box)
{
    tagFLEXLISTEXTEND* x = l.GetExtendData();
    ASSERT_NE(x->hPromptFont, nullptr);
    HDC dc = ::GetDC(l.m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, x->hPromptFont);
    SIZE sz{};
    ::GetTextExtentPoint32(dc, text, (int)strlen(text), &sz);
    ::SelectObject(dc, old);
    ::ReleaseDC(l.m_hWnd, dc);
    int left = body.left + (body.Width() - sz.cx) / 2;
    int top = body.top + (body.Height() - sz.cy) / 2;
    EXPECT_GE(box.left, left - 1);
    EXPECT_LE(box.right, left + sz.cx + 1);
    EXPECT_GE(box.top, top);
    // The Song face's ink reaches up to 2 pixels below its 12-pixel cell.
    EXPECT_LE(box.bottom, top + sz.cy + 2);
    EXPECT_GT(box.Height(), sz.cy / 3);
}

std::string IndicatorText(HWND ind)
{
    char text[32] = {};
    ::GetWindowText(ind, text, sizeof text);
    return text;
}

// The indicator in the list's client coordinates.
CRect IndicatorRect(CFlexListCtrl& l, HWND ind)
{
    CRect r;
    ::GetWindowRect(ind, &r);
    ::MapWindowPoints(nullptr, l.m_hWnd, (POINT*)&r, 2);
    return r;
}
} // namespace

TEST(FlexListPaint, BlankPromptIsCentredBelowTheHeaderInItsColourUntilThereAreRows)
{
    const DWORD kNone = 0xFFFFFFFF;
    struct Call
    {
        const char* text;
        DWORD colour;
    };
    struct Case
    {
        const char* name;
        std::vector<Call> calls;
        bool shown;
        COLORREF colour; // of the prompt (also kept when it is not shown)
    } cases[] = {
        {"own colour", {{"没有记录", 0x0000C0}}, true, 0x0000C0},
        {"default colour", {{"没有记录", kNone}}, true, 0x5050FF},
        {"empty text clears", {{"没有记录", 0x0000C0}, {"", 0x00C000}}, false, 0x0000C0},
        {"NULL clears", {{"没有记录", 0x0000C0}, {nullptr, 0x00C000}}, false, 0x0000C0},
        {"colour ignored without text", {{nullptr, 0x00C000}, {"空", kNone}}, true, 0x5050FF},
        {"replaced", {{"没有记录", 0x0000C0}, {"无", 0xC00000}}, true, 0xC00000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No indicator and no grid lines: below the rows only the prompt
        // could show.
        PaintList f(false, FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
        f.list.SendMessage(WM_GRIDCOMMAND, 8, 0);
        for (const Call& call : c.calls)
            f.list.SetBlankPrompt(call.text, call.colour);
        tagFLEXLISTEXTEND* x = f.list.GetExtendData();
        EXPECT_EQ(x->crBlankPrompt, c.colour);
        QImage img = Shot(f.list.m_hWnd);
        CRect body = f.Body();
        Marks m = MarksIn(img, body, f.list.GetBkColor());
        if (!c.shown)
        {
            EXPECT_EQ(m.count, 0);
            continue;
        }
        ASSERT_GT(m.count, 0);
        EXPECT_TRUE(InkOf(img, m.box, c.colour));
        // Centred in the client area below the header, in the prompt font.
        ExpectCentred(f.list, c.calls.back().text, body, m.box);
        // One row takes the prompt away.
        f.rec.GetMemRecord()->Append();
        f.list.Refresh();
        img = Shot(f.list.m_hWnd);
        CRect below = body;
        CRect r0;
        f.list.GetItemRect(0, &r0, LVIR_BOUNDS);
        below.top = r0.bottom;
        EXPECT_EQ(MarksIn(img, below, f.list.GetBkColor()).count, 0);
    }
}

TEST(FlexListPaint, WithoutAHeaderThePromptIsCentredInTheWholeClient)
{
    PaintList f(false, FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    f.list.ModifyStyle(0, LVS_NOCOLUMNHEADER);
    ASSERT_FALSE(f.list.GetHeaderCtrl()->IsWindowVisible());
    f.list.SetBlankPrompt("没有记录", 0x0000C0);
    QImage img = Shot(f.list.m_hWnd);
    CRect client;
    f.list.GetClientRect(&client);
    Marks m = MarksIn(img, client, f.list.GetBkColor());
    ASSERT_GT(m.count, 0);
    ExpectCentred(f.list, "没有记录", client, m.box);
}

TEST(FlexListPaint, PromptFontIsTheListsOwnCopyMadeOnce)
{
    PaintList f(false);
    tagFLEXLISTEXTEND* x = f.list.GetExtendData();
    EXPECT_EQ(x->hPromptFont, nullptr);
    f.list.SetBlankPrompt("没有记录", 0xFFFFFFFF);
    Shot(f.list.m_hWnd);
    HFONT made = x->hPromptFont;
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONT a{}, b{};
    ::GetObject(made, sizeof a, &a);
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof b, &b);
    EXPECT_EQ(a.lfHeight, b.lfHeight);
    EXPECT_STREQ(a.lfFaceName, b.lfFaceName);
    f.list.Invalidate(FALSE);
    Shot(f.list.m_hWnd);
    EXPECT_EQ(x->hPromptFont, made);
}

TEST(FlexListPaint, GridLinesRunBelowTheLastRowAndAcrossTheClient)
{
    PaintList f;
    f.list.SetGridlinesColor(RGB(255, 0, 0));
    f.list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(f.list.GetCtrlExStyle() & FLEXLIST_GRIDLINESON);
    QImage img = Shot(f.list.m_hWnd);
    CRect client, r0, last;
    f.list.GetClientRect(&client);
    f.list.GetItemRect(0, &r0, LVIR_BOUNDS);
    f.list.GetItemRect(4, &last, LVIR_BOUNDS);
    int rowH = r0.Height();
    int perPage = f.list.GetCountPerPage();
    ASSERT_GT(perPage, 6); // room below the five rows
    const COLORREF red = RGB(255, 0, 0), bk = f.list.GetBkColor();
    CHeaderCtrl* header = f.list.GetHeaderCtrl();
    int columns = header->GetItemCount();
    RECT lastCol{};
    header->GetItemRect(columns - 1, &lastCol);
    // Horizontal lines: one pixel above each row's bottom, rows per page + 1
    // of them, from the left to the right of the client (also right of the
    // last column and below the last row).
    for (int i = 0; i <= perPage; ++i)
    {
        int y = r0.bottom - 1 + i * rowH;
        if (y >= client.bottom)
            break;
        SCOPED_TRACE(i);
        for (int x : {2, (int)lastCol.right + 5, (int)client.right - 1})
            EXPECT_EQ(Pixel(img, x, y), red) << x;
        EXPECT_EQ(Pixel(img, 2, y - 1), bk);
    }
    // Vertical lines at each column's right edge down to the client bottom.
    int belowRows = last.bottom + rowH / 2;
    for (int c = 0; c < columns; ++c)
    {
        SCOPED_TRACE(c);
        RECT item{};
        header->GetItemRect(c, &item);
        for (int y : {(int)(r0.top + r0.bottom) / 2, belowRows, (int)client.bottom - 1})
            EXPECT_EQ(Pixel(img, item.right, y), red) << y;
        EXPECT_EQ(Pixel(img, item.right - 1, belowRows), bk);
    }
    // Right of the last column, between the lines, nothing.
    EXPECT_EQ(Pixel(img, lastCol.right + 5, belowRows), bk);
}

TEST(FlexListPaint, NoGridLinesWhenSwitchedOffOrWithoutRows)
{
    for (bool rows : {true, false})
    {
        SCOPED_TRACE(rows ? "lines off" : "no rows");
        PaintList f(rows, FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
        f.list.SetGridlinesColor(RGB(255, 0, 0));
        if (rows)
            f.list.SendMessage(WM_GRIDCOMMAND, 8, 0);
        ASSERT_EQ((f.list.GetCtrlExStyle() & FLEXLIST_GRIDLINESON) != 0, !rows);
        QImage img = Shot(f.list.m_hWnd);
        CRect body = f.Body();
        if (rows)
        {
            CRect last;
            f.list.GetItemRect(4, &last, LVIR_BOUNDS);
            body.top = last.bottom;
        }
        EXPECT_EQ(MarksIn(img, body, f.list.GetBkColor()).count, 0);
    }
}

TEST(FlexListPaint, DisabledListShowsTheButtonFaceBelowItsRows)
{
    PaintList f;
    f.list.SendMessage(WM_GRIDCOMMAND, 8, 0);
    f.list.SetBkColor(0xF0FFF0);
    CRect last, client;
    f.list.GetItemRect(4, &last, LVIR_BOUNDS);
    f.list.GetClientRect(&client);
    POINT below{client.Width() / 2, (last.bottom + client.bottom) / 2};
    EXPECT_EQ(Pixel(Shot(f.list.m_hWnd), below.x, below.y), 0xF0FFF0u);
    f.list.EnableWindow(FALSE);
    f.list.Invalidate(FALSE);
    QImage img = Shot(f.list.m_hWnd);
    EXPECT_EQ(Pixel(img, below.x, below.y), ::GetSysColor(COLOR_BTNFACE));
    // The rows keep the list's background, right of them the button face.
    RECT lastCol{};
    f.list.GetHeaderCtrl()->GetItemRect(f.list.GetHeaderCtrl()->GetItemCount() - 1, &lastCol);
    // Above the text line of the row: its background, not its ink.
    int mid = last.top + 1;
    EXPECT_EQ(Pixel(img, lastCol.right - 3, mid), 0xF0FFF0u);
    EXPECT_EQ(Pixel(img, lastCol.right + 3, mid), ::GetSysColor(COLOR_BTNFACE));
}

TEST(FlexListPaint, BorderIsAGreyFrameWithTheBackgroundInsideIt)
{
    struct Case
    {
        const char* name;
        DWORD exStyle, style;
        bool framed;
    } cases[] = {
        {"client edge", WS_EX_CLIENTEDGE, 0, true},
        {"border", 0, WS_BORDER, true},
        {"none", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFlexHost host;
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240,
                      nullptr, nullptr);
        CFlexListCtrl list;
        list.CreateEx(c.exStyle, WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 300, 200), &host, 70);
        CFixRecord rec;
        FillOrders(rec);
        list.SetRecord(&rec, "", 0, 0);
        list.SetBkColor(0xE0FFE0);
        list.SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        QImage img = Shot(list.m_hWnd);
        ASSERT_EQ(img.width(), 300);
        const COLORREF grey = 0x908782, bk = 0xE0FFE0;
        // Points on the edges, clear of the indicator and of the header (a
        // child drawn over the top edge's inner line).
        struct Edge
        {
            int x, y, dx, dy; // outer pixel and the step inwards
        } edges[] = {{0, 150, 1, 0}, {299, 150, -1, 0}, {150, 199, 0, -1}};
        for (const Edge& e : edges)
        {
            SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
            if (c.framed)
            {
                EXPECT_EQ(Pixel(img, e.x, e.y), grey);
                EXPECT_EQ(Pixel(img, e.x + e.dx, e.y + e.dy), bk);
            }
            else
                EXPECT_NE(Pixel(img, e.x, e.y), grey);
        }
        list.SetRecord((CFixRecord*)nullptr, nullptr);
        list.DestroyWindow();
        host.DestroyWindow();
    }
}

TEST(FlexListPaint, EraseBackgroundPaintsNothingAndPaintingCopiesOnlyTheInvalidPart)
{
    PaintList f;
    HDC screen = ::GetDC(f.list.m_hWnd);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bm = ::CreateCompatibleBitmap(screen, 50, 50);
    HGDIOBJ old = ::SelectObject(mem, bm);
    RECT all{0, 0, 50, 50};
    HBRUSH fill = ::CreateSolidBrush(0x123456);
    ::FillRect(mem, &all, fill);
    ::DeleteObject(fill);
    EXPECT_NE(f.list.SendMessage(WM_ERASEBKGND, (WPARAM)mem, 0), 0);
    EXPECT_EQ(::GetPixel(mem, 10, 10), 0x123456u);
    EXPECT_EQ(::GetPixel(mem, 49, 49), 0x123456u);
    ::SelectObject(mem, old);
    ::DeleteObject(bm);
    ::DeleteDC(mem);
    ::ReleaseDC(f.list.m_hWnd, screen);

    // A new background painted into a small invalid rectangle only: the
    // rest of the window keeps what it showed.
    f.list.SendMessage(WM_GRIDCOMMAND, 8, 0);
    CRect client;
    f.list.GetClientRect(&client);
    Shot(f.list.m_hWnd);
    f.list.SetBkColor(0xFFE0E0);
    ::ValidateRect(f.list.m_hWnd, nullptr);
    RECT part{100, client.bottom - 40, 140, client.bottom - 20};
    ::InvalidateRect(f.list.m_hWnd, &part, TRUE);
    QImage img = Shot(f.list.m_hWnd);
    EXPECT_EQ(Pixel(img, 100, client.bottom - 40), 0xFFE0E0u);
    EXPECT_EQ(Pixel(img, 139, client.bottom - 21), 0xFFE0E0u);
    EXPECT_EQ(Pixel(img, 99, client.bottom - 30), 0xFFFFFFu);
    EXPECT_EQ(Pixel(img, 140, client.bottom - 30), 0xFFFFFFu);
    EXPECT_EQ(Pixel(img, 120, client.bottom - 41), 0xFFFFFFu);
}

TEST(FlexListPaint, IndicatorShowsTheFocusedRowOfTheCountAtTheBottomRight)
{
    PaintList f;
    HWND ind = ::GetDlgItem(f.list.m_hWnd, 0xFFFF);
    ASSERT_NE(ind, nullptr);
    f.list.SetActiveItem(2);
    EXPECT_TRUE(::IsWindowVisible(ind));
    EXPECT_EQ(IndicatorText(ind), "3/5");
    CRect ir = IndicatorRect(f.list, ind), client;
    f.list.GetClientRect(&client);
    EXPECT_EQ(ir.right, client.right - 2);
    EXPECT_EQ(ir.bottom, client.bottom - 2);
    // One pixel of room on each side of the text in the indicator's font.
    HDC dc = ::GetDC(f.list.m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessage(ind, WM_GETFONT, 0, 0));
    SIZE sz{};
    ::GetTextExtentPoint32(dc, "3/5", 3, &sz);
    ::SelectObject(dc, old);
    ::ReleaseDC(f.list.m_hWnd, dc);
    EXPECT_EQ(ir.Width(), sz.cx + 2);
    EXPECT_EQ(ir.Height(), sz.cy + 2);
    // Its background is the indicator brush, asked of the list.
    QImage img = Shot(f.list.m_hWnd);
    EXPECT_EQ(Pixel(img, ir.left + 2, ir.top + 2), 0xC2F0FFu);

    // The user moves the focus: a click on row 4, then the up key.
    ClickCell(f.list, 4, 1, 5);
    EXPECT_EQ(IndicatorText(ind), "5/5");
    f.list.SetFocus();
    uitest::TypeKey(f.list.m_hWnd, Qt::Key_Up);
    uitest::Pump();
    ASSERT_EQ(f.list.GetActiveItem(), 3);
    EXPECT_EQ(IndicatorText(ind), "4/5");
    // A wider text widens it leftwards.
    for (int i = 0; i < 10; ++i)
        f.rec.GetMemRecord()->Append();
    f.list.Refresh();
    EXPECT_EQ(IndicatorText(ind), "4/15");
    f.list.GetClientRect(&client); // a scroll bar may have come
    CRect wider = IndicatorRect(f.list, ind);
    EXPECT_EQ(wider.right, client.right - 2);
    EXPECT_GT(wider.Width(), ir.Width());
    // A new size moves it to the new bottom right.
    f.list.SetWindowPos(nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
    f.list.GetClientRect(&client);
    ir = IndicatorRect(f.list, ind);
    EXPECT_EQ(ir.right, client.right - 2);
    EXPECT_EQ(ir.bottom, client.bottom - 2);
}

TEST(FlexListPaint, IndicatorHidesWithoutRowsSwitchedOffUnavailableOrDisabled)
{
    struct Case
    {
        const char* name;
        std::function<void(PaintList&)> change;
        bool visible;
    } cases[] = {
        {"on", [](PaintList&) {}, true},
        {"no rows",
         [](PaintList& f)
         {
             f.rec.GetMemRecord()->Zap();
             f.list.Refresh();
         },
         false},
        {"command 10 off", [](PaintList& f) { f.list.SendMessage(WM_GRIDCOMMAND, 10, 0); }, false},
        {"command 10 off and on again",
         [](PaintList& f)
         {
             f.list.SendMessage(WM_GRIDCOMMAND, 10, 0);
             f.list.SendMessage(WM_GRIDCOMMAND, 10, 1);
         },
         true},
        {"hidden", [](PaintList& f) { f.list.HideIndicator(TRUE); }, false},
        {"hidden and shown",
         [](PaintList& f)
         {
             f.list.HideIndicator(TRUE);
             f.list.HideIndicator(FALSE);
         },
         true},
        {"not available",
         [](PaintList& f)
         {
             f.list.SetCtrlExStyle(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
             f.list.Refresh();
         },
         false},
        {"not available, command 10 on",
         [](PaintList& f)
         {
             f.list.SetCtrlExStyle(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
             f.list.SendMessage(WM_GRIDCOMMAND, 10, 1);
         },
         false},
        {"disabled",
         [](PaintList& f)
         {
             f.list.EnableWindow(FALSE);
             f.list.Refresh();
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PaintList f;
        HWND ind = ::GetDlgItem(f.list.m_hWnd, 0xFFFF);
        ASSERT_NE(ind, nullptr);
        f.list.SetActiveItem(1);
        ASSERT_TRUE(::IsWindowVisible(ind));
        c.change(f);
        EXPECT_EQ(::IsWindowVisible(ind) != 0, c.visible);
        if (c.visible)
            EXPECT_EQ(IndicatorText(ind), "2/5");
    }
}

TEST(FlexListPaint, IndicatorColoursComeFromTheListsBrushOnlyForTheIndicator)
{
    PaintList f;
    HWND ind = ::GetDlgItem(f.list.m_hWnd, 0xFFFF);
    ASSERT_NE(ind, nullptr);
    tagFLEXLISTEXTEND* x = f.list.GetExtendData();
    ASSERT_NE(x->hIndicatorBrush, nullptr);
    LOGBRUSH lb{};
    ::GetObject(x->hIndicatorBrush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, 0xC2F0FFu);
    HDC dc = ::GetDC(ind);
    ::SetBkMode(dc, OPAQUE);
    EXPECT_EQ((HBRUSH)f.list.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)ind),
              x->hIndicatorBrush);
    EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
    ::SetBkMode(dc, OPAQUE);
    HWND other = ::CreateWindowEx(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, f.list.m_hWnd, nullptr,
                                  nullptr, nullptr);
    EXPECT_NE((HBRUSH)f.list.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)other),
              x->hIndicatorBrush);
    ::DestroyWindow(other);
    ::ReleaseDC(ind, dc);
}

TEST(FlexListPaint, MenuItemSwitchesTheIndicatorOffAndOnAgain)
{
    PaintList f;
    HWND ind = ::GetDlgItem(f.list.m_hWnd, 0xFFFF);
    ASSERT_NE(ind, nullptr);
    f.list.SetActiveItem(3);
    ASSERT_TRUE(::IsWindowVisible(ind));
    CRect cell;
    f.list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell);
    POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
    f.list.ClientToScreen(&at);
    for (bool visible : {false, true})
    {
        SCOPED_TRACE(visible ? "on again" : "off");
        uitest::PushAnswer(10); // "显示记录指示器"
        f.list.SendMessage(WM_CONTEXTMENU, (WPARAM)f.list.m_hWnd, MAKELPARAM(at.x, at.y));
        uitest::Pump();
        EXPECT_EQ((f.list.GetCtrlExStyle() & FLEXLIST_INDICATORON) != 0, visible);
        EXPECT_EQ(::IsWindowVisible(ind) != 0, visible);
    }
    EXPECT_EQ(IndicatorText(ind), "4/5");
    CRect ir = IndicatorRect(f.list, ind), client;
    f.list.GetClientRect(&client);
    EXPECT_EQ(ir.right, client.right - 2);
    EXPECT_EQ(ir.bottom, client.bottom - 2);
}
