/*
 * Reports time in 100 ns steps, from the monotonic clock or a replaced tick source, at one fixed
 * frequency for both.
 */
#include "platform/core/PerformanceCounter.h"

#include <ctime>

#include "platform/core/Sync.h"

namespace
{
const LONGLONG kFrequency = 10000000; // steps per second
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
    {
        SetLastError(998); // ERROR_NOACCESS
        return FALSE;
    }
    if (HasTickCountSource())
    {
        count->QuadPart = (LONGLONG)GetTickCount() * (kFrequency / 1000);
        return TRUE;
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 500000000 ns give 20000000 + 5000000 = 25000000 steps.
    count->QuadPart = (LONGLONG)ts.tv_sec * kFrequency + (LONGLONG)ts.tv_nsec / (1000000000 / kFrequency);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
    {
        SetLastError(998);
        return FALSE;
    }
    frequency->QuadPart = kFrequency;
    return TRUE;
}
