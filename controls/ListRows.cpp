#include "controls/ListRows.h"

void SetListRowCount(CListCtrl& list, int count)
{
    if (list.GetStyle() & LVS_OWNERDATA)
    {
        list.SetItemCountEx(count, LVSICF_NOINVALIDATEALL);
        return;
    }
    if (count == 0)
    {
        list.DeleteAllItems();
        return;
    }
    int n = list.GetItemCount();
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
    while (n > count)
        list.DeleteItem(--n);
}

void RemeasureListRows(CWnd& list)
{
    if (!list.m_hWnd)
        return;
    CRect r;
    list.GetWindowRect(&r);
    WINDOWPOS wp{};
    wp.hwnd = list.m_hWnd;
    wp.cx = r.Width();
    wp.cy = r.Height();
    wp.flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    list.SendMessage(WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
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
    nm.uNewState = item >= 0 ? list.GetItemState(item, 0xFFFFFFFF) : 0;
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(list.m_hWnd, &pt);
    nm.ptAction = pt;
    parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

int ListFieldFormat(CMemRecord* mem, int field)
{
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
