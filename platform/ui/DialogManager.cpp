// Dialog windows: creation from templates, the dialog class procedure,
// modal loops, focus and default-button handling, keyboard navigation.
#include "platform/ui/DialogManager.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <vector>
#include <mutex>
#include <unordered_map>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
// Creates dialog windows from templates, runs modal ones in a message loop, and moves the focus
// and the default button by keyboard. CreateDialogIndirectParam makes the window, registers a
// DlgInfo for it in g_dlgs, adds the controls, sends WM_INITDIALOG and shows the result.
// DefDlgProc offers a message to the dialog's own procedure first and applies its defaults after.
// EndDialog marks the record, which the loop in DialogBoxIndirectParam watches, and
// IsDialogMessage turns keys into focus moves, commands and clicks. WM_NCDESTROY erases the
// record, so a pointer to it is good only while the window lives.
struct DlgInfo
{
    DLGPROC proc = nullptr;
    // What the sender gets when the dialog procedure returns nonzero for an ordinary message;
    // reset to 0 before each call of the procedure.
    LRESULT msgResult = 0;
    UINT defId = IDOK;
    // The control to focus when the dialog is activated again, noted on deactivation and after
    // WM_INITDIALOG.
    HWND savedFocus = nullptr;
    HFONT font = nullptr;
    // Set only for a font made for this dialog; a stock font must not be deleted with it.
    bool ownFont = false;
    int cxChar = 6, cyChar = 13; // base units of the dialog font
    // The modal loop runs until this is set. It can be true before the loop starts, when
    // WM_INITDIALOG has called EndDialog.
    bool ended = false;
    INT_PTR result = 0;
    bool modal = false;
};
// Recursive, because WM_NCDESTROY holds it across DefWindowProc, and messages handled there on the
// same thread may come back to Info.
std::recursive_mutex g_dlgLock;
std::unordered_map<HWND, DlgInfo> g_dlgs;

// The lock covers the lookup, not the use of the result. The address survives the creation of
// other dialogs, as unordered_map never moves its elements, but not the erase in WM_NCDESTROY.
DlgInfo* Info(HWND h)
{
    std::lock_guard<std::recursive_mutex> g(g_dlgLock);
    auto it = g_dlgs.find(h);
    return it == g_dlgs.end() ? nullptr : &it->second;
}

UINT DlgCode(HWND h, const MSG* m = nullptr)
{
    return h ? (UINT)SendMessage(h, WM_GETDLGCODE, m ? m->wParam : 0, (LPARAM)m) : 0;
}

// A control the keys can reach: its own style is visible and enabled (a
// dialog still hidden has its tab stops all the same).
bool Navigable(HWND c)
{
    DWORD style = (DWORD)GetWindowLong(c, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The default push button follows the focus among push buttons and goes
// back to the dialog's default one elsewhere.
void CheckDefaultButton(HWND dlg, HWND oldFocus, HWND newFocus)
{
    DlgInfo* di = Info(dlg);
    if (!di)
        return;
    UINT newCode = DlgCode(newFocus);
    UINT oldCode = DlgCode(oldFocus);
    HWND defCtl = GetDlgItem(dlg, (int)di->defId);
    // Say OK is the dialog's default. Moving from an edit to a Help button makes OK plain and Help
    // the default; moving on to another edit makes Help plain and gives the style back to OK.
    // defId stays OK throughout, since only the button styles change.
    if (newCode & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON))
    {
        if (oldFocus != newFocus && (oldCode & DLGC_DEFPUSHBUTTON))
            SendMessage(oldFocus, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if (defCtl && defCtl != newFocus && (DlgCode(defCtl) & DLGC_DEFPUSHBUTTON))
            SendMessage(defCtl, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (newCode & DLGC_UNDEFPUSHBUTTON)
            SendMessage(newFocus, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    else
    {
        if ((oldCode & DLGC_DEFPUSHBUTTON) && oldFocus != defCtl)
            SendMessage(oldFocus, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (defCtl && (DlgCode(defCtl) & DLGC_UNDEFPUSHBUTTON))
            SendMessage(defCtl, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void DlgSetFocus(HWND dlg, HWND ctl)
{
    HWND old = GetFocus();
    // An edit's whole text is selected, so that typing after a move into it replaces the content.
    if (DlgCode(ctl) & DLGC_HASSETSEL)
        SendMessage(ctl, EM_SETSEL, 0, -1);
    SetFocus(ctl);
    CheckDefaultButton(dlg, old, ctl);
}

HWND FirstTabItem(HWND dlg)
{
    return GetNextDlgTabItem(dlg, nullptr, FALSE);
}

// The mnemonic of a control's text: the character after a single '&'
// (lower-cased), 0 when none; SS_NOPREFIX statics have none.
char Mnemonic(HWND c)
{
    char cls[16] = {};
    GetClassName(c, cls, sizeof(cls));
    if (!strcasecmp(cls, "Static") && (GetWindowLong(c, GWL_STYLE) & SS_NOPREFIX))
        return 0;
    char text[256] = {};
    GetWindowText(c, text, sizeof(text));
    for (int i = 0; text[i]; ++i)
    {
        // A double-byte character is skipped whole, so its second byte is never read as a
        // character of its own.
        if (IsDBCSLeadByte((BYTE)text[i]) && text[i + 1])
        {
            ++i;
            continue;
        }
        if (text[i] != '&')
            continue;
        // "&&" draws one ampersand and marks nothing: "R&&D &Save" gives 's'.
        if (text[i + 1] == '&')
        {
            ++i;
            continue;
        }
        unsigned char m = (unsigned char)text[i + 1];
        return m && m < 0x80 ? (char)tolower(m) : 0;
    }
    return 0;
}

// The control a static or group box labels: the next sibling that can take
// the focus.
HWND LabelTarget(HWND dlg, HWND label)
{
    for (HWND c = GetWindow(label, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT))
    {
        if (!Navigable(c))
            continue;
        if (DlgCode(c) & DLGC_STATIC)
            continue;
        return GetParent(c) == dlg || IsChild(dlg, c) ? c : nullptr;
    }
    return nullptr;
}

// Alt+letter, or the letter alone where the focus takes no characters:
// the control whose text has that mnemonic gets the focus (a label gives it
// to the control after it) and a button is clicked. When several controls
// share the letter, each press moves the focus on to the next of them and
// nothing is clicked. TRUE when a control had the letter.
bool DoMnemonic(HWND dlg, char ch)
{
    ch = (char)tolower((unsigned char)ch);
    // Descendants at any depth take part, not only direct children, so controls of child dialogs
    // are found too.
    std::vector<HWND> all;
    EnumChildWindows(
        dlg,
        [](HWND c, LPARAM p) -> BOOL
        {
            ((std::vector<HWND>*)p)->push_back(c);
            return TRUE;
        },
        (LPARAM)&all);
    std::vector<HWND> hits;
    for (HWND c : all)
        if (Navigable(c) && Mnemonic(c) == ch)
            hits.push_back(c);
    if (hits.empty())
        return false;
    HWND focus = GetFocus();
    // Start after the control that has the focus (or the one it labels).
    size_t start = 0;
    // start ends one past the hit that has the focus, and the modulo below wraps it: with three
    // hits and the focus on the third, start is 3 and the first is next. With no hit focused it
    // stays 0.
    for (size_t i = 0; i < hits.size(); ++i)
    {
        HWND target = (DlgCode(hits[i]) & DLGC_STATIC) ? LabelTarget(dlg, hits[i]) : hits[i];
        if (target && target == focus)
            start = i + 1;
    }
    HWND c = hits[start % hits.size()];
    UINT code = DlgCode(c);
    if (code & DLGC_STATIC)
    {
        HWND target = LabelTarget(dlg, c);
        if (target)
            DlgSetFocus(dlg, target);
        return true;
    }
    if (hits.size() > 1)
    {
        DlgSetFocus(dlg, c);
        return true;
    }
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    {
        // A push button is pressed where it is; the focus stays.
        SendMessage(c, BM_CLICK, 0, 0);
        return true;
    }
    if (code & DLGC_BUTTON)
    {
        // Check boxes and radio buttons, unlike push buttons, take the focus along with the click.
        DlgSetFocus(dlg, c);
        SendMessage(c, BM_CLICK, 0, 0);
        return true;
    }
    DlgSetFocus(dlg, c);
    return true;
}

// Moves the default role to another id. The old button is made plain first; the new one gets the
// style only when no other push button has the focus, since ENTER presses a focused push button.
// The id is stored even when no control has it.
void SetDefId(HWND dlg, UINT id)
{
    DlgInfo* di = Info(dlg);
    if (!di)
        return;
    HWND oldCtl = GetDlgItem(dlg, (int)di->defId);
    if (oldCtl && (DlgCode(oldCtl) & DLGC_DEFPUSHBUTTON))
        SendMessage(oldCtl, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    di->defId = id;
    HWND newCtl = GetDlgItem(dlg, (int)id);
    HWND focus = GetFocus();
    bool focusIsButton = focus && IsChild(dlg, focus) &&
                         (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) &&
                         focus != newCtl;
    if (newCtl && !focusIsButton && (DlgCode(newCtl) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(newCtl, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}
} // namespace

LRESULT CALLBACK DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    DlgInfo* di = Info(h);
    if (di && di->proc)
    {
        di->msgResult = 0;
        INT_PTR r = di->proc(h, msg, wp, lp);
        // The procedure may have destroyed the dialog, and its DlgInfo with it, so the pointer is
        // fetched anew.
        di = Info(h);
        if (r)
        {
            // For these messages the procedure's return value is itself the answer, such as a
            // brush or the order of two items. For the others nonzero means only that the message
            // was handled, and msgResult is returned.
            switch (msg)
            {
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_COMPAREITEM:
            case WM_QUERYDRAGICON:
            case WM_INITDIALOG:
                return r;
            }
            return di ? di->msgResult : 0;
        }
        if (!IsWindow(h))
            return 0;
    }
    switch (msg)
    {
    case WM_ERASEBKGND:
    {
        // The dialog asks itself for its background brush, so a procedure or subclass that answers
        // WM_CTLCOLORDLG sets the colour.
        HBRUSH b = (HBRUSH)SendMessage(h, WM_CTLCOLORDLG, wp, (LPARAM)h);
        if (!b)
            b = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClientRect(h, &r);
        FillRect((HDC)wp, &r, b);
        return 1;
    }
    case WM_SETFONT:
        if (di)
            di->font = (HFONT)wp;
        return 0;
    case WM_GETFONT:
        return di ? (LRESULT)di->font : 0;
    case WM_CLOSE:
    {
        HWND cancel = GetDlgItem(h, IDCANCEL);
        // Closing acts as Cancel through a posted command, so a disabled Cancel button blocks it.
        // A dialog without that button still gets the command.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        return 0;
    }
    case WM_NEXTDLGCTL:
    {
        HWND target;
        // With a nonzero low word in lp, wp is the target window; otherwise wp is a direction,
        // nonzero for backwards from the focus.
        if (LOWORD(lp))
            target = (HWND)wp;
        else
        {
            HWND focus = GetFocus();
            // A focus outside this dialog is no starting point; null makes the search begin at the
            // first or last control.
            if (focus && !IsChild(h, focus))
                focus = nullptr;
            target = GetNextDlgTabItem(h, focus, wp != 0);
        }
        if (target && IsChild(h, target))
            DlgSetFocus(h, target);
        return 0;
    }
    case DM_GETDEFID:
        if (di && di->defId)
            return MAKELONG(di->defId, DC_HASDEFID);
        return 0;
    case DM_SETDEFID:
        SetDefId(h, (UINT)wp);
        return TRUE;
    case WM_ACTIVATE:
        if (!di)
            break;
        // The focus is noted on the way out and given back on the way in, so switching windows
        // keeps the user's place. The saved handle is tested first, as the control may have been
        // destroyed meanwhile.
        if (LOWORD(wp) == WA_INACTIVE)
        {
            HWND f = GetFocus();
            if (f && IsChild(h, f))
                di->savedFocus = f;
        }
        else
        {
            HWND f = di->savedFocus && IsWindow(di->savedFocus) && IsChild(h, di->savedFocus)
                         ? di->savedFocus
                         : FirstTabItem(h);
            if (f)
                SetFocus(f);
            else
                SetFocus(h);
        }
        return 0;
    case WM_SETFOCUS:
        if (di)
        {
            HWND f = di->savedFocus && IsWindow(di->savedFocus) && IsChild(h, di->savedFocus)
                         ? di->savedFocus
                         : FirstTabItem(h);
            if (f)
                DlgSetFocus(h, f);
        }
        return 0;
    case WM_SHOWWINDOW:
        if (wp && di && !(GetFocus() && IsChild(h, GetFocus())))
        {
            HWND f = di->savedFocus && IsWindow(di->savedFocus) ? di->savedFocus : nullptr;
            if (f)
                SetFocus(f);
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
    {
        std::lock_guard<std::recursive_mutex> g(g_dlgLock);
        auto it = g_dlgs.find(h);
        if (it != g_dlgs.end())
        {
            if (it->second.ownFont && it->second.font)
                DeleteObject(it->second.font);
            g_dlgs.erase(it);
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_ENTERMENULOOP:
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        return DefWindowProc(h, msg, wp, lp);
    }
    return DefWindowProc(h, msg, wp, lp);
}

namespace ui
{
void RegisterDialogClass()
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "#32770";
    RegisterClassInternal(wc);
}
} // namespace ui

static HFONT MakeDialogFont(const DialogTemplate* t, bool* own)
{
    *own = false;
    if (t->fontFace.empty())
        return (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTA lf{};
    // Points become pixels at 96 dots per inch: 9 points give 9 * 96 / 72 = 12. The minus sign
    // asks for that character height rather than a cell height.
    lf.lfHeight = -MulDiv(t->fontSize ? t->fontSize : 9, 96, 72);
    lf.lfWeight = t->fontWeight ? t->fontWeight : 400;
    lf.lfItalic = t->fontItalic ? 1 : 0;
    lf.lfCharSet = (BYTE)t->fontCharset;
    strncpy(lf.lfFaceName, t->fontFace.c_str(), sizeof(lf.lfFaceName) - 1);
    HFONT f = CreateFontIndirect(&lf);
    if (!f)
        return (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    *own = true;
    return f;
}

// The dialog base units of a font: the average width of the Latin letters
// and the font height, as the original measures them.
static void BaseUnits(HFONT font, int* cx, int* cy)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetrics(dc, &tm);
    SIZE s{};
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // All 52 letters are measured, and the average is rounded: a run of 338 pixels gives 338 / 26
    // = 13 and (13 + 1) / 2 = 7, from an average of 6.5.
    GetTextExtentPoint32(dc, letters, 52, &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    *cx = s.cx > 0 ? (int)((s.cx / 26 + 1) / 2) : 6;
    *cy = tm.tmHeight > 0 ? (int)tm.tmHeight : 13;
}

BOOL MapDialogRect(HWND dlg, LPRECT r)
{
    DlgInfo* di = Info(dlg);
    if (!di || !r)
        return FALSE;
    // Horizontal units are quarters of the average character width, vertical ones eighths of the
    // font height. With a 6 by 13 font, 50 units across give 75 pixels and 14 down give 22.75,
    // rounded to 23.
    r->left = MulDiv(r->left, di->cxChar, 4);
    r->right = MulDiv(r->right, di->cxChar, 4);
    r->top = MulDiv(r->top, di->cyChar, 8);
    r->bottom = MulDiv(r->bottom, di->cyChar, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    static LONG units = 0;
    if (!units)
    {
        int cx, cy;
        BaseUnits((HFONT)GetStockObject(SYSTEM_FONT), &cx, &cy);
        units = MAKELONG(cx, cy);
    }
    return units;
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const DialogTemplate* t, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    if (!t)
        return nullptr;
    ui::EnsureApp();
    if (!ui::IsUiThread())
        return ui::OnUi<HWND>([&]
                              { return CreateDialogIndirectParam(inst, t, parent, proc, param); });
    bool ownFont;
    HFONT font = MakeDialogFont(t, &ownFont);
    int cx, cy;
    BaseUnits(font, &cx, &cy);
    DWORD style = t->style;
    DWORD ex = t->exStyle;
    if (style & DS_MODALFRAME)
        ex |= WS_EX_DLGMODALFRAME;
    // DS_CONTROL makes the dialog part of another: it becomes a child without caption, and
    // WS_EX_CONTROLPARENT lets CollectTabOrder put its controls into the outer tab order.
    if (style & DS_CONTROL)
    {
        style &= ~(DWORD)(WS_CAPTION | WS_SYSMENU);
        style |= WS_CHILD;
        ex |= WS_EX_CONTROLPARENT;
    }
    // The template's size is that of the client area, so the frame is added around it.
    RECT client{0, 0, MulDiv(t->rect.right - t->rect.left, cx, 4),
                MulDiv(t->rect.bottom - t->rect.top, cy, 8)};
    RECT wr = client;
    AdjustWindowRectEx(&wr, style, FALSE, ex);
    int x = MulDiv(t->rect.left, cx, 4), y = MulDiv(t->rect.top, cy, 8);
    int w = wr.right - wr.left, hgt = wr.bottom - wr.top;
    if (!(style & WS_CHILD))
    {
        RECT area;
        HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        if ((style & DS_CENTER) || !owner)
        {
            if (owner && IsWindowVisible(owner))
                GetWindowRect(owner, &area);
            else
                SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
            if (style & DS_CENTER)
            {
                // Centred over a visible owner, else in the work area: a dialog 400 pixels wide in
                // an area from 0 to 1920 gets x = 760.
                x = area.left + (area.right - area.left - w) / 2;
                y = area.top + (area.bottom - area.top - hgt) / 2;
            }
        }
        else
        {
            // Without DS_CENTER the template's position counts from the owner's client area.
            POINT p{x, y};
            ClientToScreen(owner, &p);
            x = p.x;
            y = p.y;
        }
    }
    LPCSTR cls = t->className.empty() ? "#32770" : t->className.c_str();
    // Created hidden whatever the template says, so that the controls and WM_INITDIALOG are done
    // before the dialog appears.
    HWND h = CreateWindowEx(ex, cls, t->caption.c_str(), style & ~(DWORD)WS_VISIBLE, x, y, w, hgt,
                            parent, nullptr, inst, (LPVOID)param);
    if (!h)
    {
        if (ownFont)
            DeleteObject(font);
        return nullptr;
    }
    {
        // The record exists only from here on, so messages sent while the window was being created
        // never reach proc.
        std::lock_guard<std::recursive_mutex> g(g_dlgLock);
        DlgInfo& di = g_dlgs[h];
        di.proc = proc;
        di.font = font;
        di.ownFont = ownFont;
        di.cxChar = cx;
        di.cyChar = cy;
    }
    SendMessage(h, WM_SETFONT, (WPARAM)font, FALSE);
    for (const DialogItemTemplate& it : t->items)
    {
        // x, y, width and height are converted each on its own, so equal
        // widths give equal pixels wherever a control stands.
        const RECT& r = it.rect;
        int ix = MulDiv(r.left, cx, 4), iy = MulDiv(r.top, cy, 8);
        int iw = MulDiv(r.right - r.left, cx, 4), ih = MulDiv(r.bottom - r.top, cy, 8);
        // The dialog's three-dimensional look: an edit's plain border becomes
        // the sunken client edge.
        DWORD itemStyle = it.style, itemEx = it.exStyle;
        if ((itemStyle & WS_BORDER) && !strcasecmp(it.className.c_str(), "Edit"))
        {
            itemStyle &= ~(DWORD)WS_BORDER;
            itemEx |= WS_EX_CLIENTEDGE;
        }
        HWND c =
            CreateWindowEx(itemEx | WS_EX_NOPARENTNOTIFY, it.className.c_str(), it.text.c_str(),
                           itemStyle | WS_CHILD, ix, iy, iw, ih,
                           h, (HMENU)(uintptr_t)(UINT)it.id, inst, nullptr);
        if (!c)
        {
            if (!(t->style & DS_NOFAILCREATE))
            {
                // WM_NCDESTROY in DefDlgProc removes the record and the font with it; only the
                // failure above, before the record exists, deletes the font directly.
                DestroyWindow(h);
                return nullptr;
            }
            continue;
        }
        SendMessage(c, WM_SETFONT, (WPARAM)font, FALSE);
        // The control must confirm the style by its dialog code, as the same bits mean other
        // things in other classes. With several default buttons the last one wins.
        if ((it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && (DlgCode(c) & DLGC_DEFPUSHBUTTON))
            if (DlgInfo* di = Info(h))
                di->defId = (UINT)it.id;
    }
    if (!IsWindow(h))
        return nullptr;
    // WM_INITDIALOG names the control that gets the focus; TRUE asks for it
    // (looked up again: the handler may have changed the tab order), with an
    // edit's text selected. A child dialog created hidden takes no focus.
    HWND first = FirstTabItem(h);
    if (!first)
        first = GetNextDlgGroupItem(h, nullptr, FALSE);
    if (SendMessage(h, WM_INITDIALOG, (WPARAM)first, param) && IsWindow(h) &&
        (!(t->style & DS_CONTROL) || (t->style & WS_VISIBLE)))
    {
        first = FirstTabItem(h);
        if (!first)
            first = GetNextDlgGroupItem(h, nullptr, FALSE);
        if (first)
        {
            // Noted although SetFocus follows, because a hidden or inactive dialog may not keep
            // the focus; showing or activating it goes back to savedFocus.
            if (DlgInfo* di = Info(h))
                di->savedFocus = first;
            if (DlgCode(first) & DLGC_HASSETSEL)
                SendMessage(first, EM_SETSEL, 0, -1);
            SetFocus(first);
        }
        else if (!(t->style & WS_CHILD))
            SetFocus(h);
    }
    if (!IsWindow(h))
        return nullptr;
    if (t->style & WS_VISIBLE)
    {
        ShowWindow(h, SW_SHOWNORMAL);
        // The focus is put right only when the dialog's top-level window is the active one, so a
        // dialog shown in the background doesn't take the keyboard.
        if (DlgInfo* di = Info(h))
            if (di->savedFocus && IsWindow(di->savedFocus) && GetFocus() != di->savedFocus &&
                GetActiveWindow() == GetAncestor(h, GA_ROOT))
                DlgSetFocus(h, di->savedFocus);
        UpdateWindow(h);
    }
    return h;
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    DialogTemplate t;
    if (!ResLoadDialog(inst, name, &t))
        return nullptr;
    return CreateDialogIndirectParam(inst, &t, parent, proc, param);
}

BOOL EndDialog(HWND dlg, INT_PTR result)
{
    DlgInfo* di = Info(dlg);
    if (!di)
        return FALSE;
    // Nothing is destroyed here. The loop in DialogBoxIndirectParam sees the mark, takes the
    // result and destroys the window, so a handler that calls this still has a window to return
    // to.
    di->ended = true;
    di->result = result;
    if (di->modal)
    {
        // The owner comes back before the dialog goes, so the activation
        // lands on it.
        HWND owner = GetWindow(dlg, GW_OWNER);
        if (owner)
            EnableWindow(owner, TRUE);
        SetWindowPos(dlg, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (owner && GetActiveWindow() == dlg)
            SetActiveWindow(owner);
    }
    PostMessage(dlg, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE inst, const DialogTemplate* t, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    if (!t)
        return -1;
    ui::EnsureApp();
    if (!ui::IsUiThread())
        return ui::OnUi<INT_PTR>([&]
                                 { return DialogBoxIndirectParam(inst, t, parent, proc, param); });
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    DialogTemplate hidden = *t;
    // The dialog is shown only after the owner is disabled, and not at all when WM_INITDIALOG has
    // already ended it.
    hidden.style &= ~(DWORD)WS_VISIBLE;
    HWND h = CreateDialogIndirectParam(inst, &hidden, owner, proc, param);
    if (!h)
        return -1;
    bool reenable = owner && IsWindowEnabled(owner);
    if (DlgInfo* di = Info(h))
        di->modal = true;
    if (reenable)
        EnableWindow(owner, FALSE);
    DlgInfo* di = Info(h);
    if (di && !di->ended)
    {
        ShowWindow(h, SW_SHOWNORMAL);
        if ((di = Info(h)) && di->savedFocus && IsWindow(di->savedFocus))
            DlgSetFocus(h, di->savedFocus);
    }
    INT_PTR result = -1;
    // Each turn looks the record up again, because dispatching a message can end or destroy the
    // dialog.
    while (IsWindow(h) && (di = Info(h)) && !di->ended)
    {
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0))
        {
            // WM_QUIT ends the dialog and goes on to the outer loop.
            PostQuitMessage((int)m.wParam);
            break;
        }
        if (!IsDialogMessage(h, &m))
        {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // A dialog destroyed without EndDialog has no record left, so the result stays -1. One stopped
    // by WM_QUIT has a record that is not marked ended and gives -1 too.
    if ((di = Info(h)))
        result = di->ended ? di->result : -1;
    // This comes before DestroyWindow, since a disabled owner cannot take over the activation.
    if (reenable && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(h))
    {
        if (owner && GetActiveWindow() == h)
            SetActiveWindow(owner);
        DestroyWindow(h);
    }
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    DialogTemplate t;
    if (!ResLoadDialog(inst, name, &t))
        return -1;
    return DialogBoxIndirectParam(inst, &t, parent, proc, param);
}

// ---- navigation ----
namespace
{
bool IsControlParent(HWND c) { return (GetWindowLong(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0; }

// The controls of a dialog in tab order: its children in z-order, with a
// visible and enabled child that has WS_EX_CONTROLPARENT (a child dialog)
// replaced by its own controls, at any depth.
void CollectTabOrder(HWND parent, std::vector<HWND>& out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    {
        // A hidden or disabled child dialog goes in as a single entry instead, which Navigable
        // later rejects, so none of its controls can be reached.
        if (IsControlParent(c) && Navigable(c))
        {
            CollectTabOrder(c, out);
            continue;
        }
        out.push_back(c);
    }
}

// The dialog that handles the keys of a child dialog: the outermost
// ancestor reached through child windows with WS_EX_CONTROLPARENT.
HWND NavigationRoot(HWND dlg)
{
    // From a page inside a main dialog the walk ends at the main dialog; a top-level dialog is its
    // own root.
    while ((GetWindowLong(dlg, GWL_STYLE) & WS_CHILD) && IsControlParent(dlg))
    {
        HWND parent = GetParent(dlg);
        if (!parent)
            break;
        dlg = parent;
    }
    return dlg;
}
} // namespace

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous)
{
    std::vector<HWND> kids;
    CollectTabOrder(dlg, kids);
    if (kids.empty())
        return nullptr;
    int n = (int)kids.size();
    // A window inside a control (a combo box's edit) counts as that control.
    HWND at = ctl;
    while (at && at != dlg && std::find(kids.begin(), kids.end(), at) == kids.end())
        at = GetParent(at);
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (kids[(size_t)i] == at)
            start = i;
    int step = previous ? -1 : 1;
    // A start just outside the list makes the first step land on an end: entry 0 forwards, entry n
    // - 1 backwards. Adding n before the modulo keeps a backward step from 0 positive: (0 - 1 + 5)
    // % 5 = 4.
    int i = start < 0 ? (previous ? n : -1) : start;
    // The n-th step comes back to the starting control, which is returned if it alone qualifies.
    for (int k = 0; k < n; ++k)
    {
        i = (i + step + n) % n;
        HWND c = kids[(size_t)i];
        if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && Navigable(c))
            return c;
    }
    // With nothing to take the focus the caller gets its own window back, or null when it passed
    // none, as FirstTabItem does.
    return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous)
{
    // A group lies among siblings: those of a control in a child dialog are
    // that dialog's children.
    HWND container = dlg;
    if (ctl && ctl != dlg && IsChild(dlg, ctl))
        for (HWND p = GetParent(ctl); p && p != dlg; p = GetParent(p))
            if (IsControlParent(p))
            {
                container = p;
                break;
            }
    // A window inside a control (a combo box's edit) counts as that control.
    while (ctl && ctl != container && GetParent(ctl) != container)
        ctl = GetParent(ctl);
    std::vector<HWND> kids;
    for (HWND c = GetWindow(container, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        kids.push_back(c);
    auto pos = std::find(kids.begin(), kids.end(), ctl);
    // An unknown or null control gives the first child, even a hidden or disabled one.
    if (pos == kids.end())
        return kids.empty() ? nullptr : kids.front();
    int at = (int)(pos - kids.begin()), n = (int)kids.size();
    // The group: from the control with WS_GROUP at or before ctl up to the
    // next WS_GROUP.
    int first = at;
    // With WS_GROUP on entries 0 and 3 of five, entry 1 lies in the group 0 to 2, and stepping
    // forward from 2 wraps to 0.
    while (first > 0 && !(GetWindowLong(kids[(size_t)first], GWL_STYLE) & WS_GROUP))
        --first;
    int last = at;
    while (last + 1 < n && !(GetWindowLong(kids[(size_t)last + 1], GWL_STYLE) & WS_GROUP))
        ++last;
    int size = last - first + 1;
    int i = at;
    for (int k = 0; k < size; ++k)
    {
        i = previous ? (i == first ? last : i - 1) : (i == last ? first : i + 1);
        if (Navigable(kids[(size_t)i]))
            return kids[(size_t)i];
    }
    return ctl;
}

BOOL IsDialogMessage(HWND dlg, LPMSG m)
{
    if (!m || !IsWindow(dlg))
        return FALSE;
    if (m->hwnd != dlg && !IsChild(dlg, m->hwnd))
        return FALSE;
    // Keys inside a child dialog navigate the dialog that holds it.
    dlg = NavigationRoot(dlg);
    if (m->message == WM_KEYDOWN || m->message == WM_SYSCHAR || m->message == WM_CHAR)
    {
        UINT code = DlgCode(m->hwnd, m);
        if (!(code & DLGC_WANTMESSAGE) && m->message == WM_KEYDOWN)
        {
            switch (m->wParam)
            {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                // Sent as a message rather than done here, so the dialog's own procedure can see
                // or replace the move.
                SendMessage(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
            {
                if (code & DLGC_WANTARROWS)
                    break;
                HWND next =
                    GetNextDlgGroupItem(dlg, m->hwnd, m->wParam == VK_LEFT || m->wParam == VK_UP);
                if (next && next != m->hwnd)
                {
                    SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)next, TRUE);
                    // An automatic radio button is chosen as the focus arrives.
                    if ((DlgCode(next) & DLGC_RADIOBUTTON) &&
                        ((GetWindowLong(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON))
                        SendMessage(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_RETURN:
            {
                if (code & DLGC_WANTALLKEYS)
                    break;
                HWND focus = GetFocus();
                UINT fc = DlgCode(focus);
                // A focused push button is pressed even when it is not the dialog's default; only
                // without one does the default id count.
                if (focus && IsChild(dlg, focus) &&
                    (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus))
                {
                    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                                (LPARAM)focus);
                    return TRUE;
                }
                LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
                // Without a default id ENTER means IDOK, and the command is sent even when no
                // control has that id.
                UINT id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                HWND ctl = GetDlgItem(dlg, (int)id);
                if (ctl && !IsWindowEnabled(ctl))
                {
                    MessageBeep(0);
                    return TRUE;
                }
                SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)ctl);
                return TRUE;
            }
            case VK_ESCAPE:
            {
                if (code & DLGC_WANTALLKEYS)
                    break;
                HWND ctl = GetDlgItem(dlg, IDCANCEL);
                // A disabled Cancel button swallows ESC, without the beep that ENTER gives.
                if (ctl && !IsWindowEnabled(ctl))
                    return TRUE;
                SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)ctl);
                return TRUE;
            }
            }
        }
        if (m->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) &&
            (m->wParam == '\t' || m->wParam == '\r' || m->wParam == 0x1B))
            return TRUE; // the keys the dialog took produce no characters
        unsigned char ch = (unsigned char)m->wParam;
        if (ch > ' ' && ch < 0x80 &&
            (m->message == WM_SYSCHAR || !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))) &&
            DoMnemonic(dlg, (char)ch))
            return TRUE;
    }
    // A message that was no dialog key is dispatched here, and TRUE tells the caller not to
    // dispatch it a second time.
    TranslateMessage(m);
    DispatchMessage(m);
    return TRUE;
}
