// The communication library's lock: one recursive critical section, and the
// scoped holder through which the library takes it wherever an exception may
// pass (so the lock is always left).
#pragma once

#include "platform/core/Sync.h"

namespace OrloComm
{
class CSyncLock
{
public:
    CSyncLock() { InitializeCriticalSection(&m_cs); }
    ~CSyncLock() { DeleteCriticalSection(&m_cs); }
    CSyncLock(const CSyncLock&) = delete;
    CSyncLock& operator=(const CSyncLock&) = delete;

    // The owning thread may enter again; each Enter needs its Leave.
    void Enter() { EnterCriticalSection(&m_cs); }
    int Leave()
    {
        LeaveCriticalSection(&m_cs);
        return 0;
    }

    // Enters the lock in its constructor and leaves it in its destructor.
    class Scope
    {
    public:
        explicit Scope(CSyncLock& lock) : m_lock(&lock) { m_lock->Enter(); }
        ~Scope() { m_lock->Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CSyncLock* m_lock;
    };

private:
    CRITICAL_SECTION m_cs;
};
} // namespace OrloComm
