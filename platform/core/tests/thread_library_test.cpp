/*
 * Checks threads, dynamic libraries and system error texts behind their Win32 calls. The thread
 * tests share one body that spins until g_release is set, so a test decides when the thread may
 * end and can look at it while it surely runs. The library tests load the platform library from
 * the folder of the test program, and the error tests compare messages with those of strerror.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/core/DynamicLibrary.h"
#include "platform/core/Sync.h"
#include "platform/core/SystemError.h"
#include "platform/core/Thread.h"
#include "tests/support/TestSupport.h"

namespace
{
// Each test that starts a thread sets this to false first, because the one before leaves it true
// and the body would run straight through.
std::atomic<bool> g_release{false};
std::atomic<DWORD> g_bodyId{0};

unsigned Body(void* arg)
{
    g_bodyId = GetCurrentThreadId();
    while (!g_release.load())
        Sleep(1);
    // arg is read only after the release, so the caller's variable has to outlive that moment.
    return *static_cast<unsigned*>(arg);
}

std::string ExecutableFolder()
{
    char path[4096];
    // readlink adds no terminator, so one byte is kept back for it. On failure the path becomes
    // empty, and rfind's npos plus 1 wraps to 0, which gives an empty folder.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    std::string p = path;
    return p.substr(0, p.rfind('/') + 1);
}
} // namespace

// The handle is signalled at the body's end: a timed wait is a join, and the
// exit code is the body's result.
TEST(Thread, HandleIsATimedJoinWithExitCode)
{
    g_release = false;
    unsigned result = 42, id = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Body, &result, 0, &id));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(h), id);
    // g_release is still false, so the body can't have ended: the wait must time out and the exit
    // code must read STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // The refusal must leave the thread untouched: it later ends by itself with 42, not with the 1
    // passed here.
    EXPECT_FALSE(TerminateThread(h, 1));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    g_release = true;
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_EQ(g_bodyId.load(), id);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Thread, ClosingTheHandleOfARunningThreadLetsItRunOn)
{
    g_release = false;
    unsigned result = 1;
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Body, &result, 0, nullptr));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    g_release = true;
    // No handle is left to wait on, so the sleep gives the thread time to wake and read result
    // before this frame goes away.
    Sleep(20);
}

TEST(Thread, SuspendedStartIsRefused)
{
    unsigned result = 0;
    // Failure is a return of 0, not -1, with the reason in GetLastError.
    EXPECT_EQ(_beginthreadex(nullptr, 0, Body, &result, CREATE_SUSPENDED, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

TEST(DynamicLibrary, LoadsByFullPathOnly)
{
    std::string self = ExecutableFolder() + "libplatform_core.so";
    HMODULE m = LoadLibrary(self.c_str());
    ASSERT_NE(m, nullptr);
    // The library this test runs on: the export is the very function called here.
    EXPECT_EQ(GetProcAddress(m, "_Z12GetTickCountv"), reinterpret_cast<void*>(&GetTickCount));
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));

    struct Case
    {
        std::string path;
        DWORD error;
    };
    testsupport::TempDir dir;
    // An existing file that the loader can't read, to tell a bad format from a missing file.
    testsupport::WriteFileBytes(dir.file("text.so"), "not a library");
    const Case cases[] = {
        {"libplatform_core.so", ERROR_INVALID_PARAMETER}, // bare name: never searched
        {"./libplatform_core.so", ERROR_INVALID_PARAMETER},
        {"", ERROR_INVALID_PARAMETER},
        {dir.file("missing.so"), ERROR_MOD_NOT_FOUND},
        {dir.file("text.so"), ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LoadLibrary(c.path.c_str()), nullptr) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(SystemError, TextsFromTheCLibraryWithTheWin32LineEnd)
{
    char buffer[512];
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            ERROR_FILE_NOT_FOUND, 0, buffer, 511, nullptr);
    // More than 2, because the line end alone takes two characters and some text has to come
    // before it.
    ASSERT_GT(n, 2u);
    EXPECT_EQ(std::string(buffer, n), std::string(strerror(ENOENT)) + "\r\n");
    EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 10054, 0, buffer, 511, nullptr),
              0u);
    // Here the text is read up to its terminator, while the first check used the returned length;
    // the two together show that the length leaves the terminator out.
    EXPECT_EQ(std::string(buffer), std::string(strerror(ECONNRESET)) + "\r\n");
    EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_MOD_NOT_FOUND, 0, buffer,
                            511, nullptr),
              0u);

    // A code without an errno counterpart yields no text; ErrnoFromWin32Error returns 0 for the
    // same code at the end of this test.
    EXPECT_EQ(
        FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x20000001, 0, buffer, 511, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
    // Five bytes are too few for the message and its line end, and the call must fail instead of
    // returning a shortened text.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, buffer, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // Only the system's own messages are offered; a caller's format string is refused.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_STRING, "x", 2, 0, buffer, 511, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ErrnoFromWin32Error(10053), ECONNABORTED);
    EXPECT_EQ(ErrnoFromWin32Error(0x20000001), 0);
}
