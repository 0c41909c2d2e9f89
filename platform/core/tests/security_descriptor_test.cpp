// Security descriptors from their string form and the permission bits that
// files and folders are created with: owner-only lists give 0600 and 0700,
// everyone's entries reach group and others, texts outside the supported
// form are refused, an existing file keeps its bits, and a foreign
// descriptor refuses the creation.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Returns the permission bits with set-id and sticky bits. On failure it gives 01000000, which
// lies outside 07777, so a missing file cannot pass even where 0 is expected.
unsigned ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 01000000;
}

// Holds only the pointer, so the descriptor must live until the creating call is done.
SECURITY_ATTRIBUTES With(PSECURITY_DESCRIPTOR sd)
{
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
}
} // namespace

TEST(SecurityDescriptor, FilesAndFoldersGetTheBitsOfTheirDescriptor)
{
    // A fixed mask makes the plain file's result predictable: 0666 less 022 is 0644. The mask
    // belongs to the whole process and is put back at the end.
    const mode_t oldMask = ::umask(022);
    TempDir dir;
    struct Case
    {
        // Entries add up. Full access for the owner gives a file 0600 and a folder 0700; read for
        // everyone adds 0044, which makes 0644 and 0744. A list without entries grants nothing and
        // gives 0.
        const char* sddl;
        unsigned file, folder;
    } cases[] = {
        {"D:P(A;;FA;;;OW)", 0600, 0700},
        {"D:P(A;;GA;;;CO)", 0600, 0700},
        {"D:(A;;FR;;;OW)(A;;FW;;;OW)", 0600, 0600},
        {"D:P(A;;GA;;;OW)(A;;GR;;;WD)", 0644, 0744},
        {"D:P(A;;FX;;;OW)", 0100, 0100},
        {"D:P", 0, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        ULONG size = 0;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(c.sddl, SDDL_REVISION_1, &sd,
                                                                        &size))
            << c.sddl;
        EXPECT_GT(size, 0u);
        SECURITY_ATTRIBUTES sa = With(sd);
        std::string file = dir.file("f" + std::to_string(n));
        std::string folder = dir.file("d" + std::to_string(n++));
        // Succeeds even when the bits come out as 0, because they bind later opens and not the one
        // that makes the file.
        HANDLE h = CreateFile(file.c_str(), GENERIC_WRITE, 0, &sa, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.sddl;
        CloseHandle(h);
        EXPECT_EQ(ModeOf(file), c.file) << c.sddl;
        ASSERT_TRUE(CreateDirectory(folder.c_str(), &sa)) << c.sddl;
        EXPECT_EQ(ModeOf(folder), c.folder) << c.sddl;
        ::chmod(folder.c_str(), 0700);
        // Freed only after both creations have used it; LocalFree returns null when it succeeds.
        EXPECT_EQ(LocalFree(sd), nullptr);
    }

    // Without a descriptor: the usual bits less the umask.
    std::string plain = dir.file("plain");
    HANDLE h = CreateFile(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(ModeOf(plain), 0644u);

    // An existing file keeps its bits; only a created one takes them.
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor("D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                                    &sd, nullptr));
    SECURITY_ATTRIBUTES sa = With(sd);
    // OPEN_ALWAYS finds the file already there. Had the descriptor been applied, the mode would
    // now be 0600.
    h = CreateFile(plain.c_str(), GENERIC_WRITE, 0, &sa, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(ModeOf(plain), 0644u);
    LocalFree(sd);

    // A block that is not a descriptor refuses the creation; nothing is made.
    char foreign[64] = "not a descriptor";
    // The pointer is neither null nor dangling, so only the content of the block can give it away.
    SECURITY_ATTRIBUTES bad = With(foreign);
    std::string refused = dir.file("refused");
    EXPECT_EQ(CreateFile(refused.c_str(), GENERIC_WRITE, 0, &bad, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CreateDirectory(refused.c_str(), &bad));
    // Both refused calls used this one path, so a single look covers file and folder.
    EXPECT_EQ(::access(refused.c_str(), F_OK), -1);
    ::umask(oldMask);
}

TEST(SecurityDescriptor, TextsOutsideTheFormAreRefused)
{
    struct Case
    {
        // A null text or an unknown revision is a bad parameter; a text that does not parse is a
        // bad list. Most rows change one thing in the accepted "D:P(A;;FA;;;OW)", such as a deny
        // entry, inheritance flags, a hex mask, another trustee, a missing field or bracket, or
        // text after the end.
        const char* sddl;
        DWORD revision;
        DWORD error;
    } cases[] = {
        {nullptr, SDDL_REVISION_1, ERROR_INVALID_PARAMETER},
        {"D:P(A;;FA;;;OW)", 2, ERROR_INVALID_PARAMETER},
        {"", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"O:OWD:P(A;;FA;;;OW)", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(D;;FA;;;WD)", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(A;;0x1f01ff;;;OW)", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(A;;FA;;;BA)", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(A;;FA;;OW)", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(A;;FA;;;OW", SDDL_REVISION_1, ERROR_INVALID_ACL},
        {"D:P(A;;FA;;;OW)x", SDDL_REVISION_1, ERROR_INVALID_ACL},
    };
    for (const Case& c : cases)
    {
        // Starts as a non-null value, so finding null afterwards proves that the failing call
        // cleared it.
        PSECURITY_DESCRIPTOR sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(1);
        EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptor(c.sddl, c.revision, &sd,
                                                                         nullptr))
            << (c.sddl ? c.sddl : "(null)");
        EXPECT_EQ(sd, nullptr);
        EXPECT_EQ(GetLastError(), c.error) << (c.sddl ? c.sddl : "(null)");
    }
    // The text is fine here; the missing place for the result is what makes the call fail.
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptor("D:P", SDDL_REVISION_1, nullptr,
                                                                     nullptr));
}
