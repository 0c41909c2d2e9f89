// Message queues, one per thread: posted and sent messages, calls carried
// across threads, GetMessage/PeekMessage over the Qt event loop, timers,
// hooks and WM_QUIT.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/ui/UiInternal.h"

namespace ui
{
namespace
{
// The registry of thread queues is never destroyed: a thread that ends while
// the process runs its exit handlers (a worker not joined before exit) still
// takes its queue out under the lock, and must not find the map gone.
std::mutex& g_queuesLock = *new std::mutex;
// Maps a thread id to that thread's queue. An entry is added by the thread's first CurrentQueue
// call and erased when the thread ends, so a lookup fails both before the one and after the other.
std::unordered_map<DWORD, ThreadQueue*>& g_queues = *new std::unordered_map<DWORD, ThreadQueue*>;
// The queue of the thread the Qt application lives on. It stays null until that thread calls
// CurrentQueue with the application already made, and it is written under g_queuesLock.
ThreadQueue* g_uiQueue = nullptr;

struct QueueHolder
{
    ThreadQueue* q = nullptr;
    ~QueueHolder()
    {
        if (!q)
            return;
        {
            // The queue leaves the registry first, so that new senders no longer find it. The lock
            // must be given up before the loop below, because QueueOf takes the same non-recursive
            // mutex.
            std::lock_guard<std::mutex> g(g_queuesLock);
            g_queues.erase(q->tid);
            if (g_uiQueue == q)
                g_uiQueue = nullptr;
        }
        // Whoever still waits on this thread gets 0 instead of waiting forever.
        std::deque<std::shared_ptr<SentItem>> left;
        {
            std::lock_guard<std::mutex> g(q->m);
            left.swap(q->sent);
        }
        for (auto& s : left)
        {
            ThreadQueue* sender = QueueOf(s->senderTid);
            if (sender)
            {
                std::lock_guard<std::mutex> g(sender->m);
                s->done = true;
                sender->cv.notify_all();
            }
        }
        CKernelObject::NotifyAll();
        delete q;
    }
};
// The destructor runs as the thread ends, which is what ties the life of a queue to its thread.
thread_local QueueHolder t_queue;

// Receives a Qt event whenever a call is carried to the UI thread, so that
// the call is served in any event loop, Qt's own nested ones included.
class SentPump : public QObject
{
public:
    // The waking event is made under the queue's lock and looked at only
    // after ServeSent has taken that lock: nothing of it passes between the
    // threads by Qt's own locking alone, which the thread sanitizer cannot
    // see.
    bool event(QEvent* e) override
    {
        // Sent calls are served before the event's type is looked at, so whatever event reaches
        // the pump empties the list. The event itself carries no data.
        if (g_uiQueue)
            ServeSent(g_uiQueue);
        if (e->type() == QEvent::User + 611)
            return true;
        return QObject::event(e);
    }
};
SentPump* g_pump = nullptr;

// Two sleepers have to be reached: a thread waiting on the queue's condition variable, and the UI
// thread asleep inside Qt's event loop. A sent call is announced by an event, since a nested Qt
// loop delivers events but knows nothing of this queue; for a posted message it is enough that the
// loop returns. Call it without holding q->m, which the sent branch takes itself.
void WakeQueue(ThreadQueue* q, bool sentItem)
{
    q->cv.notify_all();
    if (q->isUi && QCoreApplication::instance())
    {
        if (sentItem && g_pump)
        {
            QEvent* wake;
            {
                std::lock_guard<std::mutex> g(q->m);
                wake = new QEvent((QEvent::Type)(QEvent::User + 611));
            }
            QCoreApplication::postEvent(g_pump, wake);
        }
        else if (auto* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
            d->wakeUp();
    }
}
} // namespace

// Lets the queue stand among kernel handles in MsgWaitForMultipleObjects. The answer comes from
// the queue's state at this moment, read under its lock, so the caller must not hold that lock.
bool QueueSignal::TryAcquire()
{
    std::lock_guard<std::mutex> g(m_q->m);
    return m_q->HasInputLocked();
}

ThreadQueue* CurrentQueue()
{
    // A queue is made at first use. Until then other threads cannot post or send to this thread,
    // because QueueOf finds nothing for its id.
    if (!t_queue.q)
    {
        auto* q = new ThreadQueue();
        q->tid = GetCurrentThreadId();
        t_queue.q = q;
        std::lock_guard<std::mutex> g(g_queuesLock);
        g_queues[q->tid] = q;
    }
    // Asked again on each call until it holds, because a thread may get its queue before the Qt
    // application exists. The pump is made here so that it belongs to the UI thread and Qt
    // delivers its events there.
    if (!t_queue.q->isUi && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        t_queue.q->isUi = true;
        std::lock_guard<std::mutex> g(g_queuesLock);
        g_uiQueue = t_queue.q;
        if (!g_pump)
            g_pump = new SentPump();
    }
    return t_queue.q;
}

ThreadQueue* QueueOf(DWORD tid)
{
    // CarryAndWait calls this with its own queue's lock held. The order is therefore a queue's
    // lock first and g_queuesLock second; taking a queue's lock while holding g_queuesLock could
    // deadlock.
    std::lock_guard<std::mutex> g(g_queuesLock);
    auto it = g_queues.find(tid);
    return it == g_queues.end() ? nullptr : it->second;
}

void PostToQueue(ThreadQueue* q, const MSG& m)
{
    {
        // The lock covers the push alone. It is released before the wake-ups, so that the woken
        // thread can take it at once.
        std::lock_guard<std::mutex> g(q->m);
        q->posted.push_back(m);
    }
    WakeQueue(q, false);
    CKernelObject::NotifyAll();
}

void ServeSent(ThreadQueue* q)
{
    while (true)
    {
        // The item is taken off the list and the lock dropped before the call runs. The call may
        // post, send or come back into ServeSent on this same queue: with the lock held it would
        // deadlock, and with the item still listed it would run twice.
        std::shared_ptr<SentItem> s;
        {
            std::lock_guard<std::mutex> g(q->m);
            if (q->sent.empty())
                return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        // Counted rather than flagged, since a served call can serve another one inside it.
        // InSendMessage reads the count.
        q->inSend++;
        LRESULT r = s->fn();
        q->inSend--;
        ThreadQueue* sender = QueueOf(s->senderTid);
        if (sender)
        {
            // Result and done are written under the sender's lock, not this queue's, because the
            // sender tests done under its own lock before it sleeps. Otherwise the notification
            // could fall between its test and its wait.
            std::lock_guard<std::mutex> g(sender->m);
            s->result = r;
            s->done = true;
            sender->cv.notify_all();
        }
    }
}

// Carries fn to the target thread and waits for it, serving what is carried
// to this thread meanwhile (so two threads sending to each other never
// deadlock). timeoutMs INFINITE waits for good; FALSE on a time-out or when
// the target thread has gone.
static bool CarryAndWait(ThreadQueue* target, std::function<LRESULT()> fn, DWORD timeoutMs, LRESULT* result)
{
    // The sender needs a registered queue of its own: the answer is delivered by looking up
    // senderTid and notifying that queue.
    ThreadQueue* me = CurrentQueue();
    // Shared between both threads, so the item outlives whichever side lets go first. After a
    // time-out the target may still be running it.
    auto s = std::make_shared<SentItem>();
    s->fn = std::move(fn);
    s->senderTid = me->tid;
    {
        std::lock_guard<std::mutex> g(target->m);
        target->sent.push_back(s);
    }
    WakeQueue(target, true);
    CKernelObject::NotifyAll();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        // Must come before the lock is taken, because ServeSent locks the same mutex.
        ServeSent(me);
        std::unique_lock<std::mutex> lk(me->m);
        if (s->done)
        {
            if (result)
                *result = s->result;
            return true;
        }
        // A call may have arrived between ServeSent and the lock. Sleeping now would miss its
        // notification, so the loop goes round and serves it first.
        if (!me->sent.empty())
            continue;
        // An unlimited wait is cut into slices of 200 ms; after each one the loop serves and tests
        // again, even if no notification came.
        if (timeoutMs == INFINITE)
            me->cv.wait_for(lk, std::chrono::milliseconds(200));
        else if (me->cv.wait_until(lk, deadline) == std::cv_status::timeout && !s->done && me->sent.empty())
        {
            lk.unlock();
            // Withdraw the call if it has not started; a started one runs on
            // and its result is dropped.
            std::lock_guard<std::mutex> g(target->m);
            // ServeSent takes an item off the list before running it, so finding it here means
            // that it has not started and can still be withdrawn.
            auto it = std::find(target->sent.begin(), target->sent.end(), s);
            if (it != target->sent.end())
                target->sent.erase(it);
            return false;
        }
        if (!QueueOf(target->tid) && !s->done)
            return false;
    }
}

LRESULT RunOnUi(const std::function<LRESULT()>& f)
{
    // On the UI thread f runs at once. Carrying it would be pointless, as the thread would wait
    // for itself.
    if (IsUiThread())
        return f();
    ThreadQueue* ui;
    {
        std::lock_guard<std::mutex> g(g_queuesLock);
        ui = g_uiQueue;
    }
    if (!ui)
        return f(); // no UI thread is running yet: nothing to carry to
    // The wait has no time limit, so f may refer to the caller's locals. The result is 0 if the
    // call could not be completed.
    LRESULT r = 0;
    CarryAndWait(ui, f, INFINITE, &r);
    return r;
}

LRESULT RunHooks(ThreadQueue* q, int kind, int code, WPARAM wp, LPARAM lp);

LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The procedure is copied out under the map lock and called after the lock is released. A
    // window procedure may send to another thread or destroy its own window, and holding the lock
    // through that would block other threads. A handle with no window yields 0.
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> g(MapLock());
        Wnd* w = Get(h);
        if (!w)
            return 0;
        proc = w->proc;
    }
    LRESULT r = proc ? proc(h, msg, wp, lp) : 0;
    return r;
}

static LRESULT SendSameThread(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ThreadQueue* q = CurrentQueue();
    LRESULT r = CallProc(h, msg, wp, lp);
    // The hooks are looked at after the procedure has returned, so one installed by the handler
    // itself already sees this message. The structure passed to them is on the stack and is valid
    // for the length of the hook call.
    bool anyRet = false;
    {
        for (auto& hk : q->hooks)
            if (hk->kind == WH_CALLWNDPROCRET && !hk->removed)
                anyRet = true;
    }
    if (anyRet)
    {
        CWPRETSTRUCT cwp{r, lp, wp, msg, h};
        RunHooks(q, WH_CALLWNDPROCRET, HC_ACTION, 0, (LPARAM)&cwp);
    }
    return r;
}
} // namespace ui

using namespace ui;

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (h == HWND_BROADCAST)
    {
        // The handles are collected before the first send, because a window procedure may create
        // or destroy windows while the list is being walked. One that has gone by its turn fails
        // as an invalid handle and the rest still get the message. A broadcast returns 0.
        std::vector<HWND> tops;
        EnumWindows(
            [](HWND t, LPARAM p) -> BOOL {
                ((std::vector<HWND>*)p)->push_back(t);
                return TRUE;
            },
            (LPARAM)&tops);
        for (HWND t : tops)
            SendMessage(t, msg, wp, lp);
        return 0;
    }
    Wnd* w = Get(h);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    DWORD tid = w->tid;
    if (tid == GetCurrentThreadId())
        return SendSameThread(h, msg, wp, lp);
    ThreadQueue* target = QueueOf(tid);
    if (!target)
        return 0;
    // This stays the result if the target thread ends before it answers. The carried call asks
    // IsWindow again, since the window may be destroyed while the call waits its turn.
    LRESULT r = 0;
    CarryAndWait(
        target, [=] { return IsWindow(h) ? SendSameThread(h, msg, wp, lp) : 0; }, INFINITE, &r);
    return r;
}

LRESULT SendMessageTimeout(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT, UINT timeoutMs, PDWORD_PTR result)
{
    Wnd* w = Get(h);
    if (!w)
        return 0;
    // For a window of the calling thread the time limit has no effect: the handler runs here to
    // its end and the call reports success.
    if (w->tid == GetCurrentThreadId())
    {
        LRESULT r = SendSameThread(h, msg, wp, lp);
        if (result)
            *result = (DWORD_PTR)r;
        return 1;
    }
    ThreadQueue* target = QueueOf(w->tid);
    if (!target)
        return 0;
    LRESULT r = 0;
    // The values are captured by copy, because a call that has already started runs on after the
    // time-out, when this function's locals no longer exist.
    if (!CarryAndWait(
            target, [=] { return IsWindow(h) ? SendSameThread(h, msg, wp, lp) : 0; }, timeoutMs, &r))
    {
        SetLastError(1460); // ERROR_TIMEOUT
        return 0;
    }
    if (result)
        *result = (DWORD_PTR)r;
    return 1;
}

static bool SyncOnly(UINT msg);

BOOL SendNotifyMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Tested before the window's thread is known, so WM_COPYDATA is refused here even for a window
    // of the calling thread.
    if (SyncOnly(msg))
        return FALSE;
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    // In the window's own thread the message is handled before this returns. For another thread it
    // becomes an ordinary posted message and takes its turn in the queue.
    if (w->tid == GetCurrentThreadId())
    {
        SendSameThread(h, msg, wp, lp);
        return TRUE;
    }
    return PostMessage(h, msg, wp, lp);
}

static DWORD NowTime() { return GetTickCount(); }

static POINT CursorNow()
{
    // The cursor position belongs to the Qt application; without one the origin is reported.
    if (!QCoreApplication::instance())
        return POINT{0, 0};
    QPoint p = QCursor::pos();
    return POINT{p.x(), p.y()};
}

// WM_COPYDATA carries a pointer to the sender's buffer, valid only while it
// is sent: it cannot be posted (ERROR_MESSAGE_SYNC_ONLY).
static bool SyncOnly(UINT msg)
{
    if (msg != WM_COPYDATA)
        return false;
    SetLastError(1159);
    return true;
}

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (SyncOnly(msg))
        return FALSE;
    // Without a window it becomes a message of the calling thread. DispatchMessage drops such
    // messages, so the loop that takes them has to handle them itself.
    if (!h)
        return PostThreadMessage(GetCurrentThreadId(), msg, wp, lp);
    if (h == HWND_BROADCAST)
    {
        std::vector<HWND> tops;
        EnumWindows(
            [](HWND t, LPARAM p) -> BOOL {
                ((std::vector<HWND>*)p)->push_back(t);
                return TRUE;
            },
            (LPARAM)&tops);
        // A broadcast reports TRUE whatever becomes of the single posts.
        for (HWND t : tops)
            PostMessage(t, msg, wp, lp);
        return TRUE;
    }
    Wnd* w = Get(h);
    if (!w)
    {
        SetLastError(1400);
        return FALSE;
    }
    ThreadQueue* q = QueueOf(w->tid);
    if (!q)
        return FALSE;
    PostToQueue(q, MSG{h, msg, wp, lp, NowTime(), POINT{0, 0}});
    return TRUE;
}

BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM wp, LPARAM lp)
{
    if (SyncOnly(msg))
        return FALSE;
    // A thread can always post to itself, because CurrentQueue makes the queue if need be. Another
    // thread must already have one, or the post fails with ERROR_INVALID_THREAD_ID.
    ThreadQueue* q = tid == GetCurrentThreadId() ? CurrentQueue() : QueueOf(tid);
    if (!q)
    {
        SetLastError(1444); // ERROR_INVALID_THREAD_ID
        return FALSE;
    }
    PostToQueue(q, MSG{nullptr, msg, wp, lp, NowTime(), POINT{0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue* q = CurrentQueue();
    {
        std::lock_guard<std::mutex> g(q->m);
        // Quitting is a flag, not an entry in the list, so TakeOne comes to it after the posted
        // messages that match. A second call before it is taken replaces the code: 0 and then 3
        // gives a single WM_QUIT with wParam 3.
        q->quit = true;
        q->quitCode = exitCode;
    }
    WakeQueue(q, false);
    CKernelObject::NotifyAll();
}

namespace ui
{
static bool Matches(const MSG& m, HWND h, UINT first, UINT last)
{
    // Both limits 0 means no limit on the message number. Otherwise the range includes both ends.
    if (first || last)
    {
        if (m.message < first || m.message > last)
            return false;
    }
    // The handle -1 asks for thread messages alone, those posted without a window. A real handle
    // also lets through the messages of its child windows, and null lets through everything.
    if (h == (HWND)-1)
        return m.hwnd == nullptr;
    if (h)
        return m.hwnd == h || IsChild(h, m.hwnd);
    return true;
}

static bool IsKeyMsg(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }
static bool IsMouseMsg(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONUP);
}

// One pass over the queue: TRUE with *out set when a message is there.
// Keyboard and mouse hooks see input as it is taken; a hook that eats the
// message removes it.
static bool TakeOne(ThreadQueue* q, MSG* out, HWND h, UINT first, UINT last, bool remove)
{
    // Sets the order of service: sent calls first, whatever the filter says, then posted messages,
    // WM_QUIT, waiting paints and finally timers.
    ServeSent(q);
    while (true)
    {
        // The message is copied so that the hooks below run without the queue's lock; a hook may
        // itself post or look at the queue.
        MSG m;
        bool found = false;
        {
            std::lock_guard<std::mutex> g(q->m);
            for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
                if (Matches(*it, h, first, last))
                {
                    m = *it;
                    if (remove)
                        q->posted.erase(it);
                    found = true;
                    break;
                }
        }
        if (!found)
            break;
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP)
        {
            if (RunHooks(q, WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam))
            {
                // A key eaten during a mere peek is still in the list and has to go, or the next
                // round would find it again. The hooks ran without the lock and may have changed
                // the list, so the message is searched for by its fields instead of a kept
                // iterator.
                if (!remove)
                {
                    std::lock_guard<std::mutex> g(q->m);
                    for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
                        if (it->hwnd == m.hwnd && it->message == m.message && it->time == m.time &&
                            it->lParam == m.lParam)
                        {
                            q->posted.erase(it);
                            break;
                        }
                }
                continue;
            }
            // Key state follows the messages as they are taken, not as they are posted, and a peek
            // leaves it alone. A handler thus sees the keys as they stood at its own message.
            if (remove && (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN))
                SetQueueKey((int)m.wParam, true);
            else if (remove && (m.message == WM_KEYUP || m.message == WM_SYSKEYUP))
                SetQueueKey((int)m.wParam, false);
        }
        else if (IsMouseMsg(m.message))
        {
            MOUSEHOOKSTRUCT mh{m.pt, m.hwnd, HTCLIENT, 0};
            if (RunHooks(q, WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, m.message, (LPARAM)&mh))
                continue;
            if (remove)
            {
                switch (m.message)
                {
                case WM_LBUTTONDOWN:
                case WM_LBUTTONDBLCLK:
                    SetQueueKey(VK_LBUTTON, true);
                    break;
                case WM_LBUTTONUP:
                    SetQueueKey(VK_LBUTTON, false);
                    break;
                case WM_RBUTTONDOWN:
                case WM_RBUTTONDBLCLK:
                    SetQueueKey(VK_RBUTTON, true);
                    break;
                case WM_RBUTTONUP:
                    SetQueueKey(VK_RBUTTON, false);
                    break;
                case WM_MBUTTONDOWN:
                    SetQueueKey(VK_MBUTTON, true);
                    break;
                case WM_MBUTTONUP:
                    SetQueueKey(VK_MBUTTON, false);
                    break;
                }
            }
        }
        *out = m;
        // GetMessagePos and GetMessageTime report from this copy, so a peek without removal does
        // not change their answer.
        if (remove)
            q->last = m;
        return true;
    }
    bool quit;
    int code;
    {
        std::lock_guard<std::mutex> g(q->m);
        quit = q->quit;
        code = q->quitCode;
        if (quit && remove)
            q->quit = false;
    }
    if (quit && (!(first || last) || (WM_QUIT >= first && WM_QUIT <= last)))
    {
        *out = MSG{nullptr, WM_QUIT, (WPARAM)code, 0, NowTime(), CursorNow()};
        return true;
    }
    // WM_PAINT of a window whose paint waited for the queue.
    if (q->isUi && (!(first || last) || (WM_PAINT >= first && WM_PAINT <= last)))
    {
        HWND p = nullptr;
        if (NextDeferredPaint(h, remove, &p))
        {
            *out = MSG{p, WM_PAINT, 0, 0, NowTime(), CursorNow()};
            if (remove)
                q->last = *out;
            return true;
        }
    }
    // Timers come when nothing else waits.
    if (!first && !last ? true : (WM_TIMER >= first && WM_TIMER <= last))
    {
        DWORD now = NowTime();
        for (auto& t : q->timers)
        {
            // The signed difference keeps working when the tick count wraps. With due at
            // 0xFFFFFFF0 and now at 0x10 it is 32, so the timer is due; a plain comparison would
            // put it far in the future.
            if ((LONG)(now - t.due) < 0)
                continue;
            if (h && h != (HWND)-1 && t.hwnd != h && !IsChild(h, t.hwnd))
                continue;
            if (h == (HWND)-1 && t.hwnd)
                continue;
            *out = MSG{t.hwnd, WM_TIMER, t.id, (LPARAM)t.proc, now, CursorNow()};
            if (remove)
            {
                // The next tick counts from now, not from the missed time, so a busy thread gets
                // one late tick instead of a burst. A 10 ms timer due at 100 and taken at 135 is
                // next due at 145. A peek leaves the timer due.
                t.due = now + t.elapse;
                q->last = *out;
            }
            return true;
        }
    }
    return false;
}

// Milliseconds until the next timer is due (INFINITE when none).
static DWORD NextTimerIn(ThreadQueue* q)
{
    DWORD best = INFINITE, now = NowTime();
    for (auto& t : q->timers)
    {
        // Signed for the same wrap of the tick count. At time 1000 a timer due at 1015 gives 15,
        // and one due at 970 gives -30, which counts as 0.
        LONG d = (LONG)(t.due - now);
        DWORD dd = d < 0 ? 0 : (DWORD)d;
        best = std::min(best, dd);
    }
    return best;
}

// Blocks until something may have arrived or ms passed.
static void WaitForInput(ThreadQueue* q, DWORD ms)
{
    if (q->isUi)
    {
        // One timer serves all waits of the UI thread. It is there to end processEvents, which
        // would otherwise sleep until some other event came.
        static QTimer* wake = nullptr;
        if (!wake)
        {
            wake = new QTimer();
            wake->setSingleShot(true);
        }
        // The cap keeps the value within an int.
        if (ms != INFINITE)
            wake->start((int)std::min<DWORD>(ms, 1000000));
        // Posting from another thread wakes the dispatcher.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Stopped even when something else ended the wait, so that it does not fire later in an
        // unrelated event loop.
        wake->stop();
        return;
    }
    std::unique_lock<std::mutex> lk(q->m);
    // Tested under the lock that the wait gives up, so a message posted since the caller's last
    // look is not slept through.
    if (q->HasInputLocked())
        return;
    if (ms == INFINITE)
        q->cv.wait_for(lk, std::chrono::milliseconds(1000));
    else
        q->cv.wait_for(lk, std::chrono::milliseconds(ms));
}
} // namespace ui

BOOL GetMessage(LPMSG msg, HWND h, UINT first, UINT last)
{
    ThreadQueue* q = CurrentQueue();
    while (true)
    {
        // Lets Qt deliver its own pending events first, so that whatever they post is already in
        // the queue when TakeOne looks.
        if (q->isUi)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        MSG m;
        if (TakeOne(q, &m, h, first, last, true))
        {
            // The message hooks see it before the caller and may change it.
            RunHooks(q, WH_GETMESSAGE, HC_ACTION, PM_REMOVE, (LPARAM)&m);
            if (msg)
                *msg = m;
            // Judged after the hooks have run, so a hook that changes the message to or from
            // WM_QUIT also changes the result.
            return m.message != WM_QUIT;
        }
        // A fake clock moves on its own: look again soon while timers run.
        DWORD wait = NextTimerIn(q);
        if (wait != INFINITE)
            wait = std::min<DWORD>(wait, 50);
        WaitForInput(q, wait);
    }
}

BOOL PeekMessage(LPMSG msg, HWND h, UINT first, UINT last, UINT remove)
{
    ThreadQueue* q = CurrentQueue();
    // PM_NOYIELD keeps Qt's events from running inside the peek. ForeignModalPump needs this,
    // since it is itself called from a Qt event.
    if (q->isUi && !(remove & PM_NOYIELD))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    MSG m;
    if (!TakeOne(q, &m, h, first, last, (remove & PM_REMOVE) != 0))
        return FALSE;
    // The hook is told whether the message was taken or just looked at. CMessageGapMeter counts
    // the taken ones, so a peek does not shorten its gaps.
    RunHooks(q, WH_GETMESSAGE, HC_ACTION, (remove & PM_REMOVE) ? PM_REMOVE : PM_NOREMOVE, (LPARAM)&m);
    if (msg)
        *msg = m;
    return TRUE;
}

BOOL WaitMessage()
{
    ThreadQueue* q = CurrentQueue();
    // Waiting paints are asked about separately, before the queue's lock is taken, because finding
    // them means looking at windows.
    if (q->isUi && HasDeferredPaint())
        return TRUE;
    {
        std::lock_guard<std::mutex> g(q->m);
        if (q->HasInputLocked())
            return TRUE;
    }
    DWORD wait = NextTimerIn(q);
    // With a timer running the wait ends after 50 ms at most, so TRUE does not promise a message.
    // The caller has to peek and wait again.
    WaitForInput(q, wait == INFINITE ? INFINITE : std::min<DWORD>(wait, 50));
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // Comes before the window test, because a thread timer has no window and would be dropped
    // there.
    if (msg->message == WM_TIMER && msg->lParam)
    {
        ((TIMERPROC)msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, NowTime());
        return 0;
    }
    if (!msg->hwnd || !IsWindow(msg->hwnd))
        return 0;
    Wnd* w = Get(msg->hwnd);
    // A message is dispatched on the thread that owns its window; on another one it is ignored.
    if (w->tid != GetCurrentThreadId())
        return 0;
    if (msg->message == WM_PAINT && IsUiThread())
    {
        // The queue's WM_PAINT: the frame and the client as they are due.
        PaintFromQueue(msg->hwnd);
        return 0;
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace ui
{
ForeignModalPump::ForeignModalPump(std::function<void()> onQuit) : m_onQuit(std::move(onQuit))
{
    if (!IsUiThread() || !QCoreApplication::instance())
        return;
    // A modal loop run by Qt does not call GetMessage, so posted messages and timers of this queue
    // would stand still. This timer takes them from inside that loop.
    m_timer = new QTimer();
    // Often enough for timers of 10 ms; a post from another thread wakes
    // the loop, and the next round takes it.
    m_timer->setInterval(5);
    QObject::connect(m_timer, &QTimer::timeout, [this] { Pump(); });
    m_timer->start();
}

// Deleting the timer also breaks its connection, so the callback holding `this` cannot run
// afterwards.
ForeignModalPump::~ForeignModalPump() { delete m_timer; }

void ForeignModalPump::Pump()
{
    // A dispatched handler may open a nested event loop in which the timer fires again; that inner
    // round does nothing. After a quit the pump stays idle, or it would take back the WM_QUIT it
    // has just passed on.
    if (m_busy || m_quit)
        return;
    m_busy = true;
    MSG m;
    // A bounded round: what keeps arriving waits for the next one.
    for (int n = 0; n < 64 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD); ++n)
    {
        if (m.message == WM_QUIT)
        {
            // The peek has used up the quit, so it is posted again for the program's own message
            // loop. This happens before m_onQuit, which therefore finds the quit already waiting.
            PostQuitMessage((int)m.wParam);
            m_quit = true;
            if (m_onQuit)
                m_onQuit();
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    m_busy = false;
}
} // namespace ui

BOOL InSendMessage()
{
    ThreadQueue* q = CurrentQueue();
    // Counts calls carried from another thread, those of RunOnUi included. A message sent within
    // one thread goes straight to the window procedure and does not count.
    return q->inSend > 0;
}

BOOL ReplyMessage(LRESULT) { return FALSE; }

DWORD GetQueueStatus(UINT flags)
{
    ThreadQueue* q = CurrentQueue();
    bool paint = q->isUi && HasDeferredPaint(); // before the queue's lock: it looks at windows
    std::lock_guard<std::mutex> g(q->m);
    DWORD s = 0;
    for (auto& m : q->posted)
    {
        // WM_MOUSEMOVE has to be tested before the general mouse test, whose range includes it;
        // otherwise a move would be reported as a button.
        if (IsKeyMsg(m.message))
            s |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE)
            s |= QS_MOUSEMOVE;
        else if (IsMouseMsg(m.message))
            s |= QS_MOUSEBUTTON;
        else if (m.message == WM_HOTKEY)
            s |= QS_HOTKEY;
        else
            s |= QS_POSTMESSAGE;
    }
    if (!q->sent.empty())
        s |= QS_SENDMESSAGE;
    // The quit flag is not in the posted list, so it is reported as a posted message; a thread
    // waiting for one wakes up to take it.
    if (q->quit)
        s |= QS_POSTMESSAGE;
    if (paint)
        s |= QS_PAINT;
    s &= flags;
    // Both halves hold the same flags: what is new since the last call is not tracked apart from
    // what is there.
    return MAKELONG(s, s);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask)
{
    ThreadQueue* q = CurrentQueue();
    DWORD start = GetTickCount();
    // Timers have no flag in GetQueueStatus, so they are asked for separately. A due timer ends
    // the wait whatever wakeMask says.
    auto queueReady = [&] { return (GetQueueStatus(wakeMask) & 0xFFFF) != 0 || NextTimerIn(q) == 0; };
    if (!q->isUi)
    {
        // The queue's own signal joins the handles, so a posted message wakes
        // the wait at once.
        std::vector<HANDLE> hs(handles, handles + count);
        // Placed after the caller's handles, its index equals count, which is just the value that
        // reports input. With two handles, WAIT_OBJECT_0 + 2 means the queue.
        hs.push_back((HANDLE)&q->signal);
        while (true)
        {
            if (queueReady())
                return WAIT_OBJECT_0 + count;
            DWORD left = INFINITE;
            if (ms != INFINITE)
            {
                // Unsigned subtraction gives the right time spent even if the tick count wraps
                // during the wait.
                DWORD spent = GetTickCount() - start;
                left = spent >= ms ? 0 : ms - spent;
            }
            DWORD t = NextTimerIn(q);
            // At least 1 ms, so that a timer about to fall due does not turn the loop into a spin,
            // and at most the time left.
            DWORD slice = std::min(left, t == INFINITE ? (DWORD)1000 : std::max<DWORD>(t, 1));
            // When all handles are wanted the queue's signal cannot join them, as the wait would
            // then also need a message. The queue is looked at between slices of at most 20 ms
            // instead.
            DWORD r = waitAll ? WaitForMultipleObjects(count, handles, TRUE, std::min<DWORD>(slice, 20))
                              : WaitForMultipleObjects((DWORD)hs.size(), hs.data(), FALSE, slice);
            if (r != WAIT_TIMEOUT && r != WAIT_OBJECT_0 + count)
                return r;
            if (r == WAIT_OBJECT_0 + count || queueReady())
                return WAIT_OBJECT_0 + count;
            if (left == 0)
                return WAIT_TIMEOUT;
        }
    }
    while (true)
    {
        // Here a signalled handle wins over waiting messages, whereas the loop for other threads
        // looks at the queue first. The zero time-out makes it a test, so the UI thread does not
        // block outside Qt's loop.
        DWORD r = count ? WaitForMultipleObjects(count, handles, waitAll, 0) : WAIT_TIMEOUT;
        if (r != WAIT_TIMEOUT)
            return r;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ServeSent(q);
        if (queueReady())
            return WAIT_OBJECT_0 + count;
        DWORD spent = GetTickCount() - start;
        if (ms != INFINITE && spent >= ms)
            return WAIT_TIMEOUT;
        // Kernel objects cannot wake the Qt loop: look again every few ms.
        DWORD left = ms == INFINITE ? 5 : std::min<DWORD>(5, ms - spent);
        WaitForInput(q, count ? left : (ms == INFINITE ? INFINITE : ms - spent));
    }
}

UINT RegisterWindowMessage(LPCSTR name)
{
    static std::mutex m;
    static std::vector<std::string> names;
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> g(m);
    // The number is the name's place in the list, so the list may grow but must not be reordered.
    // The first name gets 0xC000 and the second 0xC001; asking again for the first, in whatever
    // ASCII case, gives 0xC000. The numbers hold within this process.
    for (size_t i = 0; i < names.size(); ++i)
        if (AsciiCompareNoCase(names[i].c_str(), name) == 0)
            return (UINT)(0xC000 + i);
    names.push_back(name);
    return (UINT)(0xC000 + names.size() - 1);
}

DWORD GetMessagePos()
{
    ThreadQueue* q = CurrentQueue();
    // Each coordinate is cut to 16 bits and keeps its sign: x -5 and y 10 give 0xFFFB in the low
    // word and 0x000A in the high one. Readers must take the halves as signed, or positions left
    // of or above the main screen go wrong.
    return (DWORD)MAKELONG((WORD)(SHORT)q->last.pt.x, (WORD)(SHORT)q->last.pt.y);
}

LONG GetMessageTime() { return (LONG)CurrentQueue()->last.time; }

// ---- timers ----
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (h && !IsWindow(h))
        return 0;
    ThreadQueue* q = h ? QueueOf(Get(h)->tid) : CurrentQueue();
    if (!q)
        return 0;
    elapse = std::max<UINT>(elapse, 10);
    // A queue's timers have no lock, so they are changed on the thread that owns them and the call
    // is carried there.
    if (q != CurrentQueue())
        return OnUi<UINT_PTR>([&] { return SetTimer(h, id, elapse, proc); });
    if (!h)
    {
        // A thread timer gets an id of its own unless it replaces one.
        bool known = false;
        for (auto& t : q->timers)
            if (!t.hwnd && t.id == id)
                known = true;
        // An id of 0, or one that no thread timer of this queue has, is replaced by a new number,
        // the first being 0x7001. The caller must keep the returned id, as KillTimer will not know
        // the one it passed in.
        if (!known || !id)
        {
            static UINT_PTR next = 0x7000;
            id = ++next;
        }
    }
    for (auto& t : q->timers)
        if (t.hwnd == h && t.id == id)
        {
            // Setting an existing timer again replaces its period and callback and starts the
            // period afresh; no second timer is added.
            t.elapse = elapse;
            t.proc = proc;
            t.due = GetTickCount() + elapse;
            return h ? (id ? id : 1) : id;
        }
    q->timers.push_back(Timer{h, id, elapse, proc, GetTickCount() + elapse});
    WakeQueue(q, false);
    // A window timer may have id 0, but a result of 0 means failure, so 1 is returned for it. Its
    // WM_TIMER still carries 0, and KillTimer must be given 0.
    return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id)
{
    ThreadQueue* q = h && Get(h) ? QueueOf(Get(h)->tid) : CurrentQueue();
    if (!q)
        return FALSE;
    if (q != CurrentQueue())
        return OnUi<BOOL>([&] { return KillTimer(h, id); });
    auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    if (it == q->timers.end())
        return FALSE;
    q->timers.erase(it);
    // A WM_TIMER already in the queue for it is dropped too.
    std::lock_guard<std::mutex> g(q->m);
    // TakeOne makes up its WM_TIMER messages when asked and does not store them, so what is erased
    // here came in through a post.
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
                    q->posted.end());
    return TRUE;
}

namespace ui
{
void KillWindowTimers(HWND h)
{
    // Must run on the window's own thread, since it works on the caller's queue. Besides the
    // timers it drops every message still posted to the window, not just WM_TIMER.
    ThreadQueue* q = CurrentQueue();
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
                    q->timers.end());
    std::lock_guard<std::mutex> g(q->m);
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return m.hwnd == h; }),
                    q->posted.end());
}

// ---- hooks ----
struct HookCall
{
    // Remembers which hook is running, so that CallNextHookEx can go on behind it.
    ThreadQueue* q;
    int kind;
    size_t index;
};
// A stack, because a hook procedure may send or take messages and so set off other hooks before it
// returns.
thread_local std::vector<HookCall> t_hookStack;

static LRESULT CallFrom(ThreadQueue* q, int kind, size_t from, int code, WPARAM wp, LPARAM lp)
{
    // The copy shares ownership of the hooks, so a procedure that unhooks itself does not destroy
    // its own entry while it runs.
    std::vector<std::shared_ptr<Hook>> chain = q->hooks;
    for (size_t i = from; i < chain.size(); ++i)
    {
        auto& hk = chain[i];
        if (hk->kind != kind || hk->removed)
            continue;
        // Just the first matching hook is called; the others depend on its calling CallNextHookEx.
        // With a keyboard, a message and a keyboard hook in the list, a key calls index 0, whose
        // CallNextHookEx starts at 1, passes over the message hook and calls index 2. Behind the
        // last one the answer is 0.
        t_hookStack.push_back(HookCall{q, kind, i});
        LRESULT r = hk->proc(code, wp, lp);
        t_hookStack.pop_back();
        return r;
    }
    return 0;
}

LRESULT RunHooks(ThreadQueue* q, int kind, int code, WPARAM wp, LPARAM lp)
{
    if (q->hooks.empty())
        return 0;
    return CallFrom(q, kind, 0, code, wp, lp);
}
} // namespace ui

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD tid)
{
    if (!proc)
        return nullptr;
    if (kind != WH_KEYBOARD && kind != WH_MOUSE && kind != WH_CALLWNDPROCRET && kind != WH_GETMESSAGE &&
        kind != WH_CALLWNDPROC && kind != WH_MSGFILTER)
        return nullptr;
    // Thread hooks only; a hook for the whole desktop is a hook of the UI
    // thread, where every window of the program lives.
    ThreadQueue* q = tid ? QueueOf(tid) : nullptr;
    if (!q && tid == GetCurrentThreadId())
        q = CurrentQueue();
    if (!q)
        q = CurrentQueue();
    auto hk = std::make_shared<Hook>();
    hk->kind = kind;
    hk->proc = proc;
    // Put in front, so the newest hook runs first and decides whether the older ones see the
    // message.
    q->hooks.insert(q->hooks.begin(), hk);
    // The handle is the hook's address. The queue's list owns the object, so the handle is good
    // until UnhookWindowsHookEx.
    return (HHOOK)hk.get();
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wp, LPARAM lp)
{
    // The place in the chain comes from the stack, not from the handle passed in. Outside a hook
    // procedure there is nothing to continue and the answer is 0.
    if (t_hookStack.empty())
        return 0;
    HookCall c = t_hookStack.back();
    return CallFrom(c.q, c.kind, c.index + 1, code, wp, lp);
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    // The handle does not tell which thread the hook belongs to, so each queue is searched. An
    // unknown or already removed handle gives FALSE, because it is compared and not followed.
    std::lock_guard<std::mutex> g(g_queuesLock);
    for (auto& [tid, q] : g_queues)
    {
        for (auto it = q->hooks.begin(); it != q->hooks.end(); ++it)
            if ((HHOOK)it->get() == hook)
            {
                (*it)->removed = true;
                q->hooks.erase(it);
                return TRUE;
            }
    }
    return FALSE;
}
