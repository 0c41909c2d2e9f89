// The window map, window classes, creation and destruction, the window tree,
// styles and the per-window data.
#include <strings.h>
#include <atomic>
#include <clocale>
#include <QApplication>
#include <QScreen>
#include <algorithm>
#include <unordered_map>

#include "platform/ui/TaskBar.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace ui
{
namespace
{
// The map owns the window records, keyed by handle value, and erasing an entry frees its Wnd. A
// Wnd* kept across a SendMessage may therefore dangle, which is why the code here calls Get again
// after sending.
std::unordered_map<uintptr_t, std::unique_ptr<Wnd>> g_map;
// Records are only appended. An atom is 0xC000 plus the index in this vector, so removing or
// reordering entries would change what atoms already handed out refer to.
std::vector<std::unique_ptr<WndClass>> g_classes;
// Handles grow by 4 for each window and a destroyed window's value is not handed out again, so a
// stale handle finds nothing instead of a newer window. The start value also keeps them clear of
// the fixed desktop handle 0x8.
uintptr_t g_nextHandle = 0x10000;
// Kept per thread, unlike g_destroyedHook, which is shared by all threads.
thread_local WNDCREATEDPROC t_createdHook = nullptr;
WNDDESTROYEDPROC g_destroyedHook = nullptr;
} // namespace

// Holds windows without WS_CHILD, owned ones included. Child windows are listed in their parent's
// children vector, in the same topmost-first order.
std::vector<HWND> g_topLevels; // z-order, topmost first
HWND g_focus = nullptr, g_active = nullptr, g_capture = nullptr;

// The mutex is recursive because holders of the lock call functions that take it again: RemoveProp
// locks and calls GetProp, which locks and calls Get. As a local static it is built on first use,
// whatever the order of static initialisation.
std::recursive_mutex& MapLock()
{
    static std::recursive_mutex m;
    return m;
}

// The pointer is borrowed from g_map and the lock covers only the lookup. It stays valid until
// SendNcDestroyAndFree erases the entry. A null or unknown handle gives null.
Wnd* Get(HWND h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(MapLock());
    auto it = g_map.find((uintptr_t)h);
    return it == g_map.end() ? nullptr : it->second.get();
}

namespace
{
// Zero until EnsureApp has run on the application's thread. From then on IsUiThread needs only to
// compare thread ids.
DWORD g_uiTid = 0;
}

// Creates the Qt application if the host has none, then claims the calling thread as the UI thread
// if it is the one the application lives on. Repeated calls do nothing more, and a call from
// another thread leaves g_uiTid alone.
void EnsureApp()
{
    if (!QCoreApplication::instance())
    {
        // QApplication keeps references to argc and argv for its whole life, so they must not be
        // locals on the stack.
        static int argc = 1;
        static char arg0[] = "brindlecove";
        static char* argv[] = {arg0, nullptr};
        new QApplication(argc, argv);
        // By default Qt leaves its event loop when the last visible window closes; here closing
        // windows must not end the program.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // Qt takes the whole locale from the environment when its application
    // starts; numbers are written and read with the C conventions all the
    // same (a decimal point, no grouping), whoever made the application.
    static std::atomic<bool> numericKept{false};
    // The exchange lets one caller through, once per process, so a numeric locale the program sets
    // later is not overwritten by the next window creation.
    if (!numericKept.exchange(true))
        setlocale(LC_NUMERIC, "C");
    if (!g_uiTid && QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        g_uiTid = GetCurrentThreadId();
        CurrentQueue()->isUi = true;
    }
}

bool IsUiThread()
{
    if (g_uiTid)
        return g_uiTid == GetCurrentThreadId();
    if (!QCoreApplication::instance())
        return true; // the first window's thread becomes the UI thread
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        // The application exists but its thread has not been recorded yet. EnsureApp stores the
        // id, so the next call takes the short path above.
        EnsureApp();
        return true;
    }
    return false;
}

DWORD UiThreadId() { return g_uiTid; }

static bool ClassNameIs(const std::string& a, const char* b) { return AsciiCompareNoCase(a.c_str(), b) == 0; }

// Accepts a class name, compared without regard to ASCII case, or an atom. It takes no lock
// itself: callers hold MapLock while it walks g_classes.
static WndClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name))
    {
        // Atom 0xC002 gives index 2. A value below 0xC000 wraps round to a huge size_t, which the
        // bounds test then rejects.
        size_t i = (size_t)(uintptr_t)name - 0xC000;
        return i < g_classes.size() ? g_classes[i].get() : nullptr;
    }
    for (auto& c : g_classes)
        if (ClassNameIs(c->name, name))
            return c.get();
    return nullptr;
}

// Returns the new class's atom, or 0 with the last error set. The duplicate test and the append
// happen under one lock, so two threads cannot both register the same name.
static WORD DoRegister(const WNDCLASSEX& wc)
{
    if (!wc.lpszClassName || !wc.lpfnWndProc)
    {
        // 87 is ERROR_INVALID_PARAMETER.
        SetLastError(87);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(MapLock());
    if (FindClass(wc.lpszClassName))
    {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    auto c = std::make_unique<WndClass>();
    c->name = wc.lpszClassName;
    c->wc = wc;
    c->wc.lpszClassName = nullptr; // the name lives in c->name
    c->wc.lpszMenuName = nullptr;
    // Class extra bytes start as zero, and a negative count is taken as none.
    c->extra.assign((size_t)std::max(0, wc.cbClsExtra), 0);
    g_classes.push_back(std::move(c));
    // The third class registered makes the size 3 and gets atom 0xC002, which FindClass maps back
    // to index 2.
    return (WORD)(0xC000 + g_classes.size() - 1);
}
// Registers without calling RegisterBuiltinClasses first, which the public RegisterClassEx does.
WORD RegisterClassInternal(const WNDCLASSEX& wc) { return DoRegister(wc); }
} // namespace ui

using namespace ui;

WORD RegisterClassEx(const WNDCLASSEX* wc)
{
    RegisterBuiltinClasses();
    return wc ? DoRegister(*wc) : 0;
}

// Widens the older structure and registers through RegisterClassEx. The menu name is not carried
// over, as DoRegister drops it in any case.
WORD RegisterClass(const WNDCLASS* wc)
{
    if (!wc)
        return 0;
    WNDCLASSEX x{};
    x.cbSize = sizeof(x);
    x.style = wc->style;
    x.lpfnWndProc = wc->lpfnWndProc;
    x.cbClsExtra = wc->cbClsExtra;
    x.cbWndExtra = wc->cbWndExtra;
    x.hInstance = wc->hInstance;
    x.hIcon = wc->hIcon;
    x.hCursor = wc->hCursor;
    x.hbrBackground = wc->hbrBackground;
    x.lpszClassName = wc->lpszClassName;
    return RegisterClassEx(&x);
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE)
{
    // Windows may still point at the class record; it stays allocated and
    // only its name is withdrawn.
    std::lock_guard<std::recursive_mutex> g(MapLock());
    WndClass* c = FindClass(name);
    if (!c)
        return FALSE;
    // The leading control byte keeps the record from matching an ordinary class name, so the old
    // name can be registered again as a new class.
    c->name = "\x01unregistered";
    return TRUE;
}

// A null wc makes this a plain test of whether the class exists.
BOOL GetClassInfoEx(HINSTANCE, LPCSTR name, WNDCLASSEX* wc)
{
    RegisterBuiltinClasses();
    std::lock_guard<std::recursive_mutex> g(MapLock());
    WndClass* c = FindClass(name);
    if (!c)
        return FALSE;
    if (wc)
    {
        *wc = c->wc;
        // The pointer leads into the class record's own string and is good only while the class
        // keeps its name; UnregisterClass overwrites that string.
        wc->lpszClassName = c->name.c_str();
    }
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR name, WNDCLASS* wc)
{
    WNDCLASSEX x{};
    if (!GetClassInfoEx(inst, name, &x))
        return FALSE;
    if (wc)
    {
        wc->style = x.style;
        wc->lpfnWndProc = x.lpfnWndProc;
        wc->cbClsExtra = x.cbClsExtra;
        wc->cbWndExtra = x.cbWndExtra;
        wc->hInstance = x.hInstance;
        wc->hIcon = x.hIcon;
        wc->hCursor = x.hCursor;
        wc->hbrBackground = x.hbrBackground;
        wc->lpszMenuName = nullptr;
        wc->lpszClassName = x.lpszClassName;
    }
    return TRUE;
}

// Returns the number of characters copied without the terminator. A name too long is cut: "Button"
// with max 5 stores "Butt" and returns 4.
int GetClassName(HWND h, LPSTR buf, int max)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w || !buf || max <= 0)
        return 0;
    int n = std::min((int)w->cls->name.size(), max - 1);
    memcpy(buf, w->cls->name.data(), (size_t)n);
    buf[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtr(HWND h, int index)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return 0;
    switch (index)
    {
    case GCLP_HBRBACKGROUND:
        return (ULONG_PTR)w->cls->wc.hbrBackground;
    case GCLP_HCURSOR:
        return (ULONG_PTR)w->cls->wc.hCursor;
    case GCL_STYLE:
        return w->cls->wc.style;
    case GCLP_WNDPROC:
        return (ULONG_PTR)w->cls->wc.lpfnWndProc;
    case GCLP_HICON:
    case GCLP_HICONSM: // the small icon is drawn from the class's one icon
        return (ULONG_PTR)w->cls->wc.hIcon;
    default:
        // A non-negative index is a byte offset into the class extra bytes, and the whole value
        // must fit. With 12 extra bytes and an 8-byte LONG_PTR, offset 4 is the last one accepted.
        // The memcpy allows offsets that are not aligned.
        if (index >= 0 && (size_t)index + sizeof(LONG_PTR) <= w->cls->extra.size())
        {
            LONG_PTR v;
            memcpy(&v, &w->cls->extra[(size_t)index], sizeof(v));
            return (ULONG_PTR)v;
        }
        return 0;
    }
}

DWORD GetClassLong(HWND h, int index) { return (DWORD)GetClassLongPtr(h, index); }

// Windows hold a pointer to the class record, so a change here reaches the existing windows of the
// class too. The old value is read under the same lock, which makes the exchange one step.
ULONG_PTR SetClassLongPtr(HWND h, int index, LONG_PTR value)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return 0;
    ULONG_PTR old = GetClassLongPtr(h, index);
    switch (index)
    {
    case GCLP_HBRBACKGROUND:
        w->cls->wc.hbrBackground = (HBRUSH)value;
        break;
    case GCLP_HCURSOR:
        w->cls->wc.hCursor = (HCURSOR)value;
        break;
    case GCL_STYLE:
        w->cls->wc.style = (UINT)value;
        break;
    default:
        if (index >= 0 && (size_t)index + sizeof(LONG_PTR) <= w->cls->extra.size())
            memcpy(&w->cls->extra[(size_t)index], &value, sizeof(value));
        break;
    }
    return old;
}

// Returns the previous hook so that the caller can chain to it or put it back.
WNDCREATEDPROC SetWindowCreatedHook(WNDCREATEDPROC hook)
{
    WNDCREATEDPROC old = t_createdHook;
    t_createdHook = hook;
    return old;
}

WNDDESTROYEDPROC SetWindowDestroyedHook(WNDDESTROYEDPROC hook)
{
    WNDDESTROYEDPROC old = g_destroyedHook;
    g_destroyedHook = hook;
    return old;
}

namespace ui
{
// Tells the ancestors, one level at a time, about a child's creation or destruction. The climb
// ends at a window that is not a child, has WS_EX_NOPARENTNOTIFY, or whose parent is gone. The
// message names the window where the climb began, not the link just passed.
static void SendParentNotify(Wnd* w, UINT event)
{
    HWND h = w->h;
    while (true)
    {
        Wnd* c = Get(h);
        if (!c || !(c->style & WS_CHILD) || (c->exStyle & WS_EX_NOPARENTNOTIFY))
            break;
        HWND p = c->parent;
        if (!Get(p))
            break;
        SendMessage(p, WM_PARENTNOTIFY, MAKEWPARAM(event, w->id), (LPARAM)w->h);
        h = p;
    }
}

// Client rectangle in window coordinates from the window's styles; the
// default non-client area of WM_NCCALCSIZE.
RECT DefaultClientInsets(DWORD style, DWORD exStyle)
{
    // The members are widths to take off each side, not a rectangle. A plain WS_CAPTION window
    // gets 3 on each side plus 19 on top, so left, right and bottom are 3 and top is 22;
    // WS_VSCROLL raises right to 19.
    RECT in{0, 0, 0, 0};
    int b = 0;
    // One frame counts, the thickest first. WS_CAPTION contains the bits of both WS_BORDER and
    // WS_DLGFRAME, so a captioned window without a thick frame takes the 3 pixel one. The edge
    // styles below add to it.
    if ((style & WS_THICKFRAME))
        b = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        b = 3;
    else if (style & WS_BORDER)
        b = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += 2;
    if (exStyle & WS_EX_STATICEDGE)
        b += 1;
    in.left = in.top = in.right = in.bottom = b;
    // WS_CAPTION is two bits, so both must be set. A simple non-zero test would give a title bar
    // to a window that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        in.top += (exStyle & WS_EX_TOOLWINDOW) ? 16 : 19;
    if (style & WS_VSCROLL)
        in.right += 16;
    if (style & WS_HSCROLL)
        in.bottom += 16;
    return in;
}

// A child's rect is relative to its parent's client area, so this and ClientOriginOnScreen call
// each other up to the top-level window. With a top-level window at (100,50), its client at (3,22)
// and a child at (10,10), the child lies at (113,82).
QPoint WindowOriginOnScreen(Wnd* w)
{
    QPoint p(w->rect.left, w->rect.top);
    if ((w->style & WS_CHILD) && Get(w->parent))
        p += ClientOriginOnScreen(Get(w->parent));
    return p;
}

QPoint ClientOriginOnScreen(Wnd* w) { return WindowOriginOnScreen(w) + QPoint(w->client.left, w->client.top); }

// Carries w->rect over to the Qt widget and keeps the backing image at the same size. Callers
// change rect or parent first and then call this.
void SyncWidgetGeometry(Wnd* w)
{
    if (!w->widget)
        return;
    QRect r(w->rect.left, w->rect.top, std::max(0, (int)(w->rect.right - w->rect.left)),
            std::max(0, (int)(w->rect.bottom - w->rect.top)));
    if ((w->style & WS_CHILD))
    {
        Wnd* p = Get(w->parent);
        // Qt places a child relative to the parent's whole widget, which includes the frame, while
        // rect counts from the parent's client area. The shift by the client offset makes up the
        // difference.
        if (p)
            r.translate(p->client.left, p->client.top);
    }
    if (w->widget->geometry() != r)
        w->widget->setGeometry(r);
    QSize sz = r.size();
    if (w->surface.size() != sz)
    {
        // At least one pixel each way, because a QImage with a zero dimension is null and could
        // not be drawn on.
        QImage img(sz.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        img.fill(w->transparent ? Qt::transparent : Qt::white);
        if (!w->surface.isNull())
        {
            // Keeps the top left part that both images share, so a resize does not lose what was
            // drawn; new area keeps the fill. Rows are copied one by one as their strides can
            // differ, at 4 bytes per pixel.
            for (int y = 0; y < std::min(img.height(), w->surface.height()); ++y)
                memcpy(img.scanLine(y), w->surface.constScanLine(y),
                       (size_t)std::min(img.width(), w->surface.width()) * 4);
        }
        // A DC open on the window keeps pointing at this member, so it draws
        // on the new pixels from now on.
        w->surface = img;
    }
}

// Works in one direction only. A second call returns early, so it does not wipe what has been
// drawn since the first.
void SetSurfaceTransparent(HWND h)
{
    Wnd* w = Get(h);
    if (!w || w->transparent)
        return;
    w->transparent = true;
    // With WA_OpaquePaintEvent set, Qt assumes the widget paints all its pixels opaquely and does
    // not prepare what lies behind them.
    if (w->widget)
        w->widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    w->surface.fill(Qt::transparent);
}

void ClearSurface(HWND h)
{
    if (Wnd* w = Get(h))
        w->surface.fill(w->transparent ? Qt::transparent : Qt::white);
}

void SyncZOrder(Wnd* parent)
{
    // Qt stacks later children above earlier ones; the list is topmost first.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
    {
        Wnd* c = Get(*it);
        // Each raise puts the widget above its siblings, so for children {A, B, C} the calls go C,
        // B, A and A ends on top.
        if (c && c->widget)
            c->widget->raise();
    }
}

// The current WS_CHILD bit and parent choose the list to search. Call it before changing either of
// them, and before the record is erased, or the handle stays behind in the old list.
static void Unlink(Wnd* w)
{
    if ((w->style & WS_CHILD))
    {
        if (Wnd* p = Get(w->parent))
            p->children.erase(std::remove(p->children.begin(), p->children.end(), w->h), p->children.end());
    }
    else
        g_topLevels.erase(std::remove(g_topLevels.begin(), g_topLevels.end(), w->h), g_topLevels.end());
}

void KillWindowTimers(HWND h);
void ForgetWindowHotKeys(HWND h);
void ForgetWindowScrollBars(HWND h);
void ForgetWindowSystemMenu(HWND h);

// First pass of destruction: WM_DESTROY goes to the parent before its children. This pass frees
// nothing itself, so a handler can still reach its child windows.
static void SendDestroy(HWND h)
{
    Wnd* w = Get(h);
    if (!w)
        return;
    SendMessage(h, WM_DESTROY, 0, 0);
    w = Get(h);
    if (!w)
        return;
    // A copy, because handlers may create, destroy or reorder children while the loop runs.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        SendDestroy(c);
}

// Second pass, from the bottom up: children are freed before their parent gets WM_NCDESTROY. Each
// of them unlinks itself from w->children on the way, so the loop must run over a copy.
static void SendNcDestroyAndFree(HWND h)
{
    Wnd* w = Get(h);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        SendNcDestroyAndFree(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
    w = Get(h);
    if (!w)
        return;
    // The hook runs while the handle still resolves. It may itself end the window's life, hence
    // the new lookup after it.
    if (g_destroyedHook)
        g_destroyedHook(h);
    if (!(w = Get(h)))
        return;
    KillWindowTimers(h);
    ForgetWindowHotKeys(h);
    ForgetWindowScrollBars(h);
    ForgetWindowSystemMenu(h);
    if (w->region)
    {
        DeleteObject(w->region); // SetWindowRgn gave it to the window
        w->region = nullptr;
    }
    // The shared handles are cleared before the record goes, so none of them names a window that
    // no longer exists.
    if (g_focus == h)
        g_focus = nullptr;
    if (g_active == h)
        g_active = nullptr;
    if (g_capture == h)
        g_capture = nullptr;
    Unlink(w);
    // Read before the erase, which frees w. The widget is not owned by the record and outlives it.
    HostWidget* widget = w->widget;
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        g_map.erase((uintptr_t)h);
    }
    if (widget)
    {
        widget->hide();
        // Deletion waits for the event loop, since this code may be running inside one of the
        // widget's own event handlers. Hiding takes it off the screen at once.
        widget->deleteLater();
    }
}
} // namespace ui

// Builds the record and its widget, then runs the creation messages in order: WM_GETMINMAXINFO for
// top-level windows, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE. A handler may
// destroy the window at any of them, so w is looked up again before further use. Zero from
// WM_NCCREATE or -1 from WM_CREATE abandons the window and returns null.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param)
{
    // Must come before the thread test: with no application yet, the calling thread creates it and
    // becomes the UI thread.
    EnsureApp();
    if (!IsUiThread())
    {
        // An atom is a number in a pointer's place, not text, so it is passed on unchanged and
        // only a real name is copied.
        std::string cname = IS_INTRESOURCE(className) ? std::string() : std::string(className ? className : "");
        return OnUi<HWND>([&] {
            return CreateWindowEx(exStyle, IS_INTRESOURCE(className) ? className : cname.c_str(), windowName,
                                  style, x, y, cx, cy, parent, menuOrId, inst, param);
        });
    }
    RegisterBuiltinClasses();
    WndClass* cls;
    {
        // The lock is needed for the lookup alone. Class records are not freed when unregistered,
        // so the pointer holds afterwards.
        std::lock_guard<std::recursive_mutex> g(MapLock());
        cls = FindClass(className);
    }
    if (!cls)
    {
        SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    Wnd* pw = nullptr;
    // A message-only window is made like one without a parent.
    if (parent == HWND_MESSAGE)
        parent = nullptr;
    // The desktop as the parent of a top-level window means no owner.
    if (parent == GetDesktopWindow() && !(style & WS_CHILD))
        parent = nullptr;
    if (parent)
    {
        pw = Get(parent);
        if (!pw)
        {
            SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
            return nullptr;
        }
    }
    if ((style & WS_CHILD) && !pw)
    {
        SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
        return nullptr;
    }
    auto owned = std::make_unique<Wnd>();
    Wnd* w = owned.get();
    HWND h;
    {
        // Handing out the handle and entering the record form one step, so no two windows can get
        // the same value.
        std::lock_guard<std::recursive_mutex> g(MapLock());
        h = (HWND)g_nextHandle;
        g_nextHandle += 4;
        w->h = h;
        g_map[(uintptr_t)h] = std::move(owned);
    }
    w->tid = GetCurrentThreadId();
    w->cls = cls;
    // The window takes its own copy of the procedure, so replacing it through GWLP_WNDPROC affects
    // this window and not the class.
    w->proc = cls->wc.lpfnWndProc;
    // The window counts as hidden while the creation messages run. ShowWindow at the end makes it
    // visible if the caller asked for that.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->inst = inst;
    w->extra.assign((size_t)std::max(0, cls->wc.cbWndExtra), 0);
    w->text = windowName ? windowName : "";
    if (style & WS_CHILD)
    {
        w->parent = parent;
        // The same argument is the control id for a child and the menu for any other window.
        w->id = (UINT_PTR)menuOrId;
    }
    else
    {
        // The owner of a top-level window is always a top-level window.
        HWND o = parent;
        while (o && Get(o) && (Get(o)->style & WS_CHILD))
            o = Get(o)->parent;
        w->owner = o;
        w->menu = menuOrId;
        // Neither child nor popup means an overlapped window, which gets a caption even if the
        // caller did not ask for one. This must precede DefaultClientInsets, which reads the
        // style.
        if (!(style & WS_POPUP))
            w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    // The default in x decides for y as well, just as the default in cx below also replaces cy.
    if (x == CW_USEDEFAULT)
        x = y = ((style & WS_CHILD) ? 0 : 40);
    if (cx == CW_USEDEFAULT)
    {
        cx = 480;
        cy = 360;
    }
    w->rect = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
    // A first client rectangle, so that the hook and the early messages find usable values;
    // WM_NCCALCSIZE sets the final one. The default 480 by 360 with a plain caption gives {3, 22,
    // 477, 357}.
    RECT in = DefaultClientInsets(w->style, w->exStyle);
    w->client = RECT{in.left, in.top, std::max((LONG)in.left, cx - in.right), std::max((LONG)in.top, cy - in.bottom)};

    QWidget* qparent = (style & WS_CHILD) ? pw->widget : nullptr;
    Qt::WindowFlags flags = Qt::Widget;
    if (!(style & WS_CHILD))
    {
        // The widget covers the whole window rectangle, caption and borders included, so the
        // desktop's own frame is left off.
        flags = Qt::Window | Qt::FramelessWindowHint;
        if (exStyle & WS_EX_TOOLWINDOW)
            flags |= Qt::Tool;
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
    }
    w->widget = new HostWidget(h, qparent, flags);
    w->widget->hide();
    if (style & WS_CHILD)
        pw->children.push_back(h); // a new child goes to the bottom: tab order is creation order
    else
        g_topLevels.insert(g_topLevels.begin(), h);
    // Done before the first message, so a handler that draws during creation finds an image of the
    // right size.
    SyncWidgetGeometry(w);

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    // The caller's style, still with WS_VISIBLE, which w->style lacks at this point.
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Runs before any message is sent, so a window procedure installed by the hook receives
    // WM_NCCREATE too.
    if (t_createdHook)
        t_createdHook(h, &cs);

    if (!(style & WS_CHILD))
    {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{1 << 14, 1 << 14};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    }
    if (!SendMessage(h, WM_NCCREATE, 0, (LPARAM)&cs))
    {
        if (IsWindow(h))
            DestroyWindow(h);
        return nullptr;
    }
    if (!(w = Get(h)))
        return nullptr;
    {
        // The handler gets the window rectangle and shrinks it to the client area in the same
        // coordinates; the origin is then taken off. For {40, 40, 520, 400} shrunk to {43, 62,
        // 517, 397} the stored client is {3, 22, 477, 357}.
        RECT r = w->rect;
        SendMessage(h, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
        if (!(w = Get(h)))
            return nullptr;
        w->client = RECT{r.left - w->rect.left, r.top - w->rect.top, r.right - w->rect.left, r.bottom - w->rect.top};
        // A frame larger than the window leaves an empty client area, not one with a negative
        // size.
        if (w->client.right < w->client.left)
            w->client.right = w->client.left;
        if (w->client.bottom < w->client.top)
            w->client.bottom = w->client.top;
    }
    if (SendMessage(h, WM_CREATE, 0, (LPARAM)&cs) == -1)
    {
        if (IsWindow(h))
            DestroyWindow(h);
        return nullptr;
    }
    if (!(w = Get(h)))
        return nullptr;
    w->created = true;
    // Both messages speak of the client area: WM_SIZE gives its size and WM_MOVE its origin, not
    // those of the outer window.
    SendMessage(h, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (!(w = Get(h)))
        return nullptr;
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (!(w = Get(h)))
        return nullptr;
    if (style & WS_CHILD)
        SendParentNotify(w, WM_CREATE);
    // Tests the style argument, because WS_VISIBLE was taken out of w->style above.
    if ((style & WS_VISIBLE) && IsWindow(h))
        ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : nullptr;
}

BOOL IsWindow(HWND h) { return Get(h) != nullptr; }

// Takes the window out of use in steps: owned windows, hiding, focus and capture, activation, the
// parent's notice, then the two destroy passes. Most steps can run handlers, so w is fetched
// again, and a window already gone counts as success.
BOOL DestroyWindow(HWND h)
{
    if (!IsWindow(h))
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return DestroyWindow(h); });
    Wnd* w = Get(h);
    // A handler that calls DestroyWindow on the same window during its destruction ends here, so
    // the sequence does not run twice.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    // Owned windows go first.
    std::vector<HWND> owned;
    // Collected first, because destroying a window changes g_topLevels under the loop.
    for (HWND t : g_topLevels)
        if (Wnd* o = Get(t))
            if (o->owner == h)
                owned.push_back(t);
    for (HWND o : owned)
        DestroyWindow(o);
    if (!(w = Get(h)))
        return TRUE;
    if (w->style & WS_VISIBLE)
    {
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         ((w->style & WS_CHILD) ? 0 : 0));
        if (!(w = Get(h)))
            return TRUE;
    }
    // Focus on a descendant counts as well. It goes to the parent of a child window, or nowhere
    // for a top-level one.
    if (g_focus && (g_focus == h || IsChild(h, g_focus)))
        SetFocus((w->style & WS_CHILD) ? w->parent : nullptr);
    if (g_capture && (g_capture == h || IsChild(h, g_capture)))
        ReleaseCapture();
    if (!(w = Get(h)))
        return TRUE;
    if (g_active == h)
    {
        // A visible owner is activated first. Otherwise it is the topmost other window that is
        // visible and enabled, and null if there is none.
        HWND next = w->owner && IsWindowVisible(w->owner) ? w->owner : nullptr;
        if (!next)
            for (HWND t : g_topLevels)
                if (t != h && IsWindowVisible(t) && IsWindowEnabled(t))
                {
                    next = t;
                    break;
                }
        SetActiveWindow(next);
    }
    if (!(w = Get(h)))
        return TRUE;
    // The parent hears of it while the child is still linked and can be looked up.
    if (w->style & WS_CHILD)
        SendParentNotify(w, WM_DESTROY);
    SendDestroy(h);
    SendNcDestroyAndFree(h);
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    return proc ? proc(h, msg, wp, lp) : 0;
}

LONG_PTR GetWindowLongPtr(HWND h, int index)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    switch (index)
    {
    case GWLP_WNDPROC:
        return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE:
        return (LONG_PTR)w->inst;
    case GWLP_HWNDPARENT:
        return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE:
        // The cast to LONG carries the sign over, so a style with WS_POPUP (0x80000000) comes back
        // as a negative number with the same low 32 bits.
        return (LONG)w->style;
    case GWL_EXSTYLE:
        return (LONG)w->exStyle;
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return (LONG_PTR)w->id;
    default:
        // Reads a full LONG_PTR where it fits and a LONG at the tail. With 12 extra bytes and an
        // 8-byte LONG_PTR, offset 4 reads eight bytes and offset 8 only four.
        if (index >= 0 && (size_t)index + sizeof(LONG) <= w->extra.size())
        {
            if ((size_t)index + sizeof(LONG_PTR) <= w->extra.size())
            {
                LONG_PTR v;
                memcpy(&v, &w->extra[(size_t)index], sizeof(v));
                return v;
            }
            LONG v;
            memcpy(&v, &w->extra[(size_t)index], sizeof(v));
            return v;
        }
        SetLastError(1413); // ERROR_INVALID_INDEX
        return 0;
    }
}

// Non-negative offsets are read here as exactly one LONG; the negative indices go through
// GetWindowLongPtr.
LONG GetWindowLong(HWND h, int index)
{
    if (index >= 0)
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        Wnd* w = Get(h);
        if (!w || (size_t)index + sizeof(LONG) > w->extra.size())
            return 0;
        LONG v;
        memcpy(&v, &w->extra[(size_t)index], sizeof(v));
        return v;
    }
    return (LONG)GetWindowLongPtr(h, index);
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value)
{
    Wnd* w = Get(h);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    // Style changes send messages and may repaint the widget, so they are moved to the UI thread.
    if ((index == GWL_STYLE || index == GWL_EXSTYLE) && !IsUiThread())
        return OnUi<LONG_PTR>([&] { return SetWindowLongPtr(h, index, value); });
    LONG_PTR old = GetWindowLongPtr(h, index);
    switch (index)
    {
    case GWLP_WNDPROC:
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        w->proc = (WNDPROC)value;
        break;
    }
    case GWLP_HINSTANCE:
        w->inst = (HINSTANCE)value;
        break;
    case GWLP_HWNDPARENT:
        if (!(w->style & WS_CHILD))
            w->owner = (HWND)value;
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE:
    {
        // Laid out like STYLESTRUCT, old value first. The WM_STYLECHANGING handler may alter
        // styleNew, which is why the new style is read back from here and not from value.
        struct
        {
            DWORD styleOld, styleNew;
        } ss{(DWORD)old, (DWORD)value};
        SendMessage(h, WM_STYLECHANGING, (WPARAM)index, (LPARAM)&ss);
        if (!(w = Get(h)))
            return old;
        DWORD nv = ss.styleNew;
        if (index == GWL_STYLE)
        {
            // Visibility and the child bit change only through their own calls.
            nv = (nv & ~(DWORD)(WS_VISIBLE | WS_CHILD)) | (w->style & (WS_VISIBLE | WS_CHILD));
            bool enable = !(nv & WS_DISABLED), was = !(w->style & WS_DISABLED);
            w->style = nv;
            // Repaints only when the enabled state flips.
            if (enable != was && w->widget)
                w->widget->update();
        }
        else
            w->exStyle = nv;
        // WM_STYLECHANGED reports the style as stored, after the protected bits were put back.
        ss.styleNew = nv;
        SendMessage(h, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
        break;
    }
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWLP_ID:
        w->id = (UINT_PTR)value;
        break;
    default:
        if (index >= 0 && (size_t)index + sizeof(LONG) <= w->extra.size())
        {
            std::lock_guard<std::recursive_mutex> g(MapLock());
            if ((size_t)index + sizeof(LONG_PTR) <= w->extra.size())
                memcpy(&w->extra[(size_t)index], &value, sizeof(value));
            else
            {
                LONG v = (LONG)value;
                memcpy(&w->extra[(size_t)index], &v, sizeof(v));
            }
        }
        else
            SetLastError(1413);
        break;
    }
    return old;
}

LONG SetWindowLong(HWND h, int index, LONG value)
{
    // Writes exactly one LONG. Passing the offset on to SetWindowLongPtr would store a full
    // LONG_PTR where it fits and overwrite the bytes next to it.
    if (index >= 0)
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        Wnd* w = Get(h);
        if (!w || (size_t)index + sizeof(LONG) > w->extra.size())
            return 0;
        LONG old;
        memcpy(&old, &w->extra[(size_t)index], sizeof(old));
        memcpy(&w->extra[(size_t)index], &value, sizeof(value));
        return old;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return (LONG)SetWindowLongPtr(h, index, (LONG_PTR)(DWORD)value);
    return (LONG)SetWindowLongPtr(h, index, value);
}

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid)
{
    Wnd* w = Get(h);
    if (pid)
        *pid = w ? GetCurrentProcessId() : 0;
    return w ? w->tid : 0;
}

BOOL SetProp(HWND h, LPCSTR name, HANDLE data)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w || !name)
        return FALSE;
    // An atom becomes a text key such as "#49152", so atoms and strings share one map. Lowering
    // the key makes names that differ only in ASCII case the same property; GetProp and RemoveProp
    // must build it in the same way.
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : std::string(name);
    AsciiLower(key.data());
    w->props[key] = data;
    return TRUE;
}

HANDLE GetProp(HWND h, LPCSTR name)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w || !name)
        return nullptr;
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : std::string(name);
    AsciiLower(key.data());
    auto it = w->props.find(key);
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND h, LPCSTR name)
{
    // Held over both the read and the erase, so the value returned is the one removed. The handle
    // itself is not freed here and is left to the caller.
    std::lock_guard<std::recursive_mutex> g(MapLock());
    HANDLE old = GetProp(h, name);
    Wnd* w = Get(h);
    if (w && name)
    {
        std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : std::string(name);
        AsciiLower(key.data());
        w->props.erase(key);
    }
    return old;
}

// ---- the tree ----
HWND GetParent(HWND h)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    // For a popup this is the owner. An overlapped window reports null even when it has an owner,
    // which GW_OWNER still shows.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND h, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return nullptr;
    if (flags == GA_PARENT)
        return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    // Climbs to the top-level window, and GA_ROOTOWNER then goes on along the owners. For a button
    // in a dialog owned by a main window, GA_ROOT gives the dialog and GA_ROOTOWNER the main
    // window.
    while ((w->style & WS_CHILD) && Get(w->parent))
        w = Get(w->parent);
    if (flags == GA_ROOTOWNER)
        while (w->owner && Get(w->owner))
            w = Get(w->owner);
    return w->h;
}

HWND SetParent(HWND h, HWND parent)
{
    if (!IsUiThread())
        return OnUi<HWND>([&] { return SetParent(h, parent); });
    Wnd* w = Get(h);
    Wnd* p = Get(parent);
    // A window cannot go under itself or its own descendant. That would close a ring in the tree,
    // and walks up the parents such as IsChild would not end.
    if (!w || (parent && !p) || parent == h || (parent && IsChild(h, parent)))
        return nullptr;
    HWND old = (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    // Qt hides a widget when its parent changes, so the state is noted here and applied again at
    // the end.
    bool visible = w->style & WS_VISIBLE;
    // Has to run while the style and parent still describe the old place.
    Unlink(w);
    if (p && (w->style & WS_CHILD))
    {
        w->parent = parent;
        // A moved child goes to the top of its new siblings, while a newly created one goes to the
        // bottom.
        p->children.insert(p->children.begin(), h);
        w->widget->setParent(p->widget);
    }
    else if (p)
    {
        // A top-level window given a parent without WS_CHILD stays top level
        // and becomes owned.
        w->owner = parent;
        g_topLevels.insert(g_topLevels.begin(), h);
    }
    else
    {
        w->parent = nullptr;
        w->style &= ~(DWORD)WS_CHILD;
        w->style |= WS_POPUP;
        g_topLevels.insert(g_topLevels.begin(), h);
        w->widget->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    }
    // The numbers in rect stay as they were but now count from the new parent's client area, so
    // the widget must be placed again.
    SyncWidgetGeometry(w);
    if (p && (w->style & WS_CHILD))
        SyncZOrder(p);
    w->widget->setVisible(visible);
    if (visible)
        InvalidateRect(h, nullptr, TRUE);
    return old;
}

HWND GetDesktopWindow()
{
    // The desktop is not a window of this process: a fixed handle that no
    // window ever gets, whose rectangle is the screen.
    return (HWND)(uintptr_t)0x8;
}

HWND GetWindow(HWND h, UINT cmd)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return nullptr;
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (cmd == GW_ENABLEDPOPUP)
    {
        // The list is topmost first, so this finds the highest visible, enabled window owned by h.
        for (HWND t : g_topLevels)
            if (Wnd* o = Get(t))
                if (o->owner == h && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                    return t;
        return nullptr;
    }
    // Siblings are the top-level windows, or the parent's children for a child. Next means lower
    // in the z-order and previous means higher.
    const std::vector<HWND>* sib = &g_topLevels;
    if (w->style & WS_CHILD)
    {
        Wnd* p = Get(w->parent);
        if (!p)
            return nullptr;
        sib = &p->children;
    }
    auto it = std::find(sib->begin(), sib->end(), h);
    if (it == sib->end())
        return nullptr;
    switch (cmd)
    {
    case GW_HWNDFIRST:
        return sib->front();
    case GW_HWNDLAST:
        return sib->back();
    case GW_HWNDNEXT:
        return (it + 1) == sib->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == sib->begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetNextWindow(HWND h, UINT cmd) { return GetWindow(h, cmd); }

HWND GetTopWindow(HWND h)
{
    if (!h || h == GetDesktopWindow())
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        return g_topLevels.empty() ? nullptr : g_topLevels.front();
    }
    return GetWindow(h, GW_CHILD);
}

HWND GetDlgItem(HWND dlg, int id)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(dlg);
    if (!w)
        return nullptr;
    // Looks at direct children only, and with duplicate ids the topmost one wins. Comparing the
    // low words as well lets an id cut to 16 bits match: a control stored with 65535 is found by
    // -1.
    for (HWND c : w->children)
        if (Wnd* cw = Get(c))
            if ((int)(LONG)cw->id == id || (WORD)cw->id == (WORD)id)
                return c;
    return nullptr;
}

int GetDlgCtrlID(HWND h)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    return w && (w->style & WS_CHILD) ? (int)w->id : 0;
}

// True at any depth, but not for the window itself. The walk ends at the first window without
// WS_CHILD, so an owned window is not a child of its owner.
BOOL IsChild(HWND parent, HWND h)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    while (w && (w->style & WS_CHILD))
    {
        if (w->parent == parent)
            return TRUE;
        w = Get(w->parent);
    }
    return FALSE;
}

// Visits each child and then its descendants before the next sibling. False means the callback
// asked to stop, and it passes up through all levels.
static bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM lp)
{
    Wnd* w = Get(parent);
    if (!w)
        return true;
    // The callback may destroy or reorder windows, so the loop uses a copy and skips handles that
    // have died since.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
    {
        if (!IsWindow(c))
            continue;
        if (!proc(c, lp))
            return false;
        if (!EnumTree(c, proc, lp))
            return false;
    }
    return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp)
{
    if (!parent)
        return EnumWindows(proc, lp);
    return EnumTree(parent, proc, lp);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp)
{
    std::vector<HWND> tops;
    {
        // The lock covers the copy only. The callback runs without it, so it can take its time or
        // wait for another thread without holding up window lookups.
        std::lock_guard<std::recursive_mutex> g(MapLock());
        tops = g_topLevels;
    }
    for (HWND t : tops)
        if (IsWindow(t) && !proc(t, lp))
            return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lp)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        for (HWND t : g_topLevels)
            if (Get(t)->tid == tid)
                tops.push_back(t);
    }
    for (HWND t : tops)
        if (IsWindow(t) && !proc(t, lp))
            return FALSE;
    return TRUE;
}

HWND FindWindowEx(HWND parent, HWND after, LPCSTR className, LPCSTR windowName)
{
    // The task bar is made when it is first looked for.
    if ((!parent || parent == GetDesktopWindow()) && !after && className && strcasecmp(className, TASKBAR_CLASS) == 0 &&
        (!windowName || !*windowName))
        return GetTaskBarWindow();
    std::lock_guard<std::recursive_mutex> g(MapLock());
    const std::vector<HWND>* list = &g_topLevels;
    if (parent && parent != GetDesktopWindow())
    {
        Wnd* p = Get(parent);
        if (!p)
            return nullptr;
        list = &p->children;
    }
    // With a given sibling the search begins behind it, so repeated calls can step through the
    // matches. If that sibling is not in the list, nothing is found.
    bool started = after == nullptr;
    WndClass* cls = className ? FindClass(className) : nullptr;
    // An unknown class must fail here, since a null cls below means that any class will do.
    if (className && !cls)
        return nullptr;
    for (HWND c : *list)
    {
        if (!started)
        {
            started = c == after;
            continue;
        }
        Wnd* w = Get(c);
        if (cls && w->cls != cls)
            continue;
        // Compares the stored text exactly, case included, and sends no message to the window.
        if (windowName && w->text != windowName)
            continue;
        return c;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text)
{
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, LPSTR buf, int max)
{
    HWND c = GetDlgItem(dlg, id);
    if (!c)
    {
        // A missing control still leaves the caller with a valid empty string.
        if (buf && max > 0)
            buf[0] = 0;
        return 0;
    }
    return (UINT)GetWindowText(c, buf, max);
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned)
{
    // The longest result, "-2147483648", takes 11 characters and the terminator.
    char buf[16];
    if (isSigned)
        snprintf(buf, sizeof(buf), "%d", (int)value);
    else
        snprintf(buf, sizeof(buf), "%u", value);
    return SetDlgItemText(dlg, id, buf);
}

// Accepts blanks, a minus sign if isSigned, digits and trailing blanks; other text fails. " -12 "
// read as signed returns 0xFFFFFFF4, which is -12 once cast to int. A result of 0 is ambiguous, so
// callers need translated to tell a real zero from a failure.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned)
{
    char buf[64];
    // Set first, so that each early return below already reports failure.
    if (translated)
        *translated = FALSE;
    if (!GetDlgItem(dlg, id))
        return 0;
    GetDlgItemText(dlg, id, buf, sizeof(buf));
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool neg = false;
    if (isSigned && *p == '-')
    {
        neg = true;
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9')
    {
        v = v * 10 + (unsigned)(*p++ - '0');
        // Checked after each digit, so v stays far below the 64-bit limit however many digits
        // follow.
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    // The negative range reaches one further: -2147483648 is accepted and 2147483648 is not.
    if (isSigned && (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negated as a 64-bit value, because 0x80000000 has no positive counterpart in a 32-bit int.
    return neg ? (UINT)(-(long long)v) : (UINT)v;
}

// A missing control gives 0, which looks the same as a control that answered 0.
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wp, lp) : 0;
}
