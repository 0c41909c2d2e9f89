// The list box control ("ListBox"): strings with item data, sorted or in
// order, single, multiple and extended selection, owner-drawn items
// (WM_MEASUREITEM/WM_DRAWITEM), LBN_* notifications with LBS_NOTIFY. A
// combo box's drop-down list is a list box too.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
// One row of a list. The text is filled when HasStrings holds; otherwise the caller's value sits
// in data and the text stays empty.
struct LbItem
{
    std::string text;
    ULONG_PTR data = 0;
    // Used when Multi holds. A single-selection list tells its selected row by comparing the index
    // with ListState::cur.
    bool selected = false;
    // Paint, HitItem and LB_GETITEMRECT use this only under LBS_OWNERDRAWVARIABLE; other lists use
    // ListState::itemHeight for each row.
    int height = 0;
};
// Everything one list window remembers between messages. cur and top are indexes into items, so
// inserting or deleting rows has to adjust them.
struct ListState
{
    std::vector<LbItem> items;
    int cur = -1; // the selection (single) or the caret (multiple)
    // Index of the first row shown. Paint and HitItem both start from it at y = 0, which keeps
    // drawing and hit testing in step.
    int top = 0;
    int anchor = -1;
    int itemHeight = 16;
    HFONT font = nullptr;
    bool focus = false;
    // Set by a press that landed on a row and cleared on release; dragging and the combo's pick
    // message both depend on it.
    bool tracking = false;
    // Follows WM_SETREDRAW and is tested in Insert, so a bulk fill can add rows without
    // invalidating the window for each one.
    bool redraw = true;
};
// State keyed by window. ListBoxProc creates the entry on first use and WM_NCDESTROY erases it.
// References to elements of an unordered_map survive a rehash, so a handler's reference stays
// valid if a nested message adds another list.
std::unordered_map<HWND, ListState> g_lists;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}
bool Multi(DWORD st)
{
    return (st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool OwnerDraw(DWORD st)
{
    return (st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// An owner-drawn list keeps text only with LBS_HASSTRINGS. Without it, the pointer passed as an
// item's string is treated as an opaque value and is not dereferenced here.
bool HasStrings(DWORD st)
{
    return !OwnerDraw(st) || (st & LBS_HASSTRINGS);
}

// A list that carries the combo property reports to that window, others to their parent.
// Notifications, colour, drawing, compare and delete messages go through here, so a dropped list's
// owner receives them.
HWND NotifyTarget(HWND h)
{
    HANDLE combo = GetProp(h, "BrindleComboOwner");
    return combo ? (HWND)combo : GetParent(h);
}

void Notify(HWND h, int code)
{
    // A combo's list reports even without LBS_NOTIFY; a plain list stays silent unless the style
    // is set.
    if (!(Style(h) & LBS_NOTIFY) && !GetProp(h, "BrindleComboOwner"))
        return;
    HWND p = NotifyTarget(h);
    if (p)
        SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), (WORD)code), (LPARAM)h);
}

// Number of whole rows that fit, at least 1 so that paging with the keys still moves. A client
// height of 100 with rows of 16 gives 6. It counts in itemHeight, not in the heights of single
// rows.
int Visible(HWND h, ListState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    return std::max(1, (int)((rc.bottom - rc.top) / std::max(1, s.itemHeight)));
}

// Scrolls by the least amount that shows row i. With top 0 and 5 visible rows, i = 7 gives top 3,
// so rows 3 to 7 show. A negative index, meaning no selection, leaves the scroll position alone.
// The caller invalidates.
void EnsureVisible(HWND h, ListState& s, int i)
{
    if (i < 0)
        return;
    int vis = Visible(h, s);
    if (i < s.top)
        s.top = i;
    else if (i >= s.top + vis)
        s.top = i - vis + 1;
}

// Line height of the font, or 13 when the metrics report none, so the result is positive and can
// serve as a row height.
int FontHeight(HFONT f)
{
    const TEXTMETRIC tm = ui::ControlTextMetrics(nullptr, f);
    return tm.tmHeight > 0 ? (int)tm.tmHeight : 13;
}

// Orders two items, negative when a comes first. Text is compared without case; items without
// strings mean nothing to the list, so the owner decides through WM_COMPAREITEM using their data
// values.
int Compare(HWND h, const LbItem& a, const LbItem& b, int ia, int ib)
{
    DWORD st = Style(h);
    if (HasStrings(st))
        return AsciiCompareNoCase(a.text.c_str(), b.text.c_str());
    COMPAREITEMSTRUCT cis{};
    cis.CtlType = GetProp(h, "BrindleComboOwner") ? ODT_COMBOBOX : ODT_LISTBOX;
    cis.CtlID = (UINT)GetDlgCtrlID(h);
    cis.hwndItem = h;
    cis.itemID1 = (UINT)ia;
    cis.itemData1 = a.data;
    cis.itemID2 = (UINT)ib;
    cis.itemData2 = b.data;
    return (int)SendMessage(NotifyTarget(h), WM_COMPAREITEM, cis.CtlID, (LPARAM)&cis);
}

// Adds one item and returns the index it landed on. A sorted insert works out its own position and
// ignores at; otherwise an index that is negative or past the end appends.
int Insert(HWND h, ListState& s, int at, const char* text, ULONG_PTR data, bool sorted)
{
    DWORD st = Style(h);
    LbItem it;
    // This must come before the sorted search, because Compare reads the new item's text or data.
    if (HasStrings(st))
        it.text = text ? text : "";
    else
        it.data = (ULONG_PTR)text;
    it.height = s.itemHeight;
    if (sorted)
    {
        at = 0;
        // Using <= walks past equal items, so duplicates keep the order they were added in: "b"
        // put into "a", "b", "c" lands at 2. The new item has no index yet and is passed as -1.
        while (at < (int)s.items.size() && Compare(h, s.items[(size_t)at], it, at, -1) <= 0)
            ++at;
    }
    else if (at < 0 || at > (int)s.items.size())
        at = (int)s.items.size();
    if (data && HasStrings(st))
        it.data = data;
    // The owner is asked for the height before the row joins items, with itemHeight as the
    // starting value. An owner that leaves the field untouched gets a row of the default height.
    if (st & LBS_OWNERDRAWVARIABLE)
    {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = (UINT)GetDlgCtrlID(h);
        mis.itemID = (UINT)at;
        mis.itemHeight = (UINT)s.itemHeight;
        mis.itemData = it.data;
        SendMessage(NotifyTarget(h), WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
        it.height = (int)mis.itemHeight;
    }
    s.items.insert(s.items.begin() + at, it);
    // Keeps cur on the same item after the shift: with cur 2, an insert at 1 makes it 3. With no
    // selection, -1 is below any position and stays.
    if (s.cur >= at)
        ++s.cur;
    if (s.redraw)
        InvalidateRect(h, nullptr, TRUE);
    return at;
}

// Lets the owner free what it attached to an item. It reads the item by index, so callers run it
// before they erase or clear. Lists that aren't owner-drawn send it only for items with nonzero
// data.
void DeleteItemNotify(HWND h, ListState& s, int i)
{
    DWORD st = Style(h);
    if (OwnerDraw(st) || s.items[(size_t)i].data)
    {
        DELETEITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemID = (UINT)i;
        dis.hwndItem = h;
        dis.itemData = s.items[(size_t)i].data;
        SendMessage(NotifyTarget(h), WM_DELETEITEM, dis.CtlID, (LPARAM)&dis);
    }
}

// Draws from the top row down until the client area is full. Row heights must be chosen as in
// HitItem, or clicks would select a different row from the one seen.
void Paint(HWND h, HDC dc, ListState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    DWORD st = Style(h);
    HWND parent = NotifyTarget(h);
    // The target may set the text colour on this DC while answering, so the colour is read back
    // only after the call.
    HBRUSH bk = (HBRUSH)SendMessage(parent, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)h);
    if (!bk)
        bk = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &rc, bk);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    COLORREF normal = GetTextColor(dc);
    int y = 0;
    for (int i = s.top; i < (int)s.items.size() && y < rc.bottom; ++i)
    {
        const LbItem& it = s.items[(size_t)i];
        int ih = (st & LBS_OWNERDRAWVARIABLE) ? it.height : s.itemHeight;
        RECT r{0, y, rc.right, y + ih};
        // With multiple selection cur is merely the caret, so the highlight comes from the item's
        // own flag.
        bool sel = Multi(st) ? it.selected : i == s.cur;
        if (OwnerDraw(st))
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = (UINT)GetDlgCtrlID(h);
            dis.itemID = (UINT)i;
            dis.itemAction = ODA_DRAWENTIRE;
            // The focus bit follows cur and the selected bit follows sel, so in a
            // multiple-selection list the caret row can have focus without being selected.
            dis.itemState = (sel ? ODS_SELECTED : 0) | (s.focus && i == s.cur ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = it.data;
            SendMessage(parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        }
        else
        {
            if (sel)
            {
                FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            else
                SetTextColor(dc, IsWindowEnabled(h) ? normal : GetSysColor(COLOR_GRAYTEXT));
            RECT t = r;
            t.left += 2;
            DrawText(dc, it.text.c_str(), (int)it.text.size(), &t,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                         ((st & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
            if (s.focus && i == s.cur)
                DrawFocusRect(dc, &r);
        }
        y += ih;
    }
    // The font goes back out of the DC because the list does not own the DC and the selected font
    // must be free to be deleted.
    SelectObject(dc, oldFont);
}

// Returns the row at client coordinate y, or -1 above the first row or below the last. With top 2
// and rows of 16, y = 20 falls in the second row shown, index 3.
int HitItem(HWND h, ListState& s, int y)
{
    DWORD st = Style(h);
    int yy = 0;
    for (int i = s.top; i < (int)s.items.size(); ++i)
    {
        int ih = (st & LBS_OWNERDRAWVARIABLE) ? s.items[(size_t)i].height : s.itemHeight;
        if (y >= yy && y < yy + ih)
            return i;
        yy += ih;
    }
    return -1;
}

// Moves the selection of a single-selection list, with -1 clearing it. User input passes notify as
// true, while LB_SETCURSEL and LB_SELECTSTRING pass false, so a program's own change sends no
// LBN_SELCHANGE.
void SelectSingle(HWND h, ListState& s, int i, bool notify)
{
    // Stops repeated notifications while the mouse is dragged within one row.
    if (i == s.cur)
        return;
    s.cur = i;
    EnsureVisible(h, s, i);
    InvalidateRect(h, nullptr, TRUE);
    if (notify)
        Notify(h, LBN_SELCHANGE);
}

// Searches circularly from the row after start, reaching start itself last. With n = 4 and start =
// 2 the order is 3, 0, 1, 2. Text matches whole or by prefix, without case; LB_ERR means no match,
// an empty list or null text.
int Find(ListState& s, int start, const char* text, bool exact, bool hasStrings)
{
    int n = (int)s.items.size();
    if (!n || !text)
        return LB_ERR;
    size_t len = strlen(text);
    for (int k = 1; k <= n; ++k)
    {
        int i = (start + k) % n;
        // A start outside the list, such as -1, searches from row 0 to the end.
        if (start < 0 || start >= n)
            i = k - 1;
        const LbItem& it = s.items[(size_t)i];
        // Without strings the argument is itself the value sought, so it is compared with the item
        // data.
        if (!hasStrings)
        {
            if (it.data == (ULONG_PTR)text)
                return i;
            continue;
        }
        if (exact ? AsciiCompareNoCase(it.text.c_str(), text) == 0
                  : (it.text.size() >= len &&
                     AsciiCompareNoCase(it.text.substr(0, len).c_str(), text) == 0))
            return i;
    }
    return LB_ERR;
}

// Serves both registered classes. Each call fetches the window's state, lets the shared paint and
// font helper take its messages, then handles the rest. n is the count on entry, so a handler that
// changes items must use the vector's size afterwards.
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListState& s = g_lists[h];
    DWORD st = Style(h);
    int n = (int)s.items.size();
    // Items that are not drawn by the owner are as high as the font's line.
    if (msg == WM_SETFONT && !(st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
        s.itemHeight = FontHeight((HFONT)wp) + 1;
    LRESULT handled = 0;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_CREATE:
    {
        s.itemHeight = FontHeight(nullptr) + 1;
        if (st & LBS_OWNERDRAWFIXED)
        {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_LISTBOX;
            mis.CtlID = (UINT)GetDlgCtrlID(h);
            mis.itemHeight = (UINT)s.itemHeight;
            SendMessage(GetParent(h), WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
            // A zero answer keeps the height derived from the font; Visible divides by this value
            // and Paint advances by it.
            if (mis.itemHeight)
                s.itemHeight = (int)mis.itemHeight;
        }
        return 0;
    }
    // The owner is told of each item while the window and its state still exist. The erase comes
    // last because s refers to the erased entry and must not be used after it.
    case WM_NCDESTROY:
        for (int i = 0; i < n; ++i)
            DeleteItemNotify(h, s, i);
        g_lists.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        // A combo box's dropped list never takes the activation (or the
        // focus) from the combo.
        if (GetProp(h, "BrindleComboOwner"))
            return MA_NOACTIVATE;
        return DefWindowProc(h, msg, wp, lp);
    case WM_SETREDRAW:
        s.redraw = wp != 0;
        if (wp)
            InvalidateRect(h, nullptr, TRUE);
        return DefWindowProc(h, msg, wp, lp);
    case WM_SETFOCUS:
        s.focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        // A combo's dropped list leaves the focus where it is, in line with WM_MOUSEACTIVATE.
        if (GetFocus() != h && !GetProp(h, "BrindleComboOwner"))
            SetFocus(h);
        // The cast to SHORT keeps the sign: a captured mouse can be above the client area, where y
        // = -5 would otherwise read as 65531.
        int i = HitItem(h, s, (SHORT)HIWORD(lp));
        // A double click reports and returns before selection and capture, so the release after it
        // finds tracking off.
        if (msg == WM_LBUTTONDBLCLK)
        {
            if (i >= 0)
                Notify(h, LBN_DBLCLK);
            return 0;
        }
        if (i < 0)
            return 0;
        if (st & LBS_NOSEL)
            return 0;
        if (Multi(st))
        {
            bool ctrl = (wp & MK_CONTROL) != 0;
            // LBS_MULTIPLESEL toggles on a plain click. LBS_EXTENDEDSEL toggles only with Ctrl; a
            // plain click there leaves the clicked row as the sole selection.
            if ((st & LBS_MULTIPLESEL) || ctrl)
                s.items[(size_t)i].selected = !s.items[(size_t)i].selected;
            else
            {
                for (auto& it : s.items)
                    it.selected = false;
                s.items[(size_t)i].selected = true;
            }
            s.cur = i;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, LBN_SELCHANGE);
        }
        else
            SelectSingle(h, s, i, true);
        // Capture brings the release here even if the button goes up outside the window, so
        // tracking gets cleared.
        s.tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.tracking && !Multi(st) && GetCapture() == h)
        {
            int i = HitItem(h, s, (SHORT)HIWORD(lp));
            // Outside the rows HitItem gives -1 and the last selection stays, so a drag off the
            // list does not clear it.
            if (i >= 0)
                SelectSingle(h, s, i, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking)
        {
            s.tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
            // Sent last, after capture is released. It goes out only when the press had hit a row,
            // since tracking is set nowhere else.
            if (HANDLE combo = GetProp(h, "BrindleComboOwner"))
                SendMessage((HWND)combo, WM_USER + 0x7F0, 0, 0); // the pick is made
        }
        return 0;
    case WM_MOUSEWHEEL:
    {
        int d = (SHORT)HIWORD(wp) > 0 ? -3 : 3;
        // Limits scrolling so that the last page stays full: with 10 rows and 4 visible, top ends
        // at 6, and one step down from 5 moves by 1. A list shorter than the window stays at 0.
        s.top = std::clamp(s.top + d, 0, std::max(0, n - Visible(h, s)));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN:
    {
        if (!n)
            return 0;
        // With nothing selected this is -1, and the clamps below turn both Up and Down into row 0.
        int i = s.cur;
        switch (wp)
        {
        case VK_UP:
            i = std::max(0, i - 1);
            break;
        case VK_DOWN:
            i = std::min(n - 1, i + 1);
            break;
        case VK_HOME:
            i = 0;
            break;
        case VK_END:
            i = n - 1;
            break;
        case VK_PRIOR:
            i = std::max(0, i - Visible(h, s));
            break;
        case VK_NEXT:
            i = std::min(n - 1, i + Visible(h, s));
            break;
        case VK_SPACE:
            if (Multi(st) && s.cur >= 0)
            {
                s.items[(size_t)s.cur].selected = !s.items[(size_t)s.cur].selected;
                InvalidateRect(h, nullptr, TRUE);
                Notify(h, LBN_SELCHANGE);
            }
            return 0;
        default:
            return 0;
        }
        if (Multi(st))
        {
            s.cur = i;
            // With LBS_EXTENDEDSEL the selection follows the caret. With LBS_MULTIPLESEL alone,
            // arrow keys move only the caret and Space toggles the row under it.
            if (st & LBS_EXTENDEDSEL)
            {
                for (auto& it : s.items)
                    it.selected = false;
                s.items[(size_t)i].selected = true;
                Notify(h, LBN_SELCHANGE);
            }
            EnsureVisible(h, s, i);
            InvalidateRect(h, nullptr, TRUE);
        }
        else
            SelectSingle(h, s, i, true);
        return 0;
    }
    case WM_CHAR:
    {
        // The next item whose text starts with the letter typed.
        char key[2] = {(char)wp, 0};
        if ((unsigned char)wp < 0x20 || !HasStrings(st))
            return 0;
        // The search begins after the current row, so typing the same letter again steps through
        // the matching rows and wraps round.
        int i = Find(s, s.cur, key, false, true);
        if (i >= 0 && !Multi(st))
            SelectSingle(h, s, i, true);
        return 0;
    }
    case LB_ADDSTRING:
        return Insert(h, s, -1, (const char*)lp, 0, (st & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        return Insert(h, s, (int)(INT_PTR)wp, (const char*)lp, 0, false);
    case LB_DELETESTRING:
    {
        int i = (int)wp;
        if (i < 0 || i >= n)
            return LB_ERR;
        // The owner must hear of the item before the erase, while its index and data still match.
        DeleteItemNotify(h, s, i);
        s.items.erase(s.items.begin() + i);
        // Deleting the selected row leaves a single-selection list with no selection, while a
        // caret moves to the row that takes its place, or to the new last row. Deleting row 1 with
        // cur 3 makes cur 2.
        if (s.cur == i)
            s.cur = Multi(st) ? std::min(i, (int)s.items.size() - 1) : -1;
        else if (s.cur > i)
            --s.cur;
        s.top = std::min(s.top, std::max(0, (int)s.items.size() - 1));
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)s.items.size();
    }
    case LB_RESETCONTENT:
        for (int i = 0; i < n; ++i)
            DeleteItemNotify(h, s, i);
        s.items.clear();
        s.cur = -1;
        s.top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return n;
    case LB_GETCURSEL:
        if (Multi(st))
            return s.cur;
        return s.cur;
    case LB_SETCURSEL:
    {
        int i = (int)(INT_PTR)wp;
        if (Multi(st))
            return LB_ERR;
        // An index outside the list clears the selection and reports LB_ERR. Passing -1 clears it
        // on purpose and also returns LB_ERR, so that result alone does not mean failure.
        if (i < -1 || i >= n)
        {
            SelectSingle(h, s, -1, false);
            return LB_ERR;
        }
        SelectSingle(h, s, i, false);
        return i < 0 ? LB_ERR : i;
    }
    case LB_GETSEL:
    {
        int i = (int)wp;
        if (i < 0 || i >= n)
            return LB_ERR;
        return Multi(st) ? s.items[(size_t)i].selected : i == s.cur;
    }
    case LB_SETSEL:
    {
        if (!Multi(st))
            return LB_ERR;
        int i = (int)lp;
        // Here lParam is the row and wParam the new state; row -1 applies the state to the whole
        // list.
        if (i == -1)
            for (auto& it : s.items)
                it.selected = wp != 0;
        else if (i >= 0 && i < n)
            s.items[(size_t)i].selected = wp != 0;
        else
            return LB_ERR;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSELCOUNT:
        if (!Multi(st))
            return LB_ERR;
        return std::count_if(s.items.begin(), s.items.end(),
                             [](const LbItem& it) { return it.selected; });
    case LB_GETSELITEMS:
    {
        if (!Multi(st))
            return LB_ERR;
        int max = (int)wp, k = 0;
        int* out = (int*)lp;
        // Stops at the capacity the caller gave, so no more than max indexes are written, in
        // ascending order.
        for (int i = 0; i < n && k < max; ++i)
            if (s.items[(size_t)i].selected)
                out[k++] = i;
        return k;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX:
    {
        if (!Multi(st))
            return LB_ERR;
        // LB_SELITEMRANGE packs both ends into lParam and takes the state from wParam. The EX form
        // passes one end in each parameter, and their order gives the state: 2 to 5 selects, 5 to
        // 2 deselects the same four rows.
        int a = msg == LB_SELITEMRANGE ? LOWORD(lp) : (int)wp,
            b = msg == LB_SELITEMRANGE ? HIWORD(lp) : (int)lp;
        bool on = msg == LB_SELITEMRANGE ? wp != 0 : a <= b;
        // Both ends are included, and parts of the range outside the list are skipped without an
        // error.
        for (int i = std::min(a, b); i <= std::max(a, b) && i < n; ++i)
            if (i >= 0)
                s.items[(size_t)i].selected = on;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETTEXT:
    {
        int i = (int)wp;
        if (i < 0 || i >= n)
            return LB_ERR;
        if (!HasStrings(st))
        {
            *(ULONG_PTR*)lp = s.items[(size_t)i].data;
            return sizeof(ULONG_PTR);
        }
        const std::string& t = s.items[(size_t)i].text;
        // The terminator is copied too, so the caller's buffer needs one byte more than
        // LB_GETTEXTLEN reports.
        memcpy((char*)lp, t.c_str(), t.size() + 1);
        return (LRESULT)t.size();
    }
    case LB_GETTEXTLEN:
    {
        int i = (int)wp;
        if (i < 0 || i >= n)
            return LB_ERR;
        return HasStrings(st) ? (LRESULT)s.items[(size_t)i].text.size()
                              : (LRESULT)sizeof(ULONG_PTR);
    }
    case LB_GETITEMDATA:
    {
        int i = (int)wp;
        if (i < 0 || i >= n)
            return LB_ERR;
        return (LRESULT)s.items[(size_t)i].data;
    }
    case LB_SETITEMDATA:
    {
        int i = (int)wp;
        if (i < 0 || i >= n)
            return LB_ERR;
        s.items[(size_t)i].data = (ULONG_PTR)lp;
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(s, (int)(INT_PTR)wp, (const char*)lp, msg == LB_FINDSTRINGEXACT,
                    HasStrings(st));
    case LB_SELECTSTRING:
    {
        int i = Find(s, (int)(INT_PTR)wp, (const char*)lp, false, HasStrings(st));
        // With multiple selection the matching index is still returned, but nothing is selected.
        if (i >= 0 && !Multi(st))
            SelectSingle(h, s, i, false);
        return i;
    }
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // An empty list accepts index 0, since the limit is at least 1.
        if ((int)wp < 0 || (int)wp >= std::max(1, n))
            return LB_ERR;
        // The list scrolls until the item is at the top or the last item is
        // at the bottom, whichever comes first.
        s.top = std::min((int)wp, std::max(0, n - Visible(h, s)));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT:
        // An index outside the list falls through to the common height, as it does for lists
        // without variable rows.
        if ((st & LBS_OWNERDRAWVARIABLE) && (int)wp >= 0 && (int)wp < n)
            return s.items[(size_t)wp].height;
        return s.itemHeight;
    case LB_SETITEMHEIGHT:
        if ((st & LBS_OWNERDRAWVARIABLE) && (int)wp >= 0 && (int)wp < n)
            s.items[(size_t)wp].height = LOWORD(lp);
        else
            s.itemHeight = std::max(1, (int)LOWORD(lp));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMRECT:
    {
        int i = (int)wp;
        // Index 0 is accepted in an empty list and yields the rectangle a first row would have.
        if (i < 0 || i >= std::max(1, n))
            return LB_ERR;
        RECT rc;
        GetClientRect(h, &rc);
        int y = 0;
        // Positions are relative to the top row. With top 2 and rows of 16, row 4 starts at 32 and
        // row 0, scrolled off above, at -32.
        for (int k = s.top; k < i; ++k)
            y += (st & LBS_OWNERDRAWVARIABLE) ? s.items[(size_t)k].height : s.itemHeight;
        if (i < s.top)
            y = -(s.top - i) * s.itemHeight;
        int ih = (st & LBS_OWNERDRAWVARIABLE) && i < n ? s.items[(size_t)i].height : s.itemHeight;
        *(RECT*)lp = RECT{0, y, rc.right, y + ih};
        return 0;
    }
    case LB_ITEMFROMPOINT:
    {
        int i = HitItem(h, s, (SHORT)HIWORD(lp));
        // The high word is 1 when the point is on no row, and the low word then holds the last
        // index, or 0 for an empty list.
        return i < 0 ? MAKELONG(std::max(0, n - 1), 1) : MAKELONG(i, 0);
    }
    // Moves cur without a notification or scrolling. An index outside the list is ignored, which
    // keeps cur valid for the handlers that index with it.
    case LB_SETCARETINDEX:
        if ((int)wp >= 0 && (int)wp < n)
        {
            s.cur = (int)wp;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case LB_GETCARETINDEX:
        return s.cur;
    case LB_SETANCHORINDEX:
        s.anchor = (int)wp;
        return 0;
    case LB_GETANCHORINDEX:
        return s.anchor;
    case LB_SETHORIZONTALEXTENT:
    case LB_SETCOLUMNWIDTH:
    case LB_SETTABSTOPS:
        return TRUE;
    case LB_GETHORIZONTALEXTENT:
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterListBoxClass()
{
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. Both class names share one
    // procedure, which tells a combo's list apart by the window property, not by the class.
    RegisterControlClass("ListBox", &ListBoxProc, CS_DBLCLKS | CS_PARENTDC);
    RegisterControlClass("ComboLBox", &ListBoxProc, CS_DBLCLKS | CS_SAVEBITS);
}
} // namespace ui
