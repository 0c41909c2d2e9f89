// Bounds of the library's waits. A wait that the library's callers think of
// as "without limit" still ends: after kUnboundedWaitMs it is reported as the
// unexpected time-out that it is, so no thread ever hangs for ever.
#pragma once

#include "platform/core/WinTypes.h"

namespace OrloComm
{
constexpr DWORD kUnboundedWaitMs = 60000;
} // namespace OrloComm
