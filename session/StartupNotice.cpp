/*
 * Holds one function pointer atomically, so registration and lookup may run on different threads.
 */
#include "session/StartupNotice.h"

#include <atomic>

namespace
{
std::atomic<STARTUPNOTICEPROC> g_show{nullptr};
} // namespace

void RegisterStartupNotice(STARTUPNOTICEPROC show)
{
    g_show = show;
}

STARTUPNOTICEPROC FindStartupNotice()
{
    return g_show.load();
}
