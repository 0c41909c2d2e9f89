// The grid scrolled with the mouse through its list's own scroll bars: the
// bars follow the bound record set, clicks and the thumb move the rows, and
// with style 0x0010 the parent hears of every step.
#include <QApplication>
#include <QMouseEvent>

#include "controls/tests/GridTest.h"

namespace
{
// A press and release at a point of the grid's window (frame included).
void ClickWindowAt(HWND h, int wx, int wy, int toY = -1)
{
    QWidget* w = uitest::WidgetOf(h);
    ASSERT_NE(w, nullptr);
    RECT wr;
    ::GetWindowRect(h, &wr);
    auto send = [&](QEvent::Type type, int y)
    {
        QPoint global(wr.left + wx, wr.top + y);
        QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                         : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, wy);
    if (toY >= 0)
        send(QEvent::MouseMove, toY);
    send(QEvent::MouseButtonRelease, toY >= 0 ? toY : wy);
    uitest::Pump();
}

struct Host : CGridHost
{
    std::vector<int> codes;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_VSCROLL)
            codes.push_back(LOWORD(wp));
        return CGridHost::WindowProc(msg, wp, lp);
    }
};
} // namespace

TEST(GridScrollBar, ThousandRowsScrollByTheBar)
{
    CFixRecord rec;
    rec.Create(kGridOrders);
    for (int i = 0; i < 1000; ++i)
    {
        rec.GetMemRecord()->Append();
        rec.Set(38, (LONG)i);
    }
    Host host;
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240, nullptr,
                  nullptr);
    CGridCtrl grid;
    grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 60);
    grid.EnableScrollbarParentNotify(TRUE);
    grid.SetRecord(&rec, "", 0, 0);
    grid.Refresh();
    ASSERT_TRUE(grid.GetStyle() & WS_VSCROLL) << "a thousand rows need the bar";
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(grid.m_hWnd, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 999);
    int per = grid.GetCountPerPage();
    EXPECT_EQ((int)si.nPage, per);
    RECT wr;
    grid.GetWindowRect(&wr);
    int cx = wr.right - wr.left, cy = wr.bottom - wr.top;
    RECT cr;
    grid.GetClientRect(&cr);
    // The bar is 16 pixels inside the right border; its down arrow the last
    // 16 pixels above the lower bar, if any.
    int border = (cx - (int)cr.right - 16) / 2;
    int barX = cx - 8;
    int barBottom = (grid.GetStyle() & WS_HSCROLL) ? cy - 16 : cy;
    ClickWindowAt(grid.m_hWnd, barX - border, barBottom - border - 8);
    EXPECT_EQ(grid.GetTopIndex(), 1);
    EXPECT_EQ(host.codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}))
        << "the parent hears the steps";
    ClickWindowAt(grid.m_hWnd, barX - border, barBottom - border - 40); // below the thumb
    EXPECT_EQ(grid.GetTopIndex(), 1 + per);
    // The thumb dragged to the end shows the last page.
    ::GetScrollInfo(grid.m_hWnd, SB_VERT, &si);
    int trackTop = border + 16, trackLen = barBottom - 2 * border - 32;
    int thumb = std::max(8, trackLen * per / 1000);
    int thumbY = trackTop + (trackLen - thumb) * si.nPos / (1000 - per) + thumb / 2;
    ClickWindowAt(grid.m_hWnd, barX - border, thumbY, barBottom + 50);
    EXPECT_EQ(grid.GetTopIndex(), 1000 - per);
    EXPECT_EQ(::GetScrollPos(grid.m_hWnd, SB_VERT), 1000 - per);
    grid.SetRecord(nullptr, nullptr);
    grid.DestroyWindow();
    host.DestroyWindow();
}
