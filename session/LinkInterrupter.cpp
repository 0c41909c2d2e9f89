/*
 * Keeps one borrowed connection pointer and a lasting interrupted flag under a single mutex.
 * Interrupt calls the connection while holding that lock, so Detach cannot return midway and the
 * owner may then delete it.
 */
#include "session/LinkInterrupter.h"

#include "comm/QoComm.h"

void CLinkInterrupter::Attach(OrloComm::CQoComm* comm)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_comm = comm;
    // Covers an Interrupt that came before the connection was attached.
    if (m_interrupted && comm)
        comm->Interrupt();
}

void CLinkInterrupter::Detach(OrloComm::CQoComm* comm)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!comm || m_comm == comm)
        m_comm = nullptr;
}

void CLinkInterrupter::Interrupt()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_interrupted = true;
    if (m_comm)
        m_comm->Interrupt();
}

bool CLinkInterrupter::IsInterrupted()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_interrupted;
}
