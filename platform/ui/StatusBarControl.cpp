// The status bar control ("msctls_statusbar32"): parts given by their right
// edges (-1 = to the end), each with a text (tabs: left, centre, right),
// a border kind (sunken, raised with SBT_POPOUT, none with SBT_NOBORDERS)
// or owner-drawn through WM_DRAWITEM; a simple mode with one part of its
// own; a size grip that sizes the window the bar sits in; and its place at the bottom (or top) of
// its parent, taken again whenever the parent passes its WM_SIZE on.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/ToolBarCtrl.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"

namespace
{
// Borders: none left and right, 2 pixels above and below the parts, 2
// pixels between parts.
constexpr int kBorderX = 0;
constexpr int kBorderY = 2;
constexpr int kGap = 2;
// SB_SETPARTS refuses a larger count outright and leaves the present parts untouched.
constexpr int kMaxParts = 256;

struct Part
{
    std::string text;
    UINT type = 0;   // SBT_* bits
    LPARAM data = 0; // an owner-drawn part's value
};

// rights and parts have the same length and at least one entry, which is why parts[0] is used
// without a check. The simple part is held apart, so switching modes loses no text.
struct StatusBar
{
    std::vector<int> rights{-1};
    std::vector<Part> parts{Part{}};
    Part simplePart;
    bool simple = false;
    int minHeight = 0;
    COLORREF bk = CLR_DEFAULT;
    HFONT font = nullptr;
    // True while Place is inside SetWindowPos, whose WM_SIZE comes back to this same window and
    // would otherwise start Place again.
    bool placing = false;
};
// An entry is made by the first message a bar receives and erased at WM_NCDESTROY. References into
// the map survive the adding of other bars, but not the erasing of their own entry.
std::unordered_map<HWND, StatusBar> g_status;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

int TextHeight(HWND h, const StatusBar& s)
{
    return ui::ControlTextMetrics(h, s.font).tmHeight;
}

// The bar's height: the text (or the least drawing height) with its borders.
int BarHeight(HWND h, const StatusBar& s)
{
    // With text 13 pixels high and no minimum this gives 13 + 4 + 4 = 21; a minimum of 30 gives
    // 34.
    return std::max(TextHeight(h, s) + 4, s.minHeight) + 2 * kBorderY;
}

int GripWidth(HWND h)
{
    if (!(Style(h) & SBARS_SIZEGRIP))
        return 0;
    RECT c;
    GetClientRect(h, &c);
    // The grip is a square as high as the bar, but narrower than the client area by at least one
    // pixel and never negative.
    return std::max(0, std::min((int)(c.bottom - c.top), (int)c.right - 1));
}

// With a client width of 300, a grip of 21 and rights {100, 200, -1}, end is 279 and the parts
// span 0-100, 102-200 and 202-279.
RECT PartRect(HWND h, const StatusBar& s, int i)
{
    RECT c;
    GetClientRect(h, &c);
    int end = c.right - GripWidth(h);
    if (s.simple)
        return RECT{c.left + kBorderX, c.top + kBorderY, end, c.bottom - kBorderY};
    int left = c.left + kBorderX;
    if (i > 0)
    {
        int prev = s.rights[(size_t)i - 1];
        left = (prev < 0 ? end : std::min(prev, end)) + kGap;
    }
    int r = s.rights[(size_t)i];
    int right = r < 0 ? end : std::min(r, end);
    // Edges that run backwards or past the end give an empty rectangle, not an inverted one:
    // rights {100, 50} put part 1 at 102-102. Paint skips such parts.
    right = std::max(right, std::min(left, end));
    return RECT{std::min(left, right), c.top + kBorderY, right, c.bottom - kBorderY};
}

void DrawPartText(HDC dc, const Part& p, RECT r)
{
    InflateRect(&r, -2, 0);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (p.type & SBT_NOTABPARSING)
    {
        DrawText(dc, p.text.c_str(), -1, &r, fmt | DT_LEFT);
        return;
    }
    // Up to three pieces separated by tabs: left, centred, right aligned.
    static const UINT align[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    // An empty piece still uses up its alignment, so a text of one tab and "Ready" is centred. The
    // third piece takes the rest, further tabs included. A text ending in a tab leaves start equal
    // to its size, which substr accepts.
    size_t start = 0;
    for (int k = 0; k < 3 && start <= p.text.size(); ++k)
    {
        size_t tab = k < 2 ? p.text.find('\t', start) : std::string::npos;
        std::string piece =
            p.text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!piece.empty())
            DrawText(dc, piece.c_str(), -1, &r, fmt | align[k]);
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
}

void DrawGrip(HWND h, HDC dc)
{
    RECT c;
    GetClientRect(h, &c);
    int n = GripWidth(h);
    if (n <= 0)
        return;
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // The first selection returns the caller's pen, which must be selected again at the end
    // because a pen still in use by the DC must not be deleted.
    HGDIOBJ old = SelectObject(dc, dark);
    int x = c.right, y = c.bottom;
    // Each step draws one light and two dark diagonals, further from the corner each time: a grip
    // of 21 gives d = 3, 7 and 11, one of 10 only 3 and 7.
    for (int d = 3; d < std::min(n, 13); d += 4)
    {
        SelectObject(dc, light);
        MoveToEx(dc, x - d - 1, y - 1, nullptr);
        LineTo(dc, x, y - d - 2);
        SelectObject(dc, dark);
        MoveToEx(dc, x - d, y - 1, nullptr);
        LineTo(dc, x, y - d - 1);
        MoveToEx(dc, x - d + 1, y - 1, nullptr);
        LineTo(dc, x, y - d);
    }
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

void PaintPart(HWND h, HDC dc, const Part& p, int index, RECT r)
{
    if (!(p.type & SBT_NOBORDERS))
        DrawEdge(dc, &r, (p.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    // The inner rectangle is one pixel smaller on each side even for a part without borders, and
    // owner-drawn parts are given this one too.
    RECT in = r;
    InflateRect(&in, -1, -1);
    if (p.type & SBT_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemID = (UINT)index;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = in;
        dis.itemData = (ULONG_PTR)p.data;
        // SendMessage returns only when the parent has drawn, so the structure can live on the
        // stack and the DC is still valid.
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        return;
    }
    DrawPartText(dc, p, in);
}

void Paint(HWND h, HDC dc, StatusBar& s)
{
    RECT c;
    GetClientRect(h, &c);
    if (s.bk == CLR_DEFAULT)
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    else
    {
        HBRUSH b = CreateSolidBrush(s.bk);
        FillRect(dc, &c, b);
        DeleteObject(b);
    }
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    if (s.simple)
        PaintPart(h, dc, s.simplePart, SB_SIMPLEID, PartRect(h, s, 0));
    else
        for (size_t i = 0; i < s.parts.size(); ++i)
        {
            RECT r = PartRect(h, s, (int)i);
            if (r.right > r.left)
                PaintPart(h, dc, s.parts[i], (int)i, r);
        }
    DrawGrip(h, dc);
    SelectObject(dc, oldFont);
}

// At the bottom of the parent's client area (the top with CCS_TOP), as wide
// as it; CCS_NORESIZE keeps the bar as it is, CCS_NOPARENTALIGN its place.
void Place(HWND h, StatusBar& s)
{
    DWORD style = Style(h);
    HWND parent = GetParent(h);
    if (!parent || (style & WS_POPUP) || s.placing || (style & CCS_NORESIZE))
        return;
    RECT pc;
    GetClientRect(parent, &pc);
    int height = BarHeight(h, s);
    RECT wr;
    GetWindowRect(h, &wr);
    // The window rectangle is in screen coordinates; its top is needed in the parent's for a bar
    // that keeps its own place.
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&wr, 2);
    int y = wr.top;
    // Both low bits are compared because CCS_BOTTOM contains the CCS_TOP bit. In a parent 400
    // high, a bar of 21 goes to y = 379.
    if (!(style & CCS_NOPARENTALIGN))
        y = ((style & 3) == CCS_TOP) ? 0 : pc.bottom - height;
    s.placing = true;
    SetWindowPos(h, nullptr, 0, y, pc.right - pc.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Handlers run during SetWindowPos may destroy the bar and erase its entry, so s is touched
    // only if the entry is still there.
    if (g_status.count(h))
        s.placing = false;
}

// The pointer leads into the parts vector and holds only until SB_SETPARTS resizes it, so callers
// use it at once.
Part* PartAt(StatusBar& s, int index)
{
    if (index == SB_SIMPLEID)
        return &s.simplePart;
    if (index < 0 || index >= (int)s.parts.size())
        return nullptr;
    return &s.parts[(size_t)index];
}

LRESULT TextResult(const Part& p)
{
    if (p.type & SBT_OWNERDRAW)
        return (LRESULT)p.data;
    // The length is in the low word and the type bits in the high one: "Ready" with SBT_POPOUT
    // gives 5 and 0x0200.
    return MAKELONG((WORD)p.text.size(), (WORD)(p.type & 0xFF00));
}

LRESULT CALLBACK StatusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    StatusBar& s = g_status[h];
    LRESULT handled;
    // Painting and font messages are answered here and do not reach the switch.
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_CREATE:
    {
        auto* cs = (CREATESTRUCT*)lp;
        if (cs && cs->lpszName && *cs->lpszName)
            s.parts[0].text = cs->lpszName;
        return 0;
    }
    case WM_NCDESTROY:
        // s refers to the erased entry from here on and must not be used again.
        g_status.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_SIZE:
        // The message's own size is not used: Place reads the parent's client area, so a parent
        // can pass on its WM_SIZE unchanged.
        Place(h, s);
        return 0;
    case WM_NCHITTEST:
    {
        // The size grip is the sizing corner of the window the bar sits in.
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        ScreenToClient(h, &p);
        RECT c;
        GetClientRect(h, &c);
        HWND top = GetAncestor(h, GA_ROOT);
        int grip = GripWidth(h);
        // The grip works only if the root window is not the bar itself, has a sizing border and is
        // not maximised.
        if (grip > 0 && top && top != h && (GetWindowLong(top, GWL_STYLE) & WS_THICKFRAME) &&
            !IsZoomed(top) && p.x >= c.right - grip && p.x < c.right && p.y >= c.top &&
            p.y < c.bottom)
            return HTBOTTOMRIGHT;
        return HTCLIENT;
    }
    case WM_NCLBUTTONDOWN:
        // A press on the grip sizes that window.
        if (wp == HTBOTTOMRIGHT)
        {
            HWND top = GetAncestor(h, GA_ROOT);
            // Default handling would size the bar itself. The position is in screen coordinates,
            // so it is passed on as it is.
            if (top && top != h)
                return SendMessage(top, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, lp);
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_SETTEXT:
        // The window text is the first part's text.
        s.parts[0].text = lp ? (const char*)lp : "";
        // Without this, a first part that was owner-drawn would go on asking the parent to draw
        // and never show the text. Its border bits stay.
        s.parts[0].type &= ~SBT_OWNERDRAW;
        InvalidateRect(h, nullptr, TRUE);
        // Default handling stores the window text as well, so it agrees with the part.
        return DefWindowProc(h, msg, wp, lp);
    case SB_SETTEXT:
    {
        // The low byte is the part and the next byte its type: 0x0201 sets part 1 as raised.
        // SB_SIMPLEID reaches the simple part in either mode.
        Part* p = PartAt(s, (int)LOBYTE(wp));
        if (!p)
            return FALSE;
        p->type = (UINT)(wp & 0xFF00);
        if (p->type & SBT_OWNERDRAW)
        {
            p->data = lp;
            p->text.clear();
        }
        else
            p->text = lp ? (const char*)lp : "";
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXT:
    {
        Part* p = PartAt(s, (int)wp);
        if (!p)
            return 0;
        // The message carries no buffer size, so the caller must have room for the text and its
        // terminator; SB_GETTEXTLENGTH tells the length beforehand.
        if (lp && !(p->type & SBT_OWNERDRAW))
            memcpy((char*)lp, p->text.c_str(), p->text.size() + 1);
        return TextResult(*p);
    }
    case SB_GETTEXTLENGTH:
    {
        Part* p = PartAt(s, (int)wp);
        if (!p)
            return 0;
        return MAKELONG((WORD)(p->type & SBT_OWNERDRAW ? 0 : p->text.size()),
                        (WORD)(p->type & 0xFF00));
    }
    case SB_SETPARTS:
    {
        int n = (int)wp;
        auto* rights = (const int*)lp;
        if (n <= 0 || n > kMaxParts || !rights)
            return FALSE;
        s.rights.assign(rights, rights + n);
        // Parts that remain keep their text and type, added ones start empty and sunken, and those
        // past the new count are dropped.
        s.parts.resize((size_t)n);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS:
    {
        // The result is the full count even when fewer edges are copied, so a null pointer simply
        // asks how many parts there are.
        auto* out = (int*)lp;
        if (out)
            for (int i = 0; i < (int)wp && i < (int)s.rights.size(); ++i)
                out[i] = s.rights[(size_t)i];
        return (LRESULT)s.rights.size();
    }
    case SB_GETBORDERS:
        if (!lp)
            return FALSE;
        ((int*)lp)[0] = kBorderX, ((int*)lp)[1] = kBorderY, ((int*)lp)[2] = kGap;
        return TRUE;
    case SB_SETMINHEIGHT:
        // The bar is not resized here; Place uses the new minimum at the next WM_SIZE.
        s.minHeight = (int)wp;
        return 0;
    case SB_SIMPLE:
        s.simple = wp != 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case SB_ISSIMPLE:
        return s.simple;
    case SB_GETRECT:
    {
        // In simple mode the index is ignored and the simple part's rectangle is given.
        int i = (int)wp;
        if (!lp || (!s.simple && (i < 0 || i >= (int)s.parts.size())))
            return FALSE;
        *(RECT*)lp = PartRect(h, s, s.simple ? 0 : i);
        return TRUE;
    }
    case SB_SETBKCOLOR:
    {
        COLORREF old = s.bk;
        // CLR_DEFAULT brings back the system's button face colour.
        s.bk = (COLORREF)lp;
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)old;
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
// The height the bar takes at its parent's edge.
int StatusBarHeight(HWND h)
{
    // Looking up with find keeps a query about a window that is not a status bar from creating an
    // entry for it.
    auto it = g_status.find(h);
    return it == g_status.end() ? 0 : BarHeight(h, it->second);
}

void RegisterStatusBarClass()
{
    RegisterControlClass(STATUSCLASSNAME, &StatusProc, CS_DBLCLKS);
}
} // namespace ui
