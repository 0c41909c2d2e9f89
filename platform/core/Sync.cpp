#include "platform/core/Sync.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
std::condition_variable& WaitCv()
{
    static std::condition_variable cv;
    return cv;
}

class CEventObject : public CKernelObject
{
public:
    CEventObject(bool manual, bool initial) : m_manual(manual), m_set(initial) {}
    bool TryAcquire() override
    {
        if (!m_set)
            return false;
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
    DWORD m_owner = 0;
    int m_depth = 0;
};

thread_local DWORD t_lastError = 0;
std::atomic<DWORD (*)()> g_tickSource{nullptr};

std::chrono::steady_clock::time_point ProcessStart()
{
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
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->impl->try_lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->unlock(); }

CKernelObject::~CKernelObject() = default;
std::mutex& CKernelObject::WaitLock()
{
    static std::mutex m;
    return m;
}
void CKernelObject::NotifyAll() { WaitCv().notify_all(); }

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char*)
{
    return static_cast<CKernelObject*>(new CEventObject(manualReset, initialState));
}

static CEventObject* AsEvent(HANDLE h)
{
    return dynamic_cast<CEventObject*>(static_cast<CKernelObject*>(h));
}

BOOL SetEvent(HANDLE h)
{
    CEventObject* e = h ? AsEvent(h) : nullptr;
    if (!e)
        return FALSE;
    CKernelObject::Change([&] { e->m_set = true; });
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    CEventObject* e = h ? AsEvent(h) : nullptr;
    if (!e)
        return FALSE;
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
    CKernelObject::Change([&] {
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
    CKernelObject::Change([&] {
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
    delete static_cast<CKernelObject*>(h);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (!handles[i] || handles[i] == INVALID_HANDLE_VALUE)
            return WAIT_FAILED;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(CKernelObject::WaitLock());
    for (;;)
    {
        if (waitAll)
        {
            // Take all at once or none: probe with a copy of the states is
            // not possible generically, so acquire and roll back is avoided
            // by checking signalled-ness first through acquisition order.
            std::vector<CKernelObject*> taken;
            bool all = true;
            for (DWORD i = 0; i < count; ++i)
            {
                auto* o = static_cast<CKernelObject*>(handles[i]);
                if (o->TryAcquire())
                    taken.push_back(o);
                else
                {
                    all = false;
                    break;
                }
            }
            if (all)
                return WAIT_OBJECT_0;
            // Give back what was consumed (events and semaphores only).
            for (CKernelObject* o : taken)
            {
                if (auto* e = dynamic_cast<CEventObject*>(o))
                    e->m_set = true;
                else if (auto* s = dynamic_cast<CSemaphoreObject*>(o))
                    ++s->m_count;
                else if (auto* m = dynamic_cast<CMutexObject*>(o))
                {
                    if (--m->m_depth == 0)
                        m->m_owner = 0;
                }
            }
        }
        else
        {
            for (DWORD i = 0; i < count; ++i)
                if (static_cast<CKernelObject*>(handles[i])->TryAcquire())
                    return WAIT_OBJECT_0 + i;
        }
        if (ms == 0)
            return WAIT_TIMEOUT;
        if (ms == INFINITE)
            WaitCv().wait(lock);
        else if (WaitCv().wait_until(lock, deadline) == std::cv_status::timeout &&
                 std::chrono::steady_clock::now() >= deadline)
        {
            // One last look after the deadline, then give up.
            if (!waitAll)
                for (DWORD i = 0; i < count; ++i)
                    if (static_cast<CKernelObject*>(handles[i])->TryAcquire())
                        return WAIT_OBJECT_0 + i;
            return WAIT_TIMEOUT;
        }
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
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand)
{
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
    return (ULONGLONG)ts.tv_sec * 1000u + (ULONGLONG)ts.tv_nsec / 1000000u;
}

DWORD GetTickCount()
{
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
