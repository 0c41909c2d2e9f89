// The framework's classes over the basic controls: CButton, CStatic, CEdit,
// CListBox, CComboBox. Each is a CWnd whose Create makes the control's
// window class; the members send the control's messages.
#pragma once

#include "platform/ui/ControlDefs.h"
#include "platform/ui/Wnd.h"

// Wraps the basic controls as thin CWnd classes that keep no state of their own: the accessors
// send a message to the window and cast the reply, so the control itself holds checks, texts,
// selections and items. They therefore need a created window. Errors come back as the control's
// own negative codes, not as exceptions. Owner-drawn work arrives the other way, through
// OnChildNotify, which calls the virtual item methods that a derived class overrides.
class PLATFORM_API CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, (WPARAM)highlight); }
    // The low word holds the button's own style bits and the high word the general WS_* bits:
    // 0x50010003 gives 0x0003.
    UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // The wParam 0 is IMAGE_BITMAP. The return value is the image set before, which the caller may
    // have to delete.
    HBITMAP SetBitmap(HBITMAP b) { return (HBITMAP)SendMessage(BM_SETIMAGE, 0, (LPARAM)b); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(BM_GETIMAGE, 0); }
    // The wParam 1 is IMAGE_ICON; the lParam handle must match the kind named there.
    HICON SetIcon(HICON i) { return (HICON)SendMessage(BM_SETIMAGE, 1, (LPARAM)i); }
    // Owner-drawn buttons draw here (the parent's WM_DRAWITEM, reflected).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

class PLATFORM_API CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    // The default id 0xFFFF is the 16-bit form of -1, the usual id for labels that are never
    // looked up. Give a distinct id to a static that must be found or that notifies its parent.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HICON SetIcon(HICON i) { return (HICON)SendMessage(STM_SETICON, (WPARAM)i); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
    HBITMAP SetBitmap(HBITMAP b) { return (HBITMAP)SendMessage(STM_SETIMAGE, 0, (LPARAM)b); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, 0); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

class PLATFORM_API CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void GetSel(int& start, int& end) const;
    // Start is in the low word and end in the high word: a selection from 3 to 7 gives 0x00070003.
    // Use the two-argument form for positions that may exceed 16 bits.
    DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // The SHORT casts restore negative values from the packed words: 0xFFFF0000 becomes start 0
    // and end -1, which selects everything. They also confine this form to positions up to 32767.
    void SetSel(DWORD sel, BOOL noScroll = FALSE) { SetSel((SHORT)LOWORD(sel), (SHORT)HIWORD(sel), noScroll); }
    // With canUndo FALSE the replacement cannot be undone. An empty selection makes this an
    // insertion at the caret.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, (LPARAM)text); }
    // Zero asks for the control's largest limit, not for an empty field. The limit applies to what
    // the user enters, not to text set by the program.
    void LimitText(int n = 0) { SendMessage(EM_LIMITTEXT, (WPARAM)n); }
    void SetLimitText(UINT n) { SendMessage(EM_LIMITTEXT, n); }
    UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL m = TRUE) { SendMessage(EM_SETMODIFY, m); }
    BOOL CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    // The unsigned char cast stops sign extension: a character 0xB7 is sent as 0xB7, not as a huge
    // value. Zero shows the text in clear again.
    void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, (unsigned char)ch); }
    char GetPasswordChar() const { return (char)SendMessage(EM_GETPASSWORDCHAR); }
    BOOL SetReadOnly(BOOL ro = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, ro); }
    // Both flags are sent, so both margins change together; left goes into the low word and right
    // into the high word, in pixels.
    void SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right)); }
    DWORD GetMargins() const { return (DWORD)SendMessage(EM_GETMARGINS); }
    void GetRect(LPRECT r) const { SendMessage(EM_GETRECT, 0, (LPARAM)r); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    // Line -1 means the line with the caret. The answer is the index of the line's first
    // character, or -1 when there is no such line.
    int LineIndex(int line = -1) const { return (int)SendMessage(EM_LINEINDEX, (WPARAM)line); }
    // Takes a character position, not a line number; pass LineIndex(n) to measure line n.
    int LineLength(int pos = -1) const { return (int)SendMessage(EM_LINELENGTH, (WPARAM)pos); }
    // Position -1 asks for the line with the caret, or the line where the selection starts.
    int LineFromChar(int pos = -1) const { return (int)SendMessage(EM_LINEFROMCHAR, (WPARAM)pos); }
    int GetFirstVisibleLine() const { return (int)SendMessage(EM_GETFIRSTVISIBLELINE); }
    // The message takes the horizontal amount in wParam and the vertical one in lParam, the
    // reverse of this method's parameters.
    void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, (WPARAM)chars, lines); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
};

class PLATFORM_API CListBox : public CWnd
{
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    // LB_ERR (-1) when nothing is selected. This is for single-selection lists; use GetSelItems
    // for multiple selection.
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    // Index -1 clears the selection; the message then answers LB_ERR although nothing failed.
    int SetCurSel(int i) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)i); }
    int GetSel(int i) const { return (int)SendMessage(LB_GETSEL, (WPARAM)i); }
    // For multiple-selection lists. The flag goes in wParam and the index in lParam, unlike the
    // neighbouring messages; index -1 applies the flag to every item.
    int SetSel(int i, BOOL sel = TRUE) { return (int)SendMessage(LB_SETSEL, sel, i); }
    int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
    // The items array must have room for max integers; the answer is the number filled in, or
    // LB_ERR for a single-selection list.
    int GetSelItems(int max, LPINT items) const { return (int)SendMessage(LB_GETSELITEMS, (WPARAM)max, (LPARAM)items); }
    // Use the returned index, since a sorted list may place the string anywhere and shift the
    // items after it.
    int AddString(LPCSTR s) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)s); }
    // Index -1 appends. The position is taken as given, even in a list with the sort style.
    int InsertString(int i, LPCSTR s) { return (int)SendMessage(LB_INSERTSTRING, (WPARAM)i, (LPARAM)s); }
    // Answers the number of items left. Later items move down by one, so delete several from the
    // highest index to the lowest.
    int DeleteString(UINT i) { return (int)SendMessage(LB_DELETESTRING, i); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // The buffer must hold GetTextLen(i) + 1 characters; the CString overload sizes it itself.
    int GetText(int i, LPSTR buf) const { return (int)SendMessage(LB_GETTEXT, (WPARAM)i, (LPARAM)buf); }
    void GetText(int i, CString& out) const;
    int GetTextLen(int i) const { return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)i); }
    // An error reads as -1 here too, so a stored value of -1 cannot be told from a bad index.
    DWORD_PTR GetItemData(int i) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, (WPARAM)i); }
    int SetItemData(int i, DWORD_PTR d) { return (int)SendMessage(LB_SETITEMDATA, (WPARAM)i, (LPARAM)d); }
    // Matches a prefix, beginning after item start and wrapping round to the top; start -1
    // searches from the first item.
    int FindString(int start, LPCSTR s) const { return (int)SendMessage(LB_FINDSTRING, (WPARAM)start, (LPARAM)s); }
    int FindStringExact(int start, LPCSTR s) const { return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)s); }
    int SelectString(int start, LPCSTR s) { return (int)SendMessage(LB_SELECTSTRING, (WPARAM)start, (LPARAM)s); }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int i) { return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)i); }
    // The index matters only for lists with variable item heights; otherwise pass 0.
    int GetItemHeight(int i) const { return (int)SendMessage(LB_GETITEMHEIGHT, (WPARAM)i); }
    int SetItemHeight(int i, UINT h) { return (int)SendMessage(LB_SETITEMHEIGHT, (WPARAM)i, (LPARAM)h); }
    int GetItemRect(int i, LPRECT r) const { return (int)SendMessage(LB_GETITEMRECT, (WPARAM)i, (LPARAM)r); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    // Negative, zero or positive, as the first item sorts before, with or after the second.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT cis);
    virtual void DeleteItem(LPDELETEITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

class PLATFORM_API CComboBox : public CWnd
{
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int i) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)i); }
    int AddString(LPCSTR s) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)s); }
    int InsertString(int i, LPCSTR s) { return (int)SendMessage(CB_INSERTSTRING, (WPARAM)i, (LPARAM)s); }
    int DeleteString(UINT i) { return (int)SendMessage(CB_DELETESTRING, i); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // The buffer must hold GetLBTextLen(i) + 1 characters.
    int GetLBText(int i, LPSTR buf) const { return (int)SendMessage(CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf); }
    void GetLBText(int i, CString& out) const;
    int GetLBTextLen(int i) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)i); }
    DWORD_PTR GetItemData(int i) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)i); }
    int SetItemData(int i, DWORD_PTR d) { return (int)SendMessage(CB_SETITEMDATA, (WPARAM)i, (LPARAM)d); }
    int FindString(int start, LPCSTR s) const { return (int)SendMessage(CB_FINDSTRING, (WPARAM)start, (LPARAM)s); }
    int FindStringExact(int start, LPCSTR s) const { return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)s); }
    int SelectString(int start, LPCSTR s) { return (int)SendMessage(CB_SELECTSTRING, (WPARAM)start, (LPARAM)s); }
    BOOL LimitText(int n) { return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)n); }
    DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
    // Both ends are packed into 16 bits each: 0 and -1 become 0xFFFF0000, which selects the whole
    // edit text.
    BOOL SetEditSel(int start, int end) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    // Index -1 means the selection field rather than an item of the list; SetItemHeight uses the
    // same convention.
    int GetItemHeight(int i) const { return (int)SendMessage(CB_GETITEMHEIGHT, (WPARAM)i); }
    int SetItemHeight(int i, UINT h) { return (int)SendMessage(CB_SETITEMHEIGHT, (WPARAM)i, (LPARAM)h); }
    int GetDroppedWidth() const { return (int)SendMessage(CB_GETDROPPEDWIDTH); }
    int SetDroppedWidth(UINT w) { return (int)SendMessage(CB_SETDROPPEDWIDTH, w); }
    // The rectangle is in screen coordinates, so convert it before using it in a parent's client
    // area.
    void GetDroppedControlRect(LPRECT r) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)r); }
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT cis);
    virtual void DeleteItem(LPDELETEITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};
