// LocalAlloc/LocalFree: the heap that Win32 calls such as CryptProtectData
// hand their results out on. Fixed blocks only (the handle is the pointer).
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

typedef void* HLOCAL;
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// NULL with ERROR_NOT_ENOUGH_MEMORY when the block cannot be had; only
// LMEM_FIXED blocks (with or without LMEM_ZEROINIT) are offered.
PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success, as Win32.
PLATFORM_API HLOCAL LocalFree(HLOCAL mem);
