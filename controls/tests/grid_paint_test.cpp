// What the grid paints, read back as pixels: the three selection looks, grid
// lines, the record indicator, the "color" field, cell flashing on an
// injected clock; and the tool-tip ids of the cells.
#include "controls/tests/GridTest.h"

#include <cstring>
#include <string>

namespace
{
// A grid bound to the sample orders with an empty profile, so no saved layout can shift the
// columns whose pixels are read. Row gives rectangles in the client area of the list, Col in the
// header.
struct PaintFixture : GridFixture
{
    CFixRecord rec;
    explicit PaintFixture(DWORD style, DWORD listStyle = 0)
        : GridFixture(style, 400, 240, FALSE, listStyle)
    {
        // The record is filled before it is bound, so the grid has its rows from the start.
        FillOrders(rec);
        grid.SetRecord(&rec, "", 0, 0);
    }
    RECT Row(int row)
    {
        RECT r{};
        grid.GetItemRect(row, &r, LVIR_BOUNDS);
        return r;
    }
    RECT Col(int col)
    {
        RECT r{};
        grid.GetHeaderCtrl()->GetItemRect(col, &r);
        return r;
    }
    // A point in the empty left part of the right-aligned volume column.
    POINT Blank(int row)
    {
        // The header rectangle has to be moved by the left edge of the row to become a position in
        // the list. The numbers stand at the right of their column, so three pixels from its left
        // edge there is background only.
        RECT r = Row(row), c = Col(2);
        return POINT{r.left + c.left + 3, (r.top + r.bottom) / 2};
    }
};

// True if one pixel in the rectangle passes the test. Right and bottom edges are excluded, as
// usual for a RECT.
bool HasPixel(const QImage& img, RECT r, bool (*test)(COLORREF))
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (test(Pixel(img, x, y)))
                return true;
    return false;
}

// Wide limits instead of one exact value, so that text pixels blended with the background can
// count too.
bool Reddish(COLORREF c)
{
    return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80;
}

// The time the grid sees while Now is installed. It stands still until a test moves it.
DWORD g_now = 1000;
DWORD Now()
{
    return g_now;
}
} // namespace

TEST(GridPaint, TheThreeSelectionLooks)
{
    // The value 0xFFFFFFFF means no own colour in selectedBk, not checked in frame, and a gradient
    // in blank. It is not white, which is 0xFFFFFF. Colours are COLORREF values with red lowest,
    // so 0xFCD7B9 is a light blue.
    struct Case
    {
        const char* name;
        DWORD style;
        DWORD selectedBk;
        BOOL focus;
        COLORREF frame; // pixel at the row's top left; 0xFFFFFFFF: not checked
        COLORREF blank; // pixel in the row's empty volume cell area
    } cases[] = {
        {"gradient, focused", 0x0003, 0xFFFFFFFF, TRUE, 0xFCD7B9, 0xFFFFFFFF},
        {"gradient, unfocused", 0x0003, 0xFFFFFFFF, FALSE, 0xDADADA, 0xFFFFFFFF},
        {"frame", 0x0203, 0xFFFFFFFF, TRUE, 0x000000, 0xFFFFFF},
        {"solid, standard look", 0x0041, 0xFFFFFFFF, TRUE, 0xFFFFFFFF,
         GetSysColor(COLOR_HIGHLIGHT)},
        {"solid, own colour", 0x0003, 0x00C000, TRUE, 0xFFFFFFFF, 0x00C000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // LVS_SHOWSELALWAYS keeps the selection visible without focus, which the unfocused case
        // needs.
        PaintFixture f(c.style, LVS_SHOWSELALWAYS);
        f.grid.GetExtendData()->crSelectedBk = c.selectedBk;
        // The focus is moved after the row is chosen and before the picture is taken, as the look
        // depends on both.
        f.grid.SetActiveItem(1);
        if (c.focus)
            f.grid.SetFocus();
        else
            f.host.SetFocus();
        QImage img = Shot(f.grid.m_hWnd);
        RECT r = f.Row(1);
        if (c.frame != 0xFFFFFFFF)
            EXPECT_EQ(Pixel(img, r.left, r.top), c.frame);
        POINT b = f.Blank(1);
        if (c.blank != 0xFFFFFFFF)
            EXPECT_EQ(Pixel(img, b.x, b.y), c.blank);
        else
        {
            // The gradient starts white at the top and darkens downwards.
            EXPECT_EQ(Pixel(img, b.x, r.top + 1), 0xFFFFFFu);
            EXPECT_NE(Pixel(img, b.x, r.bottom - 2), 0xFFFFFFu);
        }
        // An unselected row keeps the list background.
        POINT o = f.Blank(3);
        EXPECT_EQ(Pixel(img, o.x, o.y), 0xFFFFFFu);
    }
}

TEST(GridPaint, GridLinesAtColumnEdgesAndRowBottomsStoppingAtTheLastWithStyle0x1000)
{
    for (DWORD stop : {0u, 0x1000u})
    {
        SCOPED_TRACE(stop);
        PaintFixture f(0x0002 | stop);
        f.grid.SetGridlinesColor(0x123456);
        QImage img = Shot(f.grid.m_hWnd);
        RECT r0 = f.Row(0), c1 = f.Col(1);
        // The right edge of a rectangle is the first pixel outside it, so the line lies just
        // behind the column.
        int x = r0.left + c1.right;
        EXPECT_EQ(Pixel(img, x, (r0.top + r0.bottom) / 2), 0x123456u);
        POINT b = f.Blank(0);
        // The last pixel row carries the line and the one above it is still background, so the
        // line is one pixel thick.
        EXPECT_EQ(Pixel(img, b.x, r0.bottom - 1), 0x123456u);
        EXPECT_EQ(Pixel(img, b.x, r0.bottom - 2), 0xFFFFFFu);
        // Below the last row and right of the last column.
        RECT last = f.Row(4);
        // One row height below the bottom line of the last row, where the line of a sixth row
        // would lie. With the stop style the place stays white.
        int below = last.bottom - 1 + (r0.bottom - r0.top);
        COLORREF want = stop ? 0xFFFFFF : 0x123456;
        EXPECT_EQ(Pixel(img, b.x, below), want);
        RECT c3 = f.Col(3);
        EXPECT_EQ(Pixel(img, r0.left + c3.right + 20, r0.bottom - 1), want);
    }
}

TEST(GridPaint, IndicatorShowsFocusedRowOfCountAtTheBottomRight)
{
    PaintFixture f(0x0007);
    // Rows count from 0 and the display from 1, so row 2 of five reads "3/5".
    f.grid.SetActiveItem(2);
    // The indicator is a child window of the list and is found by its control id.
    HWND ind = ::GetDlgItem(f.grid.m_hWnd, 0xFFFF);
    ASSERT_NE(ind, nullptr);
    EXPECT_TRUE(::IsWindowVisible(ind));
    char text[32];
    ::GetWindowText(ind, text, sizeof text);
    EXPECT_STREQ(text, "3/5");
    // GetWindowRect gives screen coordinates. Mapping two points converts both corners, so the
    // rectangle can be compared with the client area.
    RECT ir, cr;
    ::GetWindowRect(ind, &ir);
    ::MapWindowPoints(nullptr, f.grid.m_hWnd, (POINT*)&ir, 2);
    f.grid.GetClientRect(&cr);
    EXPECT_EQ(ir.right, cr.right - 2);
    EXPECT_EQ(ir.bottom, cr.bottom - 2);
    QImage img = Shot(f.grid.m_hWnd);
    // Two pixels in from the corner, to miss a frame. The colour is a pale yellow.
    EXPECT_EQ(Pixel(img, ir.left + 2, ir.top + 2), 0xC2F0FFu);
    // Without the style bit it hides.
    f.grid.SetExStyle(0, GRIDS_INDICATOR);
    f.grid.Refresh();
    EXPECT_FALSE(::IsWindowVisible(ind));
}

TEST(GridPaint, ColorFieldRemaindersOutsideOneToFifteenShowTheListTextColour)
{
    PaintFixture f(0x0003);
    CMemRecord* mem = f.rec.GetMemRecord();
    int color = mem->FindIndex("color");
    // The remainder by 16 picks the colour: 9 and 25 both give 9, which is red. 16 and 0 give 0,
    // and -7 keeps its sign and gives -7; these three fall back to the list's text colour.
    const LONG values[] = {9, 16, -7, 25, 0};
    const bool red[] = {true, false, false, true, false};
    for (int r = 0; r < 5; ++r)
        mem->Set(color, values[r], r);
    // Without an active row no selection look gets mixed into the pixels searched for red.
    f.grid.SetActiveItem(-1);
    QImage img = Shot(f.grid.m_hWnd);
    for (int r = 0; r < 5; ++r)
    {
        SCOPED_TRACE(values[r]);
        RECT row = f.Row(r), c1 = f.Col(1);
        // The name column of the row, moved from header to list coordinates.
        RECT cell{row.left + c1.left, row.top, row.left + c1.right, row.bottom};
        EXPECT_EQ(HasPixel(img, cell, Reddish), red[r]);
    }
    // The same rule without painting: -16 leaves 0 and so the given colour, while 31 leaves 15,
    // the last colour of the table, which is white.
    EXPECT_EQ(GridRowTextColor(-7, 0x111111), 0x111111u);
    EXPECT_EQ(GridRowTextColor(-16, 0x111111), 0x111111u);
    EXPECT_EQ(GridRowTextColor(31, 0x111111), 0xFFFFFFu);
}

TEST(GridPaint, FlashLastsItsTimeOnTheInjectedClockThenTheCellIsNormal)
{
    // Installed before the grid exists, so every time it reads comes from g_now.
    SetTickCountSource(&Now);
    g_now = 1000;
    PaintFixture f(0x0003);
    f.grid.SetActiveItem(-1);
    // Row 3, column 2, with the text colour left alone and a green background.
    f.grid.SetItemAnimate(3, 2, 0xFFFFFFFF, 0x00FF00, 0); // 0 ms means 300
    POINT b = f.Blank(3);
    EXPECT_EQ(Pixel(Shot(f.grid.m_hWnd), b.x, b.y), 0x00FF00u);
    g_now += 250;
    // The timer message is sent by hand, since the injected clock does not make a real timer fire.
    // At 250 ms the flash of 300 is still on; 51 ms later it is 301 ms old and ends.
    f.grid.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Pixel(Shot(f.grid.m_hWnd), b.x, b.y), 0x00FF00u);
    // Other cells are untouched.
    POINT o = f.Blank(2);
    EXPECT_EQ(Pixel(Shot(f.grid.m_hWnd), o.x, o.y), 0xFFFFFFu);
    g_now += 51;
    f.grid.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Pixel(Shot(f.grid.m_hWnd), b.x, b.y), 0xFFFFFFu);
    // A whole-row flash colours every cell, and leaves none behind.
    f.grid.SetItemAnimate(1, -1, 0xFFFFFFFF, 0x0000FF, 500);
    RECT r1 = f.Row(1), c0 = f.Col(0);
    EXPECT_EQ(Pixel(Shot(f.grid.m_hWnd), r1.left + c0.right - 3, (r1.top + r1.bottom) / 2),
              0x0000FFu);
    // One millisecond past the 500 asked for.
    g_now += 501;
    f.grid.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Pixel(Shot(f.grid.m_hWnd), r1.left + c0.right - 3, (r1.top + r1.bottom) / 2),
              0xFFFFFFu);
    // Rows outside the list are ignored.
    f.grid.SetItemAnimate(99, 0, 0xFF, 100);
    // The clock source is global, and later tests would otherwise see time stand still.
    SetTickCountSource(nullptr);
}

namespace
{
std::vector<std::pair<int, int>> g_tipCalls;
// Notes each request and builds a text from its arguments, so a test can check both the cell and
// the user value. The buffer is static because the pointer is used after the return; the next call
// overwrites it.
char* TipText(CFixRecord*, int recno, int column, long user)
{
    g_tipCalls.push_back({recno, column});
    static char text[64];
    snprintf(text, sizeof text, "单元 %d,%d,%ld", recno, column, user);
    return text;
}
} // namespace

TEST(GridPaint, ToolTipIdsAreUniquePerCellFromSixteenColumnsOn)
{
    // Twenty columns and the closing entry with identity 0. More than sixteen are needed to show
    // that the ids of two cells do not collide.
    tagFIXHEADERINFO table[21];
    for (int i = 0; i < 20; ++i)
    {
        table[i] = tagFIXHEADERINFO{100 + i, "", "C2", 0};
        snprintf(table[i].szName, sizeof table[i].szName, "c%d", i);
    }
    table[20] = tagFIXHEADERINFO{0, "", "", 0};
    GridFixture f(0x0003, 900, 200);
    CFixRecord rec;
    rec.Create(table);
    for (int r = 0; r < 3; ++r)
        rec.GetMemRecord()->Append();
    f.grid.SetRecord(&rec, "", 0, 0);
    ASSERT_EQ(f.grid.GetColumnCount(), 20);
    // Twenty columns of 40 pixels take 800 of the 900 pixels, so each of them can be hit without
    // scrolling.
    for (int c = 0; c < 20; ++c)
        f.grid.SetColumnWidth(c, 40);
    f.grid.SetToolTipCtrl(&TipText, 7);
    auto hit = [&](int row, int col)
    {
        RECT r{}, h{};
        f.grid.GetItemRect(row, &r, LVIR_BOUNDS);
        f.grid.GetHeaderCtrl()->GetItemRect(col, &h);
        TOOLINFO ti{};
        return f.grid.OnToolHitTest(CPoint(r.left + h.left + 5, (r.top + r.bottom) / 2), &ti);
    };
    // The id is row * 256 + column. With a factor of 16, cell (0, 16) and cell (1, 0) would both
    // give 16, and the tip would not change between them.
    EXPECT_EQ(hit(0, 16), 16);
    EXPECT_EQ(hit(1, 0), 256);
    EXPECT_NE(hit(0, 16), hit(1, 0));
    // Must be the last hit before the request below, which carries no cell and relies on the one
    // remembered here, (2, 19).
    EXPECT_EQ(hit(2, 19), 2 * 256 + 19);
    // The text request asks the functor for the remembered cell.
    NMTTDISPINFO di{};
    di.hdr.hwndFrom = f.host.m_hWnd;
    di.hdr.code = TTN_NEEDTEXTA;
    g_tipCalls.clear();
    f.grid.SendMessage(WM_NOTIFY, 0, (LPARAM)&di);
    ASSERT_EQ(g_tipCalls.size(), 1u);
    EXPECT_EQ(g_tipCalls[0], std::make_pair(2, 19));
    EXPECT_STREQ(di.lpszText, "单元 2,19,7");
}

TEST(GridPaint, HeaderShowsTheSortedColumnAndItsCheckAllBoxChecksEveryRow)
{
    PaintFixture f(0x0003);
    // Column 2 is sorted ascending, so its header gets the highlight colour while its neighbour
    // must not have it.
    f.grid.SortColumn(2, 0);
    HWND header = f.grid.GetHeaderCtrl()->m_hWnd;
    QImage img = Shot(header);
    RECT c2 = f.Col(2), c1 = f.Col(1);
    int mid = (c2.top + c2.bottom) / 2;
    EXPECT_EQ(Pixel(img, c2.left, mid), 0xF9D996u);
    EXPECT_NE(Pixel(img, c1.left + 3, mid), 0xF9D996u);
    // The check-all box sits after the cell margin, vertically centred.
    int x = c1.left - (c1.left - f.Col(0).left) + CGridCtrl::GetCellMargin() + 6;
    int y = (c2.bottom - c2.top) / 2;
    EXPECT_EQ(f.grid.GetCheckCount(), 0);
    uitest::Click(header, x, y);
    uitest::Pump();
    EXPECT_EQ(f.grid.GetCheckCount(), 5);
    uitest::Click(header, x, y);
    uitest::Pump();
    EXPECT_EQ(f.grid.GetCheckCount(), 0);
    // One row checked: the box shows "partly" and a click checks them all.
    f.rec.GetMemRecord()->Set("checkbox", (LONG)1, 2);
    uitest::Click(header, x, y);
    uitest::Pump();
    EXPECT_EQ(f.grid.GetCheckCount(), 5);
}

TEST(GridPaint, GroupCaptionsRunAcrossTheRowWithTheFirstColumnTextOnly)
{
    // Text is recognised by all three channels being dark, which leaves out light backgrounds.
    auto dark = [](COLORREF c)
    { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; };
    for (DWORD caption : {0u, 0x0400u})
    {
        SCOPED_TRACE(caption);
        PaintFixture f(0x0003 | caption);
        f.grid.SetGroup(682, 0);
        f.grid.Refresh();
        // The last row is made active so that the selection is not painted over the caption in row
        // 0.
        f.grid.SetActiveItem(f.grid.GetItemCount() - 1);
        ASSERT_TRUE(f.grid.GetMapRecno(0) & GRID_GROUPROW);
        QImage img = Shot(f.grid.m_hWnd);
        RECT r = f.Row(0), c2 = f.Col(2);
        bool sumShown = false;
        // One pixel is left out on each side, so that grid lines and the neighbouring column are
        // not taken for text.
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + c2.left + 1; x < r.left + c2.right - 1; ++x)
                sumShown = sumShown || dark(Pixel(img, x, y));
        // Without style 0x0400 the caption row shows the sum in the volume column; with it that
        // stretch stays free of text.
        EXPECT_EQ(sumShown, caption == 0);
    }
}

TEST(GridPaint, BorderLineInTheHeaderColourWithAClientEdge)
{
    CGridHost host;
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                  nullptr);
    CGridCtrl grid;
    // Built by hand because the line is drawn in the client edge, which has to be given when the
    // window is created.
    grid.CreateEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 60);
    grid.SetCtrlExStyle(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    grid.SetRecord(&rec, "", 0, 0);
    grid.SetHeaderColor(0xFFFFFFFF, 0x0000FF);
    // SWP_FRAMECHANGED makes the window work out and paint its frame again; a plain repaint covers
    // the client area and would miss the border.
    grid.SetWindowPos(nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    QImage img = Shot(grid.m_hWnd);
    // One point on the left edge and one on the top edge, both one pixel in.
    EXPECT_EQ(Pixel(img, 1, 5), 0x0000FFu);
    EXPECT_EQ(Pixel(img, 40, 1), 0x0000FFu);
    // The standard look draws no border line.
    grid.SetExStyle(GRIDS_STANDARD, GRIDS_STANDARD);
    grid.SetWindowPos(nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    img = Shot(grid.m_hWnd);
    EXPECT_NE(Pixel(img, 40, 1), 0x0000FFu);
    // The record is declared last and so destroyed first. It is unbound while it still exists, and
    // the child window goes before its parent.
    grid.SetRecord(nullptr, nullptr);
    grid.DestroyWindow();
    host.DestroyWindow();
}

TEST(GridPaint, WideToolTipRequestsGetTheTextAndWindowToolsAreLeftAlone)
{
    PaintFixture f(0x0003);
    f.grid.SetToolTipCtrl(&TipText, 3);
    RECT r = f.Row(1), c = f.Col(1);
    TOOLINFO ti{};
    EXPECT_EQ(f.grid.OnToolHitTest(CPoint(r.left + c.left + 4, (r.top + r.bottom) / 2), &ti),
              256 + 1);
    EXPECT_EQ(ti.hwnd, f.grid.m_hWnd);
    // The hit test hands over no text, just the mark that it will be asked for when the tip is
    // shown.
    EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACK);
    NMTTDISPINFOW wi{};
    wi.hdr.hwndFrom = f.host.m_hWnd;
    wi.hdr.code = TTN_NEEDTEXTW;
    g_tipCalls.clear();
    f.grid.SendMessage(WM_NOTIFY, 0, (LPARAM)&wi);
    ASSERT_NE(wi.lpszText, nullptr);
    // The functor writes narrow text, so the wide request has to receive it converted to UTF-16,
    // with the Chinese characters intact.
    EXPECT_EQ(std::u16string(wi.lpszText), u"单元 1,1,3");
    // A tool that is a window of the grid itself is not a cell.
    NMTTDISPINFO di{};
    di.hdr.hwndFrom = f.host.m_hWnd;
    di.hdr.idFrom = (UINT_PTR)f.grid.m_hWnd;
    di.hdr.code = TTN_NEEDTEXTA;
    // With this flag idFrom is a window handle and not a cell id. Cell (1, 1) is still remembered
    // from the hit above, yet the functor must not be called for it.
    di.uFlags = TTF_IDISHWND;
    g_tipCalls.clear();
    f.grid.SendMessage(WM_NOTIFY, 0, (LPARAM)&di);
    EXPECT_TRUE(g_tipCalls.empty());
}
