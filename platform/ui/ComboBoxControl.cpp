// The combo box control ("ComboBox"): simple, drop-down and drop-down list
// forms, made of an edit part (an "Edit" child, id 1001) and a list (a list
// box that drops down as a pop-up), with CBN_* notifications as the
// original sends them: CBN_DROPDOWN before the list shows, CBN_SELCHANGE as
// the selection moves, CBN_SELENDOK (or CBN_SELENDCANCEL) and CBN_CLOSEUP as
// it closes.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

// Runs a combo box as one window procedure over two helper windows, a list and, except in the
// drop-down list form, an edit. The list holds the items and the selection, so the CB_* messages
// about them are passed on as LB_* messages. User input comes in through ComboProc, or through
// ComboEditProc when the edit has the focus, then moves the list's selection, copies it to the
// edit and tells the parent. DropDown and CloseUp switch the pop-up and share the dropped flag and
// g_droppedList. Per-window state is made by the first message and erased at WM_NCDESTROY.
#define COMBO_PICKED (WM_USER + 0x7F0)
#define COMBO_EDIT_ID 1001

namespace
{
// State of one combo box, made with these defaults before WM_CREATE fills in the windows and
// sizes.
struct ComboState
{
    // Stays null in the drop-down list form, so a null test here is how the code tells whether
    // there is an edit part.
    HWND edit = nullptr;
    // A child of the combo in the simple form, otherwise a pop-up owned by the root window.
    HWND list = nullptr;
    bool dropped = false;
    // Height of field and list together, as given at creation, not the list's height alone.
    int droppedHeight = 100;
    // A lower limit for the list's width; the combo's own width wins when it is larger.
    int droppedWidth = 0;
    int fieldHeight = 20;
    HFONT font = nullptr;
    // True while the combo or its edit part has the focus; Paint uses it for the highlight.
    bool focus = false;
    // The edit's procedure from before ComboEditProc was put in front of it.
    WNDPROC editProc = nullptr;
};
// Keyed by the combo's handle. References to elements of an unordered_map stay valid when others
// are added, so a ComboState& survives the creation of further combos, but not the erase in
// WM_NCDESTROY.
std::unordered_map<HWND, ComboState> g_combos;
// The list of the combo box that is dropped now, if any (one at a time, on
// the UI thread). While it is dropped the system's list holds the mouse
// capture, and the thread's GUI state reports it (GetGUIThreadInfo).
HWND g_droppedList = nullptr;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}
UINT Kind(DWORD st)
{
    // The form is a two-bit number, not a set of flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
    // CBS_DROPDOWNLIST 3. Compare with ==, since 3 has the bits of both others.
    return st & 3;
}

// The message is sent, not posted, so the parent's handler has finished before this returns. It
// may have changed the items or even destroyed the combo by then.
void Notify(HWND h, int code)
{
    HWND p = GetParent(h);
    if (p)
        SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), (WORD)code), (LPARAM)h);
}

std::string ItemText(ComboState& s, int i)
{
    // The list answers a negative value for an index it does not have, which becomes an empty
    // string here.
    int n = (int)SendMessage(s.list, LB_GETTEXTLEN, (WPARAM)i, 0);
    if (n < 0)
        return std::string();
    // One byte more than the text, because LB_GETTEXT also writes the terminator; the resize below
    // drops it again.
    std::string t((size_t)n + 1, '\0');
    SendMessage(s.list, LB_GETTEXT, (WPARAM)i, (LPARAM)t.data());
    t.resize((size_t)n);
    return t;
}

// The edit part follows the selection.
void SyncEdit(HWND h, ComboState& s)
{
    int cur = (int)SendMessage(s.list, LB_GETCURSEL, 0, 0);
    if (s.edit)
    {
        // With no selection the edit is emptied, not left with its old text.
        std::string t = cur >= 0 ? ItemText(s, cur) : std::string();
        CallWindowProc(s.editProc, s.edit, WM_SETTEXT, 0, (LPARAM)t.c_str());
        // From 0 to -1 selects the whole text, so the next typed character replaces it.
        SendMessage(s.edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Hides the list and reports the end of the drop-down. Callers need not check first, as a closed
// list makes this a no-op; ok decides only which of the two end notifications goes out.
void CloseUp(HWND h, ComboState& s, bool ok)
{
    if (!s.dropped)
        return;
    // Cleared before the window is hidden and the parent is told, so that a nested call from
    // either returns at once and the notifications are not sent twice.
    s.dropped = false;
    if (g_droppedList == s.list)
        g_droppedList = nullptr;
    ShowWindow(s.list, SW_HIDE);
    Notify(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(h, CBN_CLOSEUP);
    InvalidateRect(h, nullptr, TRUE);
}

// Sizes the pop-up to its items and shows it under the field. The simple form has no pop-up, so it
// is turned away here along with a list already dropped.
void DropDown(HWND h, ComboState& s)
{
    if (s.dropped || Kind(Style(h)) == CBS_SIMPLE)
        return;
    Notify(h, CBN_DROPDOWN);
    // The parent may destroy the combo while handling CBN_DROPDOWN, which erases the state s
    // refers to.
    if (!IsWindow(h))
        return;
    RECT wr;
    GetWindowRect(h, &wr);
    // Counted after CBN_DROPDOWN, since a parent may fill the list in that handler.
    int count = (int)SendMessage(s.list, LB_GETCOUNT, 0, 0);
    int ih = (int)SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0);
    // High enough for the items, but within the space left by the field and never under one row.
    // With droppedHeight 100, fieldHeight 21 and rows of 13, three items give 3 * 13 + 2 = 41,
    // while ten would need 132 and get 79. An empty list counts as one row.
    int hgt =
        std::max(ih + 2, std::min(s.droppedHeight - s.fieldHeight, std::max(1, count) * ih + 2));
    int w = std::max((int)(wr.right - wr.left), s.droppedWidth);
    // SWP_NOACTIVATE keeps the activation, and with it the keyboard focus, where it was; losing
    // the focus would close the list again.
    SetWindowPos(s.list, HWND_TOPMOST, wr.left, wr.bottom, w, hgt, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s.dropped = true;
    g_droppedList = s.list;
    int cur = (int)SendMessage(s.list, LB_GETCURSEL, 0, 0);
    // Brings the selected item to the top of the list; with no selection (-1) it starts at item 0.
    SendMessage(s.list, LB_SETTOPINDEX, (WPARAM)std::max(0, cur), 0);
    InvalidateRect(h, nullptr, TRUE);
}

// The drop-down button's width, inside the field's 2-pixel frame.
const int kButtonWidth = 16;

// Draws the field: background, frame, button and arrow, and for the drop-down list the selected
// item too.
void Paint(HWND h, HDC dc, ComboState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    DWORD st = Style(h);
    // The edit and the list are visible children that draw themselves, so just the background
    // remains.
    if (Kind(st) == CBS_SIMPLE)
    {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
        return;
    }
    RECT field{rc.left, rc.top, rc.right, std::min(rc.bottom, (LONG)s.fieldHeight)};
    // The parent may return a brush and also set the text colour in dc; that colour is still in
    // force when the item is drawn below.
    HBRUSH bk = (HBRUSH)SendMessage(
        GetParent(h), Kind(st) == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT,
        (WPARAM)dc, (LPARAM)h);
    if (!bk)
        bk = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &field, IsWindowEnabled(h) ? bk : GetSysColorBrush(COLOR_3DFACE));
    // The field's sunken frame, with the button inside it.
    DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
    // For a field 100 wide the button spans 82 to 98. WM_LBUTTONDOWN uses the same left edge for
    // its hit test.
    RECT button{field.right - 2 - kButtonWidth, field.top + 2, field.right - 2, field.bottom - 2};
    FillRect(dc, &button, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &button, s.dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // The arrow.
    HPEN pen =
        CreatePen(PS_SOLID, 1, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ op = SelectObject(dc, pen);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // Four rows of 7, 5, 3 and 1 pixels make a triangle pointing down. LineTo leaves out its end
    // point, so row 0 covers cx - 3 to cx + 3.
    for (int i = 0; i < 4; ++i)
    {
        MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
        LineTo(dc, cx + 4 - i, cy + i);
    }
    // The pen must be out of the DC before it is deleted.
    SelectObject(dc, op);
    DeleteObject(pen);
    // The drop-down form shows its text in the edit part.
    if (Kind(st) != CBS_DROPDOWNLIST)
        return;
    RECT text{field.left + 3, field.top + 3, button.left - 1, field.bottom - 3};
    int cur = (int)SendMessage(s.list, LB_GETCURSEL, 0, 0);
    if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        // Without a selection this becomes (UINT)-1 and itemData is 0, so the owner can tell that
        // there is no item to draw.
        dis.itemID = (UINT)cur;
        dis.itemAction = ODA_DRAWENTIRE;
        // ODS_COMBOBOXEDIT tells the owner that it draws the selection field and not a row of the
        // list.
        dis.itemState = ODS_COMBOBOXEDIT | (s.focus ? ODS_SELECTED | ODS_FOCUS : 0) |
                        (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = text;
        dis.itemData =
            cur >= 0 ? (ULONG_PTR)SendMessage(s.list, LB_GETITEMDATA, (WPARAM)cur, 0) : 0;
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The highlight shows only while the list is closed. An enabled field without it keeps the
    // text colour already in the DC.
    if (s.focus && !s.dropped)
    {
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    else if (!IsWindowEnabled(h))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (cur >= 0)
    {
        std::string t = ItemText(s, cur);
        RECT tr = text;
        tr.left += 1;
        DrawText(dc, t.c_str(), (int)t.size(), &tr,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (s.focus && !s.dropped)
        DrawFocusRect(dc, &text);
    // The DC is handed back with its own font, so s.font does not stay selected in it.
    SelectObject(dc, oldFont);
}

// Stands in front of the edit's own procedure and sends the keys that work the list to the combo.
// Left, Right, Home and End are not among them, so they still move the caret.
LRESULT CALLBACK ComboEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND combo = GetParent(e);
    // A lookup with find, since [] would add an empty state for a window that has none.
    auto it = g_combos.find(combo);
    if (it == g_combos.end())
        return DefWindowProc(e, msg, wp, lp);
    ComboState& s = it->second;
    WNDPROC base = s.editProc;
    // Return and Escape go to the combo only while the list is down; otherwise the edit handles
    // them itself.
    if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_PRIOR ||
                              wp == VK_NEXT || (s.dropped && (wp == VK_RETURN || wp == VK_ESCAPE))))
        return SendMessage(combo, msg, wp, lp);
    // With Alt held, the arrows arrive as WM_SYSKEYDOWN.
    if (msg == WM_SYSKEYDOWN && (wp == VK_DOWN || wp == VK_UP))
        return SendMessage(combo, msg, wp, lp);
    if (msg == WM_GETDLGCODE)
    {
        LRESULT r = CallWindowProc(base, e, msg, wp, lp);
        // A dialog would otherwise take Return and Escape for its default and cancel buttons
        // before they could close the list.
        if (s.dropped)
            r |= DLGC_WANTALLKEYS;
        return r;
    }
    return CallWindowProc(base, e, msg, wp, lp);
}

// The selection moved by a key or the wheel. On a closed drop-down list the
// choice is made at once, so the parent hears CBN_SELENDOK before
// CBN_SELCHANGE, as when a pick closes the list; while the list is dropped
// the choice is made when it closes.
void SelectionMoved(HWND h, ComboState& s)
{
    if (!s.dropped && Kind(Style(h)) == CBS_DROPDOWNLIST)
    {
        Notify(h, CBN_SELENDOK);
        // The handler of the first notification may have destroyed the combo, so the second is
        // sent only if the window still exists.
        if (!IsWindow(h))
            return;
    }
    Notify(h, CBN_SELCHANGE);
}

// Moves by delta items, or to the first or last item when toEnd is set, in which case only the
// sign of delta counts. The edit is updated before the parent is told, so a handler that reads the
// text gets the new one.
void MoveSelection(HWND h, ComboState& s, int delta, bool toEnd)
{
    int n = (int)SendMessage(s.list, LB_GETCOUNT, 0, 0);
    if (!n)
        return;
    int cur = (int)SendMessage(s.list, LB_GETCURSEL, 0, 0);
    // Steps past either end stop there: with 5 items, item 3 plus 8 gives 11 and is clamped to 4.
    // With nothing selected, a step in either direction picks item 0.
    int next = toEnd ? (delta < 0 ? 0 : n - 1) : std::clamp(cur < 0 ? 0 : cur + delta, 0, n - 1);
    // At the end of the list nothing changes, so no notification is sent.
    if (next == cur)
        return;
    SendMessage(s.list, LB_SETCURSEL, (WPARAM)next, 0);
    SyncEdit(h, s);
    SelectionMoved(h, s);
}

// Handles the messages of the combo itself, those it gets from its edit and list, and the CB_*
// interface.
LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The first message for a window creates its state here. After WM_NCDESTROY has erased it, s
    // must not be used.
    ComboState& s = g_combos[h];
    DWORD st = Style(h);
    if (msg == WM_SETFONT)
    {
        // The edit part and the list take the same font.
        if (s.edit)
            SendMessage(s.edit, WM_SETFONT, wp, lp);
        if (s.list)
            SendMessage(s.list, WM_SETFONT, wp, lp);
    }
    LRESULT handled = 0;
    // A true return ends the message with handled as its result, which is why WM_SETFONT is passed
    // to the parts before this call.
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCCREATE:
        // The scroll bar styles are the drop-down list's: the combo itself
        // shows no bar.
        if (st & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLong(h, GWL_STYLE, (LONG)(st & ~(DWORD)(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
    {
        auto* cs = (CREATESTRUCT*)lp;
        // Kept now, because the window is cut down to the field's height at the end of WM_CREATE.
        s.droppedHeight = cs->cy;
        DWORD lbStyle = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS;
        if (st & CBS_SORT)
            lbStyle |= LBS_SORT;
        if (st & CBS_OWNERDRAWFIXED)
            lbStyle |= LBS_OWNERDRAWFIXED;
        if (st & CBS_OWNERDRAWVARIABLE)
            lbStyle |= LBS_OWNERDRAWVARIABLE;
        // An owner-drawn combo without CBS_HASSTRINGS keeps plain item values in its list, not
        // text.
        if ((st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(st & CBS_HASSTRINGS))
            lbStyle &= ~(DWORD)LBS_HASSTRINGS;
        // The selection field's height from the font (or the owner).
        const TEXTMETRIC tm = ui::ControlTextMetrics(nullptr, nullptr);
        // A font height of 16 gives a field of 24; if no height is known, 13 gives 21.
        s.fieldHeight = (tm.tmHeight > 0 ? (int)tm.tmHeight : 13) + 8;
        if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
        {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_COMBOBOX;
            mis.CtlID = (UINT)GetDlgCtrlID(h);
            // An item number of -1 asks for the selection field's height, not a row's.
            mis.itemID = (UINT)-1;
            // The owner's height leaves out 6 pixels of border: a field of 24 is offered as 18,
            // and an answer of 20 makes it 26. CB_SETITEMHEIGHT and CB_GETITEMHEIGHT use the same
            // 6.
            mis.itemHeight = (UINT)(s.fieldHeight - 6);
            SendMessage(GetParent(h), WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
            s.fieldHeight = (int)mis.itemHeight + 6;
        }
        if (Kind(st) == CBS_SIMPLE)
        {
            s.list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | lbStyle, 0,
                                    s.fieldHeight, cs->cx, std::max(0, cs->cy - s.fieldHeight), h,
                                    (HMENU)1000, cs->hInstance, nullptr);
        }
        else
        {
            // A pop-up, because a child would be clipped to the small field. It is created without
            // WS_VISIBLE and first shown by DropDown.
            s.list =
                CreateWindowEx(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | lbStyle, 0, 0, cs->cx,
                               100, GetAncestor(h, GA_ROOT), nullptr, cs->hInstance, nullptr);
        }
        // The pop-up's owner is the root window, so the list carries the combo's handle as a
        // property.
        SetProp(s.list, "BrindleComboOwner", (HANDLE)h);
        if (Kind(st) != CBS_DROPDOWNLIST)
        {
            DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
            if (st & CBS_UPPERCASE)
                es |= ES_UPPERCASE;
            if (st & CBS_LOWERCASE)
                es |= ES_LOWERCASE;
            // The 20 pixels taken from the width are the frame's 2 on either side and the button's
            // 16; the 4 from the height are the frame's top and bottom.
            s.edit =
                CreateWindowEx(0, "Edit", cs->lpszName, es, 2, 2, std::max(0, cs->cx - 20),
                               s.fieldHeight - 4, h, (HMENU)COMBO_EDIT_ID, cs->hInstance, nullptr);
            s.editProc = (WNDPROC)SetWindowLongPtr(s.edit, GWLP_WNDPROC, (LONG_PTR)&ComboEditProc);
        }
        // The window keeps only the field; the rest of the height asked for lives on in
        // droppedHeight.
        if (Kind(st) != CBS_SIMPLE)
            SetWindowPos(h, nullptr, 0, 0, cs->cx, s.fieldHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NCDESTROY:
    {
        // Copied out first, since the erase below ends the life of s.
        HWND list = s.list;
        if (g_droppedList == list)
            g_droppedList = nullptr;
        g_combos.erase(h);
        // A simple combo's list goes with its parent. The pop-up belongs to the root window and
        // has to be destroyed here, unless it has already gone with that window.
        if (IsWindow(list) && !IsChild(h, list))
            DestroyWindow(list);
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_GETDLGCODE:
    {
        LRESULT r = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (s.dropped)
            r |= DLGC_WANTALLKEYS;
        return r;
    }
    case WM_SETFOCUS:
        // The edit reports its new focus through EN_SETFOCUS, which sends CBN_SETFOCUS; sending it
        // here too would double it.
        if (s.edit)
        {
            SetFocus(s.edit);
            SendMessage(s.edit, EM_SETSEL, 0, -1);
            return 0;
        }
        s.focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        CloseUp(h, s, false);
        InvalidateRect(h, nullptr, FALSE);
        // A combo with an edit part also gets here when it hands the focus to that edit, so
        // CBN_KILLFOCUS is left to EN_KILLFOCUS.
        if (!s.edit)
            Notify(h, CBN_KILLFOCUS);
        return 0;
    case WM_COMMAND:
        // The second test keeps a WM_COMMAND with a null lp, such as a menu command, from matching
        // a combo without an edit.
        if ((HWND)lp == s.edit && s.edit)
        {
            switch (HIWORD(wp))
            {
            case EN_CHANGE:
                Notify(h, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                Notify(h, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS:
                s.focus = true;
                Notify(h, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                s.focus = false;
                // Focus going from the edit to the combo itself stays inside the control, so the
                // list is not closed and the parent hears nothing.
                if (GetFocus() != h)
                {
                    CloseUp(h, s, false);
                    Notify(h, CBN_KILLFOCUS);
                }
                break;
            }
            return 0;
        }
        if ((HWND)lp == s.list && HIWORD(wp) == LBN_SELCHANGE)
        {
            // Before the notification, so that the parent reads the newly selected text.
            SyncEdit(h, s);
            Notify(h, CBN_SELCHANGE);
            // A simple combo's list never closes, so the choice counts as made at once.
            if (Kind(st) == CBS_SIMPLE)
                Notify(h, CBN_SELENDOK);
            return 0;
        }
        if ((HWND)lp == s.list && HIWORD(wp) == LBN_DBLCLK)
        {
            Notify(h, CBN_DBLCLK);
            return 0;
        }
        return 0;
    case COMBO_PICKED:
        // A finished pick closes the list with CBN_SELENDOK, then the edit gets the focus back.
        CloseUp(h, s, true);
        if (s.edit)
            SetFocus(s.edit);
        return 0;
    case WM_LBUTTONDOWN:
    {
        if (GetFocus() != h && !(s.edit && GetFocus() == s.edit))
            SetFocus(h);
        // The cast keeps the sign, as a coordinate can be negative.
        int x = (SHORT)LOWORD(lp);
        RECT rc;
        GetClientRect(h, &rc);
        bool onButton = x >= rc.right - 2 - kButtonWidth;
        // A drop-down list opens and closes from anywhere on the field, the other forms only from
        // the button.
        if (Kind(st) == CBS_DROPDOWNLIST || onButton)
        {
            if (s.dropped)
                CloseUp(h, s, true);
            else
                DropDown(h, s);
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wp)
        {
        case VK_F4:
            if (s.dropped)
                CloseUp(h, s, true);
            else
                DropDown(h, s);
            return 0;
        case VK_UP:
        case VK_LEFT:
            // With an edit part, Left and Right belong to the caret and leave the selection alone.
            if (wp == VK_LEFT && s.edit)
                break;
            MoveSelection(h, s, -1, false);
            return 0;
        case VK_DOWN:
        case VK_RIGHT:
            if (wp == VK_RIGHT && s.edit)
                break;
            MoveSelection(h, s, 1, false);
            return 0;
        case VK_HOME:
            MoveSelection(h, s, -1, true);
            return 0;
        case VK_END:
            MoveSelection(h, s, 1, true);
            return 0;
        // A page is a fixed 8 items, whatever the height of the list.
        case VK_PRIOR:
            MoveSelection(h, s, -8, false);
            return 0;
        case VK_NEXT:
            MoveSelection(h, s, 8, false);
            return 0;
        // Does nothing when the list is closed, as CloseUp returns at once; the same holds for
        // Escape.
        case VK_RETURN:
            CloseUp(h, s, true);
            return 0;
        case VK_ESCAPE:
            CloseUp(h, s, false);
            return 0;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP)
        {
            if (s.dropped)
                CloseUp(h, s, true);
            else
                DropDown(h, s);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_CHAR:
        // Control characters such as Return and Escape also arrive as WM_CHAR and must not start a
        // search. The unsigned cast keeps bytes above 0x7F from comparing as negative.
        if (Kind(st) == CBS_DROPDOWNLIST && (unsigned char)wp >= 0x20)
        {
            char key[2] = {(char)wp, 0};
            int cur = (int)SendMessage(s.list, LB_GETCURSEL, 0, 0);
            // The search starts after the current item and wraps round, so repeating a key walks
            // through its matches. With "Apple", "Apricot" and "Banana" and item 0 selected, "a"
            // goes to 1 and a second "a" back to 0.
            int i = (int)SendMessage(s.list, LB_FINDSTRING, (WPARAM)cur, (LPARAM)key);
            if (i >= 0 && i != cur)
            {
                SendMessage(s.list, LB_SETCURSEL, (WPARAM)i, 0);
                SyncEdit(h, s);
                SelectionMoved(h, s);
            }
        }
        return 0;
    case WM_MOUSEWHEEL:
        // One item for each message, whatever the size of the turn; a positive turn goes up the
        // list.
        if (!s.dropped)
            MoveSelection(h, s, (SHORT)HIWORD(wp) > 0 ? -1 : 1, false);
        return 0;
    case WM_ENABLE:
        if (s.edit)
            EnableWindow(s.edit, (BOOL)wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        if (s.edit)
            return CallWindowProc(s.editProc, s.edit, WM_SETTEXT, wp, lp);
        {
            // Without an edit part the text can only be that of an item, so setting it selects the
            // exact match, searched from the start (-1), or fails with CB_ERR.
            int i = (int)SendMessage(s.list, LB_FINDSTRINGEXACT, (WPARAM)-1, lp);
            if (i < 0)
                return CB_ERR;
            SendMessage(s.list, LB_SETCURSEL, (WPARAM)i, 0);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    {
        if (s.edit)
            return SendMessage(s.edit, msg, wp, lp);
        int cur = (int)SendMessage(s.list, LB_GETCURSEL, 0, 0);
        std::string t = cur >= 0 ? ItemText(s, cur) : std::string();
        if (msg == WM_GETTEXTLENGTH)
            return (LRESULT)t.size();
        char* buf = (char*)lp;
        int max = (int)wp;
        if (!buf || max <= 0)
            return 0;
        // Room is kept for the terminator: "Banana" into a buffer of 4 gives "Ban" and returns 3.
        int n = std::min((int)t.size(), max - 1);
        memcpy(buf, t.data(), (size_t)n);
        buf[n] = 0;
        return n;
    }
    case CB_ADDSTRING:
    {
        // Sorted as the combo's style says now (ModifyStyle may have
        // changed CBS_SORT since the list was made).
        DWORD ls = (DWORD)GetWindowLong(s.list, GWL_STYLE);
        DWORD want = (st & CBS_SORT) ? (ls | LBS_SORT) : (ls & ~(DWORD)LBS_SORT);
        if (want != ls)
            SetWindowLong(s.list, GWL_STYLE, (LONG)want);
        return SendMessage(s.list, LB_ADDSTRING, 0, lp);
    }
    case CB_INSERTSTRING:
        return SendMessage(s.list, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING:
        return SendMessage(s.list, LB_DELETESTRING, wp, 0);
    case CB_RESETCONTENT:
        SendMessage(s.list, LB_RESETCONTENT, 0, 0);
        // The edit does not follow the list by itself, so its text is cleared along with the
        // items.
        if (s.edit)
            CallWindowProc(s.editProc, s.edit, WM_SETTEXT, 0, (LPARAM) "");
        InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return SendMessage(s.list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
        return SendMessage(s.list, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL:
    {
        LRESULT r = SendMessage(s.list, LB_SETCURSEL, wp, 0);
        // Runs for -1 as well, which clears the selection and with it the edit. The parent gets no
        // CBN_SELCHANGE for a selection set by message.
        SyncEdit(h, s);
        return r;
    }
    case CB_GETLBTEXT:
        return SendMessage(s.list, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN:
        return SendMessage(s.list, LB_GETTEXTLEN, wp, 0);
    case CB_GETITEMDATA:
        return SendMessage(s.list, LB_GETITEMDATA, wp, 0);
    case CB_SETITEMDATA:
        return SendMessage(s.list, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING:
        return SendMessage(s.list, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT:
        return SendMessage(s.list, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING:
    {
        LRESULT r = SendMessage(s.list, LB_SELECTSTRING, wp, lp);
        // A failed search leaves the edit's text as it was.
        if (r >= 0)
            SyncEdit(h, s);
        return r;
    }
    case CB_SHOWDROPDOWN:
        if (wp)
            DropDown(h, s);
        else
            CloseUp(h, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped;
    case CB_LIMITTEXT:
        if (s.edit)
            SendMessage(s.edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_SETEDITSEL:
        if (!s.edit)
            return CB_ERR;
        // Start and end are packed as signed 16-bit halves, so a high word of 0xFFFF becomes -1,
        // meaning up to the end of the text.
        SendMessage(s.edit, EM_SETSEL, (WPARAM)(INT_PTR)(SHORT)LOWORD(lp),
                    (LPARAM)(SHORT)HIWORD(lp));
        return TRUE;
    case CB_GETEDITSEL:
        if (!s.edit)
            return CB_ERR;
        return SendMessage(s.edit, EM_GETSEL, wp, lp);
    case CB_SETITEMHEIGHT:
        // Index -1 means the selection field and other values a list row. A height of 20 makes the
        // field 26, and the window follows except in the simple form.
        if ((int)(INT_PTR)wp == -1)
        {
            s.fieldHeight = (int)lp + 6;
            if (Kind(st) != CBS_SIMPLE)
            {
                RECT wr;
                GetWindowRect(h, &wr);
                SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, s.fieldHeight,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        return SendMessage(s.list, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT:
        if ((int)(INT_PTR)wp == -1)
            return s.fieldHeight - 6;
        return SendMessage(s.list, LB_GETITEMHEIGHT, wp, 0);
    case CB_SETDROPPEDWIDTH:
        s.droppedWidth = (int)wp;
        return s.droppedWidth;
    case CB_GETDROPPEDWIDTH:
    {
        RECT wr;
        GetWindowRect(h, &wr);
        return std::max((int)(wr.right - wr.left), s.droppedWidth);
    }
    case CB_GETDROPPEDCONTROLRECT:
    {
        RECT wr;
        GetWindowRect(h, &wr);
        // The window covers only the field, so the bottom is worked out from the full height: a
        // top of 50 and a droppedHeight of 100 give 150.
        wr.bottom = wr.top + s.droppedHeight;
        *(RECT*)lp = wr;
        return TRUE;
    }
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI:
        return 0;
    case CB_GETTOPINDEX:
        return SendMessage(s.list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return SendMessage(s.list, LB_SETTOPINDEX, wp, 0);
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    {
        // The list's owner-draw requests go to the combo's parent as the
        // combo's own.
        if (msg == WM_DRAWITEM)
        {
            auto* dis = (DRAWITEMSTRUCT*)lp;
            dis->CtlType = ODT_COMBOBOX;
            dis->CtlID = (UINT)GetDlgCtrlID(h);
            dis->hwndItem = h;
        }
        else if (msg == WM_MEASUREITEM)
        {
            // This structure has no window handle, so the type and the id are all there is to
            // change.
            auto* mis = (MEASUREITEMSTRUCT*)lp;
            mis->CtlType = ODT_COMBOBOX;
            mis->CtlID = (UINT)GetDlgCtrlID(h);
        }
        else if (msg == WM_DELETEITEM)
        {
            auto* dis = (DELETEITEMSTRUCT*)lp;
            dis->CtlType = ODT_COMBOBOX;
            dis->CtlID = (UINT)GetDlgCtrlID(h);
            dis->hwndItem = h;
        }
        else
        {
            auto* cis = (COMPAREITEMSTRUCT*)lp;
            cis->CtlType = ODT_COMBOBOX;
            cis->CtlID = (UINT)GetDlgCtrlID(h);
            cis->hwndItem = h;
        }
        return SendMessage(GetParent(h), msg, (WPARAM)GetDlgCtrlID(h), lp);
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
        return SendMessage(GetParent(h), msg, wp, lp);
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
HWND DroppedComboList()
{
    // The IsWindow test covers a list that was destroyed while it was still recorded as dropped.
    return g_droppedList && IsWindow(g_droppedList) ? g_droppedList : nullptr;
}

// Has to run before the first combo box is created. WM_CREATE also makes "Edit" and "ComboLBox"
// windows, so those classes must be registered by then too.
void RegisterComboBoxClass()
{
    RegisterControlClass("ComboBox", &ComboProc,
                         CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
}
} // namespace ui
