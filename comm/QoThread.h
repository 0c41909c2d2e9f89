// A restartable thread object: Start runs ThreadMain on a new thread, whose
// body polls the stop flag (IsStopRequested) and returns its exit code.
// A thread is never ended by force: Stop asks it to stop and, with wait,
// joins it within a bound; Terminate reports that it cannot end a thread.
#pragma once

#include <atomic>
#include <string>

#include "comm/SyncLock.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CQoThread
{
public:
    CQoThread();
    virtual ~CQoThread();
    CQoThread(const CQoThread&) = delete;
    CQoThread& operator=(const CQoThread&) = delete;

    // Starts the thread (stop flag 0). Throws CQoException while a thread
    // still runs ("... you can only call Start() once!") and
    // CWin32Exception when no thread can be made. An ended thread's object
    // may be started again.
    void Start();
    // Waits for the end; a thread that has not ended after kUnboundedWaitMs
    // throws CQoException ("Unexpected timeout on infinite wait").
    void Wait();
    // True when the thread has ended or there is none, false on time-out.
    bool Wait(DWORD milliseconds);
    // Sets the stop flag; with wait, joins the thread (Wait()) and forgets
    // its handle. Stop never interrupts the body.
    void Stop(bool wait);
    // Cannot end a thread on this system: returns false, keeps the handle.
    bool Terminate(DWORD exitCode);
    // True while a thread is held and has not ended (forgets an ended one).
    bool IsRunning();

    // Forgets the thread without waiting for it: its handle goes to the
    // caller (null when there is none).
    HANDLE ReleaseHandle() { return m_thread.exchange(nullptr); }
    bool IsStopRequested() const { return m_stop.load() != 0; }
    static unsigned ThreadEntry(void* object);

protected:
    virtual int ThreadMain() = 0;

private:
    void CloseThreadHandle();

    std::string m_name;
    std::atomic<LONG> m_stop;
    CSyncLock m_lock;
    // Written by the controlling threads only, under m_lock where it races.
    std::atomic<HANDLE> m_thread;
};
} // namespace OrloComm
