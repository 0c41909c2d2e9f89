// The tab control ("SysTabControl32"): items with text, image, state and
// lParam, one row of tabs (or buttons with TCS_BUTTONS) at the top, bottom
// or left side, owner-drawn tabs with TCS_OWNERDRAWFIXED, and a click that
// asks TCN_SELCHANGING (refusable) and tells TCN_SELCHANGE. A row of tabs
// wider than the control scrolls: an up-down control (id 1) at the row's
// right end moves the first shown tab, and with the focus the Left and Right
// keys (told first by TCN_KEYDOWN, as every key is) choose the tab beside the
// current one. A tab chosen by key, click or TCM_SETCURSEL is brought into
// view; nothing under the up-down control is a tab.
#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"

namespace
{
struct TabItem
{
    std::string text;
    int image = -1;
    DWORD state = 0;
    LPARAM param = 0;
};

struct TabState
{
    std::vector<TabItem> items;
    int cur = -1;
    int focus = -1;
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    int padX = 6, padY = 3;
    int fixedCx = 0, fixedCy = 0;
    int first = 0;          // the first tab shown in a scrolled row
    HWND updown = nullptr;  // the row's scroll arrows, while it overflows
};
std::unordered_map<HWND, TabState> g_tabs;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

SIZE TextSize(HWND h, TabState& s, const std::string& text)
{
    SIZE sz = ui::ControlTextExtent(h, s.font, text.c_str(), (int)text.size());
    if (text.empty())
        sz.cy = ui::ControlTextMetrics(h, s.font).tmHeight;
    return sz;
}

int TabHeight(HWND h, TabState& s)
{
    if (s.fixedCy > 0)
        return s.fixedCy;
    int cy = TextSize(h, s, "").cy;
    if (s.images)
    {
        int icx, icy;
        ImageList_GetIconSize(s.images, &icx, &icy);
        cy = std::max(cy, icy);
    }
    return cy + 2 * s.padY;
}

int TabWidth(HWND h, TabState& s, const TabItem& it)
{
    DWORD style = Style(h);
    if (s.fixedCx > 0 && (style & (TCS_FIXEDWIDTH | TCS_OWNERDRAWFIXED)))
        return s.fixedCx;
    int w = TextSize(h, s, it.text).cx + 2 * s.padX;
    if (s.images && it.image >= 0)
    {
        int icx, icy;
        ImageList_GetIconSize(s.images, &icx, &icy);
        w += icx + s.padX / 2;
    }
    return std::max(w, s.fixedCx);
}

// The rectangle of a tab in client coordinates.
RECT ItemRect(HWND h, TabState& s, int index)
{
    RECT c;
    GetClientRect(h, &c);
    DWORD style = Style(h);
    int th = TabHeight(h, s);
    int pos = 2;
    for (int i = 0; i < index; ++i)
        pos += TabWidth(h, s, s.items[i]) + ((style & TCS_BUTTONS) ? 3 : 0);
    if (!(style & TCS_VERTICAL))
        for (int i = 0; i < s.first && i < (int)s.items.size(); ++i)
            pos -= TabWidth(h, s, s.items[i]) + ((style & TCS_BUTTONS) ? 3 : 0);
    int w = TabWidth(h, s, s.items[index]);
    if (style & TCS_VERTICAL)
    {
        // Tabs down the left side (or the right side with TCS_RIGHT).
        int x = (style & TCS_RIGHT) ? c.right - th : 0;
        return RECT{x, pos, x + th, pos + w};
    }
    int y = (style & TCS_BOTTOM) ? c.bottom - th : 0;
    if (!(style & TCS_BUTTONS) && index != s.cur)
        return (style & TCS_BOTTOM) ? RECT{pos, y, pos + w, y + th - 2}
                                    : RECT{pos, y + 2, pos + w, y + th};
    return RECT{pos, y, pos + w, y + th};
}

// The width of the scroll arrows: two squares of the row's height.
int ArrowsWidth(HWND h, TabState& s)
{
    return 2 * TabHeight(h, s);
}

// The largest first tab: the one from which the rest of the row fits
// beside the arrows.
int LastFirst(HWND h, TabState& s, int room)
{
    int gap = (Style(h) & TCS_BUTTONS) ? 3 : 0;
    int width = 2;
    int k = (int)s.items.size();
    while (k > 0 && width + TabWidth(h, s, s.items[k - 1]) <= room)
        width += TabWidth(h, s, s.items[--k]) + gap;
    return std::min(k, std::max(0, (int)s.items.size() - 1));
}

// Shows the scroll arrows while the row is wider than the control, hides
// them (and scrolls back) once it fits.
void UpdateScroll(HWND h, TabState& s)
{
    DWORD style = Style(h);
    RECT c;
    GetClientRect(h, &c);
    int gap = (style & TCS_BUTTONS) ? 3 : 0;
    int total = 2;
    for (const TabItem& it : s.items)
        total += TabWidth(h, s, it) + gap;
    bool overflow = !(style & (TCS_VERTICAL | TCS_MULTILINE)) && total > c.right && c.right > 0;
    if (!overflow)
    {
        s.first = 0;
        if (s.updown)
        {
            HWND u = s.updown;
            s.updown = nullptr;
            DestroyWindow(u);
        }
        return;
    }
    int th = TabHeight(h, s), aw = ArrowsWidth(h, s);
    int last = LastFirst(h, s, c.right - aw);
    s.first = std::clamp(s.first, 0, last);
    int y = (style & TCS_BOTTOM) ? c.bottom - th : 0;
    if (!s.updown)
        s.updown = CreateWindowEx(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_HORZ, c.right - aw, y, aw, th, h,
                                  (HMENU)1, nullptr, nullptr);
    else
        MoveWindow(s.updown, c.right - aw, y, aw, th, TRUE);
    SendMessage(s.updown, UDM_SETRANGE32, 0, last);
    SendMessage(s.updown, UDM_SETPOS32, 0, s.first);
}

// Scrolls so that the tab is wholly shown left of the arrows.
void ScrollIntoView(HWND h, TabState& s, int index)
{
    UpdateScroll(h, s);
    if (!s.updown || index < 0 || index >= (int)s.items.size())
        return;
    RECT c;
    GetClientRect(h, &c);
    int room = c.right - ArrowsWidth(h, s);
    if (index < s.first)
        s.first = index;
    while (s.first < index && ItemRect(h, s, index).right > room)
        ++s.first;
    UpdateScroll(h, s);
}

void AdjustRect(HWND h, TabState& s, BOOL larger, RECT* r)
{
    DWORD style = Style(h);
    int th = TabHeight(h, s) + ((style & TCS_BUTTONS) ? 3 : 0);
    int sign = larger ? -1 : 1;
    if (style & TCS_VERTICAL)
    {
        if (style & TCS_RIGHT)
            r->right -= sign * th;
        else
            r->left += sign * th;
    }
    else if (style & TCS_BOTTOM)
        r->bottom -= sign * th;
    else
        r->top += sign * th;
    if (!(style & TCS_BUTTONS))
        InflateRect(r, sign * -2, sign * -2);
}

int HitTest(HWND h, TabState& s, POINT p, UINT* flags)
{
    // While the row scrolls, the up-down control covers its right end.
    RECT c;
    GetClientRect(h, &c);
    int room = s.updown ? c.right - ArrowsWidth(h, s) : INT_MAX;
    for (int i = 0; i < (int)s.items.size(); ++i)
    {
        RECT r = ItemRect(h, s, i);
        if (p.x < room && PtInRect(&r, p))
        {
            if (flags)
                *flags = TCHT_ONITEMLABEL;
            return i;
        }
    }
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

// A tab along the top in the classic look: a white left and top edge with
// the top corners cut by one pixel, a shadow and a dark line on the right.
// The selected tab is two pixels wider each side and reaches down over the
// page's top edge, so it joins its page.
void DrawTopTab(HDC dc, RECT r, bool selected)
{
    if (selected)
    {
        InflateRect(&r, 2, 0);
        r.bottom += 1;
    }
    auto line = [&](int x0, int y0, int x1, int y1, int color)
    {
        RECT p{x0, y0, x1, y1};
        FillRect(dc, &p, GetSysColorBrush(color));
    };
    line(r.left + 1, r.top + 1, r.right - 1, r.bottom, COLOR_BTNFACE);
    line(r.left, r.top + 2, r.left + 1, r.bottom, COLOR_3DHILIGHT);
    line(r.left + 1, r.top + 1, r.left + 2, r.top + 2, COLOR_3DHILIGHT);
    line(r.left + 2, r.top, r.right - 2, r.top + 1, COLOR_3DHILIGHT);
    line(r.right - 2, r.top + 2, r.right - 1, r.bottom, COLOR_3DSHADOW);
    line(r.right - 2, r.top + 1, r.right - 1, r.top + 2, COLOR_3DDKSHADOW);
    line(r.right - 1, r.top + 2, r.right, r.bottom, COLOR_3DDKSHADOW);
    if (selected) // the page's edge under it gives way (its left line stays)
        line(r.left + 1, r.bottom - 1, r.right - 2, r.bottom + 1, COLOR_BTNFACE);
}

void Paint(HWND h, HDC dc, TabState& s)
{
    RECT c;
    GetClientRect(h, &c);
    DWORD style = Style(h);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    if (!(style & TCS_BUTTONS))
    {
        RECT body = c;
        AdjustRect(h, s, FALSE, &body);
        InflateRect(&body, 2, 2);
        // Soft: the white line is the outer one, where the tabs stand.
        DrawEdge(dc, &body, EDGE_RAISED, BF_SOFT | BF_RECT);
    }
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The selected tab is drawn last: it stands out over its neighbours.
    int n = (int)s.items.size();
    for (int k = 0; k < n; ++k)
    {
        int i = k;
        if (s.cur >= 0 && s.cur < n && !(style & TCS_BUTTONS))
            i = k < s.cur ? k : (k == n - 1 ? s.cur : k + 1);
        TabItem& it = s.items[i];
        RECT r = ItemRect(h, s, i);
        bool sel = i == s.cur || (it.state & TCIS_BUTTONPRESSED);
        if (style & TCS_OWNERDRAWFIXED)
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_TAB;
            dis.CtlID = (UINT)GetDlgCtrlID(h);
            dis.itemID = (UINT)i;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = sel ? ODS_SELECTED : 0;
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = (ULONG_PTR)it.param;
            SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
            continue;
        }
        if (style & TCS_BUTTONS)
            DrawEdge(dc, &r, sel ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        else if (!(style & (TCS_VERTICAL | TCS_BOTTOM)))
            DrawTopTab(dc, r, i == s.cur);
        else
        {
            if (sel)
                FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &r, EDGE_RAISED,
                     (style & TCS_VERTICAL) ? (BF_LEFT | BF_TOP | BF_BOTTOM)
                     : (style & TCS_BOTTOM) ? (BF_LEFT | BF_RIGHT | BF_BOTTOM)
                                            : (BF_LEFT | BF_RIGHT | BF_TOP));
        }
        RECT t = r;
        InflateRect(&t, -s.padX / 2, 0);
        if (s.images && it.image >= 0)
        {
            int icx, icy;
            ImageList_GetIconSize(s.images, &icx, &icy);
            ImageList_Draw(s.images, it.image, dc, t.left + s.padX / 2,
                           (r.top + r.bottom - icy) / 2, ILD_TRANSPARENT);
            t.left += icx + s.padX / 2;
        }
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        if (!(style & TCS_VERTICAL))
            DrawText(dc, it.text.c_str(), -1, &t,
                     DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        if (i == s.cur && GetFocus() == h && !(style & TCS_FOCUSNEVER))
        {
            RECT f = r;
            InflateRect(&f, -3, -3);
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT NotifyParent(HWND h, UINT code)
{
    NMHDR nm{h, (UINT_PTR)GetDlgCtrlID(h), code};
    return SendMessage(GetParent(h), WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
}

// The user chooses tab i: TCN_SELCHANGING may refuse, else the tab is
// selected, brought into view and TCN_SELCHANGE tells of it.
void Choose(HWND h, TabState& s, int i)
{
    if (i < 0 || i >= (int)s.items.size() || i == s.cur)
        return;
    if (NotifyParent(h, TCN_SELCHANGING) || !IsWindow(h))
        return; // the parent keeps the current tab
    s.cur = i;
    s.focus = i;
    ScrollIntoView(h, s, i);
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, TCN_SELCHANGE);
}

void StoreItem(TabItem& it, const TCITEM* in)
{
    if ((in->mask & TCIF_TEXT) && in->pszText)
        it.text = in->pszText;
    if (in->mask & TCIF_IMAGE)
        it.image = in->iImage;
    if (in->mask & TCIF_PARAM)
        it.param = in->lParam;
    if (in->mask & TCIF_STATE)
        it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TabState& s = g_tabs[h];
    LRESULT handled;
    if (ui::ControlPaintAndFont(h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
    {
        if (msg == WM_SETFONT)
            UpdateScroll(h, s); // the tabs' widths follow the font
        return handled;
    }
    switch (msg)
    {
    case WM_NCDESTROY:
        g_tabs.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_SIZE:
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return DefWindowProc(h, msg, wp, lp);
    case WM_HSCROLL:
        // The arrows moved: their position is the first tab shown.
        if ((HWND)lp == s.updown && s.updown && LOWORD(wp) == SB_THUMBPOSITION)
        {
            s.first = (SHORT)HIWORD(wp);
            UpdateScroll(h, s);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE); // the focus rectangle
        return 0;
    case WM_KEYDOWN:
    {
        // The parent hears of every key first.
        NMTCKEYDOWN kd{};
        kd.hdr = NMHDR{h, (UINT_PTR)GetDlgCtrlID(h), TCN_KEYDOWN};
        kd.wVKey = (WORD)wp;
        kd.flags = (UINT)HIWORD(lp);
        SendMessage(GetParent(h), WM_NOTIFY, kd.hdr.idFrom, (LPARAM)&kd);
        if (!IsWindow(h))
            return 0;
        bool vertical = (Style(h) & TCS_VERTICAL) != 0;
        int step = wp == (vertical ? VK_DOWN : VK_RIGHT) ? 1 : wp == (vertical ? VK_UP : VK_LEFT) ? -1 : 0;
        if (step == 0)
            return DefWindowProc(h, msg, wp, lp);
        Choose(h, s, s.cur + step);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a quick second click chooses as the first does
    {
        int i = HitTest(h, s, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)}, nullptr);
        if (i >= 0 && !(Style(h) & TCS_FOCUSNEVER))
            SetFocus(h);
        if (i >= 0 && i != s.cur)
        {
            int was = s.cur;
            Choose(h, s, i);
            if (!IsWindow(h) || s.cur == was)
                return 0; // refused: the parent keeps the current tab
        }
        NotifyParent(h, NM_CLICK);
        return 0;
    }
    case WM_RBUTTONDOWN:
        NotifyParent(h, NM_RCLICK);
        return 0;
    case TCM_GETIMAGELIST:
        return (LRESULT)s.images;
    case TCM_SETIMAGELIST:
        return ui::ReplaceAndRepaint(h, s.images, (HIMAGELIST)lp);
    case TCM_GETITEMCOUNT:
        return (LRESULT)s.items.size();
    case TCM_INSERTITEM:
    {
        if (!lp)
            return -1;
        int at = std::clamp((int)wp, 0, (int)s.items.size());
        TabItem it;
        StoreItem(it, (const TCITEM*)lp);
        s.items.insert(s.items.begin() + at, it);
        if (s.cur >= at)
            ++s.cur;
        if (s.cur < 0)
            s.cur = 0; // the first tab is selected
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case TCM_DELETEITEM:
    {
        int i = (int)wp;
        if (i < 0 || i >= (int)s.items.size())
            return FALSE;
        s.items.erase(s.items.begin() + i);
        if (s.cur == i)
            s.cur = -1;
        else if (s.cur > i)
            --s.cur;
        s.focus = s.cur;
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        s.items.clear();
        s.cur = s.focus = -1;
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEM:
    {
        auto* out = (TCITEM*)lp;
        int i = (int)wp;
        if (!out || i < 0 || i >= (int)s.items.size())
            return FALSE;
        const TabItem& it = s.items[i];
        if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0)
        {
            size_t n = std::min(it.text.size(), (size_t)out->cchTextMax - 1);
            memcpy(out->pszText, it.text.data(), n);
            out->pszText[n] = 0;
        }
        if (out->mask & TCIF_IMAGE)
            out->iImage = it.image;
        if (out->mask & TCIF_PARAM)
            out->lParam = it.param;
        if (out->mask & TCIF_STATE)
            out->dwState = it.state & out->dwStateMask;
        return TRUE;
    }
    case TCM_SETITEM:
    {
        int i = (int)wp;
        if (!lp || i < 0 || i >= (int)s.items.size())
            return FALSE;
        StoreItem(s.items[i], (const TCITEM*)lp);
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMRECT:
        if (!lp || (int)wp < 0 || (int)wp >= (int)s.items.size())
            return FALSE;
        *(RECT*)lp = ItemRect(h, s, (int)wp);
        return TRUE;
    case TCM_GETCURSEL:
        return s.cur;
    case TCM_SETCURSEL:
    {
        int old = s.cur;
        if ((int)wp < 0 || (int)wp >= (int)s.items.size())
            return -1;
        s.cur = (int)wp; // no notification: only the user's choice is told
        s.focus = s.cur;
        ScrollIntoView(h, s, s.cur);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETCURFOCUS:
        return s.focus >= 0 ? s.focus : s.cur;
    case TCM_SETCURFOCUS:
        s.focus = (int)wp;
        return 0;
    case TCM_HITTEST:
    {
        auto* ht = (TCHITTESTINFO*)lp;
        return ht ? HitTest(h, s, ht->pt, &ht->flags) : -1;
    }
    case TCM_ADJUSTRECT:
        if (lp)
            AdjustRect(h, s, (BOOL)wp, (RECT*)lp);
        return 0;
    case TCM_SETITEMSIZE:
    {
        LRESULT old = MAKELONG(s.fixedCx, s.fixedCy);
        s.fixedCx = (SHORT)LOWORD(lp);
        s.fixedCy = (SHORT)HIWORD(lp);
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_SETPADDING:
        s.padX = (SHORT)LOWORD(lp);
        s.padY = (SHORT)HIWORD(lp);
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TCM_GETROWCOUNT:
        return s.items.empty() ? 0 : 1;
    case TCM_REMOVEIMAGE:
    {
        // The image leaves the list; tabs that showed it show none, tabs
        // after it keep their pictures under indexes one lower.
        int gone = (int)wp;
        if (s.images)
            ImageList_Remove(s.images, gone);
        for (auto& it : s.items)
        {
            if (it.image == gone)
                it.image = -1;
            else if (it.image > gone)
                --it.image;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterTabClass()
{
    RegisterControlClass(WC_TABCONTROL, &TabProc, CS_DBLCLKS);
}
} // namespace ui
