/*
 * Reads the replaceable source if one is set, else the performance counter, else the tick count,
 * and returns 32-bit milliseconds.
 */
#include "session/Milliseconds.h"

#include <atomic>

#include "platform/core/PerformanceCounter.h"
#include "platform/core/Sync.h"

namespace
{
std::atomic<LONG (*)()> g_source{nullptr};

LONG SystemMilliseconds()
{
    LARGE_INTEGER frequency, count;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 &&
        QueryPerformanceCounter(&count))
    {
        // Whole seconds and the rest apart: the product never overflows.
        const LONGLONG f = frequency.QuadPart, c = count.QuadPart;
        // With f = 10000000 and c = 25005000 this gives 2000 + 500 = 2500.
        const LONGLONG ms = c / f * 1000 + c % f * 1000 / f;
        return (LONG)(DWORD)(unsigned long long)ms;
    }
    return (LONG)GetTickCount();
}
} // namespace

LONG GetMilliseconds()
{
    // Loaded once, so the pointer tested is the pointer called.
    LONG (*source)() = g_source.load();
    return source ? source() : SystemMilliseconds();
}

void SetMillisecondSource(LONG (*source)())
{
    g_source = source;
}
