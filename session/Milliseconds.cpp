#include "session/Milliseconds.h"

#include <atomic>

#include "platform/core/Sync.h"

namespace
{
std::atomic<LONG (*)()> g_source{nullptr};

LONG SystemMilliseconds()
{
    return (LONG)GetTickCount();
}
} // namespace

LONG GetMilliseconds()
{
    LONG (*source)() = g_source.load();
    return source ? source() : SystemMilliseconds();
}

void SetMillisecondSource(LONG (*source)())
{
    g_source = source;
}
