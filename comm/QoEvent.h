// A manual-reset event, not signalled when made: once Set it stays signalled
// for every waiter until Reset. Refusals of the system throw CWin32Exception.
#pragma once

#include <atomic>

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
    // As Wait, but first watches the signal for up to spinMicroseconds on a
    // machine with more than one processor before sleeping. An answer that
    // arrives within that time is taken without a sleep and a wake-up of
    // this thread (on an idle machine the wake-up alone costs tens of
    // microseconds).
    bool WaitSpinning(DWORD milliseconds, DWORD spinMicroseconds);
    HANDLE GetHandle() const { return m_event; }

private:
    // Mirrors the event's state for the spinning wait: set before the event
    // is set, cleared before it is reset.
    std::atomic<bool> m_signalled{false};
    HANDLE m_event;
};
} // namespace OrloComm
