// The button control ("Button"): push, default push, check box, three-state,
// radio, group box and owner-drawn buttons, with BN_* notifications and the
// BM_* messages as the original sends and answers them.
#include <unordered_map>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
// Runs every window of class "Button" from one window procedure, with each window's state in a map
// keyed by handle and its kind read from the style bits on each message. Mouse clicks, the space
// key and BM_CLICK all end in Click, which changes the check of the auto kinds by sending
// BM_SETCHECK and then tells the parent with WM_COMMAND. Paint draws from the same state and
// changes none of it, so code that alters what shows must also invalidate the window. The dialog
// helpers at the end only send messages to the controls.
struct ButtonState
{
    UINT check = BST_UNCHECKED;
    // Drawn as held down. The space key and BM_SETSTATE set it too, so it does not imply that the
    // mouse is captured.
    bool pushed = false;
    bool focus = false;
    // A mouse press is under way. It stays true while the pointer is dragged outside the button,
    // when pushed is false.
    bool tracking = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
};
// Adding other buttons does not move an entry, so the reference ButtonProc holds stays good across
// nested messages; only erasing that entry ends it.
std::unordered_map<HWND, ButtonState> g_buttons;

// The type bits hold one number, not separate flags, so kinds are compared with == and never
// tested bit by bit.
UINT Kind(HWND h) { return (UINT)GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK; }

// Sends rather than posts, so the parent's handler has finished when this returns. The id goes in
// the low word and the code in the high word: id 7 with BN_CLICKED (0) gives wParam 7.
void Notify(HWND h, UINT code)
{
    HWND p = GetParent(h);
    if (p)
        SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), (LPARAM)h);
}

bool IsRadio(UINT k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsPush(UINT k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_USERBUTTON || k == BS_PUSHBOX; }

void Paint(HWND h, HDC dc, ButtonState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    UINT k = Kind(h);
    DWORD style = (DWORD)GetWindowLong(h, GWL_STYLE);
    bool enabled = IsWindowEnabled(h);
    HWND parent = GetParent(h);
    // The parent draws everything for this kind, so the function leaves before it asks for a brush
    // or selects a font. The structure lives on the stack, which is enough because SendMessage
    // waits for the answer.
    if (k == BS_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = rc;
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        return;
    }
    // The parent may set colours on dc while it answers, so this comes before the grey text
    // colour, which must win for a disabled button. Push buttons are still filled with
    // COLOR_3DFACE; the returned brush serves the other kinds.
    HBRUSH bk = (HBRUSH)SendMessage(parent, IsPush(k) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h);
    if (!bk)
        bk = GetSysColorBrush(COLOR_3DFACE);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    char text[512];
    GetWindowText(h, text, sizeof(text));
    if (IsPush(k))
    {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
        RECT r = rc;
        if (k == BS_DEFPUSHBUTTON || (s.focus && false))
        {
            // The default button's black frame takes the outer pixel, and the edge is then drawn
            // inside it: a 75 by 23 button keeps 73 by 21 for the edge.
            FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
            InflateRect(&r, -1, -1);
        }
        if (s.pushed)
        {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
        }
        else
            DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        // Starts from rc and not from the shrunken r, so the label stays put when a button gains
        // or loses the default frame.
        RECT t = rc;
        if (s.pushed)
            OffsetRect(&t, 1, 1);
        UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        if (style & BS_MULTILINE)
            fmt = DT_CENTER | DT_WORDBREAK;
        DrawText(dc, text, -1, &t, fmt);
        if (s.focus)
        {
            RECT f = rc;
            InflateRect(&f, -4, -4);
            DrawFocusRect(dc, &f);
        }
    }
    else if (k == BS_GROUPBOX)
    {
        // Only the frame and the label: the controls it frames show through.
        ui::SetSurfaceTransparent(h);
        ui::ClearSurface(h);
        SIZE ts{};
        GetTextExtentPoint32(dc, text, (int)strlen(text), &ts);
        RECT frame = rc;
        // Lowers the frame's top line to the middle of the label: with text 16 high it runs 8
        // below the window's top.
        frame.top += ts.cy / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (text[0])
        {
            // Blanks the frame line behind the label with 2 pixels to spare on each side. Text 40
            // wide clears 8 to 52 and is drawn from 10 to 50.
            RECT t{rc.left + 8, rc.top, rc.left + 8 + ts.cx + 4, rc.top + ts.cy};
            FillRect(dc, &t, bk);
            t.left += 2;
            DrawText(dc, text, -1, &t, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        }
    }
    else
    {
        FillRect(dc, &rc, bk);
        int box = 13;
        bool left = !(style & BS_LEFTTEXT);
        // Centres the 13-pixel box vertically: in a control 23 high it starts 5 below the top.
        int top = rc.top + (rc.bottom - rc.top - box) / 2;
        RECT b{left ? rc.left : rc.right - box, top, left ? rc.left + box : rc.right, top + box};
        if (IsRadio(k))
        {
            HBRUSH white = GetSysColorBrush(enabled && !s.pushed ? COLOR_WINDOW : COLOR_3DFACE);
            HGDIOBJ ob = SelectObject(dc, white);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
            HGDIOBJ op = SelectObject(dc, pen);
            Ellipse(dc, b.left, b.top, b.right, b.bottom);
            if (s.check)
            {
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
            }
            // The old pen goes back before DeleteObject, because a pen still selected into a
            // device context must not be deleted.
            SelectObject(dc, op);
            SelectObject(dc, ob);
            DeleteObject(pen);
        }
        else
        {
            FillRect(dc, &b, GetSysColorBrush(enabled && !s.pushed ? COLOR_WINDOW : COLOR_3DFACE));
            RECT e = b;
            DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
            if (s.check)
            {
                HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(s.check == BST_INDETERMINATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
                HGDIOBJ op = SelectObject(dc, pen);
                // Three copies of the same two strokes, each one pixel lower, make a tick three
                // pixels thick.
                for (int i = 0; i < 3; ++i)
                {
                    MoveToEx(dc, b.left + 3, b.top + 5 + i, nullptr);
                    LineTo(dc, b.left + 5, b.top + 7 + i);
                    LineTo(dc, b.left + 10, b.top + 2 + i);
                }
                SelectObject(dc, op);
                DeleteObject(pen);
            }
        }
        RECT t = rc;
        if (left)
            t.left += box + 4;
        else
            t.right -= box + 4;
        UINT fmt = DT_VCENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
        // BS_CENTER consists of the BS_LEFT and BS_RIGHT bits together, so it is compared whole
        // and first; a plain BS_RIGHT test would also match centred text.
        if ((style & BS_CENTER) == BS_CENTER)
            fmt |= DT_CENTER;
        else if (style & BS_RIGHT)
            fmt |= DT_RIGHT;
        DrawText(dc, text, -1, &t, fmt);
        if (s.focus && text[0])
        {
            RECT calc = t;
            // DT_CALCRECT only measures. The focus rectangle is then centred on the control with
            // one pixel of margin: height 23 and text 13 high give 4 to 19.
            DrawText(dc, text, -1, &calc, fmt | DT_CALCRECT);
            int hgt = calc.bottom - calc.top;
            calc.top = rc.top + (rc.bottom - rc.top - hgt) / 2 - 1;
            calc.bottom = calc.top + hgt + 2;
            calc.left -= 1;
            calc.right += 1;
            DrawFocusRect(dc, &calc);
        }
    }
    SelectObject(dc, oldFont);
}

// Clears the other radio buttons in h's group. It walks back to the sibling with WS_GROUP, or to
// the first sibling if none has it, then forward to the next WS_GROUP. With A (WS_GROUP), B, C, D
// (WS_GROUP) and h = B, A and C are cleared and D ends the walk.
void UncheckGroupOthers(HWND h)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // Walk the group around h.
    HWND start = h;
    while (start && !(GetWindowLong(start, GWL_STYLE) & WS_GROUP))
    {
        HWND prev = GetWindow(start, GW_HWNDPREV);
        if (!prev)
            break;
        start = prev;
    }
    for (HWND c = start; c; c = GetWindow(c, GW_HWNDNEXT))
    {
        // The starting window usually carries WS_GROUP itself, so it must not end the walk.
        if (c != start && (GetWindowLong(c, GWL_STYLE) & WS_GROUP))
            break;
        if (c != h && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Only the auto kinds change their own check; for the others the parent decides after the
// notification. BN_CLICKED goes last so that the handler reads the new check.
void Click(HWND h, ButtonState& s)
{
    UINT k = Kind(h);
    if (k == BS_AUTOCHECKBOX)
        SendMessage(h, BM_SETCHECK, s.check ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (k == BS_AUTO3STATE)
        SendMessage(h, BM_SETCHECK, (s.check + 1) % 3, 0);
    else if (k == BS_AUTORADIOBUTTON)
    {
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroupOthers(h);
    }
    Notify(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto it = g_buttons.find(h);
    if (it == g_buttons.end() && msg != WM_NCCREATE && msg != WM_CREATE)
    {
        // A late message for a destroyed window must not create a new entry for its handle.
        if (!IsWindow(h))
            return 0;
        it = g_buttons.emplace(h, ButtonState{}).first;
    }
    ButtonState& s = it != g_buttons.end() ? it->second : g_buttons[h];
    UINT k = Kind(h);
    LRESULT handled;
    if (ui::ControlPaintAndFont(h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        // From here on s refers to an erased entry and must not be used.
        g_buttons.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
        if (k == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPush(k))
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(k))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (k == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_NCHITTEST:
        // Lets the mouse reach the controls that the group box surrounds.
        if (k == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(h, msg, wp, lp);
    case WM_SETTEXT:
    {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        s.focus = true;
        InvalidateRect(h, nullptr, TRUE);
        if (GetWindowLong(h, GWL_STYLE) & BS_NOTIFY)
            Notify(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        // A button that loses the focus while it is held gives up the click
        // (the control the focus left may have taken it back after a failed
        // check).
        if (s.pushed || s.tracking)
        {
            // Both flags are cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes
            // finds nothing left to cancel.
            s.pushed = false;
            s.tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        InvalidateRect(h, nullptr, TRUE);
        if (GetWindowLong(h, GWL_STYLE) & BS_NOTIFY)
            Notify(h, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        // These buttons report the double click and start no press, so the following button-up
        // makes no BN_CLICKED. For the rest the second press counts as an ordinary one, so that
        // fast clicking loses none.
        if (IsRadio(k) || k == BS_OWNERDRAW || (GetWindowLong(h, GWL_STYLE) & BS_NOTIFY))
        {
            Notify(h, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (k == BS_GROUPBOX)
            return 0;
        // Capture and flags are set before SetFocus, because the focus messages run inside that
        // call and WM_KILLFOCUS may cancel the press there.
        SetCapture(h);
        s.tracking = true;
        s.pushed = true;
        if (GetFocus() != h)
            SetFocus(h);
        if (GetFocus() != h && s.tracking)
        {
            // The focus did not come (or went straight back): no click.
            s.tracking = false;
            s.pushed = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && GetCapture() == h)
        {
            RECT rc;
            GetClientRect(h, &rc);
            // With the mouse captured, a point may lie left of or above the window. The SHORT cast
            // keeps the sign: 0xFFFB becomes -5, not 65531.
            POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            bool in = PtInRect(&rc, p);
            if (in != s.pushed)
            {
                s.pushed = in;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking)
        {
            s.tracking = false;
            RECT rc;
            GetClientRect(h, &rc);
            POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            bool in = PtInRect(&rc, p);
            s.pushed = false;
            if (GetCapture() == h)
                ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            // The place of release decides. Click runs after the button is up and the capture is
            // gone, since a BN_CLICKED handler may open a dialog and stay there.
            if (in)
                Click(h, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s.tracking && (HWND)lp != h)
        {
            s.tracking = false;
            s.pushed = false;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && k != BS_GROUPBOX)
        {
            // Key repeat sends more of these while space is held; only the first repaints.
            if (!s.pushed)
            {
                s.pushed = true;
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_KEYUP:
        // Requires a press that began here: a space pressed in another control and released in
        // this one does not click.
        if (wp == VK_SPACE && s.pushed)
        {
            s.pushed = false;
            InvalidateRect(h, nullptr, TRUE);
            Click(h, s);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case BM_GETCHECK:
        return IsCheck(k) || IsRadio(k) ? s.check : 0;
    case BM_SETCHECK:
        if (IsCheck(k) || IsRadio(k))
        {
            UINT v = (UINT)wp;
            // Out-of-range values count as checked, and so does BST_INDETERMINATE on a two-state
            // kind.
            if (v > BST_INDETERMINATE || (v == BST_INDETERMINATE && k != BS_3STATE && k != BS_AUTO3STATE))
                v = BST_CHECKED;
            if (s.check != v)
            {
                s.check = v;
                InvalidateRect(h, nullptr, TRUE);
            }
            // A checked radio button takes the tab stop of its group.
            if (IsRadio(k))
            {
                DWORD st = (DWORD)GetWindowLong(h, GWL_STYLE);
                SetWindowLong(h, GWL_STYLE, (LONG)(v ? (st | WS_TABSTOP) : (st & ~(DWORD)WS_TABSTOP)));
            }
        }
        return 0;
    case BM_GETSTATE:
        // A checked button that is held and has the focus gives 1 | 4 | 8 = 13.
        return (LRESULT)(s.check | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0));
    case BM_SETSTATE:
        if ((wp != 0) != s.pushed)
        {
            s.pushed = wp != 0;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case BM_SETSTYLE:
    {
        DWORD st = (DWORD)GetWindowLong(h, GWL_STYLE);
        // Replaces the type bits alone; alignment, BS_NOTIFY and window styles such as WS_TABSTOP
        // are kept.
        DWORD ns = (st & ~(DWORD)BS_TYPEMASK) | ((DWORD)wp & BS_TYPEMASK);
        if (ns != st)
            SetWindowLong(h, GWL_STYLE, (LONG)ns);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(h))
            Click(h, s);
        return 0;
    case BM_SETIMAGE:
        return ui::ReplaceAndRepaint(h, s.image, (HANDLE)lp);
    case BM_GETIMAGE:
        return (LRESULT)s.image;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterButtonClass()
{
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive. The redraw styles repaint the whole
    // button on a resize, as its layout depends on the size.
    RegisterControlClass("Button", &ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
}
} // namespace ui

BOOL CheckDlgButton(HWND dlg, int id, UINT check)
{
    // BM_SETCHECK answers 0 in every case, so it is GetDlgItem that tells whether the control
    // exists.
    return SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0) == 0 && GetDlgItem(dlg, id);
}

UINT IsDlgButtonChecked(HWND dlg, int id) { return (UINT)SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0); }

// Goes by the id range, not by WS_GROUP, and sends no BN_CLICKED. With 10, 12 and 11, only 11 ends
// up checked; a check outside the range clears them all.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        SendDlgItemMessage(dlg, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
