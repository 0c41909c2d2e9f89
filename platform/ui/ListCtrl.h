// CListCtrl: the framework's object over a list view ("SysListView32"); the
// members send the list view's messages. Owner-drawn rows reach DrawItem
// through the parent's reflected WM_DRAWITEM.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/AfxColl.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/Wnd.h"

// Gives a list view window a typed interface without any data members: items, columns, selection
// and colours live in the control, and the members query or change them there with SendMessage.
// Create or CreateEx makes that window. Members whose arguments fit straight into a message are
// inline, while those that must fill a structure or unpack a reply are defined out of line. In
// report view, columns come first, then InsertItem for each row, then SetItemText for the other
// columns, using the index that InsertItem returned.
class CImageList;

class PLATFORM_API CListCtrl : public CWnd
{
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- items ----
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // In a list with LVS_OWNERDATA this sets how many items exist; in an ordinary list it only
    // reserves room for that many and adds none.
    BOOL SetItemCount(int count) { return (BOOL)SendMessage(LVM_SETITEMCOUNT, (WPARAM)count); }
    // The flags matter only for LVS_OWNERDATA lists. The default keeps the control from repainting
    // everything when the count changes, which suits lists that grow often.
    BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL)
    {
        return (BOOL)SendMessage(LVM_SETITEMCOUNT, (WPARAM)count, (LPARAM)flags);
    }
    int InsertItem(const LVITEM* item) { return (int)SendMessage(LVM_INSERTITEM, 0, (LPARAM)item); }
    int InsertItem(int item, LPCSTR text);
    int InsertItem(int item, LPCSTR text, int image);
    int InsertItem(UINT mask, int item, LPCSTR text, UINT state, UINT stateMask, int image,
                   LPARAM param);
    // Later items move down by one, so delete several by index from the highest to the lowest.
    BOOL DeleteItem(int item) { return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)item); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    // The caller fills in mask, iItem and iSubItem first, plus pszText and cchTextMax when asking
    // for text. Read the text through pszText afterwards, because the control may point it at
    // other storage instead of filling the buffer.
    BOOL GetItem(LVITEM* item) const { return (BOOL)SendMessage(LVM_GETITEM, 0, (LPARAM)item); }
    BOOL SetItem(const LVITEM* item) { return (BOOL)SendMessage(LVM_SETITEM, 0, (LPARAM)item); }
    BOOL SetItem(int item, int sub, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask,
                 LPARAM param);
    CString GetItemText(int item, int sub) const;
    int GetItemText(int item, int sub, LPSTR buf, int len) const;
    BOOL SetItemText(int item, int sub, LPCSTR text);
    // Only the bits named in mask come back meaningful, so ask for every state you mean to test.
    UINT GetItemState(int item, UINT mask) const
    {
        return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)item, (LPARAM)mask);
    }
    BOOL SetItemState(int item, UINT state, UINT mask);
    // The control takes just state and stateMask from the structure; the index comes from the item
    // argument.
    BOOL SetItemState(int item, LVITEM* lv)
    {
        return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)lv);
    }
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    BOOL GetCheck(int item) const
    {
        return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) > 0;
    }
    BOOL SetCheck(int item, BOOL check = TRUE)
    {
        // The state image index sits in bits 12 to 15, so index 2 (checked) becomes 0x2000 and
        // index 1 (unchecked) 0x1000. The mask limits the change to those bits, leaving selection
        // and focus as they were. The check boxes themselves come from LVS_EX_CHECKBOXES.
        return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    // The search begins after the given item and excludes it; -1 starts from the beginning.
    // Returns -1 when no further item matches, which the selection walk relies on.
    int GetNextItem(int item, int flags) const
    {
        return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)item, MAKELPARAM(flags, 0));
    }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    int GetSelectionMark() const { return (int)SendMessage(LVM_GETSELECTIONMARK); }
    int SetSelectionMark(int item)
    {
        return (int)SendMessage(LVM_SETSELECTIONMARK, 0, (LPARAM)item);
    }
    UINT GetCallbackMask() const { return (UINT)SendMessage(LVM_GETCALLBACKMASK); }
    // Bits set here name the states that the application keeps itself; the control then asks for
    // them instead of storing them.
    BOOL SetCallbackMask(UINT mask) { return (BOOL)SendMessage(LVM_SETCALLBACKMASK, mask); }

    // ---- geometry ----
    BOOL GetItemRect(int item, LPRECT r, UINT code) const;
    BOOL GetSubItemRect(int item, int sub, int code, RECT& r) const;
    BOOL GetItemPosition(int item, LPPOINT p) const
    {
        return (BOOL)SendMessage(LVM_GETITEMPOSITION, (WPARAM)item, (LPARAM)p);
    }
    // The caller sets pt in client coordinates; the control fills in flags and the item. Returns
    // -1 when the point is not on an item.
    int HitTest(LVHITTESTINFO* info) const
    {
        return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)info);
    }
    int HitTest(CPoint pt, UINT* flags = nullptr) const;
    // Also fills in iSubItem, so in report view it tells which column was hit.
    int SubItemHitTest(LVHITTESTINFO* info)
    {
        return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)info);
    }
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    // With partialOk TRUE, an item that is already partly visible causes no scrolling.
    BOOL EnsureVisible(int item, BOOL partialOk)
    {
        return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)item, partialOk);
    }
    // The amounts are relative to the current position, not a target to scroll to.
    BOOL Scroll(CSize size)
    {
        return (BOOL)SendMessage(LVM_SCROLL, (WPARAM)size.cx, (LPARAM)size.cy);
    }
    // Marks the items from first to last, both included, for repainting; the painting waits for
    // the next WM_PAINT unless UpdateWindow is called.
    BOOL RedrawItems(int first, int last)
    {
        return (BOOL)SendMessage(LVM_REDRAWITEMS, (WPARAM)first, (LPARAM)last);
    }
    BOOL Update(int item) { return (BOOL)SendMessage(LVM_UPDATE, (WPARAM)item); }
    BOOL Arrange(UINT code) { return (BOOL)SendMessage(LVM_ARRANGE, code); }
    CSize ApproximateViewRect(CSize size = CSize(-1, -1), int count = -1) const;
    CSize SetIconSpacing(int cx, int cy);
    CSize SetIconSpacing(CSize size) { return SetIconSpacing(size.cx, size.cy); }
    BOOL GetViewRect(LPRECT r) const { return (BOOL)SendMessage(LVM_GETVIEWRECT, 0, (LPARAM)r); }
    BOOL GetOrigin(LPPOINT p) const { return (BOOL)SendMessage(LVM_GETORIGIN, 0, (LPARAM)p); }

    // ---- columns ----
    int InsertColumn(int col, const LVCOLUMN* column)
    {
        return (int)SendMessage(LVM_INSERTCOLUMN, (WPARAM)col, (LPARAM)column);
    }
    int InsertColumn(int col, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    BOOL DeleteColumn(int col) { return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)col); }
    // The mask in the structure must say which fields to fetch, and text needs a buffer and its
    // size as well.
    BOOL GetColumn(int col, LVCOLUMN* column) const
    {
        return (BOOL)SendMessage(LVM_GETCOLUMN, (WPARAM)col, (LPARAM)column);
    }
    BOOL SetColumn(int col, const LVCOLUMN* column)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMN, (WPARAM)col, (LPARAM)column);
    }
    int GetColumnWidth(int col) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)col); }
    BOOL SetColumnWidth(int col, int cx)
    {
        // The width is cut to 16 bits, so LVSCW_AUTOSIZE (-1) goes out as 0xFFFF in the low word.
        return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)col, MAKELPARAM(cx, 0));
    }
    BOOL GetColumnOrderArray(LPINT order, int count = -1);
    // order lists column indexes from left to right: { 2, 0, 1 } shows column 2 first. This
    // changes the display only; column and subitem indexes stay the same.
    BOOL SetColumnOrderArray(int count, LPINT order)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMNORDERARRAY, (WPARAM)count, (LPARAM)order);
    }
    CHeaderCtrl* GetHeaderCtrl() const;
    // Measures the text alone in the control's font; a column needs extra padding to show it
    // without cutting it off.
    int GetStringWidth(LPCSTR text) const
    {
        return (int)SendMessage(LVM_GETSTRINGWIDTH, 0, (LPARAM)text);
    }

    // ---- looks ----
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    // The zero in wParam is the style mask, and zero means that all extended styles are replaced.
    // To add one style, combine it with GetExtendedStyle() first, or the others are lost. Returns
    // the previous styles.
    DWORD SetExtendedStyle(DWORD ex)
    {
        return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)ex);
    }
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    BOOL SetBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, (LPARAM)c); }
    COLORREF GetTextColor() const { return (COLORREF)SendMessage(LVM_GETTEXTCOLOR); }
    BOOL SetTextColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, (LPARAM)c); }
    COLORREF GetTextBkColor() const { return (COLORREF)SendMessage(LVM_GETTEXTBKCOLOR); }
    // CLR_NONE makes the text background transparent, so the control's own background shows
    // through.
    BOOL SetTextBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, (LPARAM)c); }
    CImageList* GetImageList(int which) const;
    CImageList* SetImageList(CImageList* list, int which);

    // Owner-drawn rows draw here (the parent's WM_DRAWITEM, reflected).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    // Passes WM_DRAWITEM to DrawItem and leaves every other message to CWnd; an override should
    // call this one for messages it does not handle, or DrawItem stops being called.
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};
