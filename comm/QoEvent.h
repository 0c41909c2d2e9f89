// A manual-reset event, not signalled when made: once Set it stays signalled
// for every waiter until Reset. Refusals of the system throw CWin32Exception.
#pragma once

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CQoEvent
{
public:
    CQoEvent();
    virtual ~CQoEvent();
    CQoEvent(const CQoEvent&) = delete;
    CQoEvent& operator=(const CQoEvent&) = delete;

    void Set();
    void Reset();
    // The second entry to Reset (the request object calls this one).
    void ResetSignal() { Reset(); }
    // Waits for the signal; after kUnboundedWaitMs throws CQoException
    // ("Unexpected timeout on infinite wait").
    void Wait();
    // True when signalled, false on time-out; other results throw.
    bool Wait(DWORD milliseconds);
    HANDLE GetHandle() const { return m_event; }

private:
    HANDLE m_event;
};
} // namespace OrloComm
