// CButton, CStatic, CEdit, CListBox, CComboBox.
#include "platform/ui/Controls.h"

// Creates the basic control windows and turns the notifications reflected from their parents into
// virtual calls. Each Create passes a system window class name to CWnd::Create. Each OnChildNotify
// picks out the owner-draw messages, calls the matching overridable and leaves the rest to CWnd.
// Item texts of list and combo boxes are fetched in two steps, length first and then characters,
// through one shared helper.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

static RECT Of(const RECT& r) { return r; }

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create("Button", caption, style, Of(r), parent, id);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    // WM_DRAWITEM counts as handled even when DrawItem is not overridden; *result is left
    // untouched.
    if (msg != WM_DRAWITEM)
        return CWnd::OnChildNotify(msg, wp, lp, result);
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create("Static", text, style, Of(r), parent, id);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return CWnd::OnChildNotify(msg, wp, lp, result);
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}

BOOL CEdit::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create("Edit", nullptr, style, Of(r), parent, id);
}

void CEdit::GetSel(int& start, int& end) const
{
    // Passing pointers gets both positions as full 32-bit values, where the message's packed
    // return value has 16 bits for each.
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    start = (int)a;
    end = (int)b;
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    // The INT_PTR cast keeps a negative start negative at pointer width: start -1 removes the
    // selection, while 0 with end -1 selects all the text.
    SendMessage(EM_SETSEL, (WPARAM)(INT_PTR)start, end);
    // EM_SETSEL does not bring the caret into view, so that takes a second message.
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

namespace
{
// An item's text into a CString: `length` as the control reports it (< 0 for
// no such item), `read` fills a buffer of length + 1.
template <class Read> void ItemText(CString& out, int length, Read read)
{
    // LB_ERR and CB_ERR are both -1, so a bad index gives an empty string and never reaches
    // GetBuffer.
    if (length < 0)
    {
        out.Empty();
        return;
    }
    // The extra character is for the terminator: a text of 5 needs a buffer of 6. ReleaseBuffer
    // then sets the string's length from that terminator.
    read(out.GetBuffer(length + 1));
    out.ReleaseBuffer();
}

// The owner-drawn item messages a list box or combo box gets reflected from
// its parent, handed to its overridables.
template <class Control> bool OwnerItemNotify(Control& c, UINT msg, LPARAM lp, LRESULT* result)
{
    switch (msg)
    {
    case WM_DRAWITEM:
        c.DrawItem((LPDRAWITEMSTRUCT)lp);
        return true;
    case WM_MEASUREITEM:
        c.MeasureItem((LPMEASUREITEMSTRUCT)lp);
        return true;
    case WM_COMPAREITEM:
        // The comparison is the one answer that travels back through result; without a place for
        // it CompareItem is not called, yet the message still counts as handled.
        if (result)
            *result = c.CompareItem((LPCOMPAREITEMSTRUCT)lp);
        return true;
    case WM_DELETEITEM:
        c.DeleteItem((LPDELETEITEMSTRUCT)lp);
        return true;
    }
    return false;
}
} // namespace

BOOL CListBox::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create("ListBox", nullptr, style, Of(r), parent, id);
}

void CListBox::GetText(int i, CString& out) const
{
    // The char* argument selects the overload that sends LB_GETTEXT, so this does not recurse.
    ItemText(out, GetTextLen(i), [&](char* buf) { GetText(i, buf); });
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal, so a sorted owner-drawn list without item strings needs an override to get a
// meaningful order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    // CWnd sees the message only when the helper did not handle it; the || reduces either answer
    // to TRUE or FALSE.
    return OwnerItemNotify(*this, msg, lp, result) || CWnd::OnChildNotify(msg, wp, lp, result);
}

BOOL CComboBox::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create("ComboBox", nullptr, style, Of(r), parent, id);
}

void CComboBox::GetLBText(int i, CString& out) const
{
    ItemText(out, GetLBTextLen(i), [&](char* buf) { GetLBText(i, buf); });
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
// Doing nothing leaves the height already in the structure as it came.
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    return OwnerItemNotify(*this, msg, lp, result) || CWnd::OnChildNotify(msg, wp, lp, result);
}
