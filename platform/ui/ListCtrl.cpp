// CListCtrl and CHeaderCtrl members that do more than send one message.
#include "platform/ui/ListCtrl.h"

#include <map>
#include <mutex>

#include "platform/ui/gdi/ImageList.h"

// Turns plain arguments into the structures and packed words that list view and header messages
// take, and turns the replies back into sizes, strings and wrapper objects. The short InsertItem
// overloads lead into the long one, which fills an LVITEM for the single-message overload in the
// header; SetItem, InsertColumn and HitTest hand over to their structure overloads in the same
// way. The items themselves stay in the control, so nothing is cached here. Owner drawing runs the
// other way: a WM_DRAWITEM handed to OnChildNotify ends in the virtual DrawItem.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_LISTVIEW, nullptr, style, r, parent, id);
}

BOOL CListCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::CreateEx(exStyle, WC_LISTVIEW, nullptr, style, r, parent, id);
}

int CListCtrl::InsertItem(int item, LPCSTR text)
{
    // Only LVIF_TEXT is set, so the control ignores the zeros passed for state, image and param.
    return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int item, LPCSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int item, LPCSTR text, UINT state, UINT stateMask, int image,
                          LPARAM param)
{
    // iSubItem stays 0 because the control inserts whole items only; text for other columns is set
    // afterwards with SetItemText or SetItem. Use the returned index from then on, since a sorting
    // list may place the item somewhere other than the requested position.
    LVITEM it{};
    it.mask = mask;
    it.iItem = item;
    it.pszText = (LPSTR)text;
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = param;
    return InsertItem(&it);
}

BOOL CListCtrl::SetItem(int item, int sub, UINT mask, LPCSTR text, int image, UINT state,
                        UINT stateMask, LPARAM param)
{
    LVITEM it{};
    it.mask = mask;
    it.iItem = item;
    it.iSubItem = sub;
    // The cast only satisfies the structure's non-const field; the control reads this text and
    // does not write to it.
    it.pszText = (LPSTR)text;
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = param;
    return SetItem(&it);
}

CString CListCtrl::GetItemText(int item, int sub) const
{
    // Text that does not fit is cut to 4095 characters plus the terminator. Use the buffer
    // overload for longer text.
    char buf[4096];
    GetItemText(item, sub, buf, sizeof(buf));
    return CString(buf);
}

int CListCtrl::GetItemText(int item, int sub, LPSTR buf, int len) const
{
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = buf;
    // The limit includes the terminating null, so at most len - 1 characters of text arrive.
    it.cchTextMax = len;
    return (int)SendMessage(LVM_GETITEMTEXT, (WPARAM)item, (LPARAM)&it);
}

BOOL CListCtrl::SetItemText(int item, int sub, LPCSTR text)
{
    // The item index travels in wParam, so iItem and mask can stay zero for this message.
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = (LPSTR)text;
    return (BOOL)SendMessage(LVM_SETITEMTEXT, (WPARAM)item, (LPARAM)&it);
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEM it{};
    it.state = state;
    // Only the bits set in mask change. For example, state 0 with mask LVIS_SELECTED deselects the
    // item and leaves its focus alone.
    it.stateMask = mask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    // Zeroing the structure also settles the failure case: if GetItem fails, lParam is still 0. A
    // result of 0 can therefore mean a bad index as well as stored data of 0.
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    GetItem(&it);
    return (DWORD_PTR)it.lParam;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = (LPARAM)data;
    return SetItem(&it);
}

// A position is the selected item's index + 1 (NULL ends the walk).
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // GetNextItem returns -1 when nothing is selected, and adding 1 makes that NULL.
    return (POSITION)(INT_PTR)(1 + GetNextItem(-1, LVNI_SELECTED));
}

// Returns the item held in pos and moves pos to the following selected one. With items 2 and 5
// selected, pos starts at 3; the first call returns 2 and sets pos to 6, the second returns 5 and
// sets pos to NULL. The next index is looked up before returning, so deleting the returned item
// during the walk leaves pos one too high. Don't pass a NULL pos: it returns -1 and starts the
// walk again.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int item = (int)(INT_PTR)pos - 1;
    pos = (POSITION)(INT_PTR)(1 + GetNextItem(item, LVNI_SELECTED));
    return item;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT r, UINT code) const
{
    if (!r)
        return FALSE;
    // The message reads its LVIR_ code from left before overwriting the whole rectangle with the
    // answer.
    r->left = (LONG)code;
    return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)item, (LPARAM)r);
}

BOOL CListCtrl::GetSubItemRect(int item, int sub, int code, RECT& r) const
{
    // The rectangle carries the request in: top holds the subitem index and left the LVIR_ code.
    // Both are replaced by the result.
    r.top = sub;
    r.left = code;
    return (BOOL)SendMessage(LVM_GETSUBITEMRECT, (WPARAM)item, (LPARAM)&r);
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const
{
    LVHITTESTINFO ht{};
    ht.pt = pt;
    int item = HitTest(&ht);
    if (flags)
        *flags = ht.flags;
    return item;
}

CSize CListCtrl::ApproximateViewRect(CSize size, int count) const
{
    // A count of -1 asks for the size needed by all current items, and a width or height of -1
    // keeps the control's present one. Each dimension is packed into 16 bits, so -1 goes out as
    // 0xFFFF.
    DWORD r = (DWORD)SendMessage(LVM_APPROXIMATEVIEWRECT, (WPARAM)(INT_PTR)count,
                                 MAKELPARAM(size.cx, size.cy));
    return CSize(LOWORD(r), HIWORD(r));
}

CSize CListCtrl::SetIconSpacing(int cx, int cy)
{
    DWORD r = (DWORD)SendMessage(LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy));
    // The reply holds the previous spacing, with cx in the low word and cy in the high word.
    return CSize(LOWORD(r), HIWORD(r));
}

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int subItem)
{
    LVCOLUMN c{};
    c.mask = LVCF_FMT | LVCF_TEXT;
    c.fmt = format;
    c.pszText = (LPSTR)heading;
    // -1 means "not given": the mask bit stays off and the control uses its own default instead of
    // taking -1 as a width. subItem below works the same way.
    if (width != -1)
    {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem != -1)
    {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return InsertColumn(col, &c);
}

BOOL CListCtrl::GetColumnOrderArray(LPINT order, int count)
{
    // order must have room for count entries. With the default of -1 that is the header's item
    // count, or 0 if the control has no header.
    if (count == -1)
        count = GetHeaderCtrl() ? GetHeaderCtrl()->GetItemCount() : 0;
    return (BOOL)SendMessage(LVM_GETCOLUMNORDERARRAY, (WPARAM)count, (LPARAM)order);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND h = (HWND)SendMessage(LVM_GETHEADER);
    if (!h)
        return nullptr;
    // The subclassing object when there is one, else a temporary wrapper.
    return (CHeaderCtrl*)CWnd::FromHandle(h);
}

CImageList* CListCtrl::GetImageList(int which) const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(LVM_GETIMAGELIST, (WPARAM)which));
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which)
{
    // A null list sends a null handle, which removes the current image list. The return value
    // wraps the list that was set before. Unless the control has LVS_SHAREIMAGELISTS, it destroys
    // its image lists along with itself, so mind who owns the handle.
    HIMAGELIST il = list ? list->GetSafeHandle() : nullptr;
    return CImageList::FromHandle(
        (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, (WPARAM)which, (LPARAM)il));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return CWnd::OnChildNotify(msg, wp, lp, result);
    // lp carries the DRAWITEMSTRUCT. Returning TRUE reports the message as handled even when
    // DrawItem is the empty base version, in which case the row gets no drawing from here.
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}

BOOL CHeaderCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_HEADER, nullptr, style, r, parent, id);
}

CImageList* CHeaderCtrl::SetImageList(CImageList* list)
{
    HIMAGELIST il = list ? list->GetSafeHandle() : nullptr;
    return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)il));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return CWnd::OnChildNotify(msg, wp, lp, result);
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}
