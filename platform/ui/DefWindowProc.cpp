// The default window procedure: what a window does with a message its own
// procedure passes on, including the classic non-client frame and caption.
#include <algorithm>

#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace ui
{
RECT DefaultClientInsets(DWORD style, DWORD exStyle);

static HFONT CaptionFont()
{
    static HFONT f = nullptr;
    if (!f)
    {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = 700;
        lf.lfCharSet = 134; // GB2312_CHARSET
        strcpy(lf.lfFaceName, "宋体");
        f = CreateFontIndirect(&lf);
    }
    return f;
}

// Borders, caption and scroll-bar places of the classic look.
static void DrawFrame(HWND h, Wnd* w, HDC dc)
{
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    DWORD st = w->style, ex = w->exStyle;
    if ((st & WS_THICKFRAME) || (st & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        int extra = (st & WS_THICKFRAME) ? 2 : 1;
        for (int i = 0; i < extra; ++i)
        {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
            InflateRect(&r, -1, -1);
        }
    }
    else if (st & WS_BORDER)
    {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (ex & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (ex & WS_EX_STATICEDGE)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if ((st & WS_CAPTION) == WS_CAPTION)
    {
        int ch = (ex & WS_EX_TOOLWINDOW) ? 15 : 18;
        RECT cap{r.left, r.top, r.right, r.top + ch};
        bool active = h == GetActiveWindow() || GetAncestor(GetActiveWindow(), GA_ROOTOWNER) == h;
        TRIVERTEX v[2];
        COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        v[0] = TRIVERTEX{cap.left, cap.top, (USHORT)(GetRValue(c1) << 8), (USHORT)(GetGValue(c1) << 8),
                         (USHORT)(GetBValue(c1) << 8), 0};
        v[1] = TRIVERTEX{cap.right, cap.bottom, (USHORT)(GetRValue(c2) << 8), (USHORT)(GetGValue(c2) << 8),
                         (USHORT)(GetBValue(c2) << 8), 0};
        GRADIENT_RECT gr{0, 1};
        GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
        RECT line{cap.left, cap.bottom, cap.right, cap.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
        RECT text = cap;
        text.left += 4;
        if (st & WS_SYSMENU)
        {
            // The close box.
            int bs = ch - 4;
            RECT box{cap.right - bs - 2, cap.top + 2, cap.right - 2, cap.top + 2 + bs};
            FillRect(dc, &box, GetSysColorBrush(COLOR_3DFACE));
            DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
            HGDIOBJ old = SelectObject(dc, pen);
            int x0 = box.left + 4, y0 = box.top + 3, n = bs - 8;
            for (int k = 0; k < 2; ++k)
            {
                MoveToEx(dc, x0 + k, y0, nullptr);
                LineTo(dc, x0 + k + n, y0 + n + 1);
                MoveToEx(dc, x0 + k + n - 1, y0, nullptr);
                LineTo(dc, x0 + k - 1, y0 + n + 1);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
            text.right = box.left - 2;
        }
        HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawText(dc, w->text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        r.top += ch + 1;
    }
    if ((st & WS_VSCROLL) || (st & WS_HSCROLL))
    {
        // The bars themselves belong to the scroll-bar code; the gutter is
        // painted so that nothing stale shows there.
        if (st & WS_VSCROLL)
        {
            RECT vb{r.right - 16, r.top, r.right, r.bottom - ((st & WS_HSCROLL) ? 16 : 0)};
            FillRect(dc, &vb, GetSysColorBrush(COLOR_SCROLLBAR));
        }
        if (st & WS_HSCROLL)
        {
            RECT hb{r.left, r.bottom - 16, r.right - ((st & WS_VSCROLL) ? 16 : 0), r.bottom};
            FillRect(dc, &hb, GetSysColorBrush(COLOR_SCROLLBAR));
        }
        if ((st & WS_VSCROLL) && (st & WS_HSCROLL))
        {
            RECT corner{r.right - 16, r.bottom - 16, r.right, r.bottom};
            FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
        }
    }
}

static LRESULT HitTest(Wnd* w, POINT screen)
{
    QPoint o = WindowOriginOnScreen(w);
    int x = screen.x - o.x(), y = screen.y - o.y();
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    if (x < 0 || y < 0 || x >= cx || y >= cy)
        return HTNOWHERE;
    if (x >= w->client.left && x < w->client.right && y >= w->client.top && y < w->client.bottom)
        return HTCLIENT;
    RECT in = DefaultClientInsets(w->style & ~(DWORD)(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), w->exStyle);
    if ((w->style & WS_THICKFRAME) && (x < 4 || y < 4 || x >= cx - 4 || y >= cy - 4))
    {
        bool l = x < 8, r = x >= cx - 8, t = y < 8, b = y >= cy - 8;
        if (t && l)
            return HTTOPLEFT;
        if (t && r)
            return HTTOPRIGHT;
        if (b && l)
            return HTBOTTOMLEFT;
        if (b && r)
            return HTBOTTOMRIGHT;
        if (l)
            return HTLEFT;
        if (r)
            return HTRIGHT;
        if (t)
            return HTTOP;
        return HTBOTTOM;
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION && y >= in.top && y < w->client.top)
    {
        int ch = w->client.top - in.top;
        if ((w->style & WS_SYSMENU) && x >= cx - in.right - ch)
            return HTCLOSE;
        return HTCAPTION;
    }
    if ((w->style & WS_VSCROLL) && x >= w->client.right && y >= w->client.top && y < w->client.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && y >= w->client.bottom && x >= w->client.left && x < w->client.right)
        return HTHSCROLL;
    return HTBORDER;
}

static HBRUSH ClassBrush(Wnd* w)
{
    HBRUSH b = w->cls->wc.hbrBackground;
    if (!b)
        return nullptr;
    uintptr_t v = (uintptr_t)b;
    if (v >= 1 && v <= 31)
        return GetSysColorBrush((int)v - 1); // COLOR_xxx + 1
    return b;
}

// The caption drag: the window follows the cursor while the left button is
// held after a press on the caption.
struct CaptionDrag
{
    HWND h = nullptr;
    POINT start{};
    RECT startRect{};
};
CaptionDrag g_drag;
} // namespace ui

using namespace ui;

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Wnd* w = Get(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE:
    {
        RECT* r = wp ? &((NCCALCSIZE_PARAMS*)lp)->rgrc[0] : (RECT*)lp;
        RECT in = DefaultClientInsets(w->style, w->exStyle);
        r->left += in.left;
        r->top += in.top;
        r->right -= in.right;
        r->bottom -= in.bottom;
        if (r->right < r->left)
            r->right = r->left;
        if (r->bottom < r->top)
            r->bottom = r->top;
        return 0;
    }
    case WM_NCHITTEST:
        return HitTest(w, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
    case WM_NCPAINT:
    {
        RECT in = DefaultClientInsets(w->style, w->exStyle);
        if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0)
            return 0;
        HDC dc = GetWindowDC(h);
        if (dc)
        {
            DrawFrame(h, w, dc);
            ReleaseDC(h, dc);
        }
        return 0;
    }
    case WM_NCACTIVATE:
        if ((w->style & WS_CAPTION) == WS_CAPTION)
        {
            w->ncPaintNeeded = true;
            ScheduleBlit(w, w->widget->rect());
        }
        return TRUE;
    case WM_ERASEBKGND:
    {
        HBRUSH b = ClassBrush(w);
        if (!b || !wp)
            return 0;
        RECT r;
        GetClientRect(h, &r);
        FillRect((HDC)wp, &r, b);
        return 1;
    }
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINT:
    {
        HDC dc = (HDC)wp;
        if ((lp & PRF_CHECKVISIBLE) && !IsWindowVisible(h))
            return 0;
        if (lp & PRF_NONCLIENT)
            DrawFrame(h, w, dc);
        if (lp & PRF_ERASEBKGND)
            SendMessage(h, WM_ERASEBKGND, wp, 0);
        if (lp & PRF_CLIENT)
            SendMessage(h, WM_PRINTCLIENT, wp, lp);
        return 0;
    }
    case WM_SETTEXT:
        w->text = lp ? (const char*)lp : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION)
        {
            w->ncPaintNeeded = true;
            ScheduleBlit(w, w->widget->rect());
        }
        return TRUE;
    case WM_GETTEXT:
    {
        char* buf = (char*)lp;
        int max = (int)wp;
        if (!buf || max <= 0)
            return 0;
        int n = std::min(w->text.GetLength(), max - 1);
        memcpy(buf, (const char*)w->text, (size_t)n);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return w->text.GetLength();
    case WM_CLOSE:
        DestroyWindow(h);
        return 0;
    case WM_WINDOWPOSCHANGED:
    {
        auto* pos = (WINDOWPOS*)lp;
        if (!(pos->flags & SWP_NOCLIENTSIZE))
            SendMessage(h, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                        MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        if ((w = Get(h)) && !(pos->flags & SWP_NOCLIENTMOVE))
            SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp))
            SetFocus(h);
        return 0;
    case WM_SETCURSOR:
        if ((w->style & WS_CHILD) && w->parent && SendMessage(w->parent, WM_SETCURSOR, wp, lp))
            return TRUE;
        if (LOWORD(lp) == HTCLIENT && w->cls->wc.hCursor)
            SetCursor(w->cls->wc.hCursor);
        return FALSE;
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent)
        {
            LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wp, lp);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    {
        HDC dc = (HDC)wp;
        bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
        if (msg == WM_CTLCOLORSCROLLBAR)
            return (LRESULT)GetSysColorBrush(COLOR_SCROLLBAR);
        return (LRESULT)GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
    }
    case WM_NCLBUTTONDOWN:
        if (wp == HTCAPTION && !(w->style & WS_CHILD))
        {
            g_drag.h = h;
            g_drag.start = POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            g_drag.startRect = w->rect;
            SetCapture(h);
        }
        return 0;
    case WM_NCLBUTTONUP:
        if (wp == HTCLOSE)
            PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, lp);
        return 0;
    case WM_MOUSEMOVE:
        if (g_drag.h == h && GetCapture() == h)
        {
            POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            ClientToScreen(h, &p);
            SetWindowPos(h, nullptr, g_drag.startRect.left + p.x - g_drag.start.x,
                         g_drag.startRect.top + p.y - g_drag.start.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (g_drag.h == h)
        {
            g_drag.h = nullptr;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (g_drag.h == h)
            g_drag.h = nullptr;
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == h)
            ReleaseCapture();
        return 0;
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0)
        {
        case SC_CLOSE:
            if (!(w->cls->wc.style & CS_NOCLOSE))
                SendMessage(h, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(h, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(h, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(h, SW_RESTORE);
            return 0;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wp == VK_F4 && (lp & (1 << 29)))
            PostMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        if ((w->style & WS_CHILD) && w->parent)
            return SendMessage(w->parent, msg, wp, lp);
        return 0;
    case WM_SETREDRAW:
        w->redraw = wp != 0;
        if (wp && w->widget)
            w->widget->update();
        return 0;
    case WM_SETICON:
    {
        HICON old = wp ? w->iconBig : w->iconSmall;
        if (wp)
            w->iconBig = (HICON)lp;
        else
            w->iconSmall = (HICON)lp;
        return (LRESULT)old;
    }
    case WM_GETICON:
        return (LRESULT)(wp ? w->iconBig : w->iconSmall);
    case WM_QUERYDRAGICON:
        return (LRESULT)w->cls->wc.hIcon;
    case WM_SHOWWINDOW:
    case WM_GETDLGCODE:
    case WM_PRINTCLIENT:
    case WM_COPYDATA:
    case WM_GETFONT:
    case WM_SETFONT:
        return 0;
    }
    return 0;
}
