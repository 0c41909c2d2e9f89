// Lets one thread break the waits of a connection that another thread owns
// (the login dialog's Cancel and its worker's attempt): the owner attaches
// its connection while it may wait on it and detaches it before deleting
// it; Interrupt shuts the attached link down, and any connection attached
// afterwards at once, so that every wait on it ends.
#pragma once

#include <mutex>

namespace OrloComm
{
class CQoComm;
}

class CLinkInterrupter
{
public:
    // The connection waits may happen on; an interrupted interrupter
    // interrupts it at once.
    void Attach(OrloComm::CQoComm* comm);
    // Forgets the connection (only that one, when given); after it returns
    // Interrupt no longer touches it.
    void Detach(OrloComm::CQoComm* comm = nullptr);
    void Interrupt();
    bool IsInterrupted();

private:
    std::mutex m_lock;
    OrloComm::CQoComm* m_comm = nullptr;
    bool m_interrupted = false;
};
