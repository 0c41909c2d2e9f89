// CReBarCtrl: the framework's object over a rebar control ("ReBarWindow32"),
// one member per message.
#pragma once

#include "platform/ui/ReBarDefs.h"
#include "platform/ui/Wnd.h"

// Wraps the rebar messages so that callers pass band indexes and structures instead of raw WPARAM
// and LPARAM values. To add a band, a caller starts from ReBarBandInfo with a mask, fills the
// fields that mask names, and hands the result to InsertBand. The object keeps no copy of the
// bands or colors: getters ask the control again, so the window must exist before they are used.
class CImageList;

// A REBARBANDINFO for the fields named in `mask`, the rest zero.
inline REBARBANDINFO ReBarBandInfo(UINT mask)
{
    REBARBANDINFO bi{};
    // The control uses cbSize to tell which layout of the structure it was given, so it must be
    // set before any message carries it.
    bi.cbSize = sizeof(bi);
    bi.fMask = mask;
    return bi;
}

class PLATFORM_API CReBarCtrl : public CWnd
{
    DECLARE_DYNAMIC(CReBarCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // -1 (or past the end) appends.
    BOOL InsertBand(UINT index, REBARBANDINFO* info)
    {
        return (BOOL)SendMessage(RB_INSERTBAND, (WPARAM)index, (LPARAM)info);
    }
    // Bands after the deleted one move down an index, so a loop that removes several should run
    // from the last to the first.
    BOOL DeleteBand(UINT index) { return (BOOL)SendMessage(RB_DELETEBAND, (WPARAM)index); }
    // cbSize and fMask are inputs here. To read the text, the caller also supplies lpText and its
    // size in cch.
    BOOL GetBandInfo(UINT index, REBARBANDINFO* info) const
    {
        return (BOOL)SendMessage(RB_GETBANDINFO, (WPARAM)index, (LPARAM)info);
    }
    BOOL SetBandInfo(UINT index, REBARBANDINFO* info)
    {
        return (BOOL)SendMessage(RB_SETBANDINFO, (WPARAM)index, (LPARAM)info);
    }
    UINT GetBandCount() const { return (UINT)SendMessage(RB_GETBANDCOUNT); }
    UINT GetRowCount() const { return (UINT)SendMessage(RB_GETROWCOUNT); }
    UINT GetRowHeight(UINT index) const { return (UINT)SendMessage(RB_GETROWHEIGHT, (WPARAM)index); }
    UINT GetBarHeight() const { return (UINT)SendMessage(RB_GETBARHEIGHT); }
    BOOL GetRect(UINT index, LPRECT rect) const
    {
        return (BOOL)SendMessage(RB_GETRECT, (WPARAM)index, (LPARAM)rect);
    }
    void GetBandBorders(UINT index, LPRECT rect) const
    {
        SendMessage(RB_GETBANDBORDERS, (WPARAM)index, (LPARAM)rect);
    }
    // Gives -1 when no band has the id. Indexes change when bands are moved, inserted or deleted,
    // so look the index up again instead of storing it.
    int IDToIndex(UINT id) const { return (int)SendMessage(RB_IDTOINDEX, (WPARAM)id); }
    // The caller fills pt in client coordinates; the control writes flags and iBand.
    int HitTest(RBHITTESTINFO* info) { return (int)SendMessage(RB_HITTEST, 0, (LPARAM)info); }
    BOOL ShowBand(UINT index, BOOL show = TRUE)
    {
        return (BOOL)SendMessage(RB_SHOWBAND, (WPARAM)index, (LPARAM)show);
    }
    BOOL MoveBand(UINT from, UINT to) { return (BOOL)SendMessage(RB_MOVEBAND, (WPARAM)from, (LPARAM)to); }
    void MinimizeBand(UINT index) { SendMessage(RB_MINIMIZEBAND, (WPARAM)index); }
    void MaximizeBand(UINT index, BOOL ideal = FALSE)
    {
        SendMessage(RB_MAXIMIZEBAND, (WPARAM)index, (LPARAM)ideal);
    }
    BOOL GetBarInfo(REBARINFO* info) const { return (BOOL)SendMessage(RB_GETBARINFO, 0, (LPARAM)info); }
    BOOL SetBarInfo(REBARINFO* info) { return (BOOL)SendMessage(RB_SETBARINFO, 0, (LPARAM)info); }
    // The image list the bands' iImage index (not owned by the bar).
    CImageList* GetImageList() const;
    BOOL SetImageList(CImageList* list);
    // The window the bar tells of changes and passes its bands' messages to.
    CWnd* SetOwner(CWnd* owner);
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(RB_GETBKCOLOR); }
    COLORREF SetBkColor(COLORREF color) { return (COLORREF)SendMessage(RB_SETBKCOLOR, 0, (LPARAM)color); }
    COLORREF GetTextColor() const { return (COLORREF)SendMessage(RB_GETTEXTCOLOR); }
    COLORREF SetTextColor(COLORREF color) { return (COLORREF)SendMessage(RB_SETTEXTCOLOR, 0, (LPARAM)color); }
};
