// CRWLockInheritable: the reader/writer lock every record set carries. Many
// threads may hold it shared; one thread holds it exclusively and may take it
// again, shared or exclusive, without waiting (a changing operation can call
// the set's own reading operations).
#pragma once

#include <atomic>

#include "platform/core/Export.h"
#include "platform/core/Sync.h"
#include "platform/core/WinTypes.h"

class AFX_EXT_CLASS CRWLockInheritable
{
public:
    CRWLockInheritable();
    // The lock must not be held when it is destroyed.
    virtual ~CRWLockInheritable();
    // A lock is never copied: a copy of a held lock would have no meaning.
    CRWLockInheritable(const CRWLockInheritable&) = delete;
    CRWLockInheritable& operator=(const CRWLockInheritable&) = delete;

    // Takes one shared hold. Blocks while another thread owns the lock, or
    // while writers wait and no shared hold exists (a new reader defers to a
    // waiting writer only then). The owner gets it at once.
    void acquireLockShared();
    // Gives back one shared hold taken by this thread. The last hold of any
    // kind lets one waiting writer go on.
    void releaseLockShared();
    // Takes one exclusive hold; blocks until no other thread holds the lock
    // in any kind. A thread that holds only shared holds must not ask for it
    // (it would wait for itself).
    void acquireLockExclusive();
    // Gives back one exclusive hold. The owner's last one lets one writer go
    // on when nothing is held any more, otherwise all waiting readers.
    void releaseLockExclusive();

protected:
    // For tests that coordinate threads on the lock's own state (read under
    // the guard, so the values are a consistent snapshot).
    int GetWaitingWriters();
    int GetWaitingReaders();
    DWORD GetState();
    DWORD GetOwner();

private:
    // Waits on a gate for a bounded slice; the callers re-test their
    // condition under the guard after every wake, so a slice that ends
    // without a signal is harmless and a lost signal cannot hang a thread.
    static void WaitSlice(HANDLE gate);
    // Set and reset the reader gate; called with the guard held.
    void OpenReaderGate();
    void CloseReaderGate();

    int m_nWaitingWriters = 0;
    int m_nWaitingReaders = 0;
    // Low 16 bits: shared holds of all threads; high 16 bits: the owner's
    // exclusive holds. Atomic because the owner changes it without the guard.
    std::atomic<DWORD> m_dwState{0};
    std::atomic<DWORD> m_dwOwner{0};
    HANDLE m_hReaderGate = nullptr; // manual-reset event
    bool m_bReaderGateOpen = false; // the gate's state, under the guard
    HANDLE m_hWriterGate = nullptr; // semaphore, count 0, maximum 1
    CRITICAL_SECTION m_guard;
};
