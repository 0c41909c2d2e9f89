/*
 * Builds Win32-style waiting on one process-wide mutex plus Linux futexes. A wait takes the wait
 * lock, tries the objects with TryAcquire and, if refused, links a stack-held waiter into their
 * lists and sleeps on its own word. A setter changes an object's state through ChangeThis, which
 * marks the linked waiters while the lock is held and wakes them after it is released. Being woken
 * grants nothing: the thread retakes the lock and tries again, so several may wake for one signal.
 * Critical sections, interlocked operations, clocks and the last error stand apart from this
 * machinery.
 */
#include "platform/core/Sync.h"

#include <chrono>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

// One wait of one thread: the word it sleeps on (0 asleep or about to be,
// 1 woken) and its place among every wait of the process (for NotifyAll).
struct KernelWaiter
{
    std::atomic<uint32_t> word{0};
    KernelWaiter* prev = nullptr;
    KernelWaiter* next = nullptr;
};

// A wait's entry in the list of one object it waits on.
struct KernelWaitLink
{
    KernelWaitLink* next = nullptr;
    KernelWaiter* waiter = nullptr;
};

namespace
{
// Every wait of the process, under the wait lock.
KernelWaiter* g_allWaiters = nullptr;

// Wakes at most one sleeper, which is enough because each word belongs to one waiting thread.
void FutexWake(void* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps while the word is 0, at most until the deadline (none: without
// limit). Returns at a wake-up, a spurious one, or the deadline.
void FutexSleep(std::atomic<uint32_t>& word, const std::chrono::steady_clock::time_point* deadline)
{
    timespec ts;
    timespec* limit = nullptr;
    if (deadline)
    {
        // A FUTEX_WAIT timeout is relative, so the time left is worked out anew for each sleep;
        // spurious wake-ups therefore don't lengthen the wait. With 1500 ms left, tv_sec is 1 and
        // tv_nsec 500000000.
        auto left = *deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        ts.tv_sec = (time_t)(ns / 1000000000);
        ts.tv_nsec = (long)(ns % 1000000000);
        limit = &ts;
    }
    // The kernel compares the word with 0 before sleeping. If a waker has already set it to 1, the
    // call returns at once, so a wake-up sent between unlocking and sleeping is not lost.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, 0u, limit, nullptr,
            0);
}

class CEventObject : public CKernelObject
{
public:
    CEventObject(bool manual, bool initial) : m_manual(manual), m_set(initial) {}
    bool TryAcquire() override
    {
        if (!m_set)
            return false;
        // An auto-reset event lets one wait through per signal; a manual one stays set until
        // ResetEvent.
        if (!m_manual)
            m_set = false;
        return true;
    }
    bool m_manual;
    bool m_set;
};

class CSemaphoreObject : public CKernelObject
{
public:
    CSemaphoreObject(LONG initial, LONG maximum) : m_count(initial), m_max(maximum) {}
    bool TryAcquire() override
    {
        if (m_count <= 0)
            return false;
        --m_count;
        return true;
    }
    // Stays between 0 and m_max: CreateSemaphore checks the start value, and ReleaseSemaphore
    // refuses to go above the maximum.
    LONG m_count;
    LONG m_max;
};

// A mutex is owned by one thread and may be taken again by its owner.
class CMutexObject : public CKernelObject
{
public:
    bool TryAcquire() override
    {
        DWORD self = GetCurrentThreadId();
        if (m_owner != 0 && m_owner != self)
            return false;
        m_owner = self;
        ++m_depth;
        return true;
    }
    // 0 means free, which works because thread ids are never 0. Owner and depth change together:
    // the owner is cleared when the depth returns to 0.
    DWORD m_owner = 0;
    int m_depth = 0;
};

thread_local DWORD t_lastError = 0;
// Atomic because a source may be installed while other threads read ticks.
std::atomic<DWORD (*)()> g_tickSource{nullptr};

std::chrono::steady_clock::time_point ProcessStart()
{
    // A function-local static, so a static initialiser in another source file that asks early
    // still gets a valid start time.
    static const auto start = std::chrono::steady_clock::now();
    return start;
}
// Take the start time when the library is loaded, not at the first call.
const auto g_processStartInit = ProcessStart();
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}
void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete cs->impl;
    cs->impl = nullptr;
}
// Enter, try and leave use impl unchecked, so they are valid only between
// InitializeCriticalSection and DeleteCriticalSection.
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->impl->try_lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->unlock(); }

CKernelObject::~CKernelObject() = default;
std::mutex& CKernelObject::WaitLock()
{
    // Constructed on first use, so objects can be used during static initialisation too.
    static std::mutex m;
    return m;
}

void CKernelObject::WakeList::Add(void* word)
{
    // With ten waiters, eight words are stored and the last two are woken here, while the wait
    // lock is still held; those threads then block on that lock until the change is finished.
    if (count < (int)(sizeof words / sizeof words[0]))
        words[count++] = word;
    else
        FutexWake(word); // rare: many waiters on one object; woken at once
}

void CKernelObject::WakeList::Wake()
{
    for (int i = 0; i < count; ++i)
        FutexWake(words[i]);
    count = 0;
}

void CKernelObject::TakeWaiters(WakeList& woken)
{
    // The exchange picks only words still at 0, so a thread already woken, or linked twice through
    // a repeated handle, gets one system call. Links stay in place; each waiter removes its own
    // when its wait ends.
    for (KernelWaitLink* l = m_waiters; l; l = l->next)
        if (l->waiter->word.exchange(1) == 0)
            woken.Add(&l->waiter->word);
}

void CKernelObject::NotifyAll()
{
    // Words are gathered under the lock and woken after it, so that the woken threads do not run
    // straight into a held lock.
    std::vector<void*> words;
    {
        std::lock_guard<std::mutex> g(WaitLock());
        for (KernelWaiter* w = g_allWaiters; w; w = w->next)
            if (w->word.exchange(1) == 0)
                words.push_back(&w->word);
    }
    for (void* word : words)
        FutexWake(word);
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char*)
{
    // The handle must hold a CKernelObject pointer, since later calls cast it back to exactly that
    // type. The name is ignored: each call makes a separate object.
    return static_cast<CKernelObject*>(new CEventObject(manualReset, initialState));
}

static CEventObject* AsEvent(HANDLE h)
{
    // Gives null when the handle is another kind of object, which the callers turn into FALSE.
    return dynamic_cast<CEventObject*>(static_cast<CKernelObject*>(h));
}

BOOL SetEvent(HANDLE h)
{
    CEventObject* e = h ? AsEvent(h) : nullptr;
    if (!e)
        return FALSE;
    // All waiters on the event are woken, even for auto-reset; the first to get the lock consumes
    // the signal and the others go back to sleep.
    e->ChangeThis([&] { e->m_set = true; });
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    CEventObject* e = h ? AsEvent(h) : nullptr;
    if (!e)
        return FALSE;
    // No wake-up is needed, as clearing a signal cannot satisfy a wait.
    std::lock_guard<std::mutex> g(CKernelObject::WaitLock());
    e->m_set = false;
    return TRUE;
}

BOOL PulseEvent(HANDLE h)
{
    if (!SetEvent(h))
        return FALSE;
    return ResetEvent(h);
}

HANDLE CreateSemaphore(void*, LONG initial, LONG maximum, const char*)
{
    if (maximum <= 0 || initial < 0 || initial > maximum)
        return nullptr;
    return static_cast<CKernelObject*>(new CSemaphoreObject(initial, maximum));
}

BOOL ReleaseSemaphore(HANDLE h, LONG count, LONG* previous)
{
    auto* s = h ? dynamic_cast<CSemaphoreObject*>(static_cast<CKernelObject*>(h)) : nullptr;
    if (!s || count <= 0)
        return FALSE;
    bool ok = false;
    s->ChangeThis([&] {
        // Filled in before the limit check, so the caller gets the current count even when the
        // release is refused. With a count of 4 and a maximum of 5, releasing 2 adds nothing and
        // returns FALSE.
        if (previous)
            *previous = s->m_count;
        if (s->m_count + count <= s->m_max)
        {
            s->m_count += count;
            ok = true;
        }
    });
    return ok;
}

HANDLE CreateMutex(void*, BOOL initialOwner, const char*)
{
    auto* m = new CMutexObject;
    if (initialOwner)
    {
        // Written without the wait lock, as no other thread has the handle yet.
        m->m_owner = GetCurrentThreadId();
        m->m_depth = 1;
    }
    return static_cast<CKernelObject*>(m);
}

BOOL ReleaseMutex(HANDLE h)
{
    auto* m = h ? dynamic_cast<CMutexObject*>(static_cast<CKernelObject*>(h)) : nullptr;
    if (!m)
        return FALSE;
    bool ok = false;
    m->ChangeThis([&] {
        // Only the owner may release. A mutex taken three times needs three releases before
        // another thread can have it.
        if (m->m_owner == GetCurrentThreadId() && m->m_depth > 0)
        {
            ok = true;
            if (--m->m_depth == 0)
                m->m_owner = 0;
        }
    });
    return ok;
}

BOOL CloseHandle(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return FALSE;
    // There is no reference count: the object goes at once, so no thread may still be waiting on
    // it, because a finishing wait walks the object's m_waiters list.
    delete static_cast<CKernelObject*>(h);
    return TRUE;
}

// Loops over try, register once, sleep and retry. Returns the index of the object taken, or
// WAIT_OBJECT_0 when waitAll took them all.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (!handles[i] || handles[i] == INVALID_HANDLE_VALUE)
            return WAIT_FAILED;
    // Also computed for INFINITE, but not consulted then.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(CKernelObject::WaitLock());
    // Registered with every object waited on (and among all waits) once the
    // first look finds nothing; taken off again however the wait ends.
    KernelWaiter self;
    KernelWaitLink links[MAXIMUM_WAIT_OBJECTS];
    bool registered = false;
    // Declared after the lock, so it is destroyed first and edits the lists before the lock is
    // released.
    struct Unregister
    {
        bool& registered;
        KernelWaiter& self;
        KernelWaitLink* links;
        const HANDLE* handles;
        DWORD count;
        ~Unregister()
        {
            if (!registered)
                return;
            for (DWORD i = 0; i < count; ++i)
            {
                auto* o = static_cast<CKernelObject*>(handles[i]);
                // Searches by link address, not by waiter, so a handle passed twice has each of
                // its two entries removed separately.
                for (KernelWaitLink** p = &o->m_waiters; *p; p = &(*p)->next)
                    if (*p == &links[i])
                    {
                        *p = links[i].next;
                        break;
                    }
            }
            if (self.prev)
                self.prev->next = self.next;
            else
                g_allWaiters = self.next;
            if (self.next)
                self.next->prev = self.prev;
        }
    } unregister{registered, self, links, handles, count}; // runs with the lock held
    // WAIT_TIMEOUT here means nothing was taken. It cannot be confused with an index, which is at
    // most 63 against 258.
    auto tryTake = [&]() -> DWORD
    {
        if (waitAll)
        {
            // Take all at once or none: what was taken before a refusal is
            // given back.
            std::vector<CKernelObject*> taken;
            for (DWORD i = 0; i < count; ++i)
            {
                auto* o = static_cast<CKernelObject*>(handles[i]);
                if (!o->TryAcquire())
                {
                    for (CKernelObject* t : taken)
                    {
                        if (auto* e = dynamic_cast<CEventObject*>(t))
                            e->m_set = true;
                        else if (auto* s = dynamic_cast<CSemaphoreObject*>(t))
                            ++s->m_count;
                        else if (auto* m = dynamic_cast<CMutexObject*>(t))
                        {
                            if (--m->m_depth == 0)
                                m->m_owner = 0;
                        }
                    }
                    return WAIT_TIMEOUT;
                }
                taken.push_back(o);
            }
            return WAIT_OBJECT_0;
        }
        // When several objects are signalled, the lowest index wins and the rest keep their
        // signals.
        for (DWORD i = 0; i < count; ++i)
            if (static_cast<CKernelObject*>(handles[i])->TryAcquire())
                return WAIT_OBJECT_0 + i;
        return WAIT_TIMEOUT;
    };
    for (;;)
    {
        DWORD r = tryTake();
        // A zero time-out gets exactly one look and never registers.
        if (r != WAIT_TIMEOUT || ms == 0)
            return r;
        // Checked after the attempt, so a signal that arrives by the deadline still counts.
        if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        // The lock has been held since the failed attempt, so no change under it can slip in
        // before the links are in place.
        if (!registered)
        {
            for (DWORD i = 0; i < count; ++i)
            {
                auto* o = static_cast<CKernelObject*>(handles[i]);
                links[i].waiter = &self;
                links[i].next = o->m_waiters;
                o->m_waiters = &links[i];
            }
            self.next = g_allWaiters;
            if (g_allWaiters)
                g_allWaiters->prev = &self;
            g_allWaiters = &self;
            registered = true;
        }
        // Must be cleared before unlocking; clearing it afterwards could erase a wake-up already
        // given.
        self.word.store(0);
        lock.unlock();
        FutexSleep(self.word, ms == INFINITE ? nullptr : &deadline);
        lock.lock();
    }
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

LONG InterlockedIncrement(volatile LONG* p)
{
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(volatile LONG* p)
{
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(volatile LONG* p, LONG v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG* p, LONG v)
{
    // Returns the old value, unlike increment and decrement: adding 3 to 5 returns 5 and leaves 8.
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand)
{
    // On a mismatch the builtin stores the current value in comparand; on a match comparand
    // already equals it. Either way the old value is returned, and a result equal to the caller's
    // comparand means the exchange happened.
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

DWORD GetCurrentThreadId()
{
    // Kernel thread ids are unique among live threads and never 0.
    static thread_local DWORD id = (DWORD)gettid();
    return id;
}

DWORD GetCurrentProcessId() { return (DWORD)getpid(); }

void Sleep(DWORD ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ULONGLONG GetTickCount64()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Fractions of a millisecond are dropped. An installed tick source does not affect this clock,
    // only GetTickCount.
    return (ULONGLONG)ts.tv_sec * 1000u + (ULONGLONG)ts.tv_nsec / 1000000u;
}

DWORD GetTickCount()
{
    // Loaded once, so the pointer tested is the one called even if the source is replaced
    // meanwhile.
    if (auto src = g_tickSource.load())
        return src();
    return (DWORD)GetTickCount64();
}

void SetTickCountSource(DWORD (*source)()) { g_tickSource.store(source); }
BOOL HasTickCountSource() { return g_tickSource.load() != nullptr; }

LONG ProcessClockMs()
{
    auto d = std::chrono::steady_clock::now() - ProcessStart();
    return (LONG)std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }
