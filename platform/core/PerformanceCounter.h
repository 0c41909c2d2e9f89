// The high-resolution counter: QueryPerformanceCounter and
// QueryPerformanceFrequency over the monotonic clock.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

#ifndef BRINDLE_LARGE_INTEGER
#define BRINDLE_LARGE_INTEGER
typedef union _LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    };
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;
#endif

// The counter runs at 10 MHz (100 ns steps), as on current Windows. While a
// test replaces the tick source of GetTickCount (SetTickCountSource), the
// counter follows that clock (ticks x 10000), so a test moves both clocks
// of the program together. FALSE (ERROR_NOACCESS) for a null pointer.
PLATFORM_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
PLATFORM_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
