/*
 * Mirrors the windows inside an MDI client as tabs, with the child's window handle stored in the
 * tab item itself, so no second list has to be kept in step. Update compares the tabs with the
 * client's children, refreshes, deletes and appends tabs, and asks the frame for a new layout when
 * the bar must appear or vanish. That layout comes back as WM_SIZEPARENT, where OnSizeParent takes
 * its strip out of the frame's free rectangle and does the showing or hiding. Create has to run
 * first, because it finds the MDI client that Update depends on.
 */
#include "controls/MDITabCtrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

BEGIN_MESSAGE_MAP(CMDITabCtrl, CFlexTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

namespace
{
// Falls back to the class's large icon; null when the class has neither.
HICON SmallIconOf(HWND h)
{
    HICON icon = (HICON)GetClassLongPtr(h, GCLP_HICONSM);
    return icon ? icon : (HICON)GetClassLongPtr(h, GCLP_HICON);
}

CString TitleOf(HWND h)
{
    // The count passed includes the terminating null, so a title is cut at 255 characters; a
    // failed call leaves the empty string.
    char buf[257] = "";
    ::GetWindowText(h, buf, 256);
    return CString(buf);
}
} // namespace

CMDITabCtrl::CMDITabCtrl() = default;

CMDITabCtrl::~CMDITabCtrl()
{
    m_images.DeleteImageList();
}

void CMDITabCtrl::SetViewStyle(int leastCount, BOOL icons)
{
    // The count replaces the low four bits and leaves the rest alone: 3 applied to 0x11 gives
    // 0x13.
    m_viewStyle = (m_viewStyle & ~0xFu) | ((DWORD)leastCount & 0xF);
    // Once Create has found the client, the icon bit is frozen: the image list is made there or
    // not at all, and Update uses the bit to decide whether to touch it.
    if (!m_hMDIClient)
        m_viewStyle = icons ? (m_viewStyle | kIcons) : (m_viewStyle & ~kIcons);
}

BOOL CMDITabCtrl::Create(CFrameWnd* frame, UINT style, UINT id)
{
    if (!frame || !frame->m_hWnd)
        return FALSE;
    // The layout and close button code expects a single horizontal row with one selected tab, so
    // styles that break this are removed whatever the caller asked for.
    style &= ~(UINT)(TCS_MULTISELECT | TCS_VERTICAL | TCS_MULTILINE | TCS_FIXEDWIDTH |
                     TCS_OWNERDRAWFIXED);
    style |= WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER | TCS_FORCEICONLEFT;
    if (!CTabCtrl::Create(style, CRect(0, 0, 0, 0), frame, id))
        return FALSE;
    for (HWND c = ::GetWindow(frame->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        char name[32] = "";
        if (::GetClassName(c, name, sizeof name) && std::strcmp(name, "MDIClient") == 0)
        {
            // With no such child the handle stays null and Create still succeeds, but Update then
            // does nothing.
            m_hMDIClient = c;
            break;
        }
    }
    SetPadding(CSize(Icons() ? 8 : 12, 0));
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The client goes right behind the bar in z-order, which leaves the frame's other children in
    // front of both.
    if (m_hMDIClient)
        ::SetWindowPos(m_hMDIClient, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (Icons() && m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1))
        SetImageList(&m_images);
    // As a child of the tab control, the button sends its click to this class's own OnCommand.
    if (m_close.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 18, 18), this,
                       kCloseId))
        m_close.SetBitmap(IDB_MSGWND_CLOSE, ControlsModule(), RGB(255, 0, 255), 3);
    return TRUE;
}

// An index without a tab, such as the -1 of no selection, gives null, which callers rely on.
HWND CMDITabCtrl::TabWindow(int index) const
{
    TCITEM item{};
    item.mask = TCIF_PARAM;
    if (!GetItem(index, &item))
        return nullptr;
    return (HWND)item.lParam;
}

int CMDITabCtrl::AddIcon(HWND child)
{
    if (HICON icon = SmallIconOf(child))
    {
        int i = m_images.Add(icon);
        if (i >= 0)
            return i;
    }
    // A blank image keeps tab i on image i for a child without an icon.
    CBitmap blank, mask;
    blank.CreateBitmap(16, 16, 1, 32, nullptr);
    // One bit per pixel makes 2 bytes a row, 32 for 16 rows; set mask bits are transparent, so the
    // image shows nothing.
    std::vector<BYTE> ones(16 * 2, 0xFF);
    mask.CreateBitmap(16, 16, 1, 1, ones.data());
    int i = ImageList_Add(m_images.GetSafeHandle(), (HBITMAP)blank.GetSafeHandle(),
                          (HBITMAP)mask.GetSafeHandle());
    // The image list has copied both bitmaps by now.
    blank.DeleteObject();
    mask.DeleteObject();
    return i;
}

void CMDITabCtrl::Update()
{
    if (!m_hWnd || !m_hMDIClient || !::IsWindow(m_hMDIClient))
        return;
    SetRedraw(FALSE);
    // The top child in z-order is the active one.
    HWND active = ::GetWindow(m_hMDIClient, GW_CHILD);
    std::vector<HWND> children;
    for (HWND c = active; c; c = ::GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);

    // Runs backwards so that deleting tab i does not shift the tabs still to be visited. Tabs A,
    // B, C against children C, A, D: C is refreshed, B deleted, A refreshed, and D is left over
    // for the loop below.
    for (int i = GetItemCount() - 1; i >= 0; --i)
    {
        HWND h = TabWindow(i);
        auto at = std::find(children.begin(), children.end(), h);
        if (at != children.end())
        {
            CString title = TitleOf(h);
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = (LPSTR)(const char*)title;
            SetItem(i, &item);
            if (Icons())
                if (HICON icon = SmallIconOf(h))
                    ImageList_ReplaceIcon(m_images.GetSafeHandle(), i, icon);
            // SetCurSel sends no TCN_SELCHANGE, so this does not activate the child a second time.
            if (h == active)
                SetCurSel(i);
            // Matched children leave the vector; what remains has no tab yet.
            children.erase(at);
        }
        else
        {
            DeleteItem(i);
            // The tab's image goes too, and the later tabs' images move down
            // with them, so tab i keeps showing image i.
            if (Icons())
                RemoveImage(i);
        }
    }
    for (HWND h : children)
    {
        CString title = TitleOf(h);
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = (LPSTR)(const char*)title;
        item.lParam = (LPARAM)h;
        if (Icons())
        {
            item.mask |= TCIF_IMAGE;
            item.iImage = AddIcon(h);
        }
        int at = (int)InsertItem(GetItemCount(), &item);
        if (h == active)
            SetCurSel(at);
    }

    bool shown = (GetStyle() & WS_VISIBLE) != 0;
    // A layout is requested only when the visible state is out of date. With a least count of 2,
    // going from two children to one finds the bar shown but 1 >= 2 false, so the frame lays out
    // again and OnSizeParent hides the bar.
    if (shown != (GetItemCount() >= LeastCount()))
        if (CFrameWnd* frame =
                dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
            frame->RecalcLayout(TRUE);

    SetRedraw(TRUE);
    RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    // Comes last because both the tab changes and the layout can move the selected tab.
    PlaceCloseButton();
}

void CMDITabCtrl::PlaceCloseButton()
{
    int sel = GetCurSel();
    RECT r;
    if (!m_close.m_hWnd || sel < 0 || !GetItemRect(sel, &r))
        return;
    if (!(GetExStyle() & WS_EX_CLIENTEDGE))
    {
        if (GetStyle() & TCS_BOTTOM)
            r.bottom -= 1;
        else
            r.top += 1;
    }
    // The 18-pixel button ends 3 pixels before the tab's right edge: a tab ending at 200 puts it
    // from 179 to 197. Half the spare height goes above it.
    m_close.SetWindowPos(nullptr, r.right - 21, r.top + (r.bottom - r.top - 18) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMDITabCtrl::OnSizeParent(WPARAM, LPARAM lp)
{
    auto* layout = (AFX_SIZEPARENTPARAMS*)lp;
    if (!layout)
        return 0;
    // The rectangle is left untouched here, so a hidden bar takes no room from the MDI client.
    if (GetItemCount() < LeastCount())
    {
        if (GetStyle() & WS_VISIBLE)
            ShowWindow(SW_HIDE);
        return 0;
    }
    RECT strip = layout->rect;
    if (GetStyle() & TCS_BOTTOM)
    {
        strip.top = strip.bottom - kBarHeight;
        layout->rect.bottom -= kBarHeight;
    }
    else
    {
        // A free area from 0 to 600 gives the strip 0 to 25 and leaves 25 to 600 for the windows
        // laid out afterwards.
        strip.bottom = strip.top + kBarHeight;
        layout->rect.top += kBarHeight;
    }
    AfxRepositionWindow(layout, m_hWnd, &strip);
    // The zero width has no effect, since Create removed the fixed-width style and tabs size
    // themselves to their text.
    SetItemSize(CSize(0, kTabHeight));
    if (!(GetStyle() & WS_VISIBLE))
        ShowWindow(SW_SHOWNA);
    return 0;
}

void CMDITabCtrl::OnSelChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    HWND h = TabWindow(GetCurSel());
    if (CFrameWnd* child = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h)))
        child->ActivateFrame();
    PlaceCloseButton();
}

BOOL CMDITabCtrl::OnCommand(WPARAM wp, LPARAM lp)
{
    if (LOWORD(wp) == kCloseId)
    {
        HWND h = TabWindow(GetCurSel());
        // Takes the same route as the child's own system menu, so the child may refuse to close.
        // The tab is not removed here; it goes at the next Update after the child is gone.
        if (h && ::IsWindow(h))
            ::SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    return CFlexTabCtrl::OnCommand(wp, lp);
}
