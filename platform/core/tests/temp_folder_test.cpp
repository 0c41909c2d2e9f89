/*
 * Checks the per-user temporary folder and the files made in it: its place and rights, and the
 * refusal of symbolic links planted as the folder or inside it. The fixture points TMPDIR at an
 * empty folder, so the private folder doesn't exist until a test plants something there or calls
 * GetTempPath or GetPrivateTempFolder, which create it on demand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/TempFolder.h"
#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Points TMPDIR at a fresh folder for one test.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old value is copied, since setenv may invalidate the pointer from getenv. m_had
        // keeps an unset variable apart from an empty one, so TearDown can restore either.
        const char* old = getenv("TMPDIR");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TMPDIR", m_base.path().c_str(), 1);
        // The path expected from the code under test, with the trailing slash: user id 1000 gives
        // a folder named brindlecove-1000.
        m_private = m_base.path() + "/brindlecove-" + std::to_string(geteuid()) + "/";
    }
    void TearDown() override
    {
        if (m_had)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TempDir m_base;
    std::string m_private;
    bool m_had = false;
    std::string m_old;
};
} // namespace

TEST_F(TempFolderTest, IsPrivateToTheUser)
{
    char buf[MAX_PATH];
    DWORD n = GetTempPath(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), m_private);
    EXPECT_EQ(n, m_private.size());
    struct stat st;
    // The slash is cut off because lstat on "name/" would follow a link, and the check has to see
    // the entry itself.
    ASSERT_EQ(lstat(m_private.substr(0, m_private.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // Widened rights are narrowed again.
    chmod(m_private.c_str(), 0755);
    EXPECT_EQ(GetPrivateTempFolder(), m_private);
    ASSERT_EQ(stat(m_private.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, PlantedFolderLinkIsRefused)
{
    TempDir elsewhere;
    // The link must be in place before the first temp folder call, which would otherwise create a
    // real folder under that name.
    std::string bare = m_private.substr(0, m_private.size() - 1);
    ASSERT_EQ(symlink(elsewhere.path().c_str(), bare.c_str()), 0);
    char buf[MAX_PATH];
    EXPECT_EQ(GetTempPath(sizeof buf, buf), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetPrivateTempFolder(), "");
    unlink(bare.c_str());
    // With the link gone, a plain file takes the name; that too must give an empty result, not a
    // path.
    WriteFileBytes(bare, "not a folder");
    EXPECT_EQ(GetPrivateTempFolder(), "");
}

TEST_F(TempFolderTest, PlantedFileLinkIsNeverFollowed)
{
    // Creates the folder first, so that there is somewhere to plant the link.
    std::string folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    TempDir elsewhere;
    std::string target = elsewhere.file("victim");
    WriteFileBytes(target, "precious");
    std::string planted = folder + "tmp_BRINDLECOVE.EXE";
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);

    // Each disposition would reach the target if the link were followed, and two of them would
    // empty it. The content check after the loop shows that none did.
    for (DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING, TRUNCATE_EXISTING})
    {
        HANDLE h = CreateFile(planted.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              disposition, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << disposition;
    }
    // The same with the system's '\' separators.
    std::string win = planted;
    win[win.rfind('/')] = '\\';
    EXPECT_EQ(CreateFile(win.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFileBytes(target), "precious");

    // A plain file there is created and replaced as usual.
    std::string plain = folder + "profile.tmp";
    // The first pass creates the file and the second finds it in place, so CREATE_ALWAYS is tried
    // both ways.
    for (int i = 0; i < 2; ++i)
    {
        HANDLE h = CreateFile(plain.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD put;
        EXPECT_TRUE(WriteFile(h, "ab", 2, &put, nullptr));
        CloseHandle(h);
    }
    EXPECT_EQ(ReadFileBytes(plain), "ab");
}

TEST_F(TempFolderTest, TemporaryNamesAreNewPrivateFiles)
{
    std::string folder = GetPrivateTempFolder();
    char name[MAX_PATH];
    // A unique number of 0 makes the call choose the name and create the file itself, which is why
    // lstat finds it right away.
    ASSERT_NE(GetTempFileName(folder.c_str(), "upd", 0, name), 0u);
    struct stat st;
    ASSERT_EQ(lstat(name, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // 077 covers the rights of group and others; the owner's bits are left unchecked.
    EXPECT_EQ(st.st_mode & 077, 0u);
}
