// The program's millisecond clock, used for wait limits and quote stamps.
#pragma once

#include "platform/core/WinTypes.h"

// Milliseconds since an arbitrary start: the high-resolution counter × 1000
// / its frequency, or the tick count when the system has no such counter.
// Monotonic; wraps like a 32-bit tick count (compare by difference).
LONG GetMilliseconds();

// Test seam: replaces the clock (nullptr restores the system's). Every wait
// limit of the session layer reads the clock through GetMilliseconds.
void SetMillisecondSource(LONG (*source)());
