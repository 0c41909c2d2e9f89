/*
 * Builds a shaped pop-up window and runs its life from launch to self-deletion. A launch call
 * allocates the object; Create loads shared fonts and pictures, makes the window, then measures,
 * places and shapes it in PositionWindow before showing it. Thread hooks shared by the balloons
 * pass input and window messages through a table of window handles back to them as private
 * messages. Closing ends in HideBalloon, which destroys the window, and PostNcDestroy then deletes
 * the object. A balloon must therefore live on the heap, and no member may be used after
 * HideBalloon.
 */
#include "controls/BalloonTip.h"

#include <algorithm>
#include <cstring>

#include "controls/ControlsModule.h"
#include "controls/DrawFunctions.h"
#include "controls/res/controls_ids.h"

namespace
{
const char kClassName[] = "BalloonTipClass";
// Height in pixels of the strip the stem takes above or below the body. The stem's base offsets in
// ComputePlacement, 25 and H - 26, are written out and lie just inside the body, so they have to
// change along with it.
const int kStem = 24;
const int kMaxBalloons = 32;

HFONT g_titleFont = nullptr;
HFONT g_textFont = nullptr;
HIMAGELIST g_closeImages = nullptr;
bool g_classRegistered = false;
HWND g_table[kMaxBalloons] = {};
HHOOK g_keyboardHook = nullptr, g_mouseHook = nullptr, g_callWndRetHook = nullptr;
HICON g_typeIcons[4] = {};

// The shared fonts and pictures end with the library.
struct SharedOwner
{
    ~SharedOwner()
    {
        if (g_titleFont)
            DeleteObject(g_titleFont);
        if (g_textFont)
            DeleteObject(g_textFont);
        if (g_closeImages)
            ImageList_Destroy(g_closeImages);
        for (HICON& i : g_typeIcons)
            if (i)
                DestroyIcon(i);
    }
} g_sharedOwner;

// A balloon may set up to three hooks, so the whole table is searched for h before a free slot is
// taken; otherwise it could hold two slots and get each message twice.
bool PutInTable(HWND h)
{
    for (HWND w : g_table)
        if (w == h)
            return true;
    for (HWND& w : g_table)
        if (!w)
        {
            w = h;
            return true;
        }
    return false; // a full table takes no more
}

// Counts the table's windows that still exist, clearing the gone ones.
int LiveInTable()
{
    int n = 0;
    for (HWND& w : g_table)
    {
        if (w && !::IsWindow(w))
            w = nullptr;
        if (w)
            n++;
    }
    return n;
}

void SendToTable(UINT msg, WPARAM wp, LPARAM lp)
{
    HWND copy[kMaxBalloons];
    std::memcpy(copy, g_table, sizeof copy); // a balloon may close while we walk
    for (HWND w : copy)
        if (w && ::IsWindow(w))
            ::SendMessage(w, msg, wp, lp);
}

HICON TypeIcon(int type)
{
    // Types 2, 3 and 4 use slots 1, 2 and 3 (information, question, error); other values, such as
    // 0 or 9, fall back to slot 0, the warning.
    int slot = (type >= 2 && type <= 4) ? type - 1 : 0;
    static const UINT ids[4] = {IDI_BALLOON_WARNING, IDI_BALLOON_INFO, IDI_BALLOON_QUESTION,
                                IDI_BALLOON_ERROR};
    if (!g_typeIcons[slot])
        g_typeIcons[slot] =
            (HICON)LoadImage(ControlsModule(), MAKEINTRESOURCE(ids[slot]), IMAGE_ICON, 16, 16, 0);
    return g_typeIcons[slot];
}
} // namespace

BEGIN_MESSAGE_MAP(CBalloonTip, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_NCPAINT()
ON_WM_NCCALCSIZE()
ON_WM_TIMER()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_PRINT, OnPrint)
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
ON_MESSAGE(WM_BALLOON_MOUSEHOOK, OnMouseHookProc)
ON_MESSAGE(WM_BALLOON_KEYBOARDHOOK, OnKeyboardHookProc)
ON_MESSAGE(WM_BALLOON_CALLWNDRETHOOK, OnCallWndRetHookProc)
END_MESSAGE_MAP()

namespace
{
int g_instances = 0;
}

CBalloonTip::CBalloonTip()
{
    ++g_instances;
}

int CBalloonTip::InstanceCount()
{
    return g_instances;
}

CBalloonTip::~CBalloonTip()
{
    --g_instances;
    if (m_hShape)
        DeleteObject(m_hShape);
}

int CBalloonTip::LiveCount()
{
    return LiveInTable();
}

void CBalloonTip::PostNcDestroy()
{
    CWnd::PostNcDestroy();
    // Only a balloon that was fully created deletes itself; a failed Create
    // leaves the object to LaunchBalloon, which deletes it.
    if (m_bCreated)
        delete this;
}

// With an anchor window the point is in that window's client coordinates, without one in screen
// coordinates; a null point keeps the previous one. Create calls this before the window exists and
// does the hooking and placing itself.
void CBalloonTip::SetAnchorPoint(POINT* anchor, CWnd* anchorWnd)
{
    if (anchor)
    {
        m_nAnchorX = anchor->x;
        m_nAnchorY = anchor->y;
    }
    // No anchor window is allowed: the balloon then stays where it was put.
    m_hAnchorWnd = anchorWnd ? anchorWnd->m_hWnd : nullptr;
    if (m_hWnd)
    {
        if (m_hAnchorWnd)
            SetCallWndRetHook();
        else
            RemoveCallWndRetHook();
        PositionWindow();
    }
    else if (!m_hAnchorWnd)
    {
        RemoveCallWndRetHook();
    }
}

BOOL CBalloonTip::Create(const char* title, const char* text, POINT* anchor, DWORD options,
                         CWnd* anchorWnd, DWORD timeout, HICON icon)
{
    m_text = text ? text : "";
    m_dwOptions = options;
    m_dwTimeout = timeout;
    SetAnchorPoint(anchor, anchorWnd);
    CWnd* owner = CWnd::GetSafeOwner(anchorWnd);
    if (!owner || !owner->GetSafeHwnd())
        return FALSE;
    if (!g_titleFont)
        g_titleFont =
            CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
    if (!g_textFont)
        g_textFont =
            CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    if (!g_closeImages)
    {
        if (HBITMAP bm = LoadBitmap(ControlsModule(), MAKEINTRESOURCE(IDB_MSGWND_CLOSE)))
        {
            g_closeImages = ImageList_Create(18, 18, ILC_COLOR32 | ILC_MASK, 3, 0);
            ImageList_AddMasked(g_closeImages, bm, RGB(255, 0, 255));
            DeleteObject(bm);
        }
    }
    m_hIcon = icon;
    if (!g_classRegistered)
    {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = AfxGetAfxWndProc();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        wc.hInstance = ControlsModule();
        if (!AfxRegisterClass(&wc))
            return FALSE;
        g_classRegistered = true;
    }
    DWORD ex = WS_EX_TOOLWINDOW | ((options & BALLOON_TOPMOST) ? WS_EX_TOPMOST : 0);
    // The title is kept as the window text, where CalcContentSize and DrawClientArea read it back.
    // The 10 x 10 size is provisional until PositionWindow runs.
    if (!CreateEx(ex, kClassName, title ? title : "", WS_POPUP, 0, 0, 10, 10, owner->GetSafeHwnd(),
                  nullptr))
        return FALSE;
    // From here PostNcDestroy deletes the object when the window goes. Failure returns belong
    // above this line, since LaunchBalloon deletes the object itself on FALSE.
    m_bCreated = true;
    PositionWindow();
    if (options & BALLOON_CLOSEONMOUSE)
        SetMouseHook();
    if (options & BALLOON_CLOSEONKEY)
        SetKeyboardHook();
    if (m_hAnchorWnd)
        SetCallWndRetHook();
    ShowBalloon();
    return TRUE;
}

void CBalloonTip::LaunchBalloon(const char* title, const char* text, POINT* anchor,
                                const char* iconName, DWORD options, CWnd* anchorWnd, DWORD timeout)
{
    HICON icon = iconName ? LoadIcon(nullptr, iconName) : nullptr;
    CBalloonTip* tip = new CBalloonTip;
    if (!tip->Create(title, text, anchor, options, anchorWnd, timeout, icon))
        delete tip; // nobody else would free it
}

void CBalloonTip::LaunchBalloon(const char* title, const char* text, POINT* anchor, int iconType,
                                DWORD options, CWnd* anchorWnd, DWORD timeout)
{
    CBalloonTip* tip = new CBalloonTip;
    if (!tip->Create(title, text, anchor, options, anchorWnd, timeout, TypeIcon(iconType)))
        delete tip;
}

// Points at the control's centre, or for an edit box near the lower end of its text. No anchor
// window is passed, so the balloon does not follow the control when it moves.
void CBalloonTip::LaunchBalloon(CWnd* control, const char* title, const char* text, int iconType,
                                BOOL focus)
{
    HWND h = control->GetSafeHwnd();
    if (!h)
        return;
    RECT r;
    ::GetWindowRect(h, &r);
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    char cls[32] = "";
    ::GetClassName(h, cls, sizeof cls);
    if (!strcmp(cls, "Edit"))
    {
        RECT fr{};
        ::SendMessage(h, EM_GETRECT, 0, (LPARAM)&fr);
        // EM_GETRECT gives client coordinates. A formatting rectangle of (0, 0, 100, 20) puts the
        // anchor at (4, 16), or at (96, 16) when the text is right-aligned.
        pt.x = (::GetWindowLong(h, GWL_STYLE) & ES_RIGHT) ? fr.right - 4 : fr.left + 4;
        pt.y = fr.bottom - 4;
        ::ClientToScreen(h, &pt);
        if (focus)
        {
            ::SendMessage(h, EM_SETSEL, 0, -1);
            ::SendMessage(h, EM_SCROLLCARET, 0, 0);
        }
    }
    LaunchBalloon(title, text, &pt, iconType, BALLOON_CLOSEONMOUSE | BALLOON_CLOSEONKEY, nullptr,
                  10000);
    if (focus)
        ::SetFocus(h);
}

void CBalloonTip::LaunchBalloon(CWnd* dialog, UINT id, const char* title, const char* text,
                                int iconType, BOOL focus)
{
    if (!dialog->GetSafeHwnd())
        return;
    HWND h = ::GetDlgItem(dialog->GetSafeHwnd(), (int)id);
    if (h)
        LaunchBalloon(CWnd::FromHandle(h), title, text, iconType, focus);
}

POINT CBalloonTip::GetAnchorPoint()
{
    POINT pt{m_nAnchorX, m_nAnchorY};
    if (m_hAnchorWnd && ::IsWindow(m_hAnchorWnd))
        ::ClientToScreen(m_hAnchorWnd, &pt);
    return pt;
}

RECT CBalloonTip::GetAnchorScreenBounds()
{
    RECT r{};
    ::GetWindowRect(::GetDesktopWindow(), &r);
    return r;
}

// Quadrants are 1 upper right, 2 upper left, 3 lower right and 4 lower left. Up to 2 the balloon
// hangs below its anchor; odd ones extend to the left. A point on a centre line counts as lower or
// right: on a 1920 x 1080 desktop (960, 540) gives 3.
int CBalloonTip::QuadrantOf(const RECT& desk, POINT a)
{
    int cx = (desk.left + desk.right) / 2, cy = (desk.top + desk.bottom) / 2;
    bool upper = a.y < cy, left = a.x < cx;
    return upper ? (left ? 2 : 1) : (left ? 4 : 3);
}

int CBalloonTip::GetBalloonQuadrant()
{
    return QuadrantOf(GetAnchorScreenBounds(), GetAnchorPoint());
}

void CBalloonTip::CalcContentSize(HDC dc)
{
    m_cxContent = m_cyContent = 0;
    if (!m_text.empty())
    {
        HGDIOBJ old =
            SelectObject(dc, g_textFont ? (HGDIOBJ)g_textFont : GetStockObject(DEFAULT_GUI_FONT));
        int widest = 0;
        size_t start = 0;
        // Finds the widest line, splitting at CR LF: in "ab\r\ncd" the pieces start at 0 and 4.
        // The test is <= so that a text ending in CR LF gives one last empty piece, where find
        // returns npos and ends the loop.
        while (start <= m_text.size())
        {
            size_t end = m_text.find("\r\n", start);
            size_t len = (end == std::string::npos ? m_text.size() : end) - start;
            SIZE sz{0, 0};
            GetTextExtentPoint32(dc, m_text.c_str() + start, (int)len, &sz);
            widest = std::max(widest, (int)sz.cx);
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
        RECT r{0, 0, widest, 0};
        // Measures the height without drawing. The other flags match those in DrawClientArea, so
        // lines break in the same places when painted.
        DrawText(dc, m_text.c_str(), -1, &r,
                 DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        m_cyContent = r.bottom - r.top;
        m_cxContent = (r.right - r.left) + 4;
        SelectObject(dc, old);
    }
    char title[256] = "";
    if (m_hWnd)
        ::GetWindowText(m_hWnd, title, sizeof title);
    if (title[0])
    {
        HGDIOBJ old =
            SelectObject(dc, g_titleFont ? (HGDIOBJ)g_titleFont : GetStockObject(DEFAULT_GUI_FONT));
        SIZE sz{0, 0};
        GetTextExtentPoint32(dc, title, (int)strlen(title), &sz);
        SelectObject(dc, old);
        int w = sz.cx + ((m_dwOptions & BALLOON_CLOSEBUTTON) ? 22 : 4);
        m_cxContent = std::max(m_cxContent, w);
    }
}

SIZE CBalloonTip::CalcWindowSize()
{
    HDC dc = ::GetWindowDC(m_hWnd);
    CalcContentSize(dc);
    ::ReleaseDC(m_hWnd, dc);
    // Content of 100 x 24 with a close button, a stem and no icon gives 100 + 8 + 18 = 126 wide
    // and 24 + 44 + 24 = 92 high. The 44 is the 4-pixel border twice, 28 pixels above the message
    // and 8 below it.
    int w = m_cxContent + 8 + (m_hIcon ? 40 : ((m_dwOptions & BALLOON_CLOSEBUTTON) ? 18 : 0));
    int h = m_cyContent + 44 + ((m_dwOptions & BALLOON_NOSTEM) ? 0 : kStem);
    return SIZE{w, h};
}

// Depends on its arguments alone, so it needs no window. With a stem, a 1920 x 1080 desktop, the
// anchor at (100, 100), W = 200 and H = 100, the quadrant is 2, the tip is (16, 1) in the window
// and the window starts at (84, 99), which puts the tip on the anchor.
CBalloonTip::Placement CBalloonTip::ComputePlacement(const RECT& desk, POINT a, int W, int H,
                                                     DWORD options)
{
    Placement p{};
    // The anchor becomes the top left corner, unless the window would pass the right or bottom
    // edge; then it goes to the anchor's other side. With W = 200 and x = 1900 on a 1920-wide
    // desktop, left becomes 1700. The quadrant stays 0.
    if (options & BALLOON_NOSTEM)
    {
        int left = a.x, top = a.y;
        if (left < desk.left)
            left = desk.left;
        if (top < desk.top)
            top = desk.top;
        if (left + W > desk.right)
            left = a.x - W;
        if (top + H > desk.bottom)
            top = a.y - H;
        p.window = RECT{left, top, left + W, top + H};
        return p;
    }
    p.quadrant = QuadrantOf(desk, a);
    bool right = p.quadrant == 1 || p.quadrant == 3, below = p.quadrant <= 2;
    int e = right ? W - 16 : 16;
    POINT tip{e, below ? 1 : H - 2};
    int baseY = below ? 25 : H - 26;
    p.stem[1] = POINT{right ? W - 40 : 40, baseY};
    p.stem[2] = POINT{right ? W - 16 : 16, baseY};
    int left = a.x - e;
    // When the window is pushed sideways back onto the desktop, the tip moves as far the other way
    // and still meets the anchor, while the stem's base stays put. With the anchor at x = 5, left
    // goes from -11 to 0 and tip.x from 16 to 5.
    if (left < desk.left)
    {
        int d = desk.left - left;
        left += d;
        tip.x -= d;
    }
    else if (left + W >= desk.right)
    {
        int d = left + W - desk.right;
        left -= d;
        tip.x += d;
    }
    int top = a.y - tip.y;
    if (top + kStem < desk.top)
        top += desk.top - (top + kStem);
    else if (top + H - kStem >= desk.bottom)
        top -= (top + H - kStem) - desk.bottom;
    p.stem[0] = tip;
    p.window = RECT{left, top, left + W, top + H};
    return p;
}

void CBalloonTip::PositionWindow()
{
    if (!m_hWnd)
        return;
    SIZE sz = CalcWindowSize();
    Placement p =
        ComputePlacement(GetAnchorScreenBounds(), GetAnchorPoint(), sz.cx, sz.cy, m_dwOptions);
    // Must be stored before SetWindowPos: SWP_FRAMECHANGED brings a WM_NCCALCSIZE, and
    // OnNcCalcSize reads m_quadrant to find the stem's side.
    m_quadrant = p.quadrant;
    HRGN shape;
    if (m_dwOptions & BALLOON_NOSTEM)
    {
        shape = CreateRoundRectRgn(0, 0, sz.cx, sz.cy, 5, 5);
    }
    else
    {
        bool below = p.quadrant <= 2;
        shape = CreatePolygonRgn(p.stem, 3, ALTERNATE);
        HRGN body = below ? CreateRoundRectRgn(0, kStem, sz.cx, sz.cy, 5, 5)
                          : CreateRoundRectRgn(0, 0, sz.cx, sz.cy - kStem, 5, 5);
        CombineRgn(shape, shape, body, RGN_OR);
        DeleteObject(body);
    }
    ::SetWindowPos(m_hWnd, nullptr, p.window.left, p.window.top, sz.cx, sz.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // An unchanged shape is not applied again, which spares a redraw while the balloon follows its
    // anchor. SetWindowRgn takes over the region it gets, so it is given a copy and m_hShape stays
    // usable here and for the outline.
    if (!m_hShape || !EqualRgn(shape, m_hShape))
    {
        if (m_hShape)
            DeleteObject(m_hShape);
        m_hShape = shape;
        HRGN applied = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(applied, shape, nullptr, RGN_COPY);
        ::SetWindowRgn(m_hWnd, applied, TRUE); // the window owns `applied`
        ::RedrawWindow(m_hWnd, nullptr, nullptr,
                       RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    else
    {
        DeleteObject(shape);
    }
}

// Shown without activation, so the active window keeps the keyboard. A time-out of 0 starts no
// timer.
void CBalloonTip::ShowBalloon()
{
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    if (m_dwTimeout)
        SetTimer(1, m_dwTimeout);
}

// DestroyWindow leads to PostNcDestroy, which deletes this object, so callers must return without
// touching it.
void CBalloonTip::HideBalloon()
{
    ::ShowWindow(m_hWnd, SW_HIDE);
    DestroyWindow();
}

// On entry rgrc[0] is the window rectangle, on return the client area. A 126 x 92 window with its
// stem on top loses 4 pixels on each side and 24 more at the top, leaving 118 x 60.
void CBalloonTip::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* p)
{
    RECT& r = p->rgrc[0];
    InflateRect(&r, -4, -4);
    if (!(m_dwOptions & BALLOON_NOSTEM) && m_quadrant)
    {
        if (m_quadrant <= 2)
            r.top += kStem;
        else
            r.bottom -= kStem;
    }
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
}

// Calling the border and stem client area makes mouse input there arrive as ordinary client
// messages, with no sizing by the frame.
LRESULT CBalloonTip::OnNcHitTest(CPoint)
{
    return HTCLIENT;
}

static RECT ClientInWindow(HWND h)
{
    RECT c, w;
    ::GetClientRect(h, &c);
    ::GetWindowRect(h, &w);
    POINT o{0, 0};
    ::ClientToScreen(h, &o);
    OffsetRect(&c, o.x - w.left, o.y - w.top);
    return c;
}

void CBalloonTip::DrawNonClientArea(HDC dc)
{
    RECT w;
    GetWindowRect(&w);
    OffsetRect(&w, -w.left, -w.top);
    RECT c = ClientInWindow(m_hWnd);
    int saved = SaveDC(dc);
    // With the client area clipped out, the gradient can fill the whole window rectangle without
    // painting over the text.
    ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
    GradientFill(dc, &w, RGB(0xFA, 0xFA, 0xFA), 0xF0E4E4, 1);
    RestoreDC(dc, saved);
    if (m_hShape)
    {
        HBRUSH grey = CreateSolidBrush(0x808080);
        FrameRgn(dc, m_hShape, grey, 1, 1);
        DeleteObject(grey);
    }
}

void CBalloonTip::OnNcPaint()
{
    HDC dc = ::GetWindowDC(m_hWnd);
    DrawNonClientArea(dc);
    ::ReleaseDC(m_hWnd, dc);
}

BOOL CBalloonTip::OnEraseBkgnd(CDC* dc)
{
    RECT c;
    GetClientRect(&c);
    GradientFill(dc->GetSafeHdc(), &c, RGB(0xFA, 0xFA, 0xFA), 0xF0E4E4, 1);
    return TRUE;
}

RECT CBalloonTip::GetCloseBtnRect()
{
    RECT c;
    GetClientRect(&c);
    return RECT{c.right - 18, c.top + 1, c.right, c.top + 19};
}

void CBalloonTip::DrawCloseBtnImage(HDC dc)
{
    if (!(m_dwOptions & BALLOON_CLOSEBUTTON) || !g_closeImages)
        return;
    RECT r = GetCloseBtnRect();
    ImageList_Draw(g_closeImages, m_nCloseState, dc, r.left, r.top, ILD_TRANSPARENT);
}

void CBalloonTip::DrawClientArea(HDC dc)
{
    int x = 4;
    if (m_hIcon)
    {
        DrawIconEx(dc, 4, 4, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        x = 24;
    }
    RECT c;
    GetClientRect(&c);
    SetBkMode(dc, TRANSPARENT);
    char title[256] = "";
    GetWindowText(title, sizeof title);
    if (title[0])
    {
        HGDIOBJ old =
            SelectObject(dc, g_titleFont ? (HGDIOBJ)g_titleFont : GetStockObject(DEFAULT_GUI_FONT));
        ::SetTextColor(dc, 0x993500);
        RECT tr{x, 4, c.right, 26};
        DrawText(dc, title, -1, &tr, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    DrawCloseBtnImage(dc);
    if (!m_text.empty())
    {
        HGDIOBJ old =
            SelectObject(dc, g_textFont ? (HGDIOBJ)g_textFont : GetStockObject(DEFAULT_GUI_FONT));
        ::SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        // The size comes from the last CalcContentSize, so PositionWindow has to run before the
        // first paint.
        RECT tr{x, 28, x + m_cxContent, 28 + m_cyContent};
        DrawText(dc, m_text.c_str(), -1, &tr, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
}

void CBalloonTip::OnPaint()
{
    CPaintDC dc(this);
    DrawClientArea(dc.GetSafeHdc());
}

// WM_PRINT's DC has its origin at the window's corner, so the client part is drawn with the
// viewport origin shifted by the client offset, which is undone afterwards.
LRESULT CBalloonTip::OnPrint(WPARAM wp, LPARAM lp)
{
    HDC dc = (HDC)wp;
    if (lp & PRF_NONCLIENT)
        DrawNonClientArea(dc);
    if (lp & (PRF_CLIENT | PRF_ERASEBKGND))
    {
        RECT c = ClientInWindow(m_hWnd);
        POINT old;
        OffsetViewportOrgEx(dc, c.left, c.top, &old);
        OnPrintClient(wp, lp);
        SetViewportOrgEx(dc, old.x, old.y, nullptr);
    }
    return 0;
}

LRESULT CBalloonTip::OnPrintClient(WPARAM wp, LPARAM lp)
{
    HDC dc = (HDC)wp;
    if (lp & PRF_ERASEBKGND)
        OnEraseBkgnd(CDC::FromHandle(dc));
    if (lp & PRF_CLIENT)
        DrawClientArea(dc);
    return 0;
}

void CBalloonTip::OnTimer(UINT_PTR id)
{
    if (id == 1)
        HideBalloon();
    else
        Default();
}

void CBalloonTip::OnClose()
{
    HideBalloon();
}

void CBalloonTip::OnDestroy()
{
    // The slot must be cleared first. The window still exists during WM_DESTROY, so LiveInTable
    // would count it and the last balloon would leave its hooks installed.
    for (HWND& w : g_table)
        if (w == m_hWnd)
            w = nullptr;
    RemoveMouseHook();
    RemoveKeyboardHook();
    RemoveCallWndRetHook();
    Default();
}

void CBalloonTip::OnMouseMove(UINT flags, CPoint pt)
{
    if (m_dwOptions & BALLOON_CLOSEBUTTON)
    {
        RECT r = GetCloseBtnRect();
        // The state picks the picture: 0 outside the button, 1 over it, 2 over it with the left
        // mouse button held. It is redrawn on a change alone.
        int st = PtInRect(&r, pt) ? ((flags & MK_LBUTTON) ? 2 : 1) : 0;
        if (st != m_nCloseState)
        {
            m_nCloseState = st;
            HDC dc = ::GetDC(m_hWnd);
            DrawCloseBtnImage(dc);
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    Default();
}

void CBalloonTip::OnLButtonDown(UINT, CPoint pt)
{
    m_ptPress = pt;
    RECT r = GetCloseBtnRect();
    if ((m_dwOptions & BALLOON_CLOSEBUTTON) && PtInRect(&r, pt))
    {
        m_nCloseState = 2;
        HDC dc = ::GetDC(m_hWnd);
        DrawCloseBtnImage(dc);
        ::ReleaseDC(m_hWnd, dc);
    }
    Default();
}

void CBalloonTip::OnLButtonUp(UINT, CPoint pt)
{
    RECT r = GetCloseBtnRect();
    // Press and release must both fall on the button. WM_CLOSE is posted so that this handler has
    // returned before the object is deleted.
    if ((m_dwOptions & BALLOON_CLOSEBUTTON) && PtInRect(&r, pt) && PtInRect(&r, m_ptPress))
        PostMessage(WM_CLOSE);
    else
        Default();
}

// ---- hooks: thread hooks shared by every balloon ----

void CBalloonTip::SetKeyboardHook()
{
    // The first balloon that needs the hook installs it for the calling thread, and later ones
    // share it.
    if (!g_keyboardHook)
        g_keyboardHook =
            SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
    PutInTable(m_hWnd);
}

void CBalloonTip::SetMouseHook()
{
    if (!g_mouseHook)
        g_mouseHook = SetWindowsHookEx(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
    PutInTable(m_hWnd);
}

void CBalloonTip::SetCallWndRetHook()
{
    if (!g_callWndRetHook)
        g_callWndRetHook =
            SetWindowsHookEx(WH_CALLWNDPROCRET, CallWndRetProc, nullptr, GetCurrentThreadId());
    PutInTable(m_hWnd);
}

void CBalloonTip::RemoveKeyboardHook()
{
    // Because the hook is shared, it stays until the table has no live window left.
    if (g_keyboardHook && LiveInTable() == 0)
    {
        UnhookWindowsHookEx(g_keyboardHook);
        g_keyboardHook = nullptr;
    }
}

void CBalloonTip::RemoveMouseHook()
{
    if (g_mouseHook && LiveInTable() == 0)
    {
        UnhookWindowsHookEx(g_mouseHook);
        g_mouseHook = nullptr;
    }
}

void CBalloonTip::RemoveCallWndRetHook()
{
    if (g_callWndRetHook && LiveInTable() == 0)
    {
        UnhookWindowsHookEx(g_callWndRetHook);
        g_callWndRetHook = nullptr;
    }
}

LRESULT CALLBACK CBalloonTip::KeyboardHookProc(int code, WPARAM wp, LPARAM lp)
{
    // Copied first, because a balloon closing during SendToTable may unhook and clear the global.
    // Bit 31 of lp marks a key release, so just presses are forwarded; a negative code must be
    // passed on unprocessed.
    HHOOK hook = g_keyboardHook;
    if (code >= 0 && !(lp & 0x80000000))
        SendToTable(WM_BALLOON_KEYBOARDHOOK, wp, lp);
    return CallNextHookEx(hook, code, wp, lp);
}

LRESULT CALLBACK CBalloonTip::MouseHookProc(int code, WPARAM wp, LPARAM lp)
{
    HHOOK hook = g_mouseHook;
    if (code >= 0)
        SendToTable(WM_BALLOON_MOUSEHOOK, wp, lp);
    return CallNextHookEx(hook, code, wp, lp);
}

LRESULT CALLBACK CBalloonTip::CallWndRetProc(int code, WPARAM wp, LPARAM lp)
{
    HHOOK hook = g_callWndRetHook;
    if (code >= 0)
        SendToTable(WM_BALLOON_CALLWNDRETHOOK, wp, lp);
    return CallNextHookEx(hook, code, wp, lp);
}

LRESULT CBalloonTip::OnMouseHookProc(WPARAM wp, LPARAM)
{
    switch (wp)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // The table also holds balloons that joined it for another hook, so the option is checked
        // here. Posting lets the hook finish before the balloon is destroyed.
        if (m_dwOptions & BALLOON_CLOSEONMOUSE)
            PostMessage(WM_CLOSE);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CBalloonTip::OnKeyboardHookProc(WPARAM, LPARAM)
{
    // Sent, not posted: the balloon is already deleted when this call returns, so no member may be
    // used after it.
    SendMessage(WM_CLOSE);
    return 0;
}

LRESULT CBalloonTip::OnCallWndRetHookProc(WPARAM, LPARAM lp)
{
    const CWPRETSTRUCT* s = (const CWPRETSTRUCT*)lp;
    // The hook reports messages of the thread's other windows too. The anchor is kept in client
    // coordinates, so placing the balloon again converts it to the anchor window's new position.
    if (s && s->message == WM_MOVE && s->hwnd == m_hAnchorWnd && m_hAnchorWnd)
        PositionWindow();
    return 0;
}
