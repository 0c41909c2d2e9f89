// The window manager's own structures: the window record behind an HWND, the
// window class, the per-thread message queue and the Qt widget that hosts a
// window. Not part of the interface the system's code sees.
#pragma once

#include <QImage>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Sync.h"
#include "platform/ui/WinUser.h"

namespace ui
{
struct Wnd;

struct WndClass
{
    std::string name; // as registered; looked up ASCII case-insensitively
    WNDCLASSEX wc{};
    std::vector<char> extra;
};

// The Qt widget of one window: it blits the window's surface and turns Qt
// input into queued messages.
class HostWidget : public QWidget
{
public:
    HostWidget(HWND h, QWidget* parent, Qt::WindowFlags flags);
    HWND hwnd() const { return m_hwnd; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void leaveEvent(QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    HWND m_hwnd;
};

struct Wnd
{
    HWND h = nullptr;
    DWORD tid = 0;
    WndClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE inst = nullptr;
    HWND parent = nullptr; // child windows
    HWND owner = nullptr;  // top-level windows
    std::vector<HWND> children; // z-order, topmost first
    RECT rect{};                // window rectangle in the parent's client coordinates (screen for top level)
    RECT client{};              // client rectangle in window coordinates
    CString text;
    HFONT font = nullptr;
    HMENU menu = nullptr;
    HICON iconBig = nullptr, iconSmall = nullptr;
    HostWidget* widget = nullptr;
    QImage surface; // the whole window
    QRegion update; // client coordinates
    bool eraseNeeded = false;
    bool ncPaintNeeded = false;
    bool redraw = true; // WM_SETREDRAW
    bool destroying = false;
    bool created = false;
    bool maximized = false, minimized = false;
    // Minimised through the window manager: the Qt window is iconified (it
    // keeps its task bar entry) rather than hidden.
    bool iconified = false;
    RECT normalRect{};
    HRGN region = nullptr;
    std::map<std::string, HANDLE> props;
    std::vector<char> extra;
    DWORD trackFlags = 0; // TrackMouseEvent
    DWORD hoverTime = 0;
    bool mouseInside = false;
    // The window paints only part of itself (a group box): what it leaves
    // shows the windows below it.
    bool transparent = false;
};

// A call carried to another thread: a sent message or a marshalled function.
struct SentItem
{
    std::function<LRESULT()> fn;
    LRESULT result = 0;
    bool done = false;
    bool abandoned = false; // the sender gave up (time-out): nobody waits
    DWORD senderTid = 0;
};

struct Timer
{
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;
};

struct Hook
{
    int kind;
    HOOKPROC proc;
    bool removed = false;
};

struct ThreadQueue;
class QueueSignal : public CKernelObject
{
public:
    explicit QueueSignal(ThreadQueue* q) : m_q(q) {}
    bool TryAcquire() override;

private:
    ThreadQueue* m_q;
};

struct ThreadQueue
{
    DWORD tid = 0;
    bool isUi = false;
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    std::vector<std::shared_ptr<Hook>> hooks; // newest first
    int inSend = 0;                           // nesting of sent messages being served
    QueueSignal signal{this};
    MSG last{}; // the message last retrieved: GetMessagePos/Time
    bool HasInputLocked() const { return !posted.empty() || !sent.empty() || quit; }
};

// ---- the window map ----
std::recursive_mutex& MapLock();
// The record of a live window, or nullptr. Only the UI thread may keep the
// pointer across calls that can destroy windows.
Wnd* Get(HWND h);
bool IsUiThread();
void EnsureApp();
DWORD UiThreadId();
ThreadQueue* CurrentQueue();
ThreadQueue* QueueOf(DWORD tid); // nullptr when that thread has none
// Runs f on the UI thread and returns its result; the caller waits and
// serves calls carried to it meanwhile.
LRESULT RunOnUi(const std::function<LRESULT()>& f);
template <class R, class F> R OnUi(F f)
{
    if (IsUiThread())
        return f();
    R r{};
    RunOnUi([&]() -> LRESULT {
        r = f();
        return 0;
    });
    return r;
}
// While Qt runs a modal loop of its own on the UI thread (a pop-up menu, a
// common dialog), this keeps dispatching the thread's posted messages and
// due timers, as the platform's own modal loops do; sent messages are served
// by Qt's loop already. WM_QUIT is posted again for the loops outside and
// onQuit runs (it should end the Qt loop). Lives for the scope of the loop.
class ForeignModalPump
{
public:
    explicit ForeignModalPump(std::function<void()> onQuit = {});
    ~ForeignModalPump();
    ForeignModalPump(const ForeignModalPump&) = delete;
    ForeignModalPump& operator=(const ForeignModalPump&) = delete;

private:
    void Pump();
    class QTimer* m_timer = nullptr;
    std::function<void()> m_onQuit;
    bool m_busy = false;
    bool m_quit = false;
};
// Posts into a queue (input from Qt uses this).
void PostToQueue(ThreadQueue* q, const MSG& m);
void ServeSent(ThreadQueue* q);
// Calls the window procedure on the window's thread, with the hooks.
LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// ---- geometry helpers ----
QPoint ClientOriginOnScreen(Wnd* w);
QPoint WindowOriginOnScreen(Wnd* w);
void SyncWidgetGeometry(Wnd* w);
void SyncZOrder(Wnd* parent);
void RecomputeClient(HWND h, WINDOWPOS* pos, bool sendNcCalc);
void ScheduleBlit(Wnd* w, const QRect& windowRect);

// ---- painting ----
// Sends WM_NCPAINT/WM_ERASEBKGND/WM_PAINT as pending for this window.
void PaintNow(HWND h);
void PaintTree(HWND h);
// WM_PAINT from the queue, as the platform makes it: only when the thread's
// queue holds no posted message. A host widget asked to paint while posted
// messages wait keeps its picture and defers the window (DeferPaint);
// GetMessage/PeekMessage give the deferred windows' WM_PAINT once the
// queue is empty (NextDeferredPaint), and DispatchMessage paints them
// (PaintFromQueue). UI thread only.
bool PaintWaitsForQueue();
// TRUE when a window manager runs on the display (an X display whose root
// window names a live EWMH window manager); the test interface can say
// either way.
bool DesktopHasWindowManager();
void DeferPaint(HWND h);
bool HasDeferredPaint();
bool NextDeferredPaint(HWND filter, bool remove, HWND* out);
void PaintFromQueue(HWND h);
// Qt input translated to messages.
void TranslateMouse(HostWidget* from, QMouseEvent* e, UINT kind);
void TranslateWheel(HostWidget* from, QWheelEvent* e);
void TranslateKey(HostWidget* from, QKeyEvent* e, bool down);
void TranslateInputMethod(HostWidget* from, QInputMethodEvent* e);
// The input method's composition for a window while it lasts (GBK, the
// cursor as a byte offset into it); false when none. A window learns of
// changes from WM_IME_STARTCOMPOSITION/WM_IME_COMPOSITION/
// WM_IME_ENDCOMPOSITION.
bool ImeComposition(HWND h, std::string* gbk, int* cursor);
// Where a window draws its caret (client coordinates), for the input
// method's candidate list; forgotten when the window goes.
void SetImeCaret(HWND h, const RECT& caret);
void ForgetImeCaret(HWND h);
void MouseLeft(HostWidget* from);

// ---- text crossing to Qt ----
QString ToQt(const char* gbk, int len = -1);
std::string FromQt(const QString& s);

// ---- keyboard ----
void SetAsyncKey(int vk, bool down);
void SetQueueKey(int vk, bool down);
UINT VkFromQt(int key, Qt::KeyboardModifiers mods, quint32 nativeVk);
UINT ScanFromVk(UINT vk);
bool KeyIsExtended(UINT vk);
// Runs the thread's hooks of one kind; TRUE when one of them eats the event.
LRESULT RunHooks(ThreadQueue* q, int kind, int code, WPARAM wp, LPARAM lp);
// Hot keys: TRUE when the key is a registered hot key (its WM_HOTKEY posted).
bool CheckHotKey(UINT vk);

// While set, WM_COMMAND/WM_NOTIFY from controls to that window are dropped
// (UpdateData runs); returns the previous one.
HWND SetNotifyLockout(HWND h);

// Makes the window's surface see-through where it does not paint, and
// clears it (a group box over the controls it frames).
void SetSurfaceTransparent(HWND h);
void ClearSurface(HWND h);

// Built-in window classes register themselves here on first use.
void RegisterBuiltinClasses();
// The dropped list of a combo box, which holds the mouse capture as far as
// the thread's GUI state tells (GetGUIThreadInfo); nullptr when none.
HWND DroppedComboList();
// Registers a built-in class (no recursion into RegisterBuiltinClasses).
WORD RegisterClassInternal(const WNDCLASSEX& wc);
// Registers a built-in control's class: its name, procedure and class
// styles, with no extra bytes, cursor or brush.
inline WORD RegisterControlClass(const char* name, WNDPROC proc, UINT style)
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClassInternal(wc);
}
// A control's setter that changes how it looks: keeps `value` in `slot`,
// repaints the whole control and answers what the slot held.
template <class T> LRESULT ReplaceAndRepaint(HWND h, T& slot, T value)
{
    T old = slot;
    slot = value;
    InvalidateRect(h, nullptr, TRUE);
    return (LRESULT)old;
}
// The paint and font messages every built-in control answers alike: the
// background is not erased (the control paints all of it), WM_PAINT and
// WM_PRINTCLIENT go to paint(dc), and the control keeps the font it is
// given. True, with the result, when msg was one of them.
template <class PaintFn>
bool ControlPaintAndFont(HWND h, UINT msg, WPARAM wp, LPARAM lp, HFONT& font, PaintFn paint,
                         LRESULT& result)
{
    result = 0;
    switch (msg)
    {
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            paint(dc);
        EndPaint(h, &ps);
        return true;
    }
    case WM_PRINTCLIENT:
        paint((HDC)wp);
        return true;
    case WM_SETFONT:
        font = (HFONT)wp;
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return true;
    case WM_GETFONT:
        result = (LRESULT)font;
        return true;
    default:
        return false;
    }
}

// The calling thread's count of AfxLockTempMaps not yet released.
int TempMapLockCount();
// The calling thread's temporary CWnd and CImageList objects.
int ThreadTempWnds();
int ThreadTempImageLists();

} // namespace ui
