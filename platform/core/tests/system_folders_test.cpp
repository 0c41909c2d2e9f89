/*
 * Checks two Win32 queries as they work on a POSIX system: the Windows and system folders, which
 * both resolve to the program's own folder, and the volume information of a path. The results must
 * follow Win32 conventions for lengths, optional outputs and error codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;

TEST(SystemFolders, WindowsAndSystemFoldersAreTheProgramFolder)
{
    std::string program = GetProgramFolder();
    ASSERT_FALSE(program.empty());
    // GetProgramFolder ends in a separator, while the two folder calls return the path without it.
    std::string want = program.substr(0, program.size() - 1);
    for (auto fn : {&GetWindowsDirectory, &GetSystemDirectory})
    {
        char buf[MAX_PATH];
        UINT n = fn(buf, sizeof buf);
        EXPECT_EQ(std::string(buf), want);
        EXPECT_EQ(n, want.size());
        char small[2] = {'#', '#'};
        // The two results count differently: for a folder of 20 characters, success returns 20
        // without the terminator, and a short buffer returns 21 with it.
        EXPECT_EQ(fn(small, sizeof small), want.size() + 1); // size needed, buffer left alone
        EXPECT_EQ(small[0], '#');
    }
}

TEST(SystemFolders, VolumeSerialIsStableAndSharedByAFileSystem)
{
    TempDir dir;
    ASSERT_TRUE(CreateDirectory(dir.file("sub").c_str(), nullptr));
    DWORD s1 = 0, s2 = 0, s3 = 0, maxLen = 0, flags = 0;
    char fsName[32], volName[32];
    ASSERT_TRUE(GetVolumeInformation((dir.path() + "\\").c_str(), volName, sizeof volName, &s1,
                                     &maxLen, &flags, fsName, sizeof fsName));
    EXPECT_STREQ(volName, "");
    EXPECT_GT(strlen(fsName), 0u);
    EXPECT_GE(maxLen, 255u);
    EXPECT_TRUE(flags & FILE_CASE_SENSITIVE_SEARCH);
    // Outputs that the caller doesn't need may be null. A subfolder, the folder itself and the
    // folder with a trailing backslash must all give the same serial.
    ASSERT_TRUE(GetVolumeInformation(dir.file("sub").c_str(), nullptr, 0, &s2, nullptr, nullptr,
                                     nullptr, 0));
    ASSERT_TRUE(
        GetVolumeInformation(dir.path().c_str(), nullptr, 0, &s3, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1, s3);
    EXPECT_NE(s1, 0u);

    // The program's own volume, as the terminal identity reads it.
    char sys[MAX_PATH];
    ASSERT_GT(GetSystemDirectory(sys, sizeof sys), 0u);
    DWORD serial = 0;
    EXPECT_TRUE(GetVolumeInformation(sys, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));

    EXPECT_FALSE(GetVolumeInformation(dir.file("missing").c_str(), nullptr, 0, &serial, nullptr,
                                      nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // Two bytes can't hold the file system's name and its terminator; the call has to fail instead
    // of cutting the name.
    char tiny[2];
    EXPECT_FALSE(GetVolumeInformation(dir.path().c_str(), nullptr, 0, nullptr, nullptr, nullptr,
                                      tiny, sizeof tiny));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}
