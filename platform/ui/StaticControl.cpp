// The static control ("Static"): text, frames and rectangles, icons and
// bitmaps (STM_SETIMAGE), and STN_CLICKED/STN_DBLCLK with SS_NOTIFY.
#include <unordered_map>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/res/Resources.h"

namespace
{
// What a static control remembers between messages, beyond what the window itself holds.
struct StaticState
{
    // Null makes Paint use DEFAULT_GUI_FONT.
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = 0; // IMAGE_BITMAP 0, IMAGE_ICON 1
};
// Entries appear with a window's first message and go at WM_NCDESTROY. References to elements
// survive the insertion of others, so StaticProc can hold one while a sent message creates more
// controls.
std::unordered_map<HWND, StaticState> g_statics;

// Shapes and owner-drawn controls finish inside the switch. Pictures and text go on below it,
// where the parent is first asked for colours and a background brush.
void Paint(HWND h, HDC dc, StaticState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = (DWORD)GetWindowLong(h, GWL_STYLE);
    UINT type = style & SS_TYPEMASK;
    HWND parent = GetParent(h);
    switch (type)
    {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        // System colour brushes belong to the system, so they are not deleted after use.
        FillRect(dc, &rc, GetSysColorBrush(type == SS_BLACKRECT ? COLOR_WINDOWFRAME : type == SS_GRAYRECT ? COLOR_3DSHADOW : COLOR_3DHIGHLIGHT));
        return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        FrameRect(dc, &rc, GetSysColorBrush(type == SS_BLACKFRAME ? COLOR_WINDOWFRAME : type == SS_GRAYFRAME ? COLOR_3DSHADOW : COLOR_3DHIGHLIGHT));
        return;
    case SS_ETCHEDHORZ:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
        return;
    case SS_ETCHEDVERT:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT);
        return;
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
        return;
    case SS_OWNERDRAW:
    {
        // The parent does all the drawing; it receives the whole client area and learns from
        // itemState whether the control is disabled.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(h) ? 0 : ODS_DISABLED;
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = rc;
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        return;
    }
    default:
        break;
    }
    // The control's font is in the DC before the parent's colour message,
    // so that a font the parent selects there draws the text.
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    HBRUSH bk = (HBRUSH)SendMessage(parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h);
    // Without a brush from the parent the background is left as it is.
    if (bk)
        FillRect(dc, &rc, bk);
    if (type == SS_ICON || type == SS_BITMAP)
    {
        // Pictures need no font, so the DC's own is put back before the returns below.
        SelectObject(dc, oldFont);
        if (!s.image)
            return;
        if (type == SS_ICON)
        {
            // Centring assumes a 32 by 32 icon: a 100 by 60 client area gives x = 34 and y = 14. A
            // smaller area gives negative offsets, which crop both sides evenly.
            int x = (style & SS_CENTERIMAGE) ? (rc.right - 32) / 2 : 0, y = (style & SS_CENTERIMAGE) ? (rc.bottom - 32) / 2 : 0;
            DrawIconEx(dc, x, y, (HICON)s.image, 0, 0, 0, nullptr, 3 /* DI_NORMAL */);
        }
        else
        {
            BITMAP bm{};
            GetObject(s.image, sizeof(bm), &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, s.image);
            int x = (style & SS_CENTERIMAGE) ? (rc.right - bm.bmWidth) / 2 : 0;
            int y = (style & SS_CENTERIMAGE) ? (rc.bottom - bm.bmHeight) / 2 : 0;
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            // The bitmap must be out of the memory DC before that DC is deleted, since it stays in
            // use for later paints.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        return;
    }
    // Longer text is cut to 2047 characters and the terminator.
    char text[2048];
    GetWindowText(h, text, sizeof(text));
    SetBkMode(dc, TRANSPARENT);
    // Comes after WM_CTLCOLORSTATIC, so the grey of a disabled control overrides a text colour the
    // parent set.
    if (!IsWindowEnabled(h))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT fmt = DT_EXPANDTABS;
    if (type == SS_CENTER)
        fmt |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        fmt |= DT_SINGLELINE;
    else
        fmt |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE)
        fmt = (fmt & ~(UINT)DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // SS_WORDELLIPSIS has both ellipsis bits set and serves as the mask here. Comparing the masked
    // value, instead of testing one bit, keeps the word style from being taken for the end style.
    if ((style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS)
        fmt |= DT_END_ELLIPSIS;
    DrawText(dc, text, -1, &rc, fmt);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Creates an empty state if this window has none yet.
    StaticState& s = g_statics[h];
    DWORD style = (DWORD)GetWindowLong(h, GWL_STYLE);
    LRESULT handled;
    // Shared painting and font handling comes first; when it reports true, the answer is in
    // handled and the switch is skipped.
    if (ui::ControlPaintAndFont(h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        // This ends the life of s, so nothing after it may use the state.
        g_statics.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
    {
        UINT type = style & SS_TYPEMASK;
        auto* cs = (CREATESTRUCT*)lp;
        if ((type == SS_ICON || type == SS_BITMAP) && cs->lpszName && cs->lpszName[0])
        {
            // The window text names the picture in the module's resources.
            LPCSTR name = cs->lpszName;
            char buf[32];
            // Both "#101" and "101" load resource number 101; other text is looked up as a
            // resource name.
            if (name[0] == '#')
                name = MAKEINTRESOURCE(atoi(name + 1));
            else if (name[0] >= '0' && name[0] <= '9')
                name = MAKEINTRESOURCE(atoi(name));
            (void)buf;
            s.image = type == SS_ICON ? (HANDLE)LoadIcon(cs->hInstance, name) : (HANDLE)LoadBitmap(cs->hInstance, name);
            s.imageType = type == SS_ICON ? 1 : 0;
        }
        return 0;
    }
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse to the window underneath, so without SS_NOTIFY clicks go
        // to what lies behind the control.
        return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETTEXT:
    {
        // The new text is stored first, so the repaint shows it.
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        // Disabled text is drawn in grey, so a change of state needs a repaint.
        InvalidateRect(h, nullptr, TRUE);
        if (style & SS_NOTIFY)
            SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), wp ? STN_ENABLE : STN_DISABLE), (LPARAM)h);
        return 0;
    case WM_LBUTTONDOWN:
        // The control's ID goes in the low word and the notification code in the high word.
        if (style & SS_NOTIFY)
            SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), STN_CLICKED), (LPARAM)h);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), STN_DBLCLK), (LPARAM)h);
        return 0;
    case STM_SETIMAGE:
    case STM_SETICON:
    {
        // STM_SETICON carries the handle in wp; STM_SETIMAGE carries the type there and the handle
        // in lp.
        s.imageType = msg == STM_SETICON ? 1 : (UINT)wp;
        return ui::ReplaceAndRepaint(h, s.image, (HANDLE)(msg == STM_SETICON ? wp : lp));
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        // Null while no picture is set; the type asked for in wp is not looked at.
        return (LRESULT)s.image;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterStaticClass()
{
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and STN_DBLCLK would never be sent.
    RegisterControlClass("Static", &StaticProc, CS_DBLCLKS | CS_PARENTDC);
}
} // namespace ui
