// CHeaderCtrl: the framework's object over a header control ("SysHeader32").
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Wnd.h"

class CImageList;

class PLATFORM_API CHeaderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The control answers -1 when the message fails, so a caller that uses the count as a loop
    // bound or an array size must allow for a negative value.
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    // A pos past the last item appends. The result is the new item's index, or -1 on failure, and
    // items at or after that index move up by one.
    int InsertItem(int pos, HDITEM* item)
    {
        return (int)SendMessage(HDM_INSERTITEM, (WPARAM)pos, (LPARAM)item);
    }
    BOOL DeleteItem(int pos) { return (BOOL)SendMessage(HDM_DELETEITEM, (WPARAM)pos); }
    BOOL GetItem(int pos, HDITEM* item) const
    {
        return (BOOL)SendMessage(HDM_GETITEM, (WPARAM)pos, (LPARAM)item);
    }
    BOOL SetItem(int pos, HDITEM* item)
    {
        return (BOOL)SendMessage(HDM_SETITEM, (WPARAM)pos, (LPARAM)item);
    }
    BOOL Layout(HDLAYOUT* layout) { return (BOOL)SendMessage(HDM_LAYOUT, 0, (LPARAM)layout); }
    BOOL GetItemRect(int pos, LPRECT r) const
    {
        return (BOOL)SendMessage(HDM_GETITEMRECT, (WPARAM)pos, (LPARAM)r);
    }
    int HitTest(HDHITTESTINFO* info) { return (int)SendMessage(HDM_HITTEST, 0, (LPARAM)info); }
    int OrderToIndex(int order) const { return (int)SendMessage(HDM_ORDERTOINDEX, (WPARAM)order); }
    // The buffer needs room for count ints. Slot i receives the index of the item shown i-th from
    // the left: {2, 0, 1} puts item 2 leftmost, and OrderToIndex(0) then gives 2.
    BOOL GetOrderArray(LPINT order, int count) const
    {
        return (BOOL)SendMessage(HDM_GETORDERARRAY, (WPARAM)count, (LPARAM)order);
    }
    BOOL SetOrderArray(int count, LPINT order)
    {
        return (BOOL)SendMessage(HDM_SETORDERARRAY, (WPARAM)count, (LPARAM)order);
    }
    CImageList* SetImageList(CImageList* list);
    // Owner-drawn items draw here (the parent's WM_DRAWITEM, reflected).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};
