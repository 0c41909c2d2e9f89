// SecureZeroMemory: fills a block with zeros in a way the compiler may not
// leave out, for buffers that held a password or a key before they go.
// Returns the block, as Win32 does.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

PLATFORM_API LPVOID SecureZeroMemory(LPVOID block, SIZE_T size);
