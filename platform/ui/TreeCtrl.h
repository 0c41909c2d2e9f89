// CTreeCtrl and CTabCtrl: the framework's objects over a tree view
// ("SysTreeView32") and a tab control ("SysTabControl32").
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Wnd.h"

// Typed wrappers that turn calls on a tree view and a tab control into window messages. Simple
// requests are inline here, while those that need a structure filled or a result unpacked are
// defined in TreeCtrl.cpp. Neither class adds data members, so what a getter returns is asked from
// the window at that moment. Tree items are named by handle and tabs by index.
class CImageList;

// A handle stays good until its item is deleted. The tree looks handles up before using them and
// answers an unknown one with FALSE, null or 0.
class PLATFORM_API CTreeCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Returns the new item's handle, or null when hParent is not an item of this tree.
    HTREEITEM InsertItem(const TVINSERTSTRUCT* is)
    {
        return (HTREEITEM)SendMessage(TVM_INSERTITEM, 0, (LPARAM)is);
    }
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR text, int image, int selImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM it) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)it); }
    // Sends the same message as DeleteItem, with TVI_ROOT standing for the whole tree; the parent
    // still gets a TVN_DELETEITEM for each item.
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    // TRUE also when the item is already in the wanted state; FALSE for an unknown handle or when
    // the parent refuses.
    BOOL Expand(HTREEITEM it, UINT code) { return (BOOL)SendMessage(TVM_EXPAND, code, (LPARAM)it); }
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }
    // The navigation members below go through this. Null marks the end, so a loop over siblings
    // runs until it gets null.
    HTREEITEM GetNextItem(HTREEITEM it, UINT code) const
    {
        return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, code, (LPARAM)it);
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM it) const { return GetNextItem(it, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM it) const { return GetNextItem(it, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM it) const { return GetNextItem(it, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM it) const { return GetNextItem(it, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Looks for real children. An item that only claims some through TVIF_CHILDREN shows a button,
    // yet gives FALSE here.
    BOOL ItemHasChildren(HTREEITEM it) const { return GetChildItem(it) != nullptr; }
    // Null clears the selection. FALSE means an unknown handle or a parent that refused the
    // change.
    BOOL SelectItem(HTREEITEM it)
    {
        return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)it);
    }
    // The caller sets hItem and mask first, and for text also pszText and cchTextMax.
    BOOL GetItem(TVITEM* it) const { return (BOOL)SendMessage(TVM_GETITEM, 0, (LPARAM)it); }
    BOOL SetItem(TVITEM* it) { return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)it); }
    UINT GetItemState(HTREEITEM it, UINT mask) const
    {
        return (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)it, (LPARAM)mask);
    }
    BOOL SetItemState(HTREEITEM it, UINT state, UINT mask);
    CString GetItemText(HTREEITEM it) const;
    BOOL SetItemText(HTREEITEM it, LPCSTR text);
    DWORD_PTR GetItemData(HTREEITEM it) const;
    BOOL SetItemData(HTREEITEM it, DWORD_PTR data);
    BOOL GetItemRect(HTREEITEM it, LPRECT r, BOOL textOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const;
    // info->pt is in client coordinates; the tree writes both flags and hItem, and returns hItem.
    HTREEITEM HitTest(TVHITTESTINFO* info) const
    {
        return (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)info);
    }
    BOOL EnsureVisible(HTREEITEM it) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)it); }
    // The number of whole rows that fit in the window, not the number of items shown.
    UINT GetVisibleCount() const { return (UINT)SendMessage(TVM_GETVISIBLECOUNT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM it) const { return GetNextItem(it, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM it) const
    {
        return GetNextItem(it, TVGN_PREVIOUSVISIBLE);
    }
    // Does not open collapsed ancestors, unlike EnsureVisible: it returns FALSE when one of them
    // is closed.
    BOOL SelectSetFirstVisible(HTREEITEM it)
    {
        return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)it);
    }
    CImageList* SetImageList(CImageList* list, int which);
    CImageList* GetImageList(UINT which) const;
    UINT GetIndent() const { return (UINT)SendMessage(TVM_GETINDENT); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
    // CLR_NONE puts the system window colour back.
    COLORREF SetBkColor(COLORREF c) { return (COLORREF)SendMessage(TVM_SETBKCOLOR, 0, (LPARAM)c); }
    COLORREF SetTextColor(COLORREF c)
    {
        return (COLORREF)SendMessage(TVM_SETTEXTCOLOR, 0, (LPARAM)c);
    }
    // Returns the height used until now. Zero or a negative value goes back to the height worked
    // out from the font and the images.
    SHORT SetItemHeight(SHORT cy) { return (SHORT)SendMessage(TVM_SETITEMHEIGHT, (WPARAM)cy); }
    SHORT GetItemHeight() const { return (SHORT)SendMessage(TVM_GETITEMHEIGHT); }
};

// Tabs are named by position, so inserting or deleting one shifts the index of those after it.
class PLATFORM_API CTabCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
    LONG InsertItem(int item, TCITEM* tc)
    {
        return (LONG)SendMessage(TCM_INSERTITEM, (WPARAM)item, (LPARAM)tc);
    }
    LONG InsertItem(int item, LPCSTR text, int image = -1);
    BOOL DeleteItem(int item) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)item); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
    BOOL GetItem(int item, TCITEM* tc) const
    {
        return (BOOL)SendMessage(TCM_GETITEM, (WPARAM)item, (LPARAM)tc);
    }
    BOOL SetItem(int item, TCITEM* tc)
    {
        return (BOOL)SendMessage(TCM_SETITEM, (WPARAM)item, (LPARAM)tc);
    }
    BOOL GetItemRect(int item, LPRECT r) const
    {
        return (BOOL)SendMessage(TCM_GETITEMRECT, (WPARAM)item, (LPARAM)r);
    }
    int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
    int SetCurSel(int item) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)item); }
    int GetCurFocus() const { return (int)SendMessage(TCM_GETCURFOCUS); }
    void SetCurFocus(int item) { SendMessage(TCM_SETCURFOCUS, (WPARAM)item); }
    int HitTest(TCHITTESTINFO* info) const
    {
        return (int)SendMessage(TCM_HITTEST, 0, (LPARAM)info);
    }
    // Rewrites r in place: a nonzero larger turns a display area into the window rectangle around
    // it, zero does the reverse.
    void AdjustRect(BOOL larger, LPRECT r) { SendMessage(TCM_ADJUSTRECT, larger, (LPARAM)r); }
    CSize SetItemSize(CSize size);
    void SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
    void RemoveImage(int image) { SendMessage(TCM_REMOVEIMAGE, (WPARAM)image); }
    int GetRowCount() const { return (int)SendMessage(TCM_GETROWCOUNT); }
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;
    // Owner-drawn tabs draw here (the parent's WM_DRAWITEM, reflected).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    // Sends a reflected WM_DRAWITEM to DrawItem, which makes that virtual the one to override for
    // drawing.
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};
