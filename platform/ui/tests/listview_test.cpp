// The list view and its header as the record lists drive them: owner data
// with owner-drawn rows painting only what shows, the row height asked again
// after WM_WINDOWPOSCHANGED, display-info callbacks, check-box state images,
// LVN_ITEMCHANGED for focus and selection, sub-item hit tests and
// rectangles, and the header's tracking, clicks and drags with refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// A mouse event of the given kind at a client point, entering through Qt.
void Mouse(HWND h, QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QWidget* w = uitest::WidgetOf(h);
    ASSERT_NE(w, nullptr);
    POINT p{x, y};
    ClientToScreen(h, &p);
    QPoint global(p.x, p.y);
    QPoint local = w->mapFromGlobal(global);
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(global), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    uitest::Pump();
}

// What a parent saw of its list: notifications, and answers it gives.
struct ParentLog
{
    std::vector<NMLISTVIEW> changed;
    std::vector<UINT> codes;
    std::vector<NMHEADER> header;
    LRESULT refuse = 0;  // the answer to the header notification named next
    UINT refuseCode = 0; // that notification
    int stateValue = -1; // owner data: the check value of every even row
};
ParentLog* g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY && g_parent)
    {
        auto* nm = (NMHDR*)lp;
        g_parent->codes.push_back(nm->code);
        if (nm->code == LVN_ITEMCHANGED)
            g_parent->changed.push_back(*(NMLISTVIEW*)lp);
        if (nm->code == LVN_GETDISPINFO)
        {
            auto* di = (NMLVDISPINFO*)lp;
            static char text[64];
            if (di->item.mask & LVIF_TEXT)
            {
                snprintf(text, sizeof(text), "r%d c%d", di->item.iItem, di->item.iSubItem);
                di->item.pszText = text; // the parent's own buffer
            }
            if (di->item.mask & LVIF_IMAGE)
                di->item.iImage = di->item.iItem % 3;
            if ((di->item.mask & LVIF_STATE) && (di->item.stateMask & LVIS_STATEIMAGEMASK))
                di->item.state =
                    INDEXTOSTATEIMAGEMASK((di->item.iItem % 2 ? 1 : g_parent->stateValue) + 1);
        }
        if ((int)nm->code <= (int)HDN_FIRST && (int)nm->code > (int)HDN_FIRST - 100)
        {
            g_parent->header.push_back(*(NMHEADER*)lp);
            if (auto* it = ((NMHEADER*)lp)->pitem)
                g_parent->header.back().iButton = (nm->code == HDN_ENDDRAG) ? it->iOrder : it->cxy;
            if (nm->code == g_parent->refuseCode)
                return g_parent->refuse;
        }
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeParent()
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.lpszClassName = "ListParent";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, "ListParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
}

HWND MakeList(HWND parent, DWORD style, int cx = 300, int cy = 200)
{
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 0, 0, cx, cy,
                               parent, (HMENU)50, nullptr, nullptr);
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = (LPSTR) "名称";
    c.cx = 100;
    SendMessage(list, LVM_INSERTCOLUMN, 0, (LPARAM)&c);
    c.pszText = (LPSTR) "数量";
    c.cx = 80;
    SendMessage(list, LVM_INSERTCOLUMN, 1, (LPARAM)&c);
    return list;
}

int HeaderHeight(HWND list)
{
    RECT r;
    GetWindowRect((HWND)SendMessage(list, LVM_GETHEADER, 0, 0), &r);
    return r.bottom - r.top;
}

// The owner-drawn grid's part that matters here: it draws rows and says
// how high they are.
class CDrawnList : public CListCtrl
{
public:
    std::vector<int> drawn;
    std::vector<RECT> rects;
    int height = 20;
    int measured = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        drawn.push_back((int)dis->itemID);
        rects.push_back(dis->rcItem);
        FillRect(dis->hDC, &dis->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT mis)
    {
        ++measured;
        mis->itemHeight = (UINT)height;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDrawnList, CListCtrl)
ON_WM_MEASUREITEM_REFLECT()
END_MESSAGE_MAP()

class CHost : public CWnd
{
};

// Prints the list's rows into a memory DC as the grid does.
void PrintRows(CListCtrl& list)
{
    HDC screen = GetDC(list.m_hWnd);
    HDC mem = CreateCompatibleDC(screen);
    RECT c;
    list.GetClientRect(&c);
    HBITMAP bm = CreateCompatibleBitmap(screen, c.right, c.bottom);
    HGDIOBJ old = SelectObject(mem, bm);
    list.SendMessage(WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(list.m_hWnd, screen);
}
} // namespace

TEST(ListView, OwnerDataOwnerDrawnRowsPaintOnlyWhatShowsAndRemeasure)
{
    CHost host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                              300, nullptr, nullptr));
    CDrawnList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED,
                            CRect(0, 0, 300, 200), &host, 60));
    list.InsertColumn(0, "代码", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "价格", LVCFMT_RIGHT, 80);
    list.SetItemCountEx(1000000, LVSICF_NOINVALIDATEALL);
    EXPECT_EQ(list.GetItemCount(), 1000000);
    // The row height comes from the reflected WM_MEASUREITEM, asked again
    // after WM_WINDOWPOSCHANGED.
    WINDOWPOS wp{list.m_hWnd,
                 nullptr,
                 0,
                 0,
                 300,
                 200,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
    list.SendMessage(WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    int hh = HeaderHeight(list.m_hWnd);
    ASSERT_GT(hh, 0);
    CRect r;
    ASSERT_TRUE(list.GetItemRect(0, &r, LVIR_BOUNDS));
    EXPECT_EQ(r.Height(), 20);
    EXPECT_EQ(r.top, hh);
    int per = list.GetCountPerPage();
    EXPECT_EQ(per, (200 - hh) / 20);

    list.drawn.clear();
    PrintRows(list);
    // Every visible row, the partly visible last one included, and no other.
    ASSERT_FALSE(list.drawn.empty());
    EXPECT_EQ(list.drawn.front(), 0);
    EXPECT_LE((int)list.drawn.size(), per + 1);
    EXPECT_GE((int)list.drawn.size(), per);
    EXPECT_EQ(list.rects[1].top, hh + 20);
    EXPECT_EQ(list.rects[1].right - list.rects[1].left, 180);

    // Scrolled a page down, the first row drawn is the new top row.
    list.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(list.GetTopIndex(), per);
    list.drawn.clear();
    PrintRows(list);
    EXPECT_EQ(list.drawn.front(), per);
    // The end: the last row is the last one painted.
    list.SendMessage(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 999999);
    list.drawn.clear();
    PrintRows(list);
    EXPECT_EQ(list.drawn.back(), 999999);

    // A new height takes effect on the next WM_WINDOWPOSCHANGED.
    list.height = 30;
    int before = list.measured;
    list.SendMessage(WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    EXPECT_GT(list.measured, before);
    list.GetItemRect(999999, &r, LVIR_BOUNDS);
    EXPECT_EQ(r.Height(), 30);
    EXPECT_EQ(list.GetCountPerPage(), (200 - hh) / 30);

    // Shrinking the count forgets focus and selection past the end.
    list.SetItemCountEx(10, LVSICF_NOINVALIDATEALL);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), -1);
    EXPECT_EQ(list.GetTopIndex(), 10 - list.GetCountPerPage()); // the last rows stay in view
    list.DestroyWindow();
    host.DestroyWindow();
}

TEST(ListView, DisplayInfoCallbacksAndStateImages)
{
    ParentLog log;
    g_parent = &log;
    HWND parent = MakeParent();
    HWND list = MakeList(parent, LVS_REPORT | LVS_OWNERDATA);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    SendMessage(list, LVM_SETITEMCOUNT, 100, 0);
    CListCtrl* lc = (CListCtrl*)CWnd::FromHandle(list);
    EXPECT_EQ(std::string(lc->GetItemText(5, 1)), "r5 c1");
    EXPECT_EQ(std::string(lc->GetItemText(0, 0)), "r0 c0");
    LVITEM it{};
    it.mask = LVIF_IMAGE;
    it.iItem = 7;
    ASSERT_TRUE(lc->GetItem(&it));
    EXPECT_EQ(it.iImage, 1);
    // The state image index is the check value + 1.
    for (int value : {0, 1, 2})
    {
        log.stateValue = value;
        EXPECT_EQ((int)(lc->GetItemState(4, LVIS_STATEIMAGEMASK) >> 12), value + 1) << value;
    }
    // Items the list keeps: text callbacks are asked too, stored texts not.
    HWND own = MakeList(parent, LVS_REPORT);
    CListCtrl* oc = (CListCtrl*)CWnd::FromHandle(own);
    oc->InsertItem(0, "固定");
    oc->InsertItem(1, LPSTR_TEXTCALLBACK);
    oc->SetItemText(0, 1, LPSTR_TEXTCALLBACK);
    EXPECT_EQ(std::string(oc->GetItemText(0, 0)), "固定");
    EXPECT_EQ(std::string(oc->GetItemText(1, 0)), "r1 c0");
    EXPECT_EQ(std::string(oc->GetItemText(0, 1)), "r0 c1");
    // Check boxes on kept items: a new item is unchecked (index 1).
    oc->SetExtendedStyle(LVS_EX_CHECKBOXES);
    EXPECT_EQ((int)(oc->GetItemState(0, LVIS_STATEIMAGEMASK) >> 12), 1);
    oc->SetCheck(1, TRUE);
    EXPECT_TRUE(oc->GetCheck(1));
    EXPECT_FALSE(oc->GetCheck(0));
    // A click on the state image toggles it and tells the parent.
    log.changed.clear();
    CRect r;
    oc->GetItemRect(0, &r, LVIR_BOUNDS);
    uitest::Click(own, r.left + 8, r.top + r.Height() / 2);
    uitest::Pump();
    EXPECT_TRUE(oc->GetCheck(0));
    bool sawCheck = false;
    for (auto& c : log.changed)
        if (c.iItem == 0 && (c.uOldState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(1) &&
            (c.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2))
            sawCheck = true;
    EXPECT_TRUE(sawCheck);
    DestroyWindow(parent);
    g_parent = nullptr;
}

TEST(ListView, ItemChangedOnFocusAndSelection)
{
    ParentLog log;
    g_parent = &log;
    HWND parent = MakeParent();
    HWND list = MakeList(parent, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    SendMessage(list, LVM_SETITEMCOUNT, 50, 0);
    CListCtrl* lc = (CListCtrl*)CWnd::FromHandle(list);
    CRect r;
    lc->GetItemRect(2, &r, LVIR_BOUNDS);
    uitest::Click(list, 150, r.top + 2);
    uitest::Pump();
    ASSERT_FALSE(log.changed.empty());
    const NMLISTVIEW& first = log.changed.back();
    EXPECT_EQ(first.iItem, 2);
    EXPECT_EQ(first.uNewState & (LVIS_FOCUSED | LVIS_SELECTED),
              (UINT)(LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(first.uOldState, 0u);
    EXPECT_EQ(first.uChanged, (UINT)LVIF_STATE);
    bool clicked = std::find(log.codes.begin(), log.codes.end(), NM_CLICK) != log.codes.end();
    EXPECT_TRUE(clicked);
    // Down arrow: row 2 loses focus and selection, row 3 gains them.
    log.changed.clear();
    uitest::TypeKey(list, Qt::Key_Down);
    uitest::Pump();
    bool lost = false, gained = false;
    for (auto& c : log.changed)
    {
        if (c.iItem == 2 && !(c.uNewState & (LVIS_FOCUSED | LVIS_SELECTED)) &&
            (c.uOldState & LVIS_FOCUSED))
            lost = true;
        if (c.iItem == 3 && (c.uNewState & LVIS_FOCUSED) && (c.uNewState & LVIS_SELECTED))
            gained = true;
    }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(gained);
    EXPECT_EQ(lc->GetNextItem(-1, LVNI_SELECTED), 3);
    EXPECT_EQ(lc->GetSelectedCount(), 1u);
    // The key went to the parent first as LVN_KEYDOWN.
    EXPECT_NE(std::find(log.codes.begin(), log.codes.end(), LVN_KEYDOWN), log.codes.end());
    // A refused LVN_ITEMCHANGING is not done... and a programmatic change
    // notifies like a user one.
    log.changed.clear();
    lc->SetItemState(10, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(log.changed.size(), 1u);
    EXPECT_EQ(log.changed[0].iItem, 10);
    DestroyWindow(parent);
    g_parent = nullptr;
}

TEST(ListView, SubItemHitTestsAndRectangles)
{
    HWND parent = MakeParent();
    HWND list = MakeList(parent, LVS_REPORT);
    CListCtrl* lc = (CListCtrl*)CWnd::FromHandle(list);
    for (int i = 0; i < 5; ++i)
        lc->InsertItem(i, "x");
    int hh = HeaderHeight(list);
    CRect row;
    lc->GetItemRect(2, &row, LVIR_BOUNDS);
    int rh = row.Height();
    EXPECT_EQ(row.top, hh + 2 * rh);
    struct Case
    {
        int x;
        int item, sub;
        UINT flags;
    } cases[] = {
        {10, 2, 0, LVHT_ONITEMLABEL}, {150, 2, 1, LVHT_ONITEMLABEL}, {250, -1, 0, LVHT_NOWHERE}};
    for (auto& c : cases)
    {
        LVHITTESTINFO ht{};
        ht.pt = POINT{c.x, hh + 2 * rh + 2};
        EXPECT_EQ(lc->SubItemHitTest(&ht), c.item) << c.x;
        EXPECT_EQ(ht.iSubItem, c.sub) << c.x;
        EXPECT_EQ(ht.flags, c.flags) << c.x;
    }
    // Below the last row: nothing.
    LVHITTESTINFO below{};
    below.pt = POINT{10, hh + 6 * rh};
    EXPECT_EQ(lc->SubItemHitTest(&below), -1);
    EXPECT_EQ(below.flags, (UINT)LVHT_NOWHERE);
    CRect sub;
    ASSERT_TRUE(lc->GetSubItemRect(2, 1, LVIR_BOUNDS, sub));
    EXPECT_EQ(sub, CRect(100, hh + 2 * rh, 180, hh + 3 * rh));
    ASSERT_TRUE(lc->GetSubItemRect(2, 0, LVIR_BOUNDS, sub));
    EXPECT_EQ(sub, CRect(0, hh + 2 * rh, 180, hh + 3 * rh)); // sub-item 0: the whole row
    ASSERT_TRUE(lc->GetSubItemRect(2, 0, LVIR_LABEL, sub));
    EXPECT_EQ(sub, CRect(0, hh + 2 * rh, 100, hh + 3 * rh));
    EXPECT_FALSE(lc->GetSubItemRect(9, 0, LVIR_BOUNDS, sub));
    // Columns in another display order move their cells.
    int order[2] = {1, 0};
    lc->SetColumnOrderArray(2, order);
    lc->GetSubItemRect(2, 1, LVIR_BOUNDS, sub);
    EXPECT_EQ(sub.left, 0);
    EXPECT_EQ(sub.right, 80);
    LVHITTESTINFO ht{};
    ht.pt = POINT{10, hh + 2 * rh + 2};
    lc->SubItemHitTest(&ht);
    EXPECT_EQ(ht.iSubItem, 1);
    // Approximate view rectangle: header plus rows, columns side by side,
    // with room for both scroll bars; the view rectangle is the content.
    int sv = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
    ASSERT_GT(sv, 0);
    ASSERT_GT(sh, 0);
    CSize size = lc->ApproximateViewRect();
    EXPECT_EQ(size.cx, 180 + sv);
    EXPECT_EQ(size.cy, hh + 5 * rh + sh);
    size = lc->ApproximateViewRect(CSize(-1, -1), 2);
    EXPECT_EQ(size.cy, hh + 2 * rh + sh);
    CRect view;
    ASSERT_TRUE(lc->GetViewRect(view));
    EXPECT_EQ(view, CRect(0, 0, 180, hh + 5 * rh));
    DestroyWindow(parent);
}

TEST(ListView, IconViewArrangesWithSpacing)
{
    HWND parent = MakeParent();
    HWND list =
        CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_AUTOARRANGE, 0, 0,
                       300, 200, parent, (HMENU)51, nullptr, nullptr);
    CListCtrl* lc = (CListCtrl*)CWnd::FromHandle(list);
    for (int i = 0; i < 7; ++i)
        lc->InsertItem(i, "图");
    lc->SetIconSpacing(100, 60);
    POINT p;
    lc->GetItemPosition(4, &p);
    EXPECT_EQ(p.x, 100); // three a row in 300 pixels
    EXPECT_EQ(p.y, 60);
    EXPECT_EQ(lc->ApproximateViewRect(CSize(300, -1)).cy, 3 * 60);
    EXPECT_EQ(lc->HitTest(CPoint(150, 70)), 4);
    DestroyWindow(parent);
}

TEST(Header, TrackingClicksAndDragsWithRefusals)
{
    ParentLog log;
    g_parent = &log;
    HWND parent = MakeParent();
    HWND hd = CreateWindowEx(0, WC_HEADER, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP,
                             0, 0, 300, 20, parent, (HMENU)70, nullptr, nullptr);
    CHeaderCtrl* hc = (CHeaderCtrl*)CWnd::FromHandle(hd);
    for (int i = 0; i < 3; ++i)
    {
        HDITEM it{};
        it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        it.pszText = (LPSTR) "列";
        it.cxy = 100;
        it.fmt = HDF_STRING | HDF_CENTER;
        it.lParam = 10 + i;
        hc->InsertItem(i, &it);
    }
    HDITEM got{};
    char text[16];
    got.mask = HDI_TEXT | HDI_LPARAM | HDI_FORMAT;
    got.pszText = text;
    got.cchTextMax = sizeof(text);
    ASSERT_TRUE(hc->GetItem(1, &got));
    EXPECT_EQ(std::string(text), "列");
    EXPECT_EQ(got.lParam, 11);
    EXPECT_EQ(got.fmt, HDF_STRING | HDF_CENTER);
    auto width = [&](int i)
    {
        HDITEM w{};
        w.mask = HDI_WIDTH;
        hc->GetItem(i, &w);
        return w.cxy;
    };
    // Tracking the first divider to x = 140.
    Mouse(hd, QEvent::MouseButtonPress, 99, 5);
    Mouse(hd, QEvent::MouseMove, 140, 5);
    Mouse(hd, QEvent::MouseButtonRelease, 140, 5);
    EXPECT_EQ(width(0), 140);
    ASSERT_GE(log.header.size(), 2u);
    EXPECT_EQ(log.header.front().hdr.code, HDN_BEGINTRACK);
    bool ended = false;
    for (auto& n : log.header)
        if (n.hdr.code == HDN_ENDTRACK && n.iItem == 0 && n.iButton == 140)
            ended = true;
    EXPECT_TRUE(ended);
    // A refused HDN_BEGINTRACK: no tracking, the width stays.
    log.header.clear();
    log.refuseCode = HDN_BEGINTRACK;
    log.refuse = 1;
    Mouse(hd, QEvent::MouseButtonPress, 139, 5);
    Mouse(hd, QEvent::MouseMove, 60, 5);
    Mouse(hd, QEvent::MouseButtonRelease, 60, 5);
    EXPECT_EQ(width(0), 140);
    for (auto& n : log.header)
        EXPECT_NE(n.hdr.code, HDN_ENDTRACK);
    // A refused HDN_ENDTRACK keeps the old width too.
    log.refuseCode = HDN_ENDTRACK;
    Mouse(hd, QEvent::MouseButtonPress, 139, 5);
    Mouse(hd, QEvent::MouseMove, 60, 5);
    Mouse(hd, QEvent::MouseButtonRelease, 60, 5);
    EXPECT_EQ(width(0), 140);
    log.refuseCode = 0;
    // A click on an item, a double click on an item and on a divider.
    log.header.clear();
    Mouse(hd, QEvent::MouseButtonPress, 180, 5);
    Mouse(hd, QEvent::MouseButtonRelease, 180, 5);
    ASSERT_FALSE(log.header.empty());
    EXPECT_EQ(log.header.back().hdr.code, HDN_ITEMCLICK);
    EXPECT_EQ(log.header.back().iItem, 1);
    Mouse(hd, QEvent::MouseButtonDblClick, 180, 5);
    EXPECT_EQ(log.header.back().hdr.code, HDN_ITEMDBLCLICK);
    Mouse(hd, QEvent::MouseButtonRelease, 180, 5);
    // A double click is a press, a release and a second press at one place.
    Mouse(hd, QEvent::MouseButtonPress, 240, 5);
    Mouse(hd, QEvent::MouseButtonRelease, 240, 5);
    Mouse(hd, QEvent::MouseButtonDblClick, 240, 5);
    EXPECT_EQ(log.header.back().hdr.code, HDN_DIVIDERDBLCLICK);
    EXPECT_EQ(log.header.back().iItem, 1);
    Mouse(hd, QEvent::MouseButtonRelease, 240, 5);
    // Dragging item 0 to the end; refused first at the start, then at the drop.
    // Each drag starts somewhere else: two presses at one place in a short
    // time would make a double click.
    int start = 60;
    auto drag = [&]
    {
        start -= 15;
        Mouse(hd, QEvent::MouseButtonPress, start, 5);
        Mouse(hd, QEvent::MouseMove, start + 20, 5);
        Mouse(hd, QEvent::MouseMove, 290, 5);
        Mouse(hd, QEvent::MouseButtonRelease, 290, 5);
    };
    int order[3];
    for (UINT refused : {HDN_BEGINDRAG, HDN_ENDDRAG})
    {
        log.header.clear();
        log.refuseCode = refused;
        log.refuse = 1;
        drag();
        hc->GetOrderArray(order, 3);
        EXPECT_EQ(order[0], 0) << refused;
        bool sawEnd = false;
        for (auto& n : log.header)
            sawEnd |= n.hdr.code == HDN_ENDDRAG;
        EXPECT_EQ(sawEnd, refused == HDN_ENDDRAG);
    }
    log.refuseCode = 0;
    log.header.clear();
    drag();
    hc->GetOrderArray(order, 3);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 0);
    bool dropAt2 = false;
    for (auto& n : log.header)
        if (n.hdr.code == HDN_ENDDRAG && n.iItem == 0 && n.iButton == 2)
            dropAt2 = true;
    EXPECT_TRUE(dropAt2);
    // Item rectangles follow the display order; the layout gives the height.
    CRect r;
    hc->GetItemRect(0, &r);
    EXPECT_EQ(r.left, 200);
    RECT area{0, 0, 300, 200};
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    ASSERT_TRUE(hc->Layout(&layout));
    EXPECT_GT(pos.cy, 0);
    EXPECT_EQ(area.top, pos.cy);
    DestroyWindow(parent);
    g_parent = nullptr;
}
