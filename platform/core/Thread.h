// Threads behind a HANDLE, as the C run-time's _beginthreadex makes them: the
// handle is a kernel object (Sync.h) that becomes signalled when the thread's
// body has returned, so WaitForSingleObject on it is a timed join, and it
// keeps the exit code after the end. A thread is never killed on Linux:
// TerminateThread exists for the callers' sake and reports failure, and those
// callers ask the thread to stop and join it instead.
#pragma once

#include <cstdint>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u

typedef unsigned (*THREAD_START_ROUTINE_EX)(void* argument);

// Starts start(argument) on a new thread (default stack; stackSize and
// security are ignored) and returns its handle as an integer, or 0 when no
// thread could be made (the last error says why; CREATE_SUSPENDED is not
// offered and fails with ERROR_NOT_SUPPORTED). *threadId, when given,
// receives the id that GetCurrentThreadId reports on the new thread. The
// body's result is the exit code. Close the handle with CloseHandle; a
// thread whose handle is closed before its end runs on to its end.
PLATFORM_API uintptr_t _beginthreadex(void* security, unsigned stackSize,
                                      THREAD_START_ROUTINE_EX start, void* argument,
                                      unsigned initFlag, unsigned* threadId);

// The body's result once the thread has ended, STILL_ACTIVE before.
PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The id of the thread behind a handle (0 for a handle that is no thread).
PLATFORM_API DWORD GetThreadId(HANDLE thread);
// Always FALSE with ERROR_NOT_SUPPORTED: a thread is never ended by force.
PLATFORM_API BOOL TerminateThread(HANDLE thread, DWORD exitCode);
