// CTreeCtrl and CTabCtrl members that do more than send one message.
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/gdi/ImageList.h"

// Members that pack their arguments into a structure or a message word, send it to the control and
// unpack the answer. The structures are locals, which works because SendMessage returns only after
// the control has read or filled them. Each starts zeroed, and its mask names the fields that
// count.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TREEVIEW, nullptr, style, r, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT;
    // The cast only fits the field's type; the tree copies the text into its own item, so the
    // caller's string may go away afterwards.
    is.item.pszText = (LPSTR)text;
    return InsertItem(&is);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selImage, HTREEITEM parent,
                                HTREEITEM after)
{
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = (LPSTR)text;
    is.item.iImage = image;
    is.item.iSelectedImage = selImage;
    return InsertItem(&is);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM it, UINT state, UINT mask)
{
    TVITEM tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = it;
    tv.state = state;
    // Only the bits set in mask change. The tree removes TVIS_SELECTED from the mask, so selecting
    // has to go through SelectItem.
    tv.stateMask = mask;
    return SetItem(&tv);
}

CString CTreeCtrl::GetItemText(HTREEITEM it) const
{
    char buf[1024];
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = it;
    tv.pszText = buf;
    tv.cchTextMax = sizeof(buf);
    // An unknown handle leaves the buffer untouched, so this makes the result an empty string.
    // Longer texts are cut to 1023 bytes.
    buf[0] = 0;
    GetItem(&tv);
    return CString(buf);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM it, LPCSTR text)
{
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = it;
    tv.pszText = (LPSTR)text;
    return SetItem(&tv);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM it) const
{
    TVITEM tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = it;
    // If this fails, lParam keeps its zero, which looks the same as an item whose data is 0.
    GetItem(&tv);
    return (DWORD_PTR)tv.lParam;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM it, DWORD_PTR data)
{
    TVITEM tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = it;
    tv.lParam = (LPARAM)data;
    return SetItem(&tv);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM it, LPRECT r, BOOL textOnly) const
{
    if (!r)
        return FALSE;
    *(HTREEITEM*)r = it;
    // The rectangle's memory carries the handle in and the result out, so r holds coordinates only
    // when this returns TRUE.
    return (BOOL)SendMessage(TVM_GETITEMRECT, (WPARAM)textOnly, (LPARAM)r);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const
{
    TVHITTESTINFO ht{};
    ht.pt = pt;
    HTREEITEM it = HitTest(&ht);
    if (flags)
        *flags = ht.flags;
    return it;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which)
{
    HIMAGELIST il = list ? list->GetSafeHandle() : nullptr;
    return CImageList::FromHandle(
        (HIMAGELIST)SendMessage(TVM_SETIMAGELIST, (WPARAM)which, (LPARAM)il));
}

CImageList* CTreeCtrl::GetImageList(UINT which) const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_GETIMAGELIST, which));
}

BOOL CTabCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TABCONTROL, nullptr, style, r, parent, id);
}

LONG CTabCtrl::InsertItem(int item, LPCSTR text, int image)
{
    TCITEM tc{};
    tc.mask = TCIF_TEXT | TCIF_IMAGE;
    tc.pszText = (LPSTR)text;
    // The mask always includes the image, so the default of -1 is sent too.
    tc.iImage = image;
    return InsertItem(item, &tc);
}

CSize CTabCtrl::SetItemSize(CSize size)
{
    // Width and height share one 32-bit value, 16 bits each: 80 by 20 travels as 0x00140050. The
    // previous size comes back packed the same way.
    DWORD old = (DWORD)SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize(LOWORD(old), HIWORD(old));
}

CImageList* CTabCtrl::SetImageList(CImageList* list)
{
    HIMAGELIST il = list ? list->GetSafeHandle() : nullptr;
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)il));
}

CImageList* CTabCtrl::GetImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TCM_GETIMAGELIST));
}

// Draws nothing by default; a class with owner-drawn tabs overrides it.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CTabCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    // WM_DRAWITEM ends here with TRUE, even when DrawItem is not overridden, and *result is left
    // unwritten. Other messages go on to the base class.
    if (msg != WM_DRAWITEM)
        return CWnd::OnChildNotify(msg, wp, lp, result);
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}
