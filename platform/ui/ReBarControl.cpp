// The rebar control ("ReBarWindow32"): bands in rows across the control,
// each a header (gripper, image, text) and a child window placed after it.
// A band starts a new row with RBBS_BREAK or when it does not fit beside the
// bands before it; the last band of a row takes what the row leaves. Rows
// are as high as their tallest band (RBS_VARHEIGHT) or all as high as the
// tallest band of the bar. The bar tells its parent when its height changes
// (RBN_HEIGHTCHANGE) and passes what its bands' children send (WM_COMMAND,
// WM_NOTIFY) on to it, so a tool bar in a band reaches the frame. Dragging
// a gripper moves the band's left edge within its row. Horizontal bars
// only: no part of the system lays a rebar out vertically.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/ControlText.h"
#include "platform/ui/ReBarDefs.h"
#include "platform/ui/ToolBarDefs.h"
#include "platform/ui/UiInternal.h"

namespace
{
constexpr int kGripperZone = 10; // the gripper's room at a band's left
constexpr int kImageGap = 3;     // after the image
constexpr int kTextGap = 4;      // after the text
constexpr int kSeparator = 2;    // an etched line between bands and rows (RBS_BANDBORDERS)
constexpr int kChildEdge = 2;    // above and below a child with RBBS_CHILDEDGE

struct Band
{
    UINT style = 0;
    COLORREF fore = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
    std::string text;
    int image = -1;
    HWND child = nullptr;
    UINT cxMinChild = 0;
    UINT cyMinChild = 0;
    UINT cx = 0; // the length asked for, header included
    HBITMAP bitmap = nullptr;
    UINT id = 0;
    UINT cyChild = 0;
    UINT cyMaxChild = 0;
    UINT cyIntegral = 0;
    UINT cxIdeal = 0;
    LPARAM lParam = 0;
    UINT cxHeader = 0;
    bool headerGiven = false; // RBBIM_HEADERSIZE fixes the header's width
    // Laid out:
    RECT rect{};
    int row = -1;
    bool lastInRow = false;
};

struct ReBar
{
    std::vector<Band> bands;
    HWND notify = nullptr; // the window told of changes (the parent, or RB_SETPARENT)
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    HWND tooltips = nullptr;
    COLORREF bk = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    std::vector<int> rowHeights;
    int height = 0;         // the bar's height after the last layout
    int reported = 0;       // the height the parent was last told of
    bool placing = false;   // the bar is moving itself
    int dragBand = -1;      // the band whose gripper is held
    int dragX = 0;
};
std::unordered_map<HWND, ReBar> g_rebars;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

bool Visible(const Band& b)
{
    return !(b.style & RBBS_HIDDEN);
}

int VisibleCount(const ReBar& r)
{
    return (int)std::count_if(r.bands.begin(), r.bands.end(), Visible);
}

bool HasGripper(const ReBar& r, const Band& b)
{
    if (b.style & (RBBS_NOGRIPPER | RBBS_FIXEDSIZE))
        return false;
    return (b.style & RBBS_GRIPPERALWAYS) || VisibleCount(r) > 1;
}

SIZE TextSize(HWND h, const ReBar& r, const Band& b)
{
    if (b.text.empty() || (b.style & RBBS_HIDETITLE))
        return SIZE{0, 0};
    return ui::ControlTextExtent(h, r.font, b.text.c_str(), (int)b.text.size());
}

SIZE ImageSize(const ReBar& r, const Band& b)
{
    int cx = 0, cy = 0;
    if (r.images && b.image >= 0)
        ImageList_GetIconSize(r.images, &cx, &cy);
    return SIZE{cx, cy};
}

int HeaderWidth(HWND h, const ReBar& r, const Band& b)
{
    if (b.headerGiven)
        return (int)b.cxHeader;
    int w = HasGripper(r, b) ? kGripperZone : 0;
    if (SIZE i = ImageSize(r, b); i.cx > 0)
        w += i.cx + kImageGap;
    if (SIZE t = TextSize(h, r, b); t.cx > 0)
        w += t.cx + kTextGap;
    return w;
}

int MinWidth(HWND h, const ReBar& r, const Band& b)
{
    return HeaderWidth(h, r, b) + (int)b.cxMinChild;
}

int BandHeight(HWND h, const ReBar& r, const Band& b)
{
    int child = (int)b.cyMinChild + ((b.style & RBBS_CHILDEDGE) ? 2 * kChildEdge : 0);
    int header = std::max(TextSize(h, r, b).cy, ImageSize(r, b).cy);
    return std::max(child, header);
}

void Notify(HWND h, ReBar& r, UINT code)
{
    HWND to = r.notify ? r.notify : GetParent(h);
    if (!to)
        return;
    NMHDR nm{h, (UINT_PTR)GetDlgCtrlID(h), code};
    SendMessage(to, WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
}

// Places itself at the top of its parent's client area, as wide as it and as
// high as the bands (unless CCS_NORESIZE keeps the size the parent gave).
void Place(HWND h, ReBar& r)
{
    DWORD style = Style(h);
    HWND parent = GetParent(h);
    if (!parent || (style & (WS_POPUP | CCS_NORESIZE)) || r.placing)
        return;
    RECT pc;
    GetClientRect(parent, &pc);
    RECT wr;
    GetWindowRect(h, &wr);
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&wr, 2);
    int y = wr.top;
    if (!(style & CCS_NOPARENTALIGN))
        y = ((style & 3) == CCS_BOTTOM) ? pc.bottom - r.height : 0;
    r.placing = true;
    SetWindowPos(h, nullptr, 0, y, pc.right - pc.left, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (g_rebars.count(h))
        r.placing = false;
}

void Layout(HWND h, ReBar& r);

// Takes its place, and lays the bands out again when that changed its width.
void PlaceAndRelayout(HWND h, ReBar& r)
{
    RECT before;
    GetClientRect(h, &before);
    Place(h, r);
    RECT after;
    if (g_rebars.count(h) && GetClientRect(h, &after) && after.right != before.right)
        Layout(h, r);
}

// Lays the bands out for the control's width, moves their children and
// tells the parent when the bar's height changed.
void Layout(HWND h, ReBar& r)
{
    RECT c;
    GetClientRect(h, &c);
    const int width = std::max<int>(0, c.right - c.left);
    const bool borders = (Style(h) & RBS_BANDBORDERS) != 0;
    const int sep = borders ? kSeparator : 0;

    // Rows: which bands go where.
    std::vector<std::vector<int>> rows;
    int used = 0;
    for (int i = 0; i < (int)r.bands.size(); ++i)
    {
        Band& b = r.bands[(size_t)i];
        b.row = -1;
        b.lastInRow = false;
        if (!Visible(b))
            continue;
        int need = MinWidth(h, r, b);
        bool newRow = rows.empty() || ((b.style & RBBS_BREAK) && !rows.back().empty()) ||
                      (!rows.back().empty() && used + sep + need > width);
        if (newRow)
        {
            rows.emplace_back();
            used = 0;
        }
        else
            used += sep;
        rows.back().push_back(i);
        used += need;
    }

    int tallest = 0;
    for (const Band& b : r.bands)
        if (Visible(b))
            tallest = std::max(tallest, BandHeight(h, r, b));
    r.rowHeights.clear();
    int y = 0;
    for (size_t ri = 0; ri < rows.size(); ++ri)
    {
        const std::vector<int>& row = rows[ri];
        int rowHeight = 0;
        for (int i : row)
            rowHeight = std::max(rowHeight, BandHeight(h, r, r.bands[(size_t)i]));
        if (!(Style(h) & RBS_VARHEIGHT))
            rowHeight = tallest;
        if (ri > 0)
            y += sep;
        // Widths: what each band asked for (at least its least), shrunk from
        // the right towards the least when the row is too narrow; the last
        // band takes what is left.
        std::vector<int> widths;
        int total = sep * (int)(row.size() - 1);
        for (int i : row)
        {
            const Band& b = r.bands[(size_t)i];
            widths.push_back(std::max(MinWidth(h, r, b), (int)b.cx));
            total += widths.back();
        }
        for (int k = (int)row.size() - 1; k >= 0 && total > width; --k)
        {
            int least = MinWidth(h, r, r.bands[(size_t)row[(size_t)k]]);
            int give = std::min(widths[(size_t)k] - least, total - width);
            widths[(size_t)k] -= give;
            total -= give;
        }
        if (total < width)
            widths.back() += width - total;
        int x = 0;
        for (size_t k = 0; k < row.size(); ++k)
        {
            Band& b = r.bands[(size_t)row[k]];
            b.row = (int)ri;
            b.lastInRow = k + 1 == row.size();
            b.rect = RECT{x, y, x + widths[k], y + rowHeight};
            x += widths[k] + sep;
        }
        r.rowHeights.push_back(rowHeight);
        y += rowHeight;
    }
    r.height = y;

    // The children: after the header, centred in the row (at its top with
    // RBBS_TOPALIGN), as high as the band asks; hidden bands hide theirs.
    for (Band& b : r.bands)
    {
        if (!b.child || !IsWindow(b.child))
            continue;
        if (!Visible(b))
        {
            ShowWindow(b.child, SW_HIDE);
            continue;
        }
        int edge = (b.style & RBBS_CHILDEDGE) ? kChildEdge : 0;
        int rowHeight = b.rect.bottom - b.rect.top;
        int cy = b.cyMinChild ? (int)b.cyMinChild : rowHeight - 2 * edge;
        int top = (b.style & RBBS_TOPALIGN) ? b.rect.top + edge : b.rect.top + (rowHeight - cy) / 2;
        int left = b.rect.left + HeaderWidth(h, r, b);
        SetWindowPos(b.child, nullptr, left, top, std::max(0, (int)b.rect.right - left), cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    InvalidateRect(h, nullptr, TRUE);

    if (r.height != r.reported)
    {
        r.reported = r.height;
        PlaceAndRelayout(h, r);
        if (g_rebars.count(h))
            Notify(h, r, RBN_HEIGHTCHANGE);
    }
}

void FillBack(HDC dc, const RECT& rc, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &rc, b);
    DeleteObject(b);
}

// The band's background bitmap, tiled from the bar's origin (RBBS_FIXEDBMP)
// or from the band's.
void TileBitmap(HDC dc, const Band& b)
{
    HBRUSH brush = CreatePatternBrush(b.bitmap);
    if (!brush)
        return;
    POINT old;
    if (b.style & RBBS_FIXEDBMP)
        SetBrushOrgEx(dc, 0, 0, &old);
    else
        SetBrushOrgEx(dc, b.rect.left, b.rect.top, &old);
    FillRect(dc, &b.rect, brush);
    SetBrushOrgEx(dc, old.x, old.y, nullptr);
    DeleteObject(brush);
}

void DrawGripper(HDC dc, const RECT& band)
{
    RECT g{band.left + 2, band.top + 2, band.left + 5, band.bottom - 2};
    if (g.bottom > g.top)
        DrawEdge(dc, &g, BDR_RAISEDINNER, BF_RECT);
}

void Paint(HWND h, HDC dc, ReBar& r)
{
    RECT c;
    GetClientRect(h, &c);
    FillBack(dc, c, r.bk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : r.bk);
    const bool borders = (Style(h) & RBS_BANDBORDERS) != 0;
    HGDIOBJ oldFont = SelectObject(dc, ui::ControlFont(r.font));
    SetBkMode(dc, TRANSPARENT);
    for (const Band& b : r.bands)
    {
        if (!Visible(b) || b.row < 0)
            continue;
        if (b.back != CLR_DEFAULT)
            FillBack(dc, b.rect, b.back);
        if (b.bitmap)
            TileBitmap(dc, b);
        int x = b.rect.left;
        if (!b.headerGiven && HasGripper(r, b))
        {
            DrawGripper(dc, b.rect);
            x += kGripperZone;
        }
        if (SIZE i = ImageSize(r, b); i.cx > 0)
        {
            ImageList_Draw(r.images, b.image, dc, x, b.rect.top + (b.rect.bottom - b.rect.top - i.cy) / 2,
                           ILD_TRANSPARENT);
            x += i.cx + kImageGap;
        }
        if (SIZE t = TextSize(h, r, b); t.cx > 0)
        {
            COLORREF fore = b.fore != CLR_DEFAULT ? b.fore : r.text != CLR_DEFAULT ? r.text : GetSysColor(COLOR_BTNTEXT);
            SetTextColor(dc, fore);
            RECT tr{x, b.rect.top, x + t.cx, b.rect.bottom};
            DrawText(dc, b.text.c_str(), (int)b.text.size(), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (borders && !b.lastInRow)
        {
            RECT line{b.rect.right, b.rect.top, b.rect.right + kSeparator, b.rect.bottom};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
    }
    if (borders)
    {
        int y = 0;
        for (size_t k = 0; k + 1 < r.rowHeights.size(); ++k)
        {
            y += r.rowHeights[k];
            RECT line{c.left, y, c.right, y + kSeparator};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            y += kSeparator;
        }
    }
    SelectObject(dc, oldFont);
}

bool ValidIndex(const ReBar& r, WPARAM i)
{
    return (size_t)i < r.bands.size();
}

// Takes the fields fMask names from the caller's structure.
void SetInfo(Band& b, const REBARBANDINFOA& in)
{
    UINT m = in.fMask;
    if (m & RBBIM_STYLE)
        b.style = in.fStyle;
    if (m & RBBIM_COLORS)
    {
        b.fore = in.clrFore;
        b.back = in.clrBack;
    }
    if (m & RBBIM_TEXT)
        b.text = in.lpText ? in.lpText : "";
    if (m & RBBIM_IMAGE)
        b.image = in.iImage;
    if (m & RBBIM_CHILD)
        b.child = in.hwndChild;
    if (m & RBBIM_CHILDSIZE)
    {
        b.cxMinChild = in.cxMinChild;
        b.cyMinChild = in.cyMinChild;
        b.cyChild = in.cyChild;
        b.cyMaxChild = in.cyMaxChild;
        b.cyIntegral = in.cyIntegral;
    }
    if (m & RBBIM_SIZE)
        b.cx = in.cx;
    if (m & RBBIM_BACKGROUND)
        b.bitmap = in.hbmBack;
    if (m & RBBIM_ID)
        b.id = in.wID;
    if (m & RBBIM_IDEALSIZE)
        b.cxIdeal = in.cxIdeal;
    if (m & RBBIM_LPARAM)
        b.lParam = in.lParam;
    if (m & RBBIM_HEADERSIZE)
    {
        b.cxHeader = in.cxHeader;
        b.headerGiven = true;
    }
}

// Hands out the fields fMask names; the text is cut to the caller's cch.
void GetInfo(HWND h, const ReBar& r, const Band& b, REBARBANDINFOA& out)
{
    UINT m = out.fMask;
    if (m & RBBIM_STYLE)
        out.fStyle = b.style;
    if (m & RBBIM_COLORS)
    {
        out.clrFore = b.fore;
        out.clrBack = b.back;
    }
    if ((m & RBBIM_TEXT) && out.lpText && out.cch > 0)
    {
        size_t n = std::min<size_t>(b.text.size(), out.cch - 1);
        memcpy(out.lpText, b.text.data(), n);
        out.lpText[n] = 0;
    }
    if (m & RBBIM_IMAGE)
        out.iImage = b.image;
    if (m & RBBIM_CHILD)
        out.hwndChild = b.child;
    if (m & RBBIM_CHILDSIZE)
    {
        out.cxMinChild = b.cxMinChild;
        out.cyMinChild = b.cyMinChild;
        out.cyChild = b.cyChild;
        out.cyMaxChild = b.cyMaxChild;
        out.cyIntegral = b.cyIntegral;
    }
    if (m & RBBIM_SIZE)
        out.cx = b.row >= 0 ? (UINT)(b.rect.right - b.rect.left) : b.cx;
    if (m & RBBIM_BACKGROUND)
        out.hbmBack = b.bitmap;
    if (m & RBBIM_ID)
        out.wID = b.id;
    if (m & RBBIM_IDEALSIZE)
        out.cxIdeal = b.cxIdeal;
    if (m & RBBIM_LPARAM)
        out.lParam = b.lParam;
    if (m & RBBIM_HEADERSIZE)
        out.cxHeader = (UINT)HeaderWidth(h, r, b);
}

// A band's child is the bar's child while the band holds it.
void Adopt(HWND h, HWND child)
{
    if (child && IsWindow(child) && GetParent(child) != h)
        SetParent(child, h);
}

int HitTest(HWND h, const ReBar& r, POINT p, UINT* flags)
{
    for (int i = 0; i < (int)r.bands.size(); ++i)
    {
        const Band& b = r.bands[(size_t)i];
        if (!Visible(b) || b.row < 0 || !PtInRect(&b.rect, p))
            continue;
        int header = HeaderWidth(h, r, b);
        bool gripper = !b.headerGiven && HasGripper(r, b);
        if (gripper && p.x < b.rect.left + kGripperZone)
            *flags = RBHT_GRABBER;
        else if (p.x < b.rect.left + header)
            *flags = RBHT_CAPTION;
        else
            *flags = RBHT_CLIENT;
        return i;
    }
    *flags = RBHT_NOWHERE;
    return -1;
}

// The band before `i` in its row, or -1 when `i` starts its row.
int PreviousInRow(const ReBar& r, int i)
{
    for (int k = i - 1; k >= 0; --k)
    {
        const Band& b = r.bands[(size_t)k];
        if (Visible(b) && b.row >= 0)
            return b.row == r.bands[(size_t)i].row ? k : -1;
    }
    return -1;
}

void DeleteBand(HWND h, ReBar& r, size_t i)
{
    Notify(h, r, RBN_DELETINGBAND);
    if (!g_rebars.count(h))
        return;
    HWND child = r.bands[i].child;
    r.bands.erase(r.bands.begin() + (std::ptrdiff_t)i);
    if (child && IsWindow(child))
        ShowWindow(child, SW_HIDE);
    Notify(h, r, RBN_DELETEDBAND);
}

LRESULT CALLBACK ReBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ReBar& r = g_rebars[h];
    LRESULT handled;
    if (msg != WM_SETFONT &&
        ui::ControlPaintAndFont(
            h, msg, wp, lp, r.font, [&](HDC dc) { Paint(h, dc, r); }, handled))
        return handled;
    switch (msg)
    {
    case WM_CREATE:
    {
        auto* cs = (CREATESTRUCT*)lp;
        r.notify = cs ? cs->hwndParent : GetParent(h);
        return 0;
    }
    case WM_NCDESTROY:
        g_rebars.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_SETFONT:
        r.font = (HFONT)wp;
        Layout(h, r);
        return 0;
    case WM_GETFONT:
        return (LRESULT)r.font;
    case WM_SIZE:
        if (!r.placing)
            Layout(h, r);
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    {
        // What the bands' children send goes on to the parent.
        HWND to = r.notify ? r.notify : GetParent(h);
        return to ? SendMessage(to, msg, wp, lp) : 0;
    }
    case WM_LBUTTONDOWN:
    {
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        UINT flags = 0;
        int i = HitTest(h, r, p, &flags);
        if (flags == RBHT_GRABBER && PreviousInRow(r, i) >= 0)
        {
            r.dragBand = i;
            r.dragX = p.x;
            SetCapture(h);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (r.dragBand >= 0 && GetCapture() == h && ValidIndex(r, (WPARAM)r.dragBand))
        {
            // The held band's left edge follows the pointer: the band before
            // it grows or shrinks, neither below its least width.
            int x = (SHORT)LOWORD(lp);
            int prev = PreviousInRow(r, r.dragBand);
            if (prev < 0)
                return 0;
            Band& a = r.bands[(size_t)prev];
            Band& b = r.bands[(size_t)r.dragBand];
            int aw = a.rect.right - a.rect.left, bw = b.rect.right - b.rect.left;
            int delta = x - r.dragX;
            delta = std::max(delta, MinWidth(h, r, a) - aw);
            delta = std::min(delta, bw - MinWidth(h, r, b));
            if (delta == 0)
                return 0;
            a.cx = (UINT)(aw + delta);
            b.cx = (UINT)(bw - delta);
            r.dragX += delta;
            Layout(h, r);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (r.dragBand >= 0)
        {
            r.dragBand = -1;
            if (msg == WM_LBUTTONUP && GetCapture() == h)
                ReleaseCapture();
            Notify(h, r, RBN_LAYOUTCHANGED);
        }
        return 0;
    case RB_INSERTBANDA:
    {
        auto* info = (const REBARBANDINFOA*)lp;
        if (!info)
            return FALSE;
        Band b;
        SetInfo(b, *info);
        size_t at = (int)wp < 0 || (size_t)wp > r.bands.size() ? r.bands.size() : (size_t)wp;
        r.bands.insert(r.bands.begin() + (std::ptrdiff_t)at, b);
        Adopt(h, b.child);
        Layout(h, r);
        return TRUE;
    }
    case RB_DELETEBAND:
        if (!ValidIndex(r, wp))
            return FALSE;
        DeleteBand(h, r, (size_t)wp);
        if (g_rebars.count(h))
            Layout(h, r);
        return TRUE;
    case RB_SETBANDINFOA:
    {
        auto* info = (const REBARBANDINFOA*)lp;
        if (!info || !ValidIndex(r, wp))
            return FALSE;
        Band& b = r.bands[(size_t)wp];
        HWND oldChild = b.child;
        SetInfo(b, *info);
        if (b.child != oldChild)
        {
            if (oldChild && IsWindow(oldChild))
                ShowWindow(oldChild, SW_HIDE);
            Adopt(h, b.child);
        }
        Layout(h, r);
        return TRUE;
    }
    case RB_GETBANDINFOA:
    {
        auto* info = (REBARBANDINFOA*)lp;
        if (!info || !ValidIndex(r, wp))
            return FALSE;
        GetInfo(h, r, r.bands[(size_t)wp], *info);
        return TRUE;
    }
    case RB_GETBANDCOUNT:
        return (LRESULT)r.bands.size();
    case RB_GETROWCOUNT:
        return (LRESULT)r.rowHeights.size();
    case RB_GETROWHEIGHT:
        if (!ValidIndex(r, wp) || r.bands[(size_t)wp].row < 0)
            return 0;
        return r.rowHeights[(size_t)r.bands[(size_t)wp].row];
    case RB_GETBARHEIGHT:
        return r.height;
    case RB_GETRECT:
    {
        auto* out = (RECT*)lp;
        if (!out || !ValidIndex(r, wp))
            return FALSE;
        const Band& b = r.bands[(size_t)wp];
        *out = b.row >= 0 ? b.rect : RECT{0, 0, 0, 0};
        return TRUE;
    }
    case RB_GETBANDBORDERS:
    {
        auto* out = (RECT*)lp;
        if (!out || !ValidIndex(r, wp))
            return 0;
        const Band& b = r.bands[(size_t)wp];
        int edge = (b.style & RBBS_CHILDEDGE) ? kChildEdge : 0;
        *out = RECT{HeaderWidth(h, r, b), edge, 0, edge};
        return 0;
    }
    case RB_IDTOINDEX:
        for (size_t i = 0; i < r.bands.size(); ++i)
            if (r.bands[i].id == (UINT)wp)
                return (LRESULT)i;
        return -1;
    case RB_HITTEST:
    {
        auto* hit = (RBHITTESTINFO*)lp;
        if (!hit)
            return -1;
        hit->iBand = HitTest(h, r, hit->pt, &hit->flags);
        return hit->iBand;
    }
    case RB_SHOWBAND:
    {
        if (!ValidIndex(r, wp))
            return FALSE;
        Band& b = r.bands[(size_t)wp];
        if (lp)
            b.style &= ~(UINT)RBBS_HIDDEN;
        else
            b.style |= RBBS_HIDDEN;
        Layout(h, r);
        return TRUE;
    }
    case RB_MOVEBAND:
    {
        size_t from = (size_t)wp, to = (size_t)lp;
        if (from >= r.bands.size() || to >= r.bands.size())
            return FALSE;
        Band b = r.bands[from];
        r.bands.erase(r.bands.begin() + (std::ptrdiff_t)from);
        r.bands.insert(r.bands.begin() + (std::ptrdiff_t)to, b);
        Layout(h, r);
        return TRUE;
    }
    case RB_MINIMIZEBAND:
        if (ValidIndex(r, wp))
        {
            r.bands[(size_t)wp].cx = (UINT)MinWidth(h, r, r.bands[(size_t)wp]);
            Layout(h, r);
        }
        return 0;
    case RB_MAXIMIZEBAND:
        if (ValidIndex(r, wp))
        {
            // The band takes all its row can give: the others of the row go
            // to their least widths.
            Band& b = r.bands[(size_t)wp];
            for (Band& o : r.bands)
                if (&o != &b && o.row == b.row)
                    o.cx = (UINT)MinWidth(h, r, o);
            RECT c;
            GetClientRect(h, &c);
            b.cx = lp && b.cxIdeal ? (UINT)HeaderWidth(h, r, b) + b.cxIdeal : (UINT)c.right;
            Layout(h, r);
        }
        return 0;
    case RB_SETBARINFO:
    {
        auto* info = (const REBARINFO*)lp;
        if (!info)
            return FALSE;
        if (info->fMask & RBIM_IMAGELIST)
            r.images = info->himl;
        Layout(h, r);
        return TRUE;
    }
    case RB_GETBARINFO:
    {
        auto* info = (REBARINFO*)lp;
        if (!info)
            return FALSE;
        if (info->fMask & RBIM_IMAGELIST)
            info->himl = r.images;
        return TRUE;
    }
    case RB_SETPARENT:
    {
        HWND old = r.notify;
        r.notify = (HWND)wp;
        return (LRESULT)old;
    }
    case RB_SETBKCOLOR:
        return ui::ReplaceAndRepaint(h, r.bk, (COLORREF)lp);
    case RB_GETBKCOLOR:
        return (LRESULT)r.bk;
    case RB_SETTEXTCOLOR:
        return ui::ReplaceAndRepaint(h, r.text, (COLORREF)lp);
    case RB_GETTEXTCOLOR:
        return (LRESULT)r.text;
    case RB_SETTOOLTIPS:
        r.tooltips = (HWND)wp;
        return 0;
    case RB_GETTOOLTIPS:
        return (LRESULT)r.tooltips;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterReBarClass()
{
    RegisterControlClass(REBARCLASSNAME, &ReBarProc, CS_DBLCLKS);
}
} // namespace ui
