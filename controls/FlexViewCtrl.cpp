/*
 * Uses the items of an icon view as placeholders for child windows named by a record set. Refresh
 * takes the item size from the first record's window, matches the item count to the record count
 * and moves the windows under this control; the paint handler then puts each one at its item's
 * position. Handles are read from the record set again at each use, so the set must stay valid
 * while it is bound. An empty list shows the prompt instead, and the context menu is filled and
 * handled by the parent window.
 */
#include "controls/FlexViewCtrl.h"

#include "platform/ui/Menu.h"
#include "records/FixRecord.h"
#include "records/MemRecord.h"

IMPLEMENT_DYNAMIC(CFlexViewCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CFlexViewCtrl, CListCtrl)
ON_WM_NCPAINT()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace
{
const char kWindowsField[] = "windows";
const COLORREF kMask = RGB(128, 0, 128);
} // namespace

CFlexViewCtrl::CFlexViewCtrl() = default;

CFlexViewCtrl::~CFlexViewCtrl()
{
    m_promptFont.DeleteObject();
    m_icons.DeleteImageList();
}

void CFlexViewCtrl::PreSubclassWindow()
{
    // LVS_ICON is zero, so any type bit set here means a different view, which is replaced by the
    // auto-arranged icon view.
    if (GetStyle() & LVS_TYPEMASK)
    {
        DWORD style = (GetStyle() & ~(DWORD)LVS_TYPEMASK) | LVS_ICON | LVS_AUTOARRANGE;
        ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)style);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CListCtrl::PreSubclassWindow();
}

void CFlexViewCtrl::SetRecord(CFixRecord* record)
{
    m_record = record;
    // The old list has the size of the previous set's windows. It is taken from the control before
    // being deleted, and its absence makes Refresh measure again.
    if (m_icons.GetSafeHandle())
    {
        if (m_hWnd)
            SetImageList(nullptr, LVSIL_NORMAL);
        m_icons.DeleteImageList();
    }
    Refresh();
}

HWND CFlexViewCtrl::RecordWindow(int i)
{
    if (!m_record || i < 0 || i >= m_record->GetCount())
        return nullptr;
    LONG value = m_record->GetMemRecord()->GetLong(kWindowsField, i);
    HWND h = FieldToWindow(value);
    return (h && ::IsWindow(h)) ? h : nullptr;
}

void CFlexViewCtrl::Refresh()
{
    if (!m_hWnd)
        return;
    if (m_record)
    {
        int n = m_record->GetCount();
        // Measured once per bound set, and that size serves for all items. If the first record has
        // no live window yet, a later Refresh tries again.
        if (!m_icons.GetSafeHandle() && n > 0)
        {
            if (HWND first = RecordWindow(0))
            {
                RECT r;
                ::GetWindowRect(first, &r);
                int w = r.right - r.left, h = r.bottom - r.top;
                if (w > 0 && h > 0)
                {
                    CBitmap blank;
                    blank.CreateBitmap(w, h, 1, 1, nullptr);
                    if (m_icons.Create(w, h, ILC_COLOR24 | ILC_MASK, 1, 0))
                    {
                        // The image is a blank that only gives the item its size. A 120 x 80
                        // window gives a spacing of 124 x 86.
                        m_icons.Add(&blank, kMask);
                        SetImageList(&m_icons, LVSIL_NORMAL);
                        SetIconSpacing(w + 4, h + 6);
                    }
                    blank.DeleteObject();
                }
            }
        }
        // Items hold no record data and item i simply stands for record i, so adding or removing
        // at the end is enough, whichever record was inserted or deleted.
        if (GetItemCount() != n)
        {
            SetRedraw(FALSE);
            if (n == 0)
                DeleteAllItems();
            while (GetItemCount() < n)
                InsertItem(GetItemCount(), "", 0);
            while (GetItemCount() > n)
                DeleteItem(GetItemCount() - 1);
            SetRedraw(TRUE);
        }
        for (int i = 0; i < n; ++i)
        {
            HWND w = RecordWindow(i);
            // The windows must be children of this control, because painting places them in its
            // client coordinates.
            if (w && ::GetParent(w) != m_hWnd)
                ::SetParent(w, m_hWnd);
        }
    }
    Invalidate(FALSE);
}

void CFlexViewCtrl::SetBlankPrompt(const char* text, DWORD color)
{
    if (text)
        m_prompt = text;
    if (color != 0xFFFFFFFF)
        m_promptColor = color;
    // The prompt is visible only while there are no items.
    if (m_hWnd && GetItemCount() == 0)
        Invalidate(FALSE);
}

void CFlexViewCtrl::OnPaint()
{
    // Constructed before any return, since BeginPaint and EndPaint validate the window; without
    // them WM_PAINT would keep arriving.
    CPaintDC dc(this);
    int count = GetItemCount();
    if (count > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            // A record without a live window leaves its place blank, and the others keep theirs.
            HWND w = RecordWindow(i);
            if (!w)
                continue;
            RECT bounds{};
            GetItemRect(i, &bounds, LVIR_BOUNDS);
            // Only the size is taken from here: the window keeps its own width and height and gets
            // its position from the item.
            RECT wr;
            ::GetWindowRect(w, &wr);
            ::MoveWindow(w, bounds.left, bounds.top, wr.right - wr.left, wr.bottom - wr.top, FALSE);
            ::InvalidateRect(w, nullptr, TRUE);
            ::ShowWindow(w, SW_SHOW);
        }
        return;
    }
    if (m_prompt.IsEmpty())
        return;
    // Created when a prompt is first drawn, then reused until the control is destroyed.
    if (!m_promptFont.GetSafeHandle())
    {
        LOGFONT lf{};
        ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        m_promptFont.CreateFontIndirect(&lf);
    }
    RECT client;
    GetClientRect(&client);
    HDC h = dc.GetSafeHdc();
    HGDIOBJ old = SelectObject(h, m_promptFont.GetSafeHandle());
    COLORREF oldColor = ::SetTextColor(h, m_promptColor);
    int oldMode = SetBkMode(h, TRANSPARENT);
    ::DrawText(h, m_prompt, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(h, oldMode);
    ::SetTextColor(h, oldColor);
    SelectObject(h, old);
}

void CFlexViewCtrl::OnNcPaint()
{
    // The standard frame is drawn first, so that the coloured border lies over the outermost pixel
    // of the client edge.
    Default();
    if (!(GetExStyle() & WS_EX_CLIENTEDGE))
        return;
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT wr;
    ::GetWindowRect(m_hWnd, &wr);
    // A window DC has its origin at the window's own corner, so the screen rectangle is shifted:
    // 100..300 becomes 0..200.
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    HBRUSH b = CreateSolidBrush(kBorderColor);
    FrameRect(dc, &r, b);
    DeleteObject(b);
    ::ReleaseDC(m_hWnd, dc);
}

// The parent receives an empty popup menu with this control's id in the low word, and adds its
// items during that call. It has to be sent, not posted, because the item count is read straight
// afterwards; if nothing was added, no menu appears.
void CFlexViewCtrl::OnContextMenu(CWnd*, CPoint)
{
    SetFocus();
    HWND parent = ::GetParent(m_hWnd);
    HMENU menu = ::CreatePopupMenu();
    ::SendMessage(parent, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(GetDlgCtrlID(), 0));
    int chosen = 0;
    if (::GetMenuItemCount(menu) > 0)
    {
        POINT pt;
        ::GetCursorPos(&pt);
        // TPM_RETURNCMD returns the chosen id instead of sending a command, with 0 for a cancelled
        // menu. The command is posted later, so the parent handles it after the menu is destroyed.
        chosen = (int)::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, pt.x, pt.y, 0, m_hWnd,
                                       nullptr);
    }
    ::DestroyMenu(menu);
    if (chosen)
        ::PostMessage(parent, WM_COMMAND, (WPARAM)chosen, (LPARAM)m_hWnd);
}
