// The animation control: an AviClip shown in the client area, advanced by
// timer 1 at the clip's frame rate between the frames ACM_PLAY names.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/AviFile.h"
#include "platform/core/File.h"
#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/GdiInternal.h"
#include "platform/ui/res/Resources.h"

namespace
{
// Implements the animation window class and the CAnimateCtrl wrapper that drives it by messages.
// ACM_OPEN loads a clip into the window's Animation entry, ACM_PLAY selects a range and starts the
// timer, and each tick seeks the next frame and invalidates the window. WM_PAINT then draws
// whatever frame the clip is positioned on. The parent hears of starts and stops through
// WM_COMMAND. State is kept in g_animations by window handle, from the first message that needs it
// until WM_NCDESTROY.
constexpr UINT_PTR kFrameTimer = 1;

struct Animation
{
    AviClip clip;
    bool playing = false;
    // Both ends of the range are shown.
    UINT from = 0, to = 0;
    UINT frame = 0;
    int repeat = 0; // plays of the range left; -1: until stopped
};
std::unordered_map<HWND, std::unique_ptr<Animation>> g_animations;

// Creates the entry on first use. The unique_ptr keeps the Animation at a fixed address, so a
// reference survives when entries for other windows are added.
Animation& Of(HWND h)
{
    auto& a = g_animations[h];
    if (!a)
        a = std::make_unique<Animation>();
    return *a;
}

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

// SendMessage returns only after the parent has handled the notification, so its handler runs in
// the middle of Play or Stop. A window without a parent sends nothing.
void Notify(HWND h, WORD code)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), (LPARAM)h);
}

void Stop(HWND h, Animation& a)
{
    if (!a.playing)
        return;
    // Cleared before the parent is told, so a Stop from its handler returns at once and ACN_STOP
    // is sent once per play.
    a.playing = false;
    KillTimer(h, kFrameTimer);
    Notify(h, ACN_STOP);
}

// The clip's bytes: a resource of type "AVI" (by id, or by name in the given
// module), else a file.
bool LoadClip(HINSTANCE module, LPCSTR name, Animation& a)
{
    if (IS_INTRESOURCE(name) || module)
    {
        HRSRC res = FindResource(module, name, "AVI");
        const void* p = res ? LockResource(LoadResource(module, res)) : nullptr;
        // Once a resource is found its result is final, and no file is tried even if the clip
        // cannot be opened.
        if (p)
            return a.clip.Open(p, SizeofResource(module, res));
        // An id is not a path, so the search ends here; a text name goes on to be tried as a file.
        if (IS_INTRESOURCE(name))
            return false;
    }
    std::string bytes;
    return ReadWholeFile(name, &bytes) && a.clip.Open(bytes.data(), bytes.size());
}

// Where the frame lies in the client area.
POINT FrameOrigin(HWND h, const Animation& a)
{
    if (!(Style(h) & ACS_CENTER))
        return POINT{0, 0};
    RECT rc;
    GetClientRect(h, &rc);
    // A client width of 100 and a clip width of 60 give x = 20. A clip wider than the window gets
    // a negative origin and loses both sides.
    return POINT{(rc.right - (LONG)a.clip.Width()) / 2, (rc.bottom - (LONG)a.clip.Height()) / 2};
}

void Paint(HWND h, HDC dc, Animation& a)
{
    RECT rc;
    GetClientRect(h, &rc);
    HWND parent = GetParent(h);
    // The parent may choose the background brush, as for a static control; without one the system
    // face colour is used.
    HBRUSH bk =
        parent ? (HBRUSH)SendMessage(parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h) : nullptr;
    FillRect(dc, &rc, bk ? bk : GetSysColorBrush(COLOR_3DFACE));
    if (!a.clip.IsOpen())
        return;
    const int w = (int)a.clip.Width(), hgt = (int)a.clip.Height();
    QImage frame(reinterpret_cast<const uchar*>(a.clip.Pixels()), w, hgt, w * 4,
                 QImage::Format_RGB32);
    // The QImage above only wraps the clip's pixels. Converting makes a separate image, so the
    // colour keying below does not alter the clip.
    QImage shown = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (Style(h) & ACS_TRANSPARENT)
    {
        // The top-left pixel's colour is the clip's background.
        QRgb key = shown.pixel(0, 0);
        // Only exact matches become transparent, but they do so anywhere in the frame, not just
        // around the edge.
        for (int y = 0; y < hgt; y++)
        {
            auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < w; x++)
                if (row[x] == key)
                    row[x] = 0;
        }
    }
    POINT o = FrameOrigin(h, a);
    gdi::Target t = gdi::Begin(dc);
    if (!t.ok())
        return;
    gdi::Composite(t, shown, t.Map(o.x, o.y));
    QRect area(t.Map(o.x, o.y), QSize(w, hgt));
    gdi::End(t, &area);
}

// The old clip is stopped and closed before the new one is tried, so a failed load leaves the
// control without it. A null name just closes and succeeds, which CAnimateCtrl::Close relies on.
LRESULT Open(HWND h, HINSTANCE module, LPCSTR name, Animation& a)
{
    Stop(h, a);
    a.clip.Close();
    a.frame = 0;
    InvalidateRect(h, nullptr, TRUE);
    if (!name)
        return TRUE;
    if (!LoadClip(module, name, a))
        return FALSE;
    if (!(Style(h) & ACS_CENTER))
    {
        // The window takes the clip's size (its frame kept around it).
        RECT wr, cr;
        GetWindowRect(h, &wr);
        GetClientRect(h, &cr);
        // Window size less client size is the frame: a window 104 wide with a client width of 100
        // and a clip width of 60 becomes 64.
        int cx = (int)a.clip.Width() + (wr.right - wr.left) - cr.right;
        int cy = (int)a.clip.Height() + (wr.bottom - wr.top) - cr.bottom;
        SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Plays without end from frame 0 to the last one, which Play understands as 0xFFFF.
    if (Style(h) & ACS_AUTOPLAY)
        SendMessage(h, ACM_PLAY, (WPARAM)-1, MAKELONG(0, 0xFFFF));
    return TRUE;
}

LRESULT Play(HWND h, int repeat, UINT from, UINT to, Animation& a)
{
    if (!a.clip.IsOpen())
        return FALSE;
    UINT last = a.clip.FrameCount() - 1;
    if (to == 0xFFFF)
        to = last;
    if (from > last || to > last || from > to)
        return FALSE;
    // Ends a running play first, so the parent gets its ACN_STOP before the new ACN_START.
    Stop(h, a);
    a.frame = from;
    a.clip.Seek(from);
    InvalidateRect(h, nullptr, FALSE);
    // Seeking to a single frame ends here, with no timer and no ACN_START.
    if (from == to || repeat == 0)
        return TRUE; // shows the frame
    a.from = from;
    a.to = to;
    a.repeat = repeat < 0 ? -1 : repeat;
    a.playing = true;
    // The interval is in whole milliseconds and at least 10: 66666 microseconds per frame gives
    // 66.
    SetTimer(h, kFrameTimer, std::max<UINT>(10, a.clip.FrameMicroseconds() / 1000), nullptr);
    Notify(h, ACN_START);
    return TRUE;
}

void NextFrame(HWND h, Animation& a)
{
    // A timer message already queued when the timer was killed can still arrive.
    if (!a.playing)
        return;
    if (a.frame < a.to)
    {
        a.frame++;
    }
    else
    {
        // The count drops at the end of each pass. Range 2 to 4 with repeat 2 shows 2, 3, 4, 2, 3,
        // 4 and then stops; -1 skips the countdown and loops on.
        if (a.repeat > 0 && --a.repeat == 0)
        {
            Stop(h, a); // the last frame stays shown
            return;
        }
        a.frame = a.from;
    }
    a.clip.Seek(a.frame);
    InvalidateRect(h, nullptr, FALSE);
}

LRESULT CALLBACK AnimateProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_NCDESTROY:
        // The state is dropped without Stop, so no ACN_STOP is sent when the window is destroyed.
        KillTimer(h, kFrameTimer);
        g_animations.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case ACM_OPEN:
        return Open(h, (HINSTANCE)wp, (LPCSTR)lp, Of(h));
    case ACM_PLAY:
        // Going through UINT keeps the low 32 bits, so a repeat of 0xFFFFFFFF arrives as -1 even
        // where WPARAM is wider.
        return Play(h, (int)(UINT)wp, LOWORD(lp), HIWORD(lp), Of(h));
    case ACM_STOP:
        Stop(h, Of(h));
        return TRUE;
    case ACM_ISPLAYING:
        return Of(h).playing;
    case WM_TIMER:
        if (wp == kFrameTimer)
            NextFrame(h, Of(h));
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done, because Paint fills the whole client area itself.
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            Paint(h, dc, Of(h));
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Draws into the caller's device context, so BeginPaint is not used.
        Paint(h, (HDC)wp, Of(h));
        return 0;
    default:
        return DefWindowProc(h, msg, wp, lp);
    }
}
} // namespace

namespace ui
{
void RegisterAnimateClass()
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &AnimateProc;
    wc.lpszClassName = ANIMATE_CLASS;
    RegisterClassInternal(wc);
}
} // namespace ui

BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(ANIMATE_CLASS, nullptr, style, rect, parent, id);
}

BOOL CAnimateCtrl::Open(LPCSTR fileName)
{
    // With a module given, the name is looked up as an "AVI" resource first and then as a file.
    return (BOOL)SendMessage(ACM_OPEN, (WPARAM)ResGetCurrentModule(), (LPARAM)fileName);
}

BOOL CAnimateCtrl::Open(UINT id)
{
    HINSTANCE module = ResFindModule(MAKEINTRESOURCE(id), "AVI");
    return (BOOL)SendMessage(ACM_OPEN, (WPARAM)module, (LPARAM)MAKEINTRESOURCE(id));
}

BOOL CAnimateCtrl::Play(UINT from, UINT to, UINT repeat)
{
    // Both frame numbers are packed into 16 bits each, and a to of 0xFFFF stands for the last
    // frame.
    return (BOOL)SendMessage(ACM_PLAY, (WPARAM)repeat, MAKELONG(from, to));
}

BOOL CAnimateCtrl::Stop()
{
    return (BOOL)SendMessage(ACM_STOP);
}

BOOL CAnimateCtrl::Close()
{
    return (BOOL)SendMessage(ACM_OPEN, 0, 0);
}

BOOL CAnimateCtrl::Seek(UINT to)
{
    // A range of one frame makes Play show it and stay stopped; a play in progress is ended.
    return (BOOL)SendMessage(ACM_PLAY, 1, MAKELONG(to, to));
}

BOOL CAnimateCtrl::IsPlaying() const
{
    return (BOOL)SendMessage(ACM_ISPLAYING);
}
