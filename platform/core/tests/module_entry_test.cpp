/*
 * Loads a helper library and checks that its entry point runs on load and unload, and that a
 * refusal makes the load fail. The library is steered through environment variables and reports
 * through a log file, so these must be set before LoadLibrary.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/DynamicLibrary.h"
#include "platform/core/ModuleEntry.h"
#include "platform/core/Sync.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;

#ifndef ENTRY_LIBRARY
#error "the build names the entry library"
#endif

TEST(ModuleEntry, AttachAndDetachWithTheModuleHandle)
{
    TempDir dir;
    std::string log = dir.file("log");
    setenv("ENTRY_LIBRARY_LOG", log.c_str(), 1);
    unsetenv("ENTRY_LIBRARY_REFUSE");
    HMODULE lib = LoadLibrary(ENTRY_LIBRARY);
    ASSERT_NE(lib, nullptr);
    auto moduleOf = (void* (*)())GetProcAddress(lib, "EntryLibraryModule");
    ASSERT_NE(moduleOf, nullptr);
    char handle[32];
    // The handle is turned into text while the library is loaded, because moduleOf is code inside
    // it and can't be called after FreeLibrary.
    snprintf(handle, sizeof handle, "%p", moduleOf());
    EXPECT_EQ(ReadFileBytes(log), std::string("attach ") + handle + "\n");
    EXPECT_FALSE(ModuleEntryFailed((HINSTANCE)moduleOf()));
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(ReadFileBytes(log), std::string("attach ") + handle + "\ndetach " + handle + "\n");
    unsetenv("ENTRY_LIBRARY_LOG");
}

TEST(ModuleEntry, RefusedAttachFailsTheLoad)
{
    TempDir dir;
    std::string log = dir.file("log");
    setenv("ENTRY_LIBRARY_LOG", log.c_str(), 1);
    setenv("ENTRY_LIBRARY_REFUSE", "1", 1);
    EXPECT_EQ(LoadLibrary(ENTRY_LIBRARY), nullptr);
    // Read before the log file is opened, since later calls may change the last error.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
    std::string text = ReadFileBytes(log);
    // rfind with position 0 tests for a prefix: the attach line has to come first, and a detach
    // line has to follow it.
    EXPECT_EQ(text.rfind("attach ", 0), 0u) << text;
    EXPECT_NE(text.find("\ndetach "), std::string::npos) << text; // unloaded again
    unsetenv("ENTRY_LIBRARY_REFUSE");
    // Accepted on the next load.
    HMODULE lib = LoadLibrary(ENTRY_LIBRARY);
    ASSERT_NE(lib, nullptr);
    FreeLibrary(lib);
    unsetenv("ENTRY_LIBRARY_LOG");
}
