#include "records/RWLockInheritable.h"

namespace
{
const DWORD kSharedMask = 0x0000FFFFu;
const DWORD kExclusiveOne = 0x00010000u;
// Long enough that an idle waiter costs nothing, short enough that a
// missed wake-up (which the hand-over rules should never produce) would
// only delay, never hang, a thread.
const DWORD kWaitSliceMs = 500;

inline DWORD ExclusiveCount(DWORD state)
{
    return state >> 16;
}
} // namespace

CRWLockInheritable::CRWLockInheritable()
{
    m_hReaderGate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hWriterGate = CreateSemaphore(nullptr, 0, 1, nullptr);
    InitializeCriticalSection(&m_guard);
}

CRWLockInheritable::~CRWLockInheritable()
{
    CloseHandle(m_hReaderGate);
    CloseHandle(m_hWriterGate);
    DeleteCriticalSection(&m_guard);
    m_hReaderGate = m_hWriterGate = nullptr;
    m_nWaitingReaders = m_nWaitingWriters = 0;
    m_dwState = 0;
    m_dwOwner = 0;
}

// The gate's state is mirrored under the guard, so the common release of
// the last shared hold, with nobody queued, does not touch the event.
void CRWLockInheritable::OpenReaderGate()
{
    SetEvent(m_hReaderGate);
    m_bReaderGateOpen = true;
}

void CRWLockInheritable::CloseReaderGate()
{
    if (!m_bReaderGateOpen)
        return;
    ResetEvent(m_hReaderGate);
    m_bReaderGateOpen = false;
}

void CRWLockInheritable::WaitSlice(HANDLE gate)
{
    WaitForSingleObject(gate, kWaitSliceMs);
}

void CRWLockInheritable::acquireLockShared()
{
    const DWORD self = GetCurrentThreadId();
    // The owner's fast path: no other thread changes the state while this
    // thread owns the lock, so no guard is needed.
    if (m_dwOwner.load(std::memory_order_acquire) == self)
    {
        m_dwState.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    EnterCriticalSection(&m_guard);
    for (;;)
    {
        const DWORD state = m_dwState.load(std::memory_order_relaxed);
        if (ExclusiveCount(state) == 0 && (m_nWaitingWriters == 0 || (state & kSharedMask) != 0))
            break;
        CloseReaderGate();
        ++m_nWaitingReaders;
        LeaveCriticalSection(&m_guard);
        WaitSlice(m_hReaderGate);
        EnterCriticalSection(&m_guard);
        --m_nWaitingReaders;
    }
    const DWORD before = m_dwState.fetch_add(1, std::memory_order_acq_rel);
    // The first reader in opens the gate for the readers that queued behind
    // a writer: a shared hold now exists, so they no longer defer.
    if ((before & kSharedMask) == 0 && m_nWaitingReaders > 0)
        OpenReaderGate();
    LeaveCriticalSection(&m_guard);
}

void CRWLockInheritable::releaseLockShared()
{
    const DWORD self = GetCurrentThreadId();
    if (m_dwOwner.load(std::memory_order_acquire) == self &&
        m_dwState.load(std::memory_order_relaxed) > 1)
    {
        m_dwState.fetch_sub(1, std::memory_order_release);
        return;
    }
    EnterCriticalSection(&m_guard);
    const DWORD after = m_dwState.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (after == 0)
    {
        CloseReaderGate();
        if (m_nWaitingWriters > 0)
            ReleaseSemaphore(m_hWriterGate, 1, nullptr);
    }
    LeaveCriticalSection(&m_guard);
}

void CRWLockInheritable::acquireLockExclusive()
{
    const DWORD self = GetCurrentThreadId();
    if (m_dwOwner.load(std::memory_order_acquire) == self)
    {
        m_dwState.fetch_add(kExclusiveOne, std::memory_order_relaxed);
        return;
    }
    EnterCriticalSection(&m_guard);
    while (m_dwState.load(std::memory_order_relaxed) != 0 &&
           m_dwOwner.load(std::memory_order_relaxed) != self)
    {
        ++m_nWaitingWriters;
        LeaveCriticalSection(&m_guard);
        WaitSlice(m_hWriterGate);
        EnterCriticalSection(&m_guard);
        --m_nWaitingWriters;
    }
    if (ExclusiveCount(m_dwState.load(std::memory_order_relaxed)) == 0)
        m_dwOwner.store(self, std::memory_order_release);
    m_dwState.fetch_add(kExclusiveOne, std::memory_order_acq_rel);
    LeaveCriticalSection(&m_guard);
}

void CRWLockInheritable::releaseLockExclusive()
{
    const DWORD self = GetCurrentThreadId();
    if (m_dwOwner.load(std::memory_order_acquire) == self &&
        ExclusiveCount(m_dwState.load(std::memory_order_relaxed)) > 1)
    {
        m_dwState.fetch_sub(kExclusiveOne, std::memory_order_release);
        return;
    }
    EnterCriticalSection(&m_guard);
    const DWORD after =
        m_dwState.fetch_sub(kExclusiveOne, std::memory_order_acq_rel) - kExclusiveOne;
    if (ExclusiveCount(after) == 0)
    {
        m_dwOwner.store(0, std::memory_order_release);
        if (after == 0 && m_nWaitingWriters > 0)
            ReleaseSemaphore(m_hWriterGate, 1, nullptr);
        else if (m_nWaitingReaders > 0)
            OpenReaderGate();
    }
    LeaveCriticalSection(&m_guard);
}

int CRWLockInheritable::GetWaitingWriters()
{
    EnterCriticalSection(&m_guard);
    const int n = m_nWaitingWriters;
    LeaveCriticalSection(&m_guard);
    return n;
}

int CRWLockInheritable::GetWaitingReaders()
{
    EnterCriticalSection(&m_guard);
    const int n = m_nWaitingReaders;
    LeaveCriticalSection(&m_guard);
    return n;
}

DWORD CRWLockInheritable::GetState()
{
    return m_dwState.load();
}

DWORD CRWLockInheritable::GetOwner()
{
    return m_dwOwner.load();
}
