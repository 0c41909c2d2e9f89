/*
 * Gives a dialog its resizing, keyboard focus, background and item layout behaviour. SetItemAlign
 * measures an item against the client area at the moment of the call, and OnSize replays those
 * distances on later resizes, so items are registered while the layout is as designed. The layout
 * helpers share dialog client coordinates, and several of them move windows without redraw and
 * then invalidate one joint rectangle. Align records and brush live until OnDestroy, or until the
 * destructor if there was no window. The child hook is a single pointer for the whole process.
 */
#include "controls/FlexDialog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/NumParse.h"
#include "records/FlexNumeric.h"
#include "records/StringFunc.h"

namespace
{
CFlexDialog::EnumChildFunctor g_childFunctor = nullptr;

BOOL CALLBACK CallChildFunctor(HWND child, LPARAM dialog)
{
    // The functor's own BOOL is dropped: passing a FALSE on would make EnumChildWindows stop
    // early.
    if (g_childFunctor)
        g_childFunctor(child, (HWND)dialog);
    return TRUE; // the enumeration always runs to the end
}

RECT ItemRectInClient(HWND dlg, HWND item)
{
    // GetWindowRect answers in screen coordinates. Mapping 2 points from the null window converts
    // both corners to the client coordinates of dlg, which MoveWindow expects for its children.
    RECT r;
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, dlg, (LPPOINT)&r, 2);
    return r;
}

void AddRect(RECT& acc, const RECT& r)
{
    // An empty acc means nothing is collected yet, so callers start from {0, 0, 0, 0}. The result
    // is a bounding box, gaps between the items included.
    if (IsRectEmpty(&acc))
        acc = r;
    else
        UnionRect(&acc, &acc, &r);
}

// Collects a 0-ended variadic id list (at most 63 ids, as the callers give).
void CollectIds(UINT first, va_list ap, UINT* ids)
{
    // The callers' arrays have 64 entries: 63 ids and the closing 0. A list passed without its 0
    // would make va_arg read beyond the given arguments.
    int n = 0;
    for (UINT id = first; id != 0 && n < 63; id = va_arg(ap, UINT))
        ids[n++] = id;
    ids[n] = 0;
}
} // namespace

BEGIN_MESSAGE_MAP(CFlexDialog, CDialog)
ON_WM_CREATE()
ON_WM_CTLCOLOR()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFlexDialog::CFlexDialog(UINT idTemplate, CWnd* parent) : CDialog(idTemplate, parent) {}

CFlexDialog::~CFlexDialog()
{
    // Records and brush go in OnDestroy; an object never shown still owns them.
    DestroyAlignItem();
}

void CFlexDialog::DoDataExchange(CDataExchange*) {}

int CFlexDialog::OnCreate(LPCREATESTRUCT)
{
    // Default() hands the message on with its original parameters. Its -1 has to be returned,
    // since that is what cancels the creation of the window.
    return Default() == -1 ? -1 : 0;
}

void CFlexDialog::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}

BOOL CFlexDialog::OnEraseBkgnd(CDC*)
{
    return (BOOL)Default();
}

void CFlexDialog::OnDestroy()
{
    // The records and the brush go with the window, so a dialog object that is shown again must
    // register its items and set its colour anew.
    Default();
    DestroyAlignItem();
}

void CFlexDialog::DestroyAlignItem()
{
    // The vector holds raw pointers, so the records are deleted before it is cleared. The cleared
    // list and the null brush let this run twice, from OnDestroy and again from the destructor.
    for (AlignRecord* r : m_alignItems)
        delete r;
    m_alignItems.clear();
    if (m_hBkBrush)
    {
        DeleteObject(m_hBkBrush);
        m_hBkBrush = nullptr;
    }
}

BOOL CFlexDialog::SetItemAlign(CWnd* item, DWORD flags)
{
    if (!item || !::IsWindow(item->GetSafeHwnd()))
        return FALSE;
    HWND h = item->GetSafeHwnd();
    RECT client, r = ItemRectInClient(m_hWnd, h);
    GetClientRect(&client);
    AlignRecord* rec = nullptr;
    // A window has one record: a repeated call overwrites its distances and flags, where a second
    // record would make OnSize place the item twice.
    for (AlignRecord* a : m_alignItems)
        if (a->hWnd == h)
            rec = a;
    if (!rec)
    {
        rec = new AlignRecord{};
        rec->hWnd = h;
        m_alignItems.push_back(rec);
    }
    // The distances are client edge minus item edge. With a client 400 wide and an item ending at
    // 390, right is 10; once the client is 500 wide, OnSize puts that edge at 500 - 10 = 490.
    rec->left = client.left - r.left;
    rec->top = client.top - r.top;
    rec->right = client.right - r.right;
    rec->bottom = client.bottom - r.bottom;
    rec->flags = flags;
    return TRUE;
}

BOOL CFlexDialog::SetItemAlign(UINT id, DWORD flags)
{
    HWND h = ::GetDlgItem(m_hWnd, (int)id);
    return h ? SetItemAlign(CWnd::FromHandle(h), flags) : FALSE;
}

void CFlexDialog::SetBkColor(COLORREF color)
{
    // The dialog owns the brush, so the old one is freed before it is replaced. Nothing is
    // invalidated here; the colour shows at the next painting.
    if (m_hBkBrush)
        DeleteObject(m_hBkBrush);
    m_hBkBrush = CreateSolidBrush(color);
}

void CFlexDialog::ModifyTabStyle(DWORD remove, DWORD add)
{
    // Removal comes first, so a bit named in both arguments ends up set, and bits above the low
    // four are ignored. From style 3, remove 1 and add 4 give (3 & ~1) | 4 = 6.
    m_dwTabStyle = (m_dwTabStyle & ~(remove & 0xF)) | (add & 0xF);
}

void CFlexDialog::SetEnterToTab(BOOL on)
{
    if (on)
        m_dwTabStyle |= 0x1;
    else
        m_dwTabStyle &= ~0x1u;
}

void CFlexDialog::SetEnumChildFunctor(EnumChildFunctor functor)
{
    g_childFunctor = functor;
}

BOOL CFlexDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The hook sees the child windows that exist by now; controls a derived class creates after
    // calling this method are not passed to it.
    if (g_childFunctor)
        ::EnumChildWindows(m_hWnd, CallChildFunctor, (LPARAM)m_hWnd);
    return TRUE;
}

void CFlexDialog::OnSize(UINT, int, int)
{
    Default();
    RECT client;
    GetClientRect(&client);
    // A right distance of 10 in a zero-width client would put a stretched item's right edge at
    // -10. The records stay as they are, so the next real size works from the same distances.
    if (IsRectEmpty(&client))
        return; // minimised
    RECT invalid{0, 0, 0, 0};
    for (AlignRecord* a : m_alignItems)
    {
        // Flags of 0 leave the item where it is. A destroyed window is passed over, while its
        // record stays in the list.
        if (!a->flags || !::IsWindow(a->hWnd))
            continue;
        RECT r = ItemRectInClient(m_hWnd, a->hWnd), old = r;
        // Alignment shifts the item and keeps its size; the stretch steps below move one edge and
        // so change the size. If both are set for the right side, the shift has already brought
        // that edge to its target.
        if (a->flags & FLEX_ALIGN_RIGHT)
            OffsetRect(&r, client.right - a->right - r.right, 0);
        if (a->flags & FLEX_ALIGN_BOTTOM)
            OffsetRect(&r, 0, client.bottom - a->bottom - r.bottom);
        if (a->flags & FLEX_STRETCH_RIGHT)
            r.right = client.right - a->right;
        if (a->flags & FLEX_STRETCH_BOTTOM)
            r.bottom = client.bottom - a->bottom;
        if (!EqualRect(&r, &old))
        {
            // The window moves without redraw, so its old place is collected as well as the new
            // one: the background it uncovers needs painting too.
            AddRect(invalid, old);
            ::MoveWindow(a->hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            AddRect(invalid, r);
        }
    }
    if (!IsRectEmpty(&invalid))
        ::InvalidateRect(m_hWnd, &invalid, TRUE);
}

BOOL CFlexDialog::PreTranslateMessage(MSG* msg)
{
    // Bit 0x1 stands for Enter, 0x2 for up and down, 0x4 for left and right; the initial 3 is
    // Enter with up and down.
    if (msg->message == WM_KEYDOWN && (m_dwTabStyle & 0x7))
    {
        GUITHREADINFO gti{};
        gti.cbSize = sizeof gti;
        DWORD tid = ::GetWindowThreadProcessId(m_hWnd, nullptr);
        // While a window of this thread holds the mouse capture, as during a drag, the key is left
        // to the base.
        if (::GetGUIThreadInfo(tid, &gti) && !gti.hwndCapture)
        {
            char cls[260] = "";
            ::GetClassName(msg->hwnd, cls, sizeof cls - 1);
            DWORD style = (DWORD)::GetWindowLong(msg->hwnd, GWL_STYLE);
            int move = -1; // 0 next, 1 previous
            if (msg->wParam == VK_RETURN && (m_dwTabStyle & 0x1))
            {
                if (!strcmp(cls, "Button"))
                {
                    DWORD type = style & 0xF;
                    // Enter clicks the focused push button: notification code 0 is BN_CLICKED. The
                    // message is posted, so the handler runs after this key has been dealt with.
                    if ((type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) &&
                        ::IsWindowEnabled(msg->hwnd))
                    {
                        ::PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(msg->hwnd), 0),
                                      (LPARAM)msg->hwnd);
                        return TRUE;
                    }
                    // Types 2 to 6 run from BS_CHECKBOX to BS_AUTO3STATE; there Enter moves on and
                    // leaves the check alone. Other types, and a disabled push button, fall
                    // through to the base.
                    if (type >= 2 && type <= 6)
                        move = 0;
                }
                else if (!(strcmp(cls, "Edit") == 0 && (style & ES_MULTILINE)))
                {
                    // Window classes other than Button move on at Enter, except a multiline edit,
                    // whose Enter goes to the base.
                    move = 0;
                }
            }
            else if (msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN)
            {
                // The arrows leave these classes alone to be navigated by; lists and multiline
                // edits keep them for moving inside. In the classes named here, an arrow whose bit
                // is set no longer moves the caret or the selection.
                bool field = (!strcmp(cls, "Edit") && !(style & ES_MULTILINE)) ||
                             !strcmp(cls, "ComboBox") || !strcmp(cls, "SysDateTimePick32");
                if (field)
                {
                    if ((msg->wParam == VK_UP && (m_dwTabStyle & 0x2)) ||
                        (msg->wParam == VK_LEFT && (m_dwTabStyle & 0x4)))
                        move = 1;
                    else if ((msg->wParam == VK_DOWN && (m_dwTabStyle & 0x2)) ||
                             (msg->wParam == VK_RIGHT && (m_dwTabStyle & 0x4)))
                        move = 0;
                }
            }
            // WM_NEXTDLGCTL with lParam 0 follows the tab order, forward for 0 and back for 1.
            // Returning TRUE keeps the key from reaching the control.
            if (move >= 0)
            {
                ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)move, 0);
                return TRUE;
            }
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CFlexDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType)
{
    HBRUSH b = CDialog::OnCtlColor(dc, wnd, ctlType);
    // Transparent mode stops text from painting its own background box over the brush. The dialog
    // still owns the brush it returns. Other types, such as CTLCOLOR_EDIT, keep the base's brush.
    if (m_hBkBrush &&
        (ctlType == CTLCOLOR_BTN || ctlType == CTLCOLOR_DLG || ctlType == CTLCOLOR_STATIC))
    {
        dc->SetBkMode(TRANSPARENT);
        return m_hBkBrush;
    }
    return b;
}

void CFlexDialog::MoveTogether(const UINT* ids, int dx, int dy)
{
    for (const UINT* p = ids; *p; ++p)
    {
        HWND h = ::GetDlgItem(m_hWnd, (int)*p);
        if (!h)
            continue;
        RECT r = ItemRectInClient(m_hWnd, h);
        ::MoveWindow(h, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void CFlexDialog::CenterAlign(UINT flags, UINT id, ...)
{
    UINT ids[64];
    va_list ap;
    va_start(ap, id);
    CollectIds(id, ap, ids);
    va_end(ap);
    RECT box{0, 0, 0, 0};
    for (UINT* p = ids; *p; ++p)
        if (HWND h = ::GetDlgItem(m_hWnd, (int)*p))
            AddRect(box, ItemRectInClient(m_hWnd, h));
    if (IsRectEmpty(&box))
        return;
    RECT client;
    GetClientRect(&client);
    // Flag 0x4 centres across, 0x8 down, and the group moves as one, so the items keep their
    // places relative to each other. With a client 400 wide and a box from 50 to 150, dx is (400 -
    // 100) / 2 - 50 = 100, which puts the box at 150 to 250.
    int dx =
        (flags & 0x4) ? ((client.right - client.left) - (box.right - box.left)) / 2 - box.left : 0;
    int dy =
        (flags & 0x8) ? ((client.bottom - client.top) - (box.bottom - box.top)) / 2 - box.top : 0;
    MoveTogether(ids, dx, dy);
}

void CFlexDialog::OffsetDlgItem(UINT id, int dx, int dy)
{
    HWND h = ::GetDlgItem(m_hWnd, (int)id);
    if (!h || (dx == 0 && dy == 0))
        return;
    RECT r = ItemRectInClient(m_hWnd, h), inv = r;
    OffsetRect(&r, dx, dy);
    ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    // The union covers the place left and the place taken, so one invalidation repaints both.
    UnionRect(&inv, &inv, &r);
    ::InvalidateRect(m_hWnd, &inv, TRUE);
}

void CFlexDialog::EquateDlgItem(UINT id, UINT flags, UINT refId)
{
    HWND h = ::GetDlgItem(m_hWnd, (int)id), ref = ::GetDlgItem(m_hWnd, (int)refId);
    if (!h || !ref || !flags)
        return;
    RECT r = ItemRectInClient(m_hWnd, h), rr = ItemRectInClient(m_hWnd, ref), old = r;
    // Bits 0x1 and 0x2 match the right and bottom edges by moving; 0x4 and 0x8 then copy width and
    // height, keeping the left and top edges reached so far.
    if (flags & 0x1)
        OffsetRect(&r, rr.right - r.right, 0);
    if (flags & 0x2)
        OffsetRect(&r, 0, rr.bottom - r.bottom);
    if (flags & 0x4)
        r.right = r.left + (rr.right - rr.left);
    if (flags & 0x8)
        r.bottom = r.top + (rr.bottom - rr.top);
    ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    UnionRect(&old, &old, &r);
    ::InvalidateRect(m_hWnd, &old, TRUE);
}

void CFlexDialog::AlignItem(UINT id, UINT refId, UINT type)
{
    HWND h = ::GetDlgItem(m_hWnd, (int)id), ref = ::GetDlgItem(m_hWnd, (int)refId);
    if (!h || !ref)
        return;
    RECT r = ItemRectInClient(m_hWnd, h), rr = ItemRectInClient(m_hWnd, ref);
    // Types 1 to 4 match the top, bottom, left and right edge by a shift along one axis; the size
    // is kept. Another type leaves the position as it is.
    switch (type)
    {
    case 1:
        OffsetRect(&r, 0, rr.top - r.top);
        break;
    case 2:
        OffsetRect(&r, 0, rr.bottom - r.bottom);
        break;
    case 3:
        OffsetRect(&r, rr.left - r.left, 0);
        break;
    case 4:
        OffsetRect(&r, rr.right - r.right, 0);
        break;
    default:
        break;
    }
    ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

DWORD CFlexDialog::GetDlgItemTextExtent(UINT id)
{
    HWND h = ::GetDlgItem(m_hWnd, (int)id);
    if (!h)
        return 0;
    char text[1024] = "";
    int n = ::GetWindowText(h, text, sizeof text);
    HDC dc = ::GetDC(h);
    // The control's own font must be selected, or the text would be measured in the DC's default
    // font. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)::SendMessage(h, WM_GETFONT, 0, 0));
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, text, n, &sz);
    if (old)
        SelectObject(dc, old);
    ::ReleaseDC(h, dc);
    // Width is in the low word and height in the high word; 0 also stands for a missing item.
    return MAKELONG(sz.cx, sz.cy);
}

void CFlexDialog::SetRelatedItemWidth(const UINT* ids, UINT id, int extra)
{
    // Order in the list matters: items after id shift by delta, while those before it are met with
    // delta still 0 and stay put.
    int delta = 0;
    RECT inv{0, 0, 0, 0};
    for (const UINT* p = ids; *p; ++p)
    {
        HWND h = ::GetDlgItem(m_hWnd, (int)*p);
        if (*p == id)
        {
            DWORD ext = GetDlgItemTextExtent(id);
            if (!h || !ext)
                continue;
            RECT r = ItemRectInClient(m_hWnd, h);
            // With text 95 wide, extra 10 and an item 80 wide, delta is 95 + 10 - 80 = 25: the
            // item widens by 25 and its followers move right by 25.
            delta = LOWORD(ext) + extra - (r.right - r.left);
            if (delta)
            {
                AddRect(inv, r);
                r.right += delta;
                ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
                AddRect(inv, r);
            }
        }
        else if (delta && h)
        {
            RECT r = ItemRectInClient(m_hWnd, h);
            AddRect(inv, r);
            OffsetRect(&r, delta, 0);
            ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            AddRect(inv, r);
        }
    }
    if (!IsRectEmpty(&inv))
        ::InvalidateRect(m_hWnd, &inv, TRUE);
}

void CFlexDialog::SetDlgItemPlace(const UINT* ids, UINT flags, int gap, int x, int y)
{
    bool vertical = flags & 0x1;
    if ((flags & 0x8) || x < 0 || y < 0)
    {
        // This pass finds the leftmost and topmost items, whatever their place in the list, and
        // includes disabled ones. They supply the starting point for a negative x or y and the
        // near edge of the measured gap.
        int minLeft = INT32_MAX, minLeftRight = 0, minTop = INT32_MAX, minTopBottom = 0;
        for (const UINT* p = ids; *p; ++p)
            if (HWND h = ::GetDlgItem(m_hWnd, (int)*p))
            {
                RECT r = ItemRectInClient(m_hWnd, h);
                if (r.left < minLeft)
                    minLeft = r.left, minLeftRight = r.right;
                if (r.top < minTop)
                    minTop = r.top, minTopBottom = r.bottom;
            }
        if (minLeft == INT32_MAX)
            return;
        if (flags & 0x8)
        {
            // The gap runs from the end of the first item to the start of the next distinct one.
            // In a column with one item from 10 to 30 and the next top at 36, it is 36 - 30 = 6.
            // With no second position the caller's gap stands.
            int second = INT32_MAX;
            for (const UINT* p = ids; *p; ++p)
                if (HWND h = ::GetDlgItem(m_hWnd, (int)*p))
                {
                    RECT r = ItemRectInClient(m_hWnd, h);
                    int v = vertical ? r.top : r.left;
                    if (v > (vertical ? minTop : minLeft) && v < second)
                        second = v;
                }
            if (second != INT32_MAX)
                gap = second - (vertical ? minTopBottom : minLeftRight);
        }
        if (x < 0)
            x = minLeft;
        if (y < 0)
            y = minTop;
    }
    RECT inv{0, 0, 0, 0};
    HWND prevTab = nullptr;
    for (const UINT* p = ids; *p; ++p)
    {
        HWND h = ::GetDlgItem(m_hWnd, (int)*p);
        if (!h)
            continue;
        // A disabled item is hidden and takes no room, so those after it close up; flag 0x4 places
        // it all the same.
        if (::IsWindowEnabled(h) || (flags & 0x4))
        {
            RECT r = ItemRectInClient(m_hWnd, h), old = r;
            // Flag 0x10 keeps each item's own position across the run, so just the coordinate
            // along the run is set.
            int nx = vertical ? ((flags & 0x10) ? r.left : x) : x;
            int ny = vertical ? y : ((flags & 0x10) ? r.top : y);
            OffsetRect(&r, nx - r.left, ny - r.top);
            if (!EqualRect(&r, &old))
            {
                AddRect(inv, old);
                ::SetWindowPos(h, nullptr, r.left, r.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
                AddRect(inv, r);
            }
            if (!::IsWindowVisible(h))
                ::ShowWindow(h, SW_SHOWNA);
            // Tab order follows the z-order, so putting each tab stop behind the previous one
            // makes it follow the list. The first one keeps its place.
            if ((flags & 0x2) && (::GetWindowLong(h, GWL_STYLE) & WS_TABSTOP))
            {
                if (prevTab)
                    ::SetWindowPos(h, prevTab, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
                prevTab = h;
            }
            if (vertical)
                y = r.bottom + gap;
            else
                x = r.right + gap;
        }
        else
        {
            ::ShowWindow(h, SW_HIDE);
        }
    }
    if (!IsRectEmpty(&inv))
        ::InvalidateRect(m_hWnd, &inv, TRUE);
}

void CFlexDialog::SetItemPlace(UINT flags, UINT id, ...)
{
    UINT ids[64];
    va_list ap;
    va_start(ap, id);
    CollectIds(id, ap, ids);
    va_end(ap);
    // Negative coordinates and 0x8 take start and gap from the present layout; the 0 serves when
    // no gap can be measured.
    SetDlgItemPlace(ids, flags | 0x8, 0, -1, -1);
}

void CFlexDialog::SetEditAlignStyle(int left, const UINT* ids)
{
    for (const UINT* p = ids; *p; ++p)
    {
        HWND h = ::GetDlgItem(m_hWnd, (int)*p);
        char cls[64] = "";
        if (!h || !::GetClassName(h, cls, sizeof cls) || strcmp(cls, "Edit"))
            continue;
        if (left)
            CWnd::ModifyStyle(h, ES_RIGHT, 0, 0);
        else
            CWnd::ModifyStyle(h, 0, ES_RIGHT, 0);
    }
}

void CFlexDialog::SetEditAlignStyle(int left, UINT id, ...)
{
    UINT ids[64];
    va_list ap;
    va_start(ap, id);
    CollectIds(id, ap, ids);
    va_end(ap);
    SetEditAlignStyle(left, ids);
}

void CFlexDialog::SetItemTextIfChanged(UINT id, const char* text)
{
    char cur[64] = "";
    ::GetDlgItemText(m_hWnd, (int)id, cur, sizeof cur);
    if (strcmp(cur, text) != 0)
        ::SetDlgItemText(m_hWnd, (int)id, text);
}

void CFlexDialog::SetDlgItemLong(UINT id, LONG value)
{
    char text[32];
    snprintf(text, sizeof text, "%d", (int)value);
    SetItemTextIfChanged(id, text);
}

void CFlexDialog::SetDlgItemDouble(UINT id, double value, int decimals)
{
    // A huge value in fixed-point has hundreds of digits: the text is bounded.
    char fmt[16], text[400];
    // This builds a format such as "%.2f". Decimals are held to 0 to 16, so the longest double,
    // 309 digits before the point, still fits text with its sign and decimals.
    snprintf(fmt, sizeof fmt, "%%.%df", decimals < 0 ? 0 : (decimals > 16 ? 16 : decimals));
    snprintf(text, sizeof text, fmt, value);
    SetItemTextIfChanged(id, text);
}

void CFlexDialog::SetDlgItemNumeric(UINT id, double value, int decimals)
{
    char text[128] = "";
    FlexNumericFormat(value, decimals, text);
    SetItemTextIfChanged(id, text);
}

LONG CFlexDialog::GetDlgItemLong(UINT id)
{
    char text[64] = "";
    ::GetDlgItemText(m_hWnd, (int)id, text, sizeof text);
    strremove(text, ',');
    // Saturates at the 32-bit bounds as atol does, never wraps.
    return DecimalAtol(text);
}

double CFlexDialog::GetDlgItemDouble(UINT id)
{
    char text[64] = "";
    ::GetDlgItemText(m_hWnd, (int)id, text, sizeof text);
    // The commas must go first, since strtod stops at the first character it cannot use: "1,234.5"
    // would read as 1. Text with no number at its start gives 0.
    strremove(text, ',');
    return strtod(text, nullptr);
}
