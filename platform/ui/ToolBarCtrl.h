// CToolBarCtrl and CStatusBarCtrl: the framework's objects over a tool bar
// ("ToolbarWindow32") and a status bar ("msctls_statusbar32"), and the
// loading of a TOOLBAR resource with its bitmap into a tool bar.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/ToolBarCustomize.h"
#include "platform/ui/ToolBarDefs.h"
#include "platform/ui/Wnd.h"

class CImageList;
class CToolTipCtrl;
class CBitmap;

// TB_ADDBITMAP: a bitmap resource of hInst, or (hInst null) the bitmap
// handle in nID.
struct TBADDBITMAP
{
    HINSTANCE hInst;
    UINT_PTR nID;
};
typedef TBADDBITMAP* LPTBADDBITMAP;

// A TBBUTTONINFO for the fields named in `mask`, the rest zero.
inline TBBUTTONINFO ToolBarButtonInfo(DWORD mask)
{
    TBBUTTONINFO bi{};
    bi.cbSize = sizeof(bi);
    bi.dwMask = mask;
    return bi;
}

class PLATFORM_API CToolBarCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- buttons ----
    void SetButtonStructSize(int size) { SendMessage(TB_BUTTONSTRUCTSIZE, (WPARAM)size); }
    BOOL AddButtons(int count, LPTBBUTTON buttons)
    {
        return (BOOL)SendMessage(TB_ADDBUTTONS, (WPARAM)count, (LPARAM)buttons);
    }
    BOOL InsertButton(int index, LPTBBUTTON button)
    {
        return (BOOL)SendMessage(TB_INSERTBUTTON, (WPARAM)index, (LPARAM)button);
    }
    BOOL DeleteButton(int index) { return (BOOL)SendMessage(TB_DELETEBUTTON, (WPARAM)index); }
    int GetButtonCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
    BOOL GetButton(int index, LPTBBUTTON button) const
    {
        return (BOOL)SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)button);
    }
    int CommandToIndex(UINT id) const { return (int)SendMessage(TB_COMMANDTOINDEX, id); }
    // By command id, or by index with TBIF_BYINDEX in the mask.
    int GetButtonInfo(int id, TBBUTTONINFO* info) const
    {
        return (int)SendMessage(TB_GETBUTTONINFO, (WPARAM)id, (LPARAM)info);
    }
    BOOL SetButtonInfo(int id, TBBUTTONINFO* info)
    {
        return (BOOL)SendMessage(TB_SETBUTTONINFO, (WPARAM)id, (LPARAM)info);
    }
    BOOL SetCmdID(int index, UINT id)
    {
        return (BOOL)SendMessage(TB_SETCMDID, (WPARAM)index, (LPARAM)id);
    }
    CString GetButtonText(UINT id) const;
    // Texts for buttons by index (TBBUTTON::iString).
    int AddString(UINT stringId);
    int AddStrings(LPCSTR texts) { return (int)SendMessage(TB_ADDSTRING, 0, (LPARAM)texts); }
    // Images cut from a bitmap (bitmap size wide each), added to the tool
    // bar's own image list; the index of the first one.
    int AddBitmap(int count, UINT bitmapId);
    int AddBitmap(int count, CBitmap* bitmap);

    // ---- images and sizes ----
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;
    CImageList* SetHotImageList(CImageList* list);
    CImageList* GetHotImageList() const;
    CImageList* SetDisabledImageList(CImageList* list);
    CImageList* GetDisabledImageList() const;
    BOOL SetBitmapSize(CSize size)
    {
        return (BOOL)SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(size.cx, size.cy));
    }
    // The least and the most width of a button that sizes itself to its
    // text (0 each: no limit).
    BOOL SetButtonWidth(int cxMin, int cxMax)
    {
        return (BOOL)SendMessage(TB_SETBUTTONWIDTH, 0, MAKELONG(cxMin, cxMax));
    }
    BOOL SetButtonSize(CSize size)
    {
        return (BOOL)SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy));
    }
    DWORD GetButtonSize() const { return (DWORD)SendMessage(TB_GETBUTTONSIZE); }
    BOOL GetItemRect(int index, LPRECT r) const
    {
        return (BOOL)SendMessage(TB_GETITEMRECT, (WPARAM)index, (LPARAM)r);
    }
    BOOL GetRect(int id, LPRECT r) const
    {
        return (BOOL)SendMessage(TB_GETRECT, (WPARAM)id, (LPARAM)r);
    }
    BOOL GetMaxSize(LPSIZE size) const { return (BOOL)SendMessage(TB_GETMAXSIZE, 0, (LPARAM)size); }
    int GetRows() const { return (int)SendMessage(TB_GETROWS); }
    int HitTest(LPPOINT pt) const { return (int)SendMessage(TB_HITTEST, 0, (LPARAM)pt); }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    BOOL SetIndent(int indent) { return (BOOL)SendMessage(TB_SETINDENT, (WPARAM)indent); }
    BOOL SetMaxTextRows(int rows) { return (BOOL)SendMessage(TB_SETMAXTEXTROWS, (WPARAM)rows); }
    int GetTextRows() const { return (int)SendMessage(TB_GETTEXTROWS); }

    // ---- styles ----
    void SetStyle(DWORD style) { SendMessage(TB_SETSTYLE, 0, (LPARAM)style); }
    DWORD GetStyle() const { return (DWORD)SendMessage(TB_GETSTYLE); }
    DWORD SetExtendedStyle(DWORD exStyle)
    {
        return (DWORD)SendMessage(TB_SETEXTENDEDSTYLE, 0, (LPARAM)exStyle);
    }
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(TB_GETEXTENDEDSTYLE); }

    // ---- states, by command id ----
    BOOL EnableButton(int id, BOOL on = TRUE)
    {
        return (BOOL)SendMessage(TB_ENABLEBUTTON, (WPARAM)id, MAKELONG(on, 0));
    }
    BOOL CheckButton(int id, BOOL on = TRUE)
    {
        return (BOOL)SendMessage(TB_CHECKBUTTON, (WPARAM)id, MAKELONG(on, 0));
    }
    BOOL PressButton(int id, BOOL on = TRUE)
    {
        return (BOOL)SendMessage(TB_PRESSBUTTON, (WPARAM)id, MAKELONG(on, 0));
    }
    BOOL HideButton(int id, BOOL on = TRUE)
    {
        return (BOOL)SendMessage(TB_HIDEBUTTON, (WPARAM)id, MAKELONG(on, 0));
    }
    BOOL Indeterminate(int id, BOOL on = TRUE)
    {
        return (BOOL)SendMessage(TB_INDETERMINATE, (WPARAM)id, MAKELONG(on, 0));
    }
    BOOL IsButtonEnabled(int id) const { return SendMessage(TB_ISBUTTONENABLED, (WPARAM)id) != 0; }
    BOOL IsButtonChecked(int id) const { return SendMessage(TB_ISBUTTONCHECKED, (WPARAM)id) != 0; }
    BOOL IsButtonPressed(int id) const { return SendMessage(TB_ISBUTTONPRESSED, (WPARAM)id) != 0; }
    BOOL IsButtonHidden(int id) const { return SendMessage(TB_ISBUTTONHIDDEN, (WPARAM)id) != 0; }
    BOOL IsButtonIndeterminate(int id) const
    {
        return SendMessage(TB_ISBUTTONINDETERMINATE, (WPARAM)id) != 0;
    }
    BOOL SetState(int id, UINT state)
    {
        return (BOOL)SendMessage(TB_SETSTATE, (WPARAM)id, MAKELONG(state, 0));
    }
    int GetState(int id) const { return (int)SendMessage(TB_GETSTATE, (WPARAM)id); }
    int GetHotItem() const { return (int)SendMessage(TB_GETHOTITEM); }
    int SetHotItem(int index) { return (int)SendMessage(TB_SETHOTITEM, (WPARAM)index); }

    // ---- tool tips and owner ----
    CToolTipCtrl* GetToolTips() const;
    void SetToolTips(CToolTipCtrl* tips);
    void SetOwner(CWnd* owner) { SendMessage(TB_SETPARENT, (WPARAM)owner->GetSafeHwnd()); }

    // The buttons and bitmap of a TOOLBAR resource (the BITMAP of the same
    // name holds the images, one per button, left to right): bitmap size
    // and button size (image + 7 each way) set, the image list made, one
    // button per entry (0 = separator). FALSE, with the bar unchanged, when
    // the resource is absent or damaged.
    BOOL LoadToolBarResource(LPCSTR name, HINSTANCE module = nullptr);
};

class PLATFORM_API CStatusBarCtrl : public CWnd
{
    DECLARE_DYNAMIC(CStatusBarCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL SetParts(int count, int* rights)
    {
        return (BOOL)SendMessage(SB_SETPARTS, (WPARAM)count, (LPARAM)rights);
    }
    int GetParts(int count, int* rights) const
    {
        return (int)SendMessage(SB_GETPARTS, (WPARAM)count, (LPARAM)rights);
    }
    BOOL SetText(LPCSTR text, int part, int type)
    {
        return (BOOL)SendMessage(SB_SETTEXT, (WPARAM)(part | type), (LPARAM)text);
    }
    CString GetText(int part, int* type = nullptr) const;
    int GetTextLength(int part, int* type = nullptr) const;
    BOOL GetRect(int part, LPRECT r) const
    {
        return (BOOL)SendMessage(SB_GETRECT, (WPARAM)part, (LPARAM)r);
    }
    BOOL GetBorders(int* borders) const
    {
        return (BOOL)SendMessage(SB_GETBORDERS, 0, (LPARAM)borders);
    }
    void SetMinHeight(int height) { SendMessage(SB_SETMINHEIGHT, (WPARAM)height); }
    BOOL SetSimple(BOOL simple = TRUE) { return (BOOL)SendMessage(SB_SIMPLE, (WPARAM)simple); }
    BOOL IsSimple() const { return SendMessage(SB_ISSIMPLE) != 0; }
    COLORREF SetBkColor(COLORREF c) { return (COLORREF)SendMessage(SB_SETBKCOLOR, 0, (LPARAM)c); }
    // Owner-drawn parts draw here (the parent's WM_DRAWITEM, reflected).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};
