/*
 * Row, menu and message helpers for a report list view. They hold no state: each call reads what
 * it needs from the window or the record set. SetListRowCount and RemeasureListRows change what
 * the list view knows of its rows, while IsListRowOnPage and ListRowDrawState only ask. The
 * notification, menu and scroll functions talk to the parent, naming the list by control id or
 * handle.
 */
#include "controls/ListRows.h"
#include "platform/ui/Menu.h"

void SetListRowCount(CListCtrl& list, int count)
{
    if (list.GetStyle() & LVS_OWNERDATA)
    {
        // The flag keeps the list view from repainting everything, so rows whose contents changed
        // must be invalidated by the caller.
        list.SetItemCountEx(count, LVSICF_NOINVALIDATEALL);
        return;
    }
    if (count == 0)
    {
        list.DeleteAllItems();
        return;
    }
    int n = list.GetItemCount();
    // Room for every row at once (the list view's item count message
    // reserves it), not a list that doubles and copies itself meanwhile.
    if (count > n)
        list.SetItemCount(count);
    // Going from 3 rows to 5 inserts indexes 3 and 4. A failed insert ends the loop and leaves the
    // list shorter than count.
    for (; n < count; ++n)
    {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        it.iItem = n;
        it.pszText = LPSTR_TEXTCALLBACK;
        it.iImage = I_IMAGECALLBACK;
        if (list.InsertItem(&it) < 0)
            break;
    }
    // Going from 5 rows to 3 deletes indexes 4 and 3; working from the end, no remaining row
    // changes its index.
    while (n > count)
        list.DeleteItem(--n);
}

void RemeasureListRows(CWnd& list)
{
    if (!list.m_hWnd)
        return;
    CRect r;
    list.GetWindowRect(&r);
    // The window is not moved: the message only reports its present size. Without SWP_NOSIZE it
    // reads as a size change, and SWP_NOMOVE makes the zero x and y meaningless.
    WINDOWPOS wp{};
    wp.hwnd = list.m_hWnd;
    wp.cx = r.Width();
    wp.cy = r.Height();
    wp.flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    list.SendMessage(WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
}

BOOL IsListRowOnPage(CListCtrl& list, int row)
{
    int top = list.GetTopIndex();
    // With row 10 on top and 5 rows per page, rows 10 to 15 qualify if they exist.
    return row >= top && row <= top + list.GetCountPerPage() && row < list.GetItemCount();
}

UINT ListRowDrawState(CListCtrl& list, int row)
{
    UINT st = list.GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
    return ((st & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((st & LVIS_FOCUSED) ? ODS_FOCUS : 0);
}

void SendListItemChanged(CListCtrl& list, int item, int column)
{
    CWnd* parent = list.GetParent();
    if (!parent)
        return;
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = list.m_hWnd;
    nm.hdr.idFrom = (UINT_PTR)list.GetDlgCtrlID();
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = item;
    nm.iSubItem = column;
    // A negative item stands for no row and has no state to ask for.
    nm.uNewState = item >= 0 ? list.GetItemState(item, 0xFFFFFFFF) : 0;
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(list.m_hWnd, &pt);
    nm.ptAction = pt;
    parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

int ListFieldFormat(CMemRecord* mem, int field)
{
    // Only the low two bits count: a style of 6 gives 2, right. A result of 0 matches no case and
    // falls through to the field type.
    switch (mem->GetFieldExtendStyle(field) & 3)
    {
    case 1:
        return HDF_LEFT;
    case 2:
        return HDF_RIGHT;
    case 3:
        return HDF_CENTER;
    }
    int type = mem->GetFieldType(field);
    return (type == 'I' || type == 'R') ? HDF_RIGHT : HDF_LEFT;
}

void MakeOwnerDrawnReport(HWND list)
{
    DWORD style = (DWORD)::GetWindowLongPtr(list, GWL_STYLE);
    // The view type is a number in two bits, not a flag, so the old one is cleared first; or-ing
    // LVS_REPORT into LVS_LIST would change nothing.
    if ((style & LVS_TYPEMASK) != LVS_REPORT)
    {
        ::SetWindowLongPtr(list, GWL_STYLE, (LONG_PTR)((style & ~LVS_TYPEMASK) | LVS_REPORT));
        ::SetWindowPos(list, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // Read again, as the calls above may have changed the style.
    style = (DWORD)::GetWindowLongPtr(list, GWL_STYLE);
    ::SetWindowLongPtr(list, GWL_STYLE, (LONG_PTR)(style | LVS_OWNERDRAWFIXED));
}

int ContextMenuColumn(CListCtrl& list, CPoint& point, int columns)
{
    if (point.x == -1 && point.y == -1)
    {
        POINT cur;
        ::GetCursorPos(&cur);
        point = CPoint(cur);
    }
    POINT client = point;
    list.ScreenToClient(&client);
    LVHITTESTINFO ht{};
    ht.pt = client;
    list.SubItemHitTest(&ht);
    // With 4 columns, indexes 0 to 3 are returned and anything else becomes -1.
    return ht.iSubItem >= 0 && ht.iSubItem < columns ? ht.iSubItem : -1;
}

UINT TrackListContextMenu(CWnd& list, CPoint point)
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return 0;
    HWND self = list.m_hWnd;
    // The menu is still empty here; the low word, where the system puts a submenu's position,
    // carries the list's control id.
    if (HWND parent = ::GetParent(self))
        ::SendMessage(parent, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(::GetDlgCtrlID(self), 0));
    UINT chosen = (UINT)::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0,
                                         self, nullptr);
    ::DestroyMenu(menu);
    // TPM_RETURNCMD makes the choice the return value, so no WM_COMMAND follows and the caller
    // must carry it out.
    return chosen && ::IsWindow(self) ? chosen : 0;
}

void ForwardScrollToParent(CWnd& list, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND parent = list.m_hWnd ? ::GetParent(list.m_hWnd) : nullptr;
    if (!parent)
        return;
    // Scroll codes are sent, so the parent is done with them on return; the wheel is posted and
    // reaches it later.
    if (msg == WM_VSCROLL || msg == WM_HSCROLL)
        ::SendMessage(parent, msg, MAKEWPARAM(LOWORD(wp), HIWORD(wp)), (LPARAM)list.m_hWnd);
    else if (msg == WM_MOUSEWHEEL)
        ::PostMessage(parent, msg, MAKEWPARAM(LOWORD(wp), HIWORD(wp)),
                      MAKELPARAM(LOWORD(lp), HIWORD(lp)));
}
