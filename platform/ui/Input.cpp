// Qt input turned into queued window messages: mouse messages with signed
// client coordinates, WM_NCHITTEST and WM_SETCURSOR, keys with virtual-key
// codes and scan codes in lParam, input-method text as GBK WM_CHAR pairs;
// the key state tables, TranslateMessage, accelerators and hot keys.
#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include "platform/ui/Menu.h"
#include "platform/ui/NcArea.h"
#include "platform/ui/gdi/Gdi.h"

namespace ui
{
extern HWND g_focus, g_active, g_capture;
void ActivateByMouse(HWND top);

namespace
{
// Two key tables serve different questions. This one is shared by all threads, hence the atomics,
// and is written as Qt events are translated; GetAsyncKeyState and CheckHotKey read it. t_keys
// below belongs to one thread, is written through SetQueueKey and answers GetKeyState and
// GetKeyboardState.
std::array<std::atomic<BYTE>, 256> g_async{};
thread_local std::array<BYTE, 256> t_keys{};
// The last press that could become the first half of a double click: its time, screen position,
// message and window. TranslateMouse compares the next press with all four.
DWORD g_lastClickTime = 0;
POINT g_lastClickPos{-100, -100};
UINT g_lastClickMsg = 0;
HWND g_lastClickWnd = nullptr;
} // namespace

// Codes outside 1 to 255 are ignored. Only the down bit 0x80 is kept here; toggle states such as
// Caps Lock live in the per-thread table alone.
void SetAsyncKey(int vk, bool down)
{
    if (vk > 0 && vk < 256)
        g_async[(size_t)vk] = down ? 0x80 : 0;
}

// Bit 0x80 means down and bit 0x01 is the toggle. Pressing Caps Lock takes its byte from 0x00 to
// 0x81, release leaves 0x01, the next press gives 0x80 and its release 0x00.
void SetQueueKey(int vk, bool down)
{
    auto set = [](int k, bool d) {
        BYTE& b = t_keys[(size_t)k];
        if (d)
        {
            // Auto-repeat delivers further presses while the key is already down; without this
            // test each of them would flip the toggle.
            if (!(b & 0x80))
                b ^= 0x01; // toggle on each press
            b |= 0x80;
        }
        else
            b &= (BYTE)~0x80;
    };
    if (vk <= 0 || vk >= 256)
        return;
    set(vk, down);
    // A left or right modifier is also recorded under its generic code, because TranslateMessage
    // and TranslateAccelerator ask only for VK_SHIFT, VK_CONTROL and VK_MENU.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        set(VK_SHIFT, down);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        set(VK_CONTROL, down);
    if (vk == VK_LMENU || vk == VK_RMENU)
        set(VK_MENU, down);
}

// Returns 0 for a key it has no code for, and callers must test for that. Qt reports the typed
// symbol rather than the key, so shifted symbols are folded back to their key on a US layout:
// Key_At gives '2' and Key_Question gives VK_OEM_2. The native key code is not used.
UINT VkFromQt(int key, Qt::KeyboardModifiers mods, quint32)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return (UINT)('A' + (key - Qt::Key_A));
    // The keypad modifier is the one thing that separates the two digit rows: Key_5 becomes
    // VK_NUMPAD5 with it and '5' without it.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (mods & Qt::KeypadModifier) ? (UINT)(VK_NUMPAD0 + (key - Qt::Key_0)) : (UINT)('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return (UINT)(VK_F1 + (key - Qt::Key_F1));
    switch (key)
    {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; windows expect VK_TAB with Shift held.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    // Off the keypad an asterisk is Shift+8 on a US keyboard, so the key is '8'. The keypad's own
    // operator keys have separate codes, here and for plus, minus, period and slash.
    case Qt::Key_Asterisk:
        return (mods & Qt::KeypadModifier) ? VK_MULTIPLY : '8';
    case Qt::Key_Plus:
        return (mods & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
        return (mods & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return (mods & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    }
    return 0;
}

// Scan codes of set 1, as a PC keyboard sends them.
UINT ScanFromVk(UINT vk)
{
    // Letters are numbered by their place in the keyboard row, not by the alphabet. 'E' is at
    // index 2 of its row and gives 0x10 + 2 = 0x12; 'D' gives 0x1E + 2 = 0x20. Virtual-key codes
    // of letters are the capitals, so only capitals are compared.
    static const char row1[] = "1234567890";
    static const char qwerty[] = "QWERTYUIOP";
    static const char asdf[] = "ASDFGHJKL";
    static const char zxcv[] = "ZXCVBNM";
    if (vk >= '1' && vk <= '9')
        return 0x02 + (vk - '1');
    if (vk == '0')
        return 0x0B;
    for (int i = 0; qwerty[i]; ++i)
        if ((char)vk == qwerty[i])
            return 0x10 + (UINT)i;
    for (int i = 0; asdf[i]; ++i)
        if ((char)vk == asdf[i])
            return 0x1E + (UINT)i;
    for (int i = 0; zxcv[i]; ++i)
        if ((char)vk == zxcv[i])
            return 0x2C + (UINT)i;
    (void)row1;
    // F1 to F10 are consecutive, so F5 gives 0x3B + 4 = 0x3F. F11 and F12 lie outside that run and
    // are listed below.
    if (vk >= VK_F1 && vk <= VK_F10)
        return 0x3B + (vk - VK_F1);
    switch (vk)
    {
    case VK_F11:
        return 0x57;
    case VK_F12:
        return 0x58;
    case VK_ESCAPE:
        return 0x01;
    case VK_OEM_MINUS:
        return 0x0C;
    case VK_OEM_PLUS:
        return 0x0D;
    case VK_BACK:
        return 0x0E;
    case VK_TAB:
        return 0x0F;
    case VK_OEM_4:
        return 0x1A;
    case VK_OEM_6:
        return 0x1B;
    case VK_RETURN:
        return 0x1C;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return 0x1D;
    case VK_OEM_1:
        return 0x27;
    case VK_OEM_7:
        return 0x28;
    case VK_OEM_3:
        return 0x29;
    case VK_SHIFT:
    case VK_LSHIFT:
        return 0x2A;
    case VK_OEM_5:
        return 0x2B;
    case VK_OEM_COMMA:
        return 0x33;
    case VK_OEM_PERIOD:
        return 0x34;
    case VK_OEM_2:
        return 0x35;
    case VK_RSHIFT:
        return 0x36;
    case VK_MULTIPLY:
        return 0x37;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return 0x38;
    case VK_SPACE:
        return 0x39;
    case VK_CAPITAL:
        return 0x3A;
    case VK_NUMLOCK:
        return 0x45;
    case VK_SCROLL:
        return 0x46;
    // A navigation key and the keypad digit it shares a position with have the same scan code. The
    // extended bit, decided by KeyIsExtended, is what tells them apart in lParam.
    case VK_HOME:
    case VK_NUMPAD7:
        return 0x47;
    case VK_UP:
    case VK_NUMPAD8:
        return 0x48;
    case VK_PRIOR:
    case VK_NUMPAD9:
        return 0x49;
    case VK_SUBTRACT:
        return 0x4A;
    case VK_LEFT:
    case VK_NUMPAD4:
        return 0x4B;
    case VK_NUMPAD5:
    case VK_CLEAR:
        return 0x4C;
    case VK_RIGHT:
    case VK_NUMPAD6:
        return 0x4D;
    case VK_ADD:
        return 0x4E;
    case VK_END:
    case VK_NUMPAD1:
        return 0x4F;
    case VK_DOWN:
    case VK_NUMPAD2:
        return 0x50;
    case VK_NEXT:
    case VK_NUMPAD3:
        return 0x51;
    case VK_INSERT:
    case VK_NUMPAD0:
        return 0x52;
    case VK_DELETE:
    case VK_DECIMAL:
        return 0x53;
    case VK_DIVIDE:
        return 0x35;
    case VK_LWIN:
        return 0x5B;
    case VK_RWIN:
        return 0x5C;
    case VK_APPS:
        return 0x5D;
    }
    return 0;
}

// Decides bit 24 of a key message's lParam. Both KeyLParam and AfxPreTranslateHostedKey use it, so
// the two routes for keys describe the same key alike, and GetKeyNameText relies on the bit to
// tell Home from keypad 7.
bool KeyIsExtended(UINT vk)
{
    switch (vk)
    {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_NUMLOCK:
        return true;
    }
    return false;
}

// GA_ROOT climbs parents but not owners, so an owned dialog is its own top and is not mistaken for
// the window that owns it.
static HWND TopOf(HWND h) { return GetAncestor(h, GA_ROOT); }

// The window that gets mouse input at a screen point inside `top`'s tree:
// the deepest visible, enabled child whose WM_NCHITTEST does not answer
// HTTRANSPARENT.
static HWND HitWindow(HWND start, POINT screen, LRESULT* hit)
{
    // The search climbs rather than descends: it starts at the window Qt found and moves to the
    // parent while the answer is HTTRANSPARENT. It stops at a window without a parent or without
    // WS_CHILD, so *hit belongs to the window returned.
    HWND h = start;
    *hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM((WORD)(SHORT)screen.x, (WORD)(SHORT)screen.y));
    while (*hit == HTTRANSPARENT)
    {
        HWND p = GetParent(h);
        if (!p || !(GetWindowLong(h, GWL_STYLE) & WS_CHILD))
            break;
        h = p;
        *hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM((WORD)(SHORT)screen.x, (WORD)(SHORT)screen.y));
    }
    return h;
}

// Builds the MK_ flags from Qt's state as the caller passes it. TranslateMouse corrects the button
// set for its own event first.
static WPARAM MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    WPARAM k = 0;
    if (b & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (b & Qt::RightButton)
        k |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (m & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (m & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

// Puts the message in the queue of the thread that owns the target, with the position packed as
// signed 16-bit halves: x = -5 travels as 0xFFFB and reads back as -5. A target without a window
// or a queue drops the event.
static void PostMouse(HWND target, UINT clientMsg, LRESULT hit, POINT screen, WPARAM keys)
{
    Wnd* w = Get(target);
    if (!w)
        return;
    ThreadQueue* q = QueueOf(w->tid);
    if (!q)
        return;
    MSG m{};
    m.hwnd = target;
    m.time = GetTickCount();
    m.pt = screen;
    // With the capture, a window gets client messages wherever the cursor is, so coordinates may
    // be negative or beyond its size. Otherwise a hit outside the client area produces a
    // non-client message.
    if (hit == HTCLIENT || g_capture == target)
    {
        POINT c = screen;
        ScreenToClient(target, &c);
        m.message = clientMsg;
        m.wParam = keys;
        m.lParam = MAKELPARAM((WORD)(SHORT)c.x, (WORD)(SHORT)c.y);
    }
    else
    {
        // Client and non-client mouse messages run in the same order, so shifting the base
        // converts between them: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, which is
        // WM_NCLBUTTONDOWN. There wParam is the hit code and the position stays in screen
        // coordinates.
        m.message = clientMsg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = (WPARAM)hit;
        m.lParam = MAKELPARAM((WORD)(SHORT)screen.x, (WORD)(SHORT)screen.y);
    }
    PostToQueue(q, m);
}

// Windows that hold a disabled top-level (a modal dialog's owner) get no
// mouse input; the click is taken as a beep.
static bool BlockedByModal(HWND h)
{
    // Only the top-level window's state is looked at here. A disabled child under an enabled top
    // passes, and TranslateMouse stops it with its own test on the target.
    HWND top = TopOf(h);
    return !IsWindowEnabled(top);
}

// Hovering: WM_MOUSEHOVER once the cursor has rested within the hover
// rectangle (4 x 4 pixels around where it came to rest)
// for the hover time. Timed by a layer timer on the window, so it follows
// GetTickCount (and a test's clock) like WM_TIMER does.
static POINT g_hoverAt{};
// The window g_hoverAt belongs to. The pair is set together, by HoverMoved and by TrackMouseEvent,
// since a resting place means nothing for another window.
static HWND g_hoverWnd = nullptr;
static POINT g_lastMouse{}; // where the last mouse event put the cursor

// Hovering is reported once per request: the timer is killed and TME_HOVER cleared before the
// message is posted, so the window has to call TrackMouseEvent again for another. The position
// sent is where the cursor came to rest, not where it may have drifted within the rectangle.
static void CALLBACK HoverTimerProc(HWND h, UINT, UINT_PTR, DWORD)
{
    KillTimer(h, kHoverTimer);
    Wnd* w = Get(h);
    if (!w || !(w->trackFlags & TME_HOVER))
        return;
    w->trackFlags &= ~(DWORD)TME_HOVER;
    POINT c = g_hoverAt;
    ScreenToClient(h, &c);
    WPARAM keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0)
        keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0)
        keys |= MK_RBUTTON;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    PostMessage(h, WM_MOUSEHOVER, keys, MAKELPARAM((WORD)(SHORT)c.x, (WORD)(SHORT)c.y));
}

// Both HOVER_DEFAULT and 0 mean 400 milliseconds, so a TRACKMOUSEEVENT whose hover time was left
// at zero still gets a usable delay.
static UINT HoverTime(Wnd* w) { return w->hoverTime == HOVER_DEFAULT || !w->hoverTime ? 400 : w->hoverTime; }

// Restarts the hover time when the cursor left the hover rectangle.
static void HoverMoved(HWND target, POINT screen)
{
    Wnd* w = Get(target);
    if (!w || !(w->trackFlags & TME_HOVER))
        return;
    const int hx = 2, hy = 2; // a 4 x 4 hover rectangle
    // Movement of up to two pixels on each axis counts as resting. After coming to rest at (100,
    // 100), a move to (102, 99) leaves the timer running, while (103, 100) becomes the new resting
    // place.
    if (g_hoverWnd == target && std::abs(screen.x - g_hoverAt.x) <= hx && std::abs(screen.y - g_hoverAt.y) <= hy)
        return;
    g_hoverWnd = target;
    g_hoverAt = screen;
    // Setting a timer with an id already in use on that window replaces it, which is how the wait
    // begins again from zero.
    SetTimer(target, kHoverTimer, HoverTime(w), &HoverTimerProc);
}

// Turns one Qt mouse event into at most one queued mouse message. It picks the target, works out
// the message and any double click, settles activation and cursor by sending messages, updates
// leave and hover tracking, then posts. The sent messages run window code at once, so handles are
// checked again after them. The kind argument is a left-button message even for other buttons; the
// event itself says which button it was.
void TranslateMouse(HostWidget* from, QMouseEvent* e, UINT kind)
{
    HWND self = from->hwnd();
    if (!IsWindow(self))
        return;
    QPoint gp = e->globalPosition().toPoint();
    POINT screen{gp.x(), gp.y()};
    g_lastMouse = screen;
    LRESULT hit = HTCLIENT;
    HWND target;
    // A window with the capture takes the event as a client hit, without hit testing and without
    // the modal and enabled checks that other targets must pass.
    if (g_capture)
        target = g_capture;
    else
    {
        // Qt's implicit grab keeps a pressed button's moves with the widget
        // pressed; Win32 without capture sends them to the window under the
        // cursor.
        QPoint local = e->position().toPoint();
        // childAt answers null over bare parts of the widget, and the next test then falls back to
        // the widget itself. Outside its rectangle, the whole application is searched instead.
        QWidget* under = from->rect().contains(local) ? from->childAt(local) : QApplication::widgetAt(gp);
        if (!under && from->rect().contains(local))
            under = from;
        HostWidget* hw = dynamic_cast<HostWidget*>(under);
        // The widget found may be a plain Qt one placed inside a host. Climbing to the nearest
        // HostWidget gives a window handle to work with; if there is none, the event stays with
        // the widget that received it.
        while (under && !hw)
        {
            under = under->parentWidget();
            hw = dynamic_cast<HostWidget*>(under);
        }
        HWND start = hw && IsWindow(hw->hwnd()) ? hw->hwnd() : self;
        // Where a window region leaves a window out, the point belongs to
        // what lies below.
        for (HWND a = start; a; a = (GetWindowLong(a, GWL_STYLE) & WS_CHILD) ? GetParent(a) : nullptr)
        {
            Wnd* aw = Get(a);
            if (!aw || !aw->region)
                continue;
            // Regions are held relative to the window's own corner. With the window at (300, 200),
            // screen point (310, 205) is tested as (10, 5).
            QPoint o = WindowOriginOnScreen(aw);
            if (!PtInRegion(aw->region, screen.x - o.x(), screen.y - o.y()))
            {
                // The loop also visits the ancestors, because a parent's region cuts its children
                // too. WindowFromPoint may find nothing, in which case the event is dropped below.
                start = WindowFromPoint(screen);
                break;
            }
        }
        if (!start)
            return;
        // Checked before hit testing, so a window behind a modal dialog is not even sent
        // WM_NCHITTEST.
        if (BlockedByModal(start))
            return;
        target = HitWindow(start, screen, &hit);
        if (!IsWindowEnabled(target))
            return;
    }
    Qt::MouseButtons buttons = e->buttons();
    UINT msg = WM_MOUSEMOVE;
    if (kind != WM_MOUSEMOVE)
    {
        Qt::MouseButton b = e->button();
        int base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        // Down, up and double click are consecutive for each button, so an offset from the
        // button's down message picks the right one: a right-button release is 0x204 + 1 = 0x205,
        // WM_RBUTTONUP.
        msg = (UINT)(base + (kind == WM_LBUTTONDOWN ? 0 : kind == WM_LBUTTONUP ? 1 : 2));
        // The key flags of a press must include the button pressed and those of a release must
        // not, so the set is brought into line with the event whatever Qt reports.
        if (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONDBLCLK)
            buttons |= b;
        else
            buttons &= ~b;
        int vk = b == Qt::RightButton ? VK_RBUTTON : b == Qt::MiddleButton ? VK_MBUTTON : VK_LBUTTON;
        SetAsyncKey(vk, kind != WM_LBUTTONUP);
    }
    // A second press soon after and near the first is a double click when
    // the class asks for double clicks (Qt's own double-click event is not
    // relied on: its timing is Qt's).
    if (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONDBLCLK)
    {
        DWORD now = GetTickCount();
        // All four conditions must hold: same button, same window, within the double-click time
        // and within two pixels on each axis. The unsigned subtraction stays right when the tick
        // count wraps: from 0xFFFFFFF0 to 0x10 is 32 milliseconds.
        bool dbl = g_lastClickMsg == msg && g_lastClickWnd == target && now - g_lastClickTime <= GetDoubleClickTime() &&
                   std::abs(screen.x - g_lastClickPos.x) <= 2 && std::abs(screen.y - g_lastClickPos.y) <= 2;
        Wnd* tw = Get(target);
        // The non-client area has double clicks whatever the class.
        if (dbl && tw && ((tw->cls->wc.style & CS_DBLCLKS) || (hit != HTCLIENT && g_capture != target)))
        {
            // Two past a button's down message is its double-click message: 0x201 becomes 0x203.
            // Clearing the remembered message makes a third quick press start a new pair instead
            // of counting as another double click.
            msg += 2;
            g_lastClickMsg = 0;
        }
        else
        {
            g_lastClickMsg = msg;
            g_lastClickTime = now;
            g_lastClickPos = screen;
            g_lastClickWnd = target;
        }
        // Activation by the mouse.
        HWND top = TopOf(target);
        // A press in a window that is not active first asks the target whether to activate. The
        // answer decides two things separately: whether the top-level window is activated, and
        // whether the press is swallowed. An eaten press returns before anything is posted.
        if (top != g_active && IsWindow(top))
        {
            LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(hit, msg));
            if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT)
                ActivateByMouse(top);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    // The cursor shape is settled before the move or press is queued. A window with the capture
    // keeps the cursor it set, so it is not asked.
    if (msg == WM_MOUSEMOVE && !g_capture)
        SendMessage(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, WM_MOUSEMOVE));
    else if (msg != WM_MOUSEMOVE && !g_capture && (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONDBLCLK))
        SendMessage(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, msg));
    // The handlers of WM_MOUSEACTIVATE and WM_SETCURSOR may have destroyed the target.
    if (!IsWindow(target))
        return;
    // Leave tracking: the window tracked gets WM_MOUSELEAVE once the cursor
    // is over another window.
    static HWND s_inside = nullptr;
    // Runs only when the cursor has changed windows. The old window's hover timer stops, so it
    // cannot report a hover while the cursor is elsewhere, and its leave request is used up by the
    // one message posted.
    if (s_inside != target)
    {
        if (Get(s_inside))
            KillTimer(s_inside, kHoverTimer);
        if (Wnd* old = Get(s_inside))
            if (old->trackFlags & TME_LEAVE)
            {
                old->trackFlags &= ~(DWORD)TME_LEAVE;
                PostMessage(s_inside, WM_MOUSELEAVE, 0, 0);
            }
        s_inside = target;
    }
    if (msg == WM_MOUSEMOVE)
        HoverMoved(target, screen);
    PostMouse(target, msg, hit, screen, MouseKeys(buttons, e->modifiers()));
}

// Covers the cursor leaving a widget with no further mouse event to translate, as when it goes
// outside the application. It shares TME_LEAVE with TranslateMouse: whichever notices first clears
// the flag, so one request does not give two WM_MOUSELEAVE messages.
void MouseLeft(HostWidget* from)
{
    HWND h = from->hwnd();
    if (Wnd* w = Get(h))
        if (w->trackFlags & TME_LEAVE)
        {
            w->trackFlags &= ~(DWORD)TME_LEAVE;
            PostMessage(h, WM_MOUSELEAVE, 0, 0);
        }
}

// The wheel goes to the focus window rather than the one under the cursor. The high word of wParam
// is the signed vertical delta, 120 for one usual notch forward and -120 back, and the position is
// in screen coordinates.
void TranslateWheel(HostWidget* from, QWheelEvent* e)
{
    HWND target = g_focus ? g_focus : from->hwnd();
    if (!IsWindow(target))
        return;
    QPoint gp = e->globalPosition().toPoint();
    int delta = e->angleDelta().y();
    PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(e->buttons(), e->modifiers()), (WORD)(SHORT)delta),
                MAKELPARAM((WORD)(SHORT)gp.x(), (WORD)(SHORT)gp.y()));
}

// Packs the lParam of a key message: repeat count in bits 0 to 15, scan code in 16 to 23, extended
// in 24, Alt in 29, previously down in 30, released in 31. A first press of 'A' gives 0x001E0001,
// its release 0xC01E0001. The casts through DWORD keep bit 31 from spreading into the upper half
// of a wider LPARAM.
static LPARAM KeyLParam(UINT vk, bool down, bool wasDown, bool alt, int repeat)
{
    LPARAM l = (LPARAM)(DWORD)(std::max(1, repeat) & 0xFFFF);
    l |= (LPARAM)(DWORD)((ScanFromVk(vk) & 0xFF) << 16);
    if (KeyIsExtended(vk))
        l |= (LPARAM)(DWORD)(1u << 24);
    if (alt)
        l |= (LPARAM)(DWORD)(1u << 29);
    if (!down || wasDown)
        l |= (LPARAM)(DWORD)(1u << 30);
    if (!down)
        l |= (LPARAM)(DWORD)(1u << 31);
    return (LPARAM)(DWORD)l;
}

// The key and Shift state that type the event's character, as the keyboard
// layout has them: Qt names a key by what it typed ('@' is Key_At whatever
// it took: Shift+2 here, AltGr+Q on a German keyboard), so a key event that
// says '@' without Shift must not become an unshifted '2'. Keys with Ctrl or
// Alt, keypad keys and keys without one printable ASCII character keep
// what Qt says.
static void KeyOfCharacter(QKeyEvent* e, UINT& vk, Qt::KeyboardModifiers& mods)
{
    const QString t = e->text();
    if (t.size() != 1 || t[0].unicode() < 0x20 || t[0].unicode() >= 0x7F ||
        (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier)))
        return;
    // The low byte is the key and bit 0 of the high byte is Shift. '@' gives 0x132, so the key is
    // '2' and Shift is added to the modifiers; TranslateKey then posts a Shift press first, and
    // TranslateMessage gets '@' back from the two.
    SHORT scan = VkKeyScan((CHAR)t[0].unicode());
    if (scan == -1)
        return;
    vk = LOBYTE(scan);
    bool shift = (HIBYTE(scan) & 1) != 0;
    // VkKeyScan says a capital needs Shift, but with Caps Lock on TranslateMessage would turn
    // letter plus Shift into lower case. Flipping Shift here cancels that out, so 'A' typed under
    // Caps Lock stays 'A'.
    if (vk >= 'A' && vk <= 'Z' && (GetKeyState(VK_CAPITAL) & 1))
        shift = !shift; // Caps Lock types the capital without Shift
    mods = shift ? (mods | Qt::ShiftModifier) : (mods & ~Qt::KeyboardModifiers(Qt::ShiftModifier));
}

// Queues the messages for one key event. Modifier changes go first, then the key itself, because
// the receiving code works out characters and accelerators from the modifier state. Characters are
// not made here but by TranslateMessage, except for keys that have no virtual-key code.
void TranslateKey(HostWidget* from, QKeyEvent* e, bool down)
{
    Qt::KeyboardModifiers keyMods = e->modifiers();
    UINT vk = VkFromQt(e->key(), keyMods, e->nativeVirtualKey());
    if (vk)
        KeyOfCharacter(e, vk, keyMods);
    if (!vk)
    {
        // A key Qt cannot name, with text: deliver the text as characters.
        if (down && !e->text().isEmpty())
        {
            // The text takes the same road as committed input-method text and arrives as WM_CHAR
            // without a key message. Only the press does this, otherwise the release could deliver
            // it twice.
            QInputMethodEvent ime;
            ime.setCommitString(e->text());
            TranslateInputMethod(from, &ime);
        }
        return;
    }
    // Keys follow the focus, then the active window, and only then the widget Qt gave the event
    // to.
    HWND target = g_focus ? g_focus : g_active ? g_active : from->hwnd();
    if (!IsWindow(target))
        return;
    ThreadQueue* tq = QueueOf(Get(target)->tid);
    if (!tq)
        return;
    // The modifier keys as a keyboard sends them: their own key messages
    // whenever Qt's modifier state differs from what was last sent.
    static const struct
    {
        Qt::KeyboardModifier mod;
        UINT vk;
    } mods[] = {{Qt::ShiftModifier, VK_SHIFT}, {Qt::ControlModifier, VK_CONTROL}, {Qt::AltModifier, VK_MENU}};
    for (auto& m : mods)
    {
        // When the event is the modifier key itself, its message is posted further down;
        // synchronising it here as well would send it twice.
        if (m.vk == vk)
            continue;
        bool want = (keyMods & m.mod) != 0;
        bool have = (g_async[m.vk] & 0x80) != 0;
        if (want != have)
        {
            // The table is updated along with each message, so the next event compares with what
            // was really sent. This is also how a Shift press added for '@' is undone: the next
            // key without Shift finds the difference and posts the release.
            SetAsyncKey((int)m.vk, want);
            UINT km = want ? WM_KEYDOWN : WM_KEYUP;
            if (m.vk == VK_MENU)
                km = want ? WM_SYSKEYDOWN : WM_SYSKEYUP;
            PostToQueue(tq, MSG{target, km, m.vk, KeyLParam(m.vk, want, false, m.vk == VK_MENU && want, 1),
                                GetTickCount(), POINT{0, 0}});
        }
    }
    // Must be read before the table is updated on the next step, as it supplies the
    // previously-down bit that marks a repeated press.
    bool wasDown = (g_async[vk] & 0x80) != 0;
    SetAsyncKey((int)vk, down);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        SetAsyncKey((int)vk, down);
    // A press that matches a registered hot key becomes WM_HOTKEY and goes no further. The check
    // comes after the tables are up to date, since CheckHotKey reads the modifiers from there.
    if (down && CheckHotKey(vk))
        return;
    // For other keys this is simply whether Alt is held. For the Alt key itself it is true on the
    // press and false on the release, so the release carries no Alt bit and needs its message type
    // set separately below.
    bool alt = (keyMods & Qt::AltModifier) != 0 && vk != VK_MENU ? true : (vk == VK_MENU && down);
    bool ctrl = (keyMods & Qt::ControlModifier) != 0;
    // Alt makes a system key message unless Ctrl is held too: Alt+F gives WM_SYSKEYDOWN,
    // Ctrl+Alt+F plain WM_KEYDOWN. The release of Alt is WM_SYSKEYUP in either case.
    UINT msg = down ? WM_KEYDOWN : WM_KEYUP;
    // F10 is a system key, as Alt combinations are: it opens the menu bar.
    if ((alt && !ctrl) || (vk == VK_F10 && !ctrl))
        msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    if (vk == VK_MENU && !down)
        msg = WM_SYSKEYUP;
    MSG m{};
    m.hwnd = target;
    m.message = msg;
    m.wParam = vk;
    m.lParam = KeyLParam(vk, down, wasDown || e->isAutoRepeat(), alt, 1);
    m.time = GetTickCount();
    GetCursorPos(&m.pt);
    ThreadQueue* q = QueueOf(Get(target)->tid);
    if (q)
        PostToQueue(q, m);
}

namespace
{
// The composition in progress: the window it belongs to, its text and
// cursor. One at a time, as there is one focus.
std::mutex g_imeLock;
// The text is kept in GBK and the cursor is a byte offset into it, not a count of characters.
// Empty text means no composition. All of this, with the caret table, is guarded by g_imeLock.
HWND g_imeWnd = nullptr;
std::string g_imeText;
int g_imeCursor = 0;
// Where each window last drew its caret (client coordinates): the input
// method puts its candidate list there.
std::unordered_map<HWND, RECT> g_imeCarets;
} // namespace

// Remembers the caret and tells Qt only if it moved, and only for the focus window on the UI
// thread.
void SetImeCaret(HWND h, const RECT& caret)
{
    bool moved;
    {
        std::lock_guard<std::mutex> lock(g_imeLock);
        RECT& r = g_imeCarets[h];
        moved = !EqualRect(&r, &caret);
        r = caret;
    }
    // Called after the lock is released, because Qt may answer the update by calling
    // inputMethodQuery, which takes g_imeLock itself; a std::mutex cannot be locked twice by one
    // thread.
    if (moved && h == g_focus && IsUiThread() && QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// Drops the window's entry so the table does not keep handles that are finished with. Afterwards
// inputMethodQuery gives Qt's default answer until a caret is set again.
void ForgetImeCaret(HWND h)
{
    std::lock_guard<std::mutex> lock(g_imeLock);
    g_imeCarets.erase(h);
}

// Either output may be null. A false result means this window has no composition, and the outputs
// are left as they were.
bool ImeComposition(HWND h, std::string* gbk, int* cursor)
{
    std::lock_guard<std::mutex> lock(g_imeLock);
    if (h != g_imeWnd || g_imeText.empty())
        return false;
    if (gbk)
        *gbk = g_imeText;
    if (cursor)
        *cursor = g_imeCursor;
    return true;
}

// Updates the stored composition first and posts the messages after, in the order end, start,
// change, characters. A window that handles WM_IME_COMPOSITION then finds the text through
// ImeComposition; the messages themselves carry none.
void TranslateInputMethod(HostWidget* from, QInputMethodEvent* e)
{
    HWND target = g_focus ? g_focus : from->hwnd();
    if (!IsWindow(target))
        return;
    ThreadQueue* q = QueueOf(Get(target)->tid);
    if (!q)
        return;
    // The preedit text: the window is told the composition started, changed
    // or ended, and reads it with ImeComposition. It ends before the
    // committed text arrives.
    QString pre = e->preeditString();
    // The cursor is at the end of the preedit text unless the event says otherwise, and is held
    // within the text so that the conversion below cannot run past it.
    int cursorChars = (int)pre.size();
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            cursorChars = std::clamp(a.start, 0, (int)pre.size());
    HWND was;
    {
        std::lock_guard<std::mutex> lock(g_imeLock);
        // The earlier owner is read before it is overwritten, in the same locked step. It is null
        // when no composition was running, which the tests below use to tell a start from a
        // change.
        was = g_imeText.empty() ? nullptr : g_imeWnd;
        g_imeWnd = pre.isEmpty() ? nullptr : target;
        g_imeText = pre.isEmpty() ? std::string() : FromQt(pre);
        // Converting the part left of the cursor turns characters into GBK bytes: with one Chinese
        // character before the cursor the offset is 2, not 1.
        g_imeCursor = pre.isEmpty() ? 0 : (int)FromQt(pre.left(cursorChars)).size();
    }
    // The end goes to the window that had the composition, through its own thread's queue, which
    // need not be the target's when the focus has moved.
    if (was && (was != target || pre.isEmpty()))
    {
        Wnd* w = Get(was);
        ThreadQueue* wq = w ? QueueOf(w->tid) : nullptr;
        if (wq)
            PostToQueue(wq, MSG{was, WM_IME_ENDCOMPOSITION, 0, 0, GetTickCount(), POINT{0, 0}});
    }
    if (!pre.isEmpty())
    {
        if (was != target)
            PostToQueue(q, MSG{target, WM_IME_STARTCOMPOSITION, 0, 0, GetTickCount(), POINT{0, 0}});
        PostToQueue(q, MSG{target, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS, GetTickCount(), POINT{0, 0}});
    }
    QString s = e->commitString();
    if (s.isEmpty())
        return;
    // An ANSI window receives a double-byte character as two WM_CHAR
    // messages, lead byte first.
    std::string gbk = FromQt(s);
    // Bytes are taken as unsigned so that those from 0x80 up are not sign-extended in wParam: lead
    // byte 0xD6 has to arrive as 0xD6.
    for (unsigned char c : gbk)
        PostToQueue(q, MSG{target, WM_CHAR, (WPARAM)c, 1, GetTickCount(), POINT{0, 0}});
}
} // namespace ui

using namespace ui;

// Down gives 0xFF80, which is negative and has bit 0x8000 set, so callers may test either way; bit
// 0 adds the toggle. A key that is down and toggled on returns 0xFF81.
SHORT GetKeyState(int vk)
{
    if (vk <= 0 || vk >= 256)
        return 0;
    BYTE b = t_keys[(size_t)vk];
    SHORT r = (b & 0x80) ? (SHORT)0xFF80 : 0;
    if (b & 0x01)
        r |= 1;
    return r;
}

SHORT GetAsyncKeyState(int vk)
{
    if (vk <= 0 || vk >= 256)
        return 0;
    // Modifiers can change without a key event reaching a host widget, so Qt is asked for their
    // present state as well. Before the application object exists only the table is used.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
    {
        Qt::KeyboardModifiers m = QCoreApplication::instance() ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
        bool down = (g_async[(size_t)vk] & 0x80) ||
                    (vk == VK_SHIFT && (m & Qt::ShiftModifier)) || (vk == VK_CONTROL && (m & Qt::ControlModifier)) ||
                    (vk == VK_MENU && (m & Qt::AltModifier));
        return down ? (SHORT)0x8000 : 0;
    }
    return (g_async[(size_t)vk] & 0x80) ? (SHORT)0x8000 : 0;
}

// Gives the calling thread's table, toggle bits included. The buffer must hold 256 bytes.
BOOL GetKeyboardState(PBYTE state)
{
    if (!state)
        return FALSE;
    memcpy(state, t_keys.data(), 256);
    return TRUE;
}

// The character a key gives on a US keyboard without (0) or with (1) shift.
static char KeyChar(UINT vk, bool shift)
{
    // Returns 0 for a key that gives no character, which the callers use as a test. Caps Lock is
    // not considered here; TranslateMessage folds it into the shift argument.
    if (vk >= 'A' && vk <= 'Z')
        return shift ? (char)vk : (char)(vk - 'A' + 'a');
    // The string holds the shifted symbols in the order 0 to 9, so '2' picks index 2, '@'.
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : (char)vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return (char)('0' + (vk - VK_NUMPAD0));
    switch (vk)
    {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    }
    return 0;
}

UINT MapVirtualKey(UINT code, UINT mapType)
{
    switch (mapType)
    {
    case MAPVK_VK_TO_VSC:
        return ScanFromVk(code);
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        // The reverse lookup takes the lowest code that matches. Scan 0x47 gives VK_HOME (0x24)
        // rather than VK_NUMPAD7 (0x67), and GetKeyNameText counts on this when it names the
        // keypad. Leaving out the left variants keeps the answer to the generic modifiers.
        for (UINT vk = 1; vk < 256; ++vk)
            if (ScanFromVk(vk) == code && vk != VK_LSHIFT && vk != VK_LCONTROL && vk != VK_LMENU)
                return vk;
        return 0;
    case MAPVK_VK_TO_CHAR:
    {
        char c = KeyChar(code, false);
        if (code >= 'A' && code <= 'Z')
            return code; // upper case, as the original answers
        return (UINT)(unsigned char)c;
    }
    }
    return 0;
}

// Searches the keys in code order and adds 0x100 when the character needs Shift: 'a' gives 0x41,
// '!' gives 0x131. A character that no key gives returns -1.
SHORT VkScan(CHAR ch)
{
    for (UINT vk = 1; vk < 256; ++vk)
    {
        // Keypad codes come before the punctuation keys and would otherwise claim characters such
        // as '-' and '.'.
        if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
            continue;
        if (KeyChar(vk, false) == ch)
            return (SHORT)vk;
        if (KeyChar(vk, true) == ch)
            return (SHORT)(vk | 0x100);
    }
    return -1;
}

SHORT VkKeyScan(CHAR ch)
{
    // Character 3 becomes 'C' with the Ctrl bit, 0x243. Tab, Enter and Backspace lie in the same
    // range but have keys of their own, so they go to the ordinary search.
    if (ch >= 1 && ch <= 26 && ch != '\t' && ch != '\r' && ch != '\b')
        return (SHORT)(('A' + ch - 1) | 0x200); // control characters: Ctrl+letter
    return VkScan(ch);
}

// Reads the scan code and extended bit as KeyLParam packs them. The name is cut to max - 1
// characters and always terminated; the result is its length, 0 for a key without a name.
int GetKeyNameText(LONG lParam, LPSTR buf, int max)
{
    if (!buf || max <= 0)
        return 0;
    UINT scan = (lParam >> 16) & 0xFF;
    bool ext = (lParam >> 24) & 1;
    UINT vk = MapVirtualKey(scan, MAPVK_VSC_TO_VK);
    if (ext)
    {
        // The extended keys share scan codes with the keypad.
        static const struct
        {
            UINT scan;
            UINT vk;
        } extMap[] = {{0x47, VK_HOME},   {0x48, VK_UP},     {0x49, VK_PRIOR}, {0x4B, VK_LEFT},
                      {0x4D, VK_RIGHT},  {0x4F, VK_END},    {0x50, VK_DOWN},  {0x51, VK_NEXT},
                      {0x52, VK_INSERT}, {0x53, VK_DELETE}, {0x35, VK_DIVIDE}, {0x1D, VK_RCONTROL},
                      {0x38, VK_RMENU}};
        // The plain lookup knows nothing of the extended bit, so the key is corrected here. Scan
        // 0x1D is first found as VK_CONTROL and becomes VK_RCONTROL when the bit is set.
        for (auto& e : extMap)
            if (e.scan == scan)
                vk = e.vk;
    }
    std::string name;
    switch (vk)
    {
    case VK_ESCAPE:
        name = "Esc";
        break;
    case VK_BACK:
        name = "Backspace";
        break;
    case VK_TAB:
        name = "Tab";
        break;
    case VK_RETURN:
        name = ext ? "Num Enter" : "Enter";
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
        name = "Ctrl";
        break;
    case VK_RCONTROL:
        name = "Right Ctrl";
        break;
    case VK_SHIFT:
    case VK_LSHIFT:
        name = "Shift";
        break;
    case VK_RSHIFT:
        name = "Right Shift";
        break;
    case VK_MENU:
    case VK_LMENU:
        name = "Alt";
        break;
    case VK_RMENU:
        name = "Right Alt";
        break;
    case VK_SPACE:
        name = "Space";
        break;
    case VK_CAPITAL:
        name = "Caps Lock";
        break;
    case VK_NUMLOCK:
        name = "Num Lock";
        break;
    case VK_SCROLL:
        name = "Scroll Lock";
        break;
    case VK_HOME:
        // The same virtual key stands for two physical keys at this point: with the extended bit
        // it is Home, without it the keypad's 7. The navigation keys below work alike.
        name = ext ? "Home" : "Num 7";
        break;
    case VK_UP:
        name = ext ? "Up" : "Num 8";
        break;
    case VK_PRIOR:
        name = ext ? "Page Up" : "Num 9";
        break;
    case VK_LEFT:
        name = ext ? "Left" : "Num 4";
        break;
    case VK_RIGHT:
        name = ext ? "Right" : "Num 6";
        break;
    case VK_END:
        name = ext ? "End" : "Num 1";
        break;
    case VK_DOWN:
        name = ext ? "Down" : "Num 2";
        break;
    case VK_NEXT:
        name = ext ? "Page Down" : "Num 3";
        break;
    case VK_INSERT:
        name = ext ? "Insert" : "Num 0";
        break;
    case VK_DELETE:
        name = ext ? "Delete" : "Num Del";
        break;
    case VK_NUMPAD7:
        name = "Num 7";
        break;
    case VK_MULTIPLY:
        name = "Num *";
        break;
    case VK_SUBTRACT:
        name = "Num -";
        break;
    case VK_ADD:
        name = "Num +";
        break;
    case VK_DIVIDE:
        name = "Num /";
        break;
    case VK_CLEAR:
    case VK_NUMPAD5:
        name = "Num 5";
        break;
    default:
        if (vk >= VK_F1 && vk <= VK_F12)
            name = "F" + std::to_string(vk - VK_F1 + 1);
        else if (char c = KeyChar(vk, false))
            name = std::string(1, (char)((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c));
        break;
    }
    int n = std::min((int)name.size(), max - 1);
    memcpy(buf, name.data(), (size_t)n);
    buf[n] = 0;
    return n;
}

// Makes the character message for a key press, using the calling thread's key state, so that state
// must already reflect the press being translated. Returns TRUE only if a character was queued.
BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    UINT vk = (UINT)msg->wParam;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    char c;
    // Ctrl with a letter gives the control characters 1 to 26: Ctrl+C is 3. Ctrl with other keys
    // gives no character.
    if (ctrl && vk >= 'A' && vk <= 'Z')
        c = (char)(vk - 'A' + 1);
    else if (ctrl)
        c = 0;
    else
    {
        // Caps Lock reverses Shift for letters only: Shift+A under Caps Lock is 'a', while Shift+2
        // is '@' either way.
        bool upper = vk >= 'A' && vk <= 'Z' ? (shift != caps) : shift;
        c = KeyChar(vk, upper);
    }
    if (!c)
        return FALSE;
    HWND h = msg->hwnd;
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    ThreadQueue* q = QueueOf(w->tid);
    if (!q)
        return FALSE;
    // The character goes to the front of the queue, so it is the next
    // message taken, as with the original.
    MSG m{h, msg->message == WM_SYSKEYDOWN ? (UINT)WM_SYSCHAR : (UINT)WM_CHAR, (WPARAM)(unsigned char)c, msg->lParam,
          msg->time, msg->pt};
    {
        std::lock_guard<std::mutex> g(q->m);
        // The queue may be filled from other threads, hence its lock. Appending at the back
        // instead would let keys already waiting overtake this character.
        q->posted.push_front(m);
    }
    return TRUE;
}

DWORD GetDoubleClickTime() { return 500; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme)
        return FALSE;
    Wnd* w = Get(tme->hwndTrack);
    // A query is answered before the window is checked: without a window it succeeds and reports
    // no flags.
    if (tme->dwFlags & TME_QUERY)
    {
        tme->dwFlags = w ? w->trackFlags : 0;
        return TRUE;
    }
    if (!w)
        return FALSE;
    if (tme->dwFlags & TME_CANCEL)
    {
        // Only the hover and leave bits named in the request are cleared; the other kind of
        // tracking goes on.
        w->trackFlags &= ~(tme->dwFlags & (TME_HOVER | TME_LEAVE));
        if (tme->dwFlags & TME_HOVER)
            KillTimer(tme->hwndTrack, kHoverTimer);
    }
    else
    {
        // A new request adds to the flags already set. Each flag is dropped again when its message
        // is posted, so tracking lasts for one notification.
        w->trackFlags |= tme->dwFlags & (TME_HOVER | TME_LEAVE);
        w->hoverTime = tme->dwHoverTime;
        if (tme->dwFlags & TME_HOVER)
        {
            // The hover time starts now, at the cursor's place.
            g_hoverAt = g_lastMouse;
            g_hoverWnd = tme->hwndTrack;
            SetTimer(tme->hwndTrack, kHoverTimer, HoverTime(w), &HoverTimerProc);
        }
    }
    return TRUE;
}

// ---- accelerators ----
namespace
{
// What an HACCEL points to. CreateAcceleratorTable allocates it and DestroyAcceleratorTable must
// release it, after which the handle may not be used.
struct AccelTable
{
    std::vector<ACCEL> entries;
};
// One registered combination. A null hwnd is allowed and means that WM_HOTKEY is posted to the UI
// thread instead of a window.
struct HotKey
{
    HWND hwnd;
    int id;
    UINT mods;
    UINT vk;
};
std::mutex g_hotLock;
std::vector<HotKey> g_hotKeys;
} // namespace

// The entries are copied, so the caller's array may go once this returns. A null array or a count
// below 1 gives no table.
HACCEL CreateAcceleratorTable(LPACCEL entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto* t = new AccelTable();
    t->entries.assign(entries, entries + count);
    return (HACCEL)t;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    delete (AccelTable*)table;
    return table != nullptr;
}

int CopyAcceleratorTable(HACCEL table, LPACCEL out, int count)
{
    auto* t = (AccelTable*)table;
    if (!t)
        return 0;
    // Without an output array the call reports how many entries there are, so a caller can size
    // its buffer and call again.
    if (!out)
        return (int)t->entries.size();
    int n = std::min(count, (int)t->entries.size());
    std::copy(t->entries.begin(), t->entries.begin() + n, out);
    return n;
}

// The pop-up of `menu` (at any depth) that holds the command, and its
// place in the menu above it (the bar itself for a command on the bar).
static bool FindMenuCommand(HMENU menu, UINT cmd, HMENU* popup, int* pos)
{
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
    {
        if (HMENU sub = GetSubMenu(menu, i))
        {
            // GetMenuState looks through nested pop-ups too, so a result of -1 rules out the whole
            // branch before descending into it.
            if (GetMenuState(sub, cmd, MF_BYCOMMAND) == (UINT)-1)
                continue;
            // The deepest pop-up that holds it directly.
            if (!FindMenuCommand(sub, cmd, popup, pos))
            {
                *popup = sub;
                *pos = i;
            }
            return true;
        }
        if (GetMenuItemID(menu, i) == cmd)
        {
            *popup = menu;
            *pos = i;
            return true;
        }
    }
    return false;
}

// Returns 1 when the key is taken, even if no command is sent, and 0 when no entry matches and the
// message should go on its usual way. Entries are tried in table order and the first match
// decides.
int TranslateAccelerator(HWND h, HACCEL table, LPMSG msg)
{
    auto* t = (AccelTable*)table;
    if (!t || !msg || !IsWindow(h))
        return 0;
    bool keyMsg = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool charMsg = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyMsg && !charMsg)
        return 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
    for (const ACCEL& a : t->entries)
    {
        // Virtual-key entries match key presses and need all three modifiers exactly, so Ctrl+S
        // does not fire on Ctrl+Shift+S. Character entries match the typed character, where Shift
        // and Ctrl have already had their effect, and compare Alt alone.
        if (a.fVirt & FVIRTKEY)
        {
            if (!keyMsg || a.key != (WORD)msg->wParam)
                continue;
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        else
        {
            if (!charMsg || a.key != (WORD)msg->wParam)
                continue;
            if (((a.fVirt & FALT) != 0) != (msg->message == WM_SYSCHAR))
                continue;
        }
        // A disabled owner (a modal dialog is up), or one that holds the
        // mouse, gets no commands.
        if (!IsWindowEnabled(h) || GetCapture())
            return 1;
        // A command of the window's menu is first brought up to date, as
        // opening its pop-up would; a grayed or disabled item, or any item of
        // a minimized window, sends nothing. The key is taken all the same.
        HMENU popup = nullptr;
        int pos = -1;
        if (HMENU bar = GetMenu(h); bar && FindMenuCommand(bar, a.cmd, &popup, &pos))
        {
            if (IsIconic(h))
                return 1;
            // The window may enable or gray items while handling these, so they must be sent
            // before the item's state is read. A handler may also destroy the window, which is
            // checked before going on.
            SendMessage(h, WM_INITMENU, (WPARAM)bar, 0);
            if (popup != bar)
                SendMessage(h, WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(pos, FALSE));
            if (!IsWindow(h) || (GetMenuState(bar, a.cmd, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED)))
                return 1;
        }
        // The high word 1 marks the command as coming from an accelerator, where a menu choice has
        // 0: command 100 is sent as 0x00010064.
        SendMessage(h, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

BOOL RegisterHotKey(HWND h, int id, UINT modifiers, UINT vk)
{
    if (h && !IsWindow(h))
        return FALSE;
    std::lock_guard<std::mutex> g(g_hotLock);
    // Only the modifier bits are kept, because CheckHotKey compares the whole value for equality
    // and any other flag would stop it from matching.
    UINT mods = modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    for (auto& k : g_hotKeys)
    {
        if (k.mods == mods && k.vk == vk)
            return FALSE; // ERROR_HOTKEY_ALREADY_REGISTERED
        // Registering an id again for the same window changes its combination in place instead of
        // adding a second entry.
        if (k.hwnd == h && k.id == id)
        {
            k.mods = mods;
            k.vk = vk;
            return TRUE;
        }
    }
    g_hotKeys.push_back(HotKey{h, id, mods, vk});
    return TRUE;
}

BOOL UnregisterHotKey(HWND h, int id)
{
    std::lock_guard<std::mutex> g(g_hotLock);
    auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) { return k.hwnd == h && k.id == id; });
    if (it == g_hotKeys.end())
        return FALSE;
    g_hotKeys.erase(it);
    return TRUE;
}

namespace ui
{
// Collects the modifiers from the key table and from Qt together, then looks for an exact match:
// Ctrl+Shift+F5 does not trigger a hot key on Ctrl+F5. True tells TranslateKey to drop the press.
bool CheckHotKey(UINT vk)
{
    UINT mods = 0;
    if (g_async[VK_SHIFT] & 0x80)
        mods |= MOD_SHIFT;
    if (g_async[VK_CONTROL] & 0x80)
        mods |= MOD_CONTROL;
    if (g_async[VK_MENU] & 0x80)
        mods |= MOD_ALT;
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    if (m & Qt::ShiftModifier)
        mods |= MOD_SHIFT;
    if (m & Qt::ControlModifier)
        mods |= MOD_CONTROL;
    if (m & Qt::AltModifier)
        mods |= MOD_ALT;
    HotKey hit{};
    bool found = false;
    {
        // The entry is copied out so that the message is posted without holding the lock.
        std::lock_guard<std::mutex> g(g_hotLock);
        for (auto& k : g_hotKeys)
            if (k.vk == vk && k.mods == mods)
            {
                hit = k;
                found = true;
                break;
            }
    }
    if (!found)
        return false;
    // The modifiers are the low word of lParam and the key the high word, so Ctrl+F5 arrives as
    // 0x00740002.
    if (hit.hwnd)
        PostMessage(hit.hwnd, WM_HOTKEY, (WPARAM)hit.id, MAKELPARAM(mods, vk));
    else
        PostThreadMessage(UiThreadId(), WM_HOTKEY, (WPARAM)hit.id, MAKELPARAM(mods, vk));
    return true;
}

// Removes every hot key of the window in one pass, so its combinations can be registered again by
// others.
void ForgetWindowHotKeys(HWND h)
{
    std::lock_guard<std::mutex> g(g_hotLock);
    g_hotKeys.erase(std::remove_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) { return k.hwnd == h; }),
                    g_hotKeys.end());
}

// ---- the host widget ----
HostWidget::HostWidget(HWND h, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_hwnd(h)
{
    // paintEvent covers the exposed area from the window's surface, so Qt need not clear it first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, Qt reports moves only while a button is held, and hovering, leave tracking
    // and cursor changes would miss the rest.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void HostWidget::paintEvent(QPaintEvent* e)
{
    Wnd* w = Get(m_hwnd);
    if (!w)
        return;
    // WM_PAINT comes only when the queue holds no posted message: until
    // then the window shows its last picture.
    if (PaintWaitsForQueue())
        DeferPaint(m_hwnd);
    else
        PaintNow(m_hwnd);
    // Painting runs window code that may destroy the window, so the pointer is fetched again
    // before its surface is used.
    if (!(w = Get(m_hwnd)))
        return;
    QPainter p(this);
    for (const QRect& r : e->region())
        p.drawImage(r.topLeft(), w->surface, r);
}

void HostWidget::mousePressEvent(QMouseEvent* e) { TranslateMouse(this, e, WM_LBUTTONDOWN); }
void HostWidget::mouseReleaseEvent(QMouseEvent* e) { TranslateMouse(this, e, WM_LBUTTONUP); }
// Qt sends this event in place of the second press. It is passed on as an ordinary press, and
// TranslateMouse decides whether it makes a double click.
void HostWidget::mouseDoubleClickEvent(QMouseEvent* e) { TranslateMouse(this, e, WM_LBUTTONDOWN); }
void HostWidget::mouseMoveEvent(QMouseEvent* e) { TranslateMouse(this, e, WM_MOUSEMOVE); }
void HostWidget::wheelEvent(QWheelEvent* e) { TranslateWheel(this, e); }
void HostWidget::keyPressEvent(QKeyEvent* e) { TranslateKey(this, e, true); }
void HostWidget::keyReleaseEvent(QKeyEvent* e) { TranslateKey(this, e, false); }
void HostWidget::inputMethodEvent(QInputMethodEvent* e) { TranslateInputMethod(this, e); }
QVariant HostWidget::inputMethodQuery(Qt::InputMethodQuery q) const
{
    if (q == Qt::ImEnabled)
        return true;
    if (q == Qt::ImCursorRectangle && g_focus && IsWindow(g_focus))
    {
        // The focus window's caret, in this widget's coordinates.
        RECT r;
        {
            std::lock_guard<std::mutex> lock(g_imeLock);
            auto it = g_imeCarets.find(g_focus);
            if (it == g_imeCarets.end())
                return QWidget::inputMethodQuery(q);
            r = it->second;
        }
        POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(g_focus, m_hwnd, pts, 2);
        Wnd* w = Get(m_hwnd);
        // Mapping gives client coordinates, while the widget starts at the window's outer corner,
        // so the client area's offset is added.
        QPoint off = w ? QPoint(w->client.left, w->client.top) : QPoint();
        // A RECT leaves out its right and bottom edges but a QRect built from two points includes
        // them. A caret from x = 10 to 12 ends at 11, which keeps its width at 2.
        return QRect(QPoint(pts[0].x, pts[0].y) + off, QPoint(pts[1].x - 1, pts[1].y - 1) + off);
    }
    return QWidget::inputMethodQuery(q);
}
void HostWidget::leaveEvent(QEvent*) { MouseLeft(this); }
void HostWidget::closeEvent(QCloseEvent* e)
{
    // The window system's close button: the window decides (WM_CLOSE).
    e->ignore();
    if (IsWindow(m_hwnd))
        PostMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}
void HostWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isWindow())
        return;
    Wnd* w = Get(m_hwnd);
    if (!w || (w->style & WS_CHILD))
        return;
    // The window system changed the state: the window manager iconified the
    // window, gave it back (a click on its task bar entry) or maximised it.
    // The window follows through its system command, as it does its
    // caption's buttons; a change the layer made itself matches its state
    // already and asks for nothing.
    const Qt::WindowStates now = windowState();
    // The old state is needed to recognise a real return from maximised. A window that is marked
    // maximised but was not so in Qt before this change gets no restore command.
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    // Zero means that the window's own flags already agree. Leaving the minimised state has two
    // outcomes, maximise or restore, depending on what the window system shows now.
    WPARAM cmd = 0;
    if (now & Qt::WindowMinimized)
        cmd = w->minimized ? 0 : SC_MINIMIZE;
    else if (w->minimized)
        cmd = (now & Qt::WindowMaximized) ? SC_MAXIMIZE : SC_RESTORE;
    else if ((now & Qt::WindowMaximized) && !w->maximized)
        cmd = SC_MAXIMIZE;
    else if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized) && w->maximized)
        cmd = SC_RESTORE;
    if (cmd)
        PostMessage(m_hwnd, WM_SYSCOMMAND, cmd, 0);
}
} // namespace ui
