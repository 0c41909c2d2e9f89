// Win32 synchronisation over POSIX: recursive critical sections, manual- and
// auto-reset events, semaphores, bounded waits, interlocked operations,
// thread ids, Sleep and the monotonic millisecond clocks.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// --- critical sections (recursive, as on Win32) ---
struct CRITICAL_SECTION
{
    std::recursive_mutex* impl = nullptr;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin);
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// --- kernel objects behind a HANDLE ---
// Every waitable object derives from this; a HANDLE points at one. Other
// parts of the layer (threads) add their own kinds.
//
// The state of every object is guarded by one process-wide wait lock, held
// only for moments. Each wait registers itself with the objects it waits
// on, so a change of one object wakes only the threads waiting on that
// object, and each of them sleeps on a word of its own: a wake-up is one
// system call and wakes no other thread of the process.
struct KernelWaitLink;
class PLATFORM_API CKernelObject
{
public:
    virtual ~CKernelObject();
    // Called with the process-wide wait lock held: TRUE when the object is
    // signalled; an auto-reset object also consumes the signal here.
    virtual bool TryAcquire() = 0;
    // Wakes every waiter of every object (takes the wait lock): for state
    // that changes outside ChangeThis, such as a thread's message queue.
    static void NotifyAll();
    // Runs f with the wait lock held and wakes every waiter afterwards.
    template <class F> static void Change(F&& f)
    {
        {
            std::lock_guard<std::mutex> g(WaitLock());
            f();
        }
        NotifyAll();
    }
    // The sleeping words of the waiters to wake once the wait lock is left
    // (a word is only handed to the system, never read or written then: its
    // waiter may have gone).
    struct PLATFORM_API WakeList
    {
        void Add(void* word);
        void Wake();
        void* words[8];
        int count = 0;
    };
    // Runs f with the wait lock held and wakes the threads waiting on this
    // object afterwards.
    template <class F> void ChangeThis(F&& f)
    {
        WakeList woken;
        {
            std::lock_guard<std::mutex> g(WaitLock());
            f();
            TakeWaiters(woken);
        }
        woken.Wake();
    }
    static std::mutex& WaitLock();

    // The waits registered on this object (under the wait lock).
    KernelWaitLink* m_waiters = nullptr;

private:
    // Under the wait lock: marks this object's waiters woken.
    void TakeWaiters(WakeList& woken);
};

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

PLATFORM_API HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState,
                                const char* name);
PLATFORM_API BOOL SetEvent(HANDLE h);
PLATFORM_API BOOL ResetEvent(HANDLE h);
PLATFORM_API BOOL PulseEvent(HANDLE h);
PLATFORM_API HANDLE CreateSemaphore(void* security, LONG initial, LONG maximum, const char* name);
PLATFORM_API BOOL ReleaseSemaphore(HANDLE h, LONG count, LONG* previous);
PLATFORM_API HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name);
PLATFORM_API BOOL ReleaseMutex(HANDLE h);
// Deletes the object behind a handle made by this layer.
PLATFORM_API BOOL CloseHandle(HANDLE h);
PLATFORM_API DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                          DWORD milliseconds);

// --- interlocked operations (32-bit, sequentially consistent) ---
PLATFORM_API LONG InterlockedIncrement(volatile LONG* p);
PLATFORM_API LONG InterlockedDecrement(volatile LONG* p);
PLATFORM_API LONG InterlockedExchange(volatile LONG* p, LONG v);
PLATFORM_API LONG InterlockedExchangeAdd(volatile LONG* p, LONG v);
PLATFORM_API LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand);

// --- threads and time ---
// A 32-bit id unique to each live thread of the process; never 0.
PLATFORM_API DWORD GetCurrentThreadId();
PLATFORM_API DWORD GetCurrentProcessId();
PLATFORM_API void Sleep(DWORD milliseconds);
// Milliseconds of the monotonic clock, wrapping at 2^32 as on Win32.
PLATFORM_API DWORD GetTickCount();
PLATFORM_API ULONGLONG GetTickCount64();
// Milliseconds of the monotonic clock since the process started: the
// original's wall-clock clock(). Linux clock() is processor time and must
// not be used for time-outs.
PLATFORM_API LONG ProcessClockMs();
// Test seam: replaces the tick source of GetTickCount (nullptr restores it).
PLATFORM_API void SetTickCountSource(DWORD (*source)());
// TRUE while a test tick source is installed.
PLATFORM_API BOOL HasTickCountSource();

PLATFORM_API DWORD GetLastError();
PLATFORM_API void SetLastError(DWORD code);
