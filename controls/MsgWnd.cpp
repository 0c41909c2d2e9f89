/*
 * Runs notifiers as self-owning heap windows, driven by one timer whose id is the phase: 10 slides
 * in, 12 holds, 11 slides out. PopMsgWnd creates one; Create loads the pictures that set its size,
 * places it and starts phase 10; OnTimer walks the phases and finally posts WM_CLOSE. Closing
 * destroys the window, and PostNcDestroy takes the object out of the shared list and deletes it.
 * The static settings are read at the moment they are needed, so a change can also affect
 * notifiers already on screen.
 */
#include "controls/MsgWnd.h"

#include <algorithm>
#include <atomic>

#include "controls/res/controls_ids.h"
#include "platform/ui/WindowDC.h"

namespace
{
const char kClassName[] = "OrloDrynMsgWndClass";
std::atomic<long> g_soundBusy{0};

// The layer's sound player, bounded by the resource's own size.
BOOL PlayWithLayer(const void* wave, DWORD size, UINT flags)
{
    return PlaySoundImage(wave, size, flags);
}
ALERTSOUNDPROC g_player = &PlayWithLayer;

// The library's own module: its resources, never the program's.
HINSTANCE LibraryModule()
{
    // The address of this function itself identifies the module it is linked into.
    return ResModuleFromAddress(reinterpret_cast<const void*>(&LibraryModule));
}
} // namespace

CString CMsgWnd::s_title = "Orlo Messenger";
std::vector<CMsgWnd*> CMsgWnd::s_list;
HWND CMsgWnd::s_last = nullptr;
HWND CMsgWnd::s_align = nullptr;
UINT CMsgWnd::s_inElapse = 20;
UINT CMsgWnd::s_outElapse = 20;
UINT CMsgWnd::s_holdElapse = 10000;
// Tested only for zero, meaning the window class is not yet known to be registered; windows are
// created by class name.
WORD CMsgWnd::s_atom = 0;

BEGIN_MESSAGE_MAP(CMsgWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMsgWnd::CMsgWnd() = default;

CMsgWnd::~CMsgWnd()
{
    Release();
}

void CMsgWnd::PopMsgWnd(const char* text, int soundType, HWND notifyWnd, UINT notifyMsg,
                        WPARAM wParam, LPARAM lParam)
{
    // On success no pointer is kept here: the window owns the object from then on.
    auto* wnd = new CMsgWnd;
    if (!wnd->Create(text, soundType, notifyWnd, notifyMsg, wParam, lParam))
    {
        if (wnd->m_hWnd)
            wnd->DestroyWindow(); // deletes itself after its last message
        else
            delete wnd;
    }
}

void CMsgWnd::RemoveAll()
{
    // Each notifier takes itself out of the list as it is destroyed: walk a copy.
    std::vector<CMsgWnd*> all = s_list;
    for (CMsgWnd* w : all)
    {
        // Destroying one notifier can take others with it, so a pointer from the copy is looked up
        // by value before it is used.
        if (std::find(s_list.begin(), s_list.end(), w) == s_list.end())
            continue;
        if (w->m_hWnd && ::IsWindow(w->m_hWnd))
            w->DestroyWindow();
        else
        {
            s_list.erase(std::remove(s_list.begin(), s_list.end(), w), s_list.end());
            delete w;
        }
    }
    s_list.clear();
    s_last = nullptr;
}

void CMsgWnd::SetMsgTitle(const char* title)
{
    if (title && *title)
        s_title = title;
}

UINT CMsgWnd::SetFreshElapse(UINT ms)
{
    UINT old = s_outElapse;
    // Read when the hold ends, so notifiers still holding pick up the new value.
    s_outElapse = ms;
    return old;
}

UINT CMsgWnd::SetDelayElapse(UINT ms)
{
    UINT old = s_holdElapse;
    s_holdElapse = ms;
    return old;
}

HWND CMsgWnd::SetAlignWnd(HWND wnd)
{
    HWND old = s_align;
    // Read only while placing a new notifier; those already on screen stay where they are.
    s_align = wnd;
    return old;
}

ALERTSOUNDPROC CMsgWnd::SetAlertSoundPlayer(ALERTSOUNDPROC player)
{
    ALERTSOUNDPROC old = g_player;
    g_player = player;
    return old;
}

// A type other than 1 to 3 plays the default wave. Nothing plays when there is no player or no
// output device, or while another call is still in progress.
void CMsgWnd::PlayAlertSound(int soundType)
{
    int id = soundType == 1   ? IDR_WAVE_TYPE1
             : soundType == 2 ? IDR_WAVE_TYPE2
             : soundType == 3 ? IDR_WAVE_TYPE3
                              : IDR_WAVE_DEFAULT;
    if (!g_player || waveOutGetNumDevs() == 0 || g_soundBusy.load() != 0)
        return;
    ++g_soundBusy;
    HINSTANCE module = LibraryModule();
    HRSRC res = FindResource(module, MAKEINTRESOURCE(id), "WAVE");
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const void* wave = data ? LockResource(data) : nullptr;
    // SND_ASYNC returns while the sound still plays from this memory, which works because resource
    // data stays in place as long as the module is loaded.
    if (wave)
        g_player(wave, SizeofResource(module, res), SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
    --g_soundBusy;
}

BOOL CMsgWnd::Create(const char* text, int soundType, HWND notifyWnd, UINT notifyMsg, WPARAM wParam,
                     LPARAM lParam)
{
    if (!s_atom)
    {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxGetAfxWndProc();
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = kClassName;
        s_atom = RegisterClass(&wc);
        WNDCLASS known{};
        // Registration also fails when the class already exists, in which case 1 simply marks it
        // as usable.
        if (!s_atom && GetClassInfo(AfxGetInstanceHandle(), kClassName, &known))
            s_atom = 1; // registered before under this name
    }
    if (!s_atom)
        return FALSE;
    // The desktop as parent: a top-level window without an owner.
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, "", WS_POPUP, 0, 0, 0, 0,
                  ::GetDesktopWindow(), nullptr))
        return FALSE;
    if (text)
        m_text = text;
    m_hNotify = notifyWnd;
    m_nNotifyMsg = notifyMsg;
    m_wParam = wParam;
    m_lParam = lParam;

    m_font.CreateFont(18, 0, 0, 0, 500, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HINSTANCE module = LibraryModule();
    m_hPicture = LoadBitmap(module, MAKEINTRESOURCE(IDB_MSGWND));
    BITMAP bm{};
    // The picture's dimensions are the panel's, so this has to come before Place, which computes
    // the position from them.
    if (m_hPicture && GetObject(m_hPicture, sizeof(bm), &bm))
    {
        m_nWidth = bm.bmWidth;
        m_nFullHeight = bm.bmHeight;
    }
    HBITMAP close = LoadBitmap(module, MAKEINTRESOURCE(IDB_MSGWND_CLOSE));
    if (close)
    {
        // Three 18x18 images, chosen by m_nCloseImage: 0 idle, 1 under the pointer, 2 pressed.
        m_closeImages.Create(18, 18, ILC_COLOR32 | ILC_MASK, 3, 0);
        CBitmap tmp;
        // The temporary object takes over the handle and deletes it at the end of the block; the
        // image list keeps its own copy.
        tmp.Attach(close);
        m_closeImages.Add(&tmp, RGB(255, 0, 255));
    }

    // The panel starts as a one-pixel sliver at its anchor and grows from there.
    m_nHeight = 1;
    Place();
    ShowWindow(SW_SHOWNOACTIVATE);
    StartTimer(10, s_inElapse);
    PlayAlertSound(soundType);
    // Joins the list last; if creation fails earlier, PostNcDestroy finds nothing to erase.
    s_list.push_back(this);
    return TRUE;
}

// Computes m_ptAnchor, the panel's bottom-left corner in screen coordinates, which stays fixed
// while the height changes.
void CMsgWnd::Place()
{
    if (s_align && ::IsWindow(s_align))
    {
        RECT rc;
        ::GetClientRect(s_align, &rc);
        POINT p{rc.right - m_nWidth, rc.bottom};
        ::ClientToScreen(s_align, &p);
        m_ptAnchor = p;
    }
    else
    {
        RECT wa{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
        m_ptAnchor = POINT{wa.right - m_nWidth - 2, wa.bottom};
    }
    // Only the most recent notifier is looked at; x is never shifted.
    if (s_last && ::IsWindow(s_last))
    {
        RECT r;
        ::GetWindowRect(s_last, &r);
        // The previous panel's bottom edge does not move as it slides, so its full height can be
        // reserved even while it is still rising: bottom 1040 and height 120 give 917. If the
        // result leaves too little room above, the new panel starts at the base position again.
        int t = r.bottom - m_nFullHeight - 3;
        if (t > m_nFullHeight)
            m_ptAnchor.y = t;
    }
    MoveToHeight();
    s_last = m_hWnd;
}

// The top edge moves and the bottom stays: anchor 1040 with height 41 puts the top at 999.
void CMsgWnd::MoveToHeight()
{
    ::SetWindowPos(m_hWnd, nullptr, m_ptAnchor.x, m_ptAnchor.y - m_nHeight, m_nWidth, m_nHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// The fields remember one timer, so a running one must be stopped before the next phase starts.
void CMsgWnd::StartTimer(UINT id, UINT elapse)
{
    m_nTimer = (UINT)SetTimer(id, elapse, nullptr);
    m_nTimerElapse = elapse;
}

void CMsgWnd::StopTimer()
{
    if (m_nTimer && m_hWnd)
        KillTimer(m_nTimer);
    m_nTimer = 0;
    m_nTimerElapse = 0;
}

void CMsgWnd::Release()
{
    // Safe to call on every path (close, destruction, RemoveAll), in any order.
    if (m_font.GetSafeHandle())
        m_font.DeleteObject();
    if (m_hPicture)
    {
        DeleteObject(m_hPicture);
        m_hPicture = nullptr;
    }
    if (m_closeImages.GetSafeHandle())
        m_closeImages.DeleteImageList();
}

RECT CMsgWnd::CloseRect() const
{
    RECT r{m_nWidth - 26, 0, m_nWidth, 26};
    // For a width of 200 this gives 178 to 196 by 4 to 22, exactly the 18x18 of the button image.
    InflateRect(&r, -4, -4);
    return r;
}

RECT CMsgWnd::MessageRect() const
{
    RECT r{0, 26, m_nWidth, m_nFullHeight};
    InflateRect(&r, -10, -10);
    // Leaves a band 48 pixels high, centred below the title. A 200x120 panel first gives 10 to 190
    // by 36 to 110; the height of 74 then loses 13 at either end, leaving 20 to 180 by 49 to 97.
    InflateRect(&r, -10, -((r.bottom - r.top) - 48) / 2);
    return r;
}

void CMsgWnd::PostNcDestroy()
{
    s_list.erase(std::remove(s_list.begin(), s_list.end(), this), s_list.end());
    // No member may be touched after this, nor after a DestroyWindow call that leads here.
    delete this;
}

void CMsgWnd::OnDestroy()
{
    StopTimer();
    Release();
    // If this was the latest notifier, the next one starts from the base position instead of
    // stacking on a dead window.
    if (s_last == m_hWnd)
        s_last = nullptr;
    CWnd::OnDestroy();
}

void CMsgWnd::OnClose()
{
    StopTimer();
    ShowWindow(SW_HIDE);
    Release();
    // Must stay the last statement, because the object is gone when it returns.
    DestroyWindow();
}

BOOL CMsgWnd::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased; OnPaint covers the client area itself, and erasing first
    // would flicker.
    return TRUE;
}

void CMsgWnd::OnPaint()
{
    CPaintDC dc(this);
    HDC screen = ::GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The panel is composed at full height however little of it is visible; the blit below copies
    // the part that fits the client area, so its top edge appears first.
    HBITMAP surface = CreateCompatibleBitmap(screen, m_nWidth, m_nFullHeight);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldSurface = SelectObject(mem, surface);
    if (m_hPicture)
    {
        HDC pic = CreateCompatibleDC(mem);
        HGDIOBJ old = SelectObject(pic, m_hPicture);
        BitBlt(mem, 0, 0, m_nWidth, m_nFullHeight, pic, 0, 0, SRCCOPY);
        SelectObject(pic, old);
        DeleteDC(pic);
    }
    HGDIOBJ oldFont = m_font.GetSafeHandle() ? SelectObject(mem, m_font.GetSafeHandle()) : nullptr;
    SetBkMode(mem, TRANSPARENT);
    ::SetTextColor(mem, RGB(31, 51, 107));
    RECT title{26, 0, m_nWidth - 26, 26};
    DrawText(mem, s_title, s_title.GetLength(), &title, DT_SINGLELINE | DT_VCENTER);
    RECT msg = MessageRect();
    DrawText(mem, m_text, m_text.GetLength(), &msg, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    if (oldFont)
        SelectObject(mem, oldFont);
    RECT client;
    GetClientRect(&client);
    BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // The surface has to be deselected before it can be deleted.
    SelectObject(mem, oldSurface);
    DeleteObject(surface);
    DeleteDC(mem);
    // Drawn straight to the window after the blit, which would otherwise cover it.
    if (m_closeImages.GetSafeHandle())
    {
        RECT c = CloseRect();
        m_closeImages.Draw(&dc, m_nCloseImage, POINT{c.left, c.top}, ILD_TRANSPARENT);
    }
}

void CMsgWnd::OnTimer(UINT_PTR id)
{
    switch (id)
    {
    case 10:
        // Checked before stepping, so the hold starts one tick after the full height is passed. A
        // non-zero m_nHover pauses both slides but not the hold.
        if (m_nHeight > m_nFullHeight)
        {
            StopTimer();
            StartTimer(12, s_holdElapse);
        }
        else if (!m_nHover)
        {
            m_nHeight += 2;
            MoveToHeight();
        }
        break;
    case 12:
        StopTimer();
        // An interval of 0 starts no further timer, and the notifier stays until it is closed.
        if (s_outElapse)
            StartTimer(11, s_outElapse);
        break;
    case 11:
        // From 121 the height falls by twos to 1 and then -1, and the following tick asks for the
        // close.
        if (m_nHeight <= 0)
            PostMessage(WM_CLOSE);
        else if (!m_nHover)
        {
            m_nHeight -= 2;
            MoveToHeight();
        }
        break;
    default:
        break;
    }
}

void CMsgWnd::OnMouseMove(UINT flags, CPoint point)
{
    int hover = m_nHover & ~1;
    int image = 0;
    RECT close = CloseRect();
    if (PtInRect(&close, point))
    {
        hover |= 1;
        image = (flags & MK_LBUTTON) ? 2 : 1;
    }
    if (!m_text.IsEmpty())
    {
        RECT msg = MessageRect();
        hover = PtInRect(&msg, point) ? (hover | 2) : (hover & ~2);
    }
    // Mouse moves arrive in quick succession, so a repaint is requested only when the look or the
    // hover state changed.
    bool repaint = image != m_nCloseImage || hover != m_nHover;
    m_nCloseImage = image;
    m_nHover = hover;
    if (repaint)
        Invalidate(FALSE);
}

void CMsgWnd::OnLButtonDown(UINT, CPoint point)
{
    // Kept so that a release counts as a click only if the press began in the same area; the
    // initial (-1, -1) lies outside both.
    m_ptDown = point;
    RECT close = CloseRect();
    if (PtInRect(&close, point))
    {
        m_nCloseImage = 2;
        Invalidate(FALSE);
    }
}

void CMsgWnd::OnLButtonUp(UINT, CPoint point)
{
    RECT close = CloseRect(), msg = MessageRect();
    if (PtInRect(&close, point) && PtInRect(&close, m_ptDown))
    {
        PostMessage(WM_CLOSE);
    }
    else if (PtInRect(&msg, point) && PtInRect(&msg, m_ptDown))
    {
        // Posted ahead of the close, and not sent, so the receiver's work does not run inside this
        // handler. Without a target, a click on the text just closes the panel.
        if (m_hNotify && m_nNotifyMsg)
            ::PostMessage(m_hNotify, m_nNotifyMsg, m_wParam, m_lParam);
        PostMessage(WM_CLOSE);
    }
}

BOOL CMsgWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_nHover)
    {
        ::SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
