// Loading a shared library at run time (LoadLibrary, GetProcAddress,
// FreeLibrary over dlopen/dlsym/dlclose). Only a full path is accepted: a
// bare name would be looked for along the library search path and in the
// current folder, where anyone could place a library of that name.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Loads the library at an absolute path (all its symbols resolved now, kept
// local to it) and returns its handle, or NULL: ERROR_INVALID_PARAMETER for
// a path that is empty or not absolute, ERROR_MOD_NOT_FOUND when no file is
// there, ERROR_BAD_EXE_FORMAT when the file is no loadable library.
// Loading the same library again returns the same handle and counts a use.
PLATFORM_API HMODULE LoadLibrary(LPCSTR path);
// The address of an exported symbol, or NULL with ERROR_PROC_NOT_FOUND.
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Gives back one use of the library; FALSE for a handle that is no library.
PLATFORM_API BOOL FreeLibrary(HMODULE module);
