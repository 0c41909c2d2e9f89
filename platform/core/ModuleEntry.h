// The module entry of a shared library (the role of DllMain): Linux calls
// no entry function, so a library names its entry with
// IMPLEMENT_MODULE_ENTRY(DllMain) and the layer calls it with
// DLL_PROCESS_ATTACH when the library is loaded (before dlopen returns)
// and DLL_PROCESS_DETACH when it is unloaded or the process ends, passing
// the module's handle (its load address, the handle its resources are
// registered under).
//
// An entry that fails the attach makes LoadLibrary fail with
// ERROR_DLL_INIT_FAILED (the library is unloaded again, after its detach
// call). A library linked into the program at start cannot be refused by
// then; its failure is recorded (ModuleEntryFailed) and the program goes on.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u
#define ERROR_DLL_INIT_FAILED 1114L

typedef BOOL (*MODULEENTRYPROC)(HINSTANCE module, DWORD reason, LPVOID reserved);

// The handle of the module that holds the address (its load address).
PLATFORM_API HINSTANCE ModuleFromAddress(const void* address);
// Calls entry for the module holding anchor; a failed attach is recorded.
PLATFORM_API void RunModuleEntry(MODULEENTRYPROC entry, const void* anchor, DWORD reason);
// Whether the attach of the module failed (and is not undone by a detach).
PLATFORM_API bool ModuleEntryFailed(HINSTANCE module);

#define IMPLEMENT_MODULE_ENTRY(entry)                                                              \
    namespace                                                                                      \
    {                                                                                              \
    const char kModuleEntryAnchor = 0;                                                             \
    __attribute__((constructor)) void ModuleEntryAttach()                                          \
    {                                                                                              \
        RunModuleEntry(entry, &kModuleEntryAnchor, DLL_PROCESS_ATTACH);                            \
    }                                                                                              \
    __attribute__((destructor)) void ModuleEntryDetach()                                           \
    {                                                                                              \
        RunModuleEntry(entry, &kModuleEntryAnchor, DLL_PROCESS_DETACH);                            \
    }                                                                                              \
    }
