/*
 * Tests sealing and opening of secrets with a key file kept below XDG_DATA_HOME. The fixture
 * points that variable at a temporary folder, so each test starts without a key, and Protect and
 * Unprotect wrap the Win32-style calls as strings. The tests follow a blob from sealing through
 * opening, then alter the blob, the entropy or the key file and expect a specific error. The
 * environment is shared by the whole process, so it is restored after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/DataProtection.h"
#include "platform/core/Sync.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Each test gets its own user data folder (its own key).
class DataProtectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("XDG_DATA_HOME");
        // The flag records that the variable was set at all, since an empty value and an unset one
        // must be restored differently.
        m_had = old != nullptr;
        if (old)
            m_old = old;
        UseFolder(m_home.path());
    }
    void TearDown() override
    {
        if (m_had)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    static void UseFolder(const std::string& folder) { setenv("XDG_DATA_HOME", folder.c_str(), 1); }
    std::string KeyPath() const { return m_home.path() + "/Brindlecove/protect.key"; }

    static std::string Protect(const std::string& secret, DATA_BLOB* entropy = nullptr)
    {
        DATA_BLOB in = {(DWORD)secret.size(), (BYTE*)secret.data()}, out = {0, nullptr};
        if (!CryptProtectData(&in, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out))
            return std::string();
        // The output buffer belongs to the caller: it is copied by length, as it can hold zero
        // bytes, and then released with LocalFree.
        std::string sealed((const char*)out.pbData, out.cbData);
        LocalFree(out.pbData);
        return sealed;
    }
    // The opened text, or "<error N>".
    static std::string Unprotect(const std::string& sealed, DATA_BLOB* entropy = nullptr)
    {
        // The output starts with marker values so that a failed call can be seen to leave the size
        // alone. The marker pointer is a literal and must not reach LocalFree.
        DATA_BLOB in = {(DWORD)sealed.size(), (BYTE*)sealed.data()}, out = {77, (BYTE*)"untouched"};
        if (!CryptUnprotectData(&in, nullptr, entropy, nullptr, nullptr, 0, &out))
        {
            EXPECT_EQ(out.cbData, 77u); // no output on failure
            return "<error " + std::to_string(GetLastError()) + ">";
        }
        std::string plain((const char*)out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }

    TempDir m_home;
    bool m_had = false;
    std::string m_old;
};

// The error text Unprotect returns for ERROR_INVALID_DATA, built once for comparison.
const std::string kInvalid = "<error " + std::to_string(ERROR_INVALID_DATA) + ">";
} // namespace

TEST_F(DataProtectionTest, RoundTripWithAPrivateKeyFile)
{
    // The bytes above 0x7F check that the secret is handled as raw data and not as text in some
    // encoding.
    std::string password = "pr\xc3\xa4x\xb9\xa4y-31-characters-at-most!";
    std::string sealed = Protect(password);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find(password), std::string::npos); // never in the clear
    EXPECT_EQ(Unprotect(sealed), password);
    EXPECT_NE(Protect(password), sealed); // a fresh nonce every time
    // An empty secret still gives a blob. Had Protect failed and returned an empty string,
    // Unprotect would report an error here instead of "".
    EXPECT_EQ(Unprotect(Protect("")), "");

    struct stat st;
    // lstat does not follow links, so the regular-file check below would fail on a symbolic link.
    ASSERT_EQ(lstat(KeyPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat((m_home.path() + "/Brindlecove").c_str(), &st), 0);
    // The folder is closed to other users too, as its mode decides who may replace files in it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The description travels with the data.
    const WCHAR desc[] = {u'p', u'x', 0x4E2D, 0};
    DATA_BLOB in = {3, (BYTE*)"abc"}, out, back;
    ASSERT_TRUE(CryptProtectData(&in, desc, nullptr, nullptr, nullptr, 0, &out));
    LPWSTR gotDesc = nullptr;
    ASSERT_TRUE(CryptUnprotectData(&out, &gotDesc, nullptr, nullptr, nullptr, 0, &back));
    ASSERT_NE(gotDesc, nullptr);
    EXPECT_EQ(std::u16string(gotDesc), std::u16string(desc));
    EXPECT_EQ(std::string((char*)back.pbData, back.cbData), "abc");
    // The description is an allocation of its own, apart from the data, and each needs its own
    // LocalFree.
    LocalFree(gotDesc);
    LocalFree(back.pbData);
    LocalFree(out.pbData);
}

TEST_F(DataProtectionTest, TamperedTruncatedOrForeignDataIsRefused)
{
    std::string sealed = Protect("secret");
    ASSERT_FALSE(sealed.empty());
    // Every single flipped bit, anywhere in the blob, is caught.
    for (size_t i = 0; i < sealed.size(); ++i)
    {
        std::string bad = sealed;
        // One bit is flipped per byte, so every position in the blob is covered, headers included.
        bad[i] ^= 0x01;
        EXPECT_EQ(Unprotect(bad), kInvalid) << "byte " << i;
    }
    // The lengths cover no data, a short stub and a blob that lacks just its last byte.
    for (size_t n : {(size_t)0, (size_t)5, sealed.size() - 1})
        EXPECT_EQ(Unprotect(sealed.substr(0, n)), kInvalid) << n;
    EXPECT_EQ(Unprotect(sealed + "x"), kInvalid);
    EXPECT_EQ(Unprotect("plain password"), kInvalid); // a stored plain value is told apart

    // Entropy must match.
    DATA_BLOB e1 = {4, (BYTE*)"salt"}, e2 = {4, (BYTE*)"SALT"};
    std::string withEntropy = Protect("secret", &e1);
    EXPECT_EQ(Unprotect(withEntropy, &e1), "secret");
    EXPECT_EQ(Unprotect(withEntropy, &e2), kInvalid);
    // Leaving the entropy out fails in the same way as giving the wrong one.
    EXPECT_EQ(Unprotect(withEntropy), kInvalid);

    // Another user (another key) cannot open it.
    TempDir other;
    UseFolder(other.path());
    EXPECT_EQ(Unprotect(sealed), kInvalid);
    // Sealing under the new folder creates a key there, after which its own data opens normally.
    EXPECT_EQ(Unprotect(Protect("theirs")), "theirs");
}

TEST_F(DataProtectionTest, UnsafeKeyFilesAreRefusedAndKept)
{
    std::string sealed = Protect("secret");
    ASSERT_FALSE(sealed.empty());
    std::string key = ReadFileBytes(KeyPath());

    chmod(KeyPath().c_str(), 0644); // readable by others
    // Protect returns an empty string on failure and makes no further call, so the error code can
    // still be read on the next line.
    EXPECT_EQ(Protect("x"), "");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(Unprotect(sealed), "<error " + std::to_string(ERROR_ACCESS_DENIED) + ">");
    chmod(KeyPath().c_str(), 0600);
    // Opening the old blob after the mode is restored proves that the refusals left the key as it
    // was.
    EXPECT_EQ(Unprotect(sealed), "secret");

    // A planted link in place of the key.
    TempDir elsewhere;
    WriteFileBytes(elsewhere.file("k"), key);
    // The target has the right bytes and the right mode, so being a link is the only reason left
    // to refuse it.
    chmod(elsewhere.file("k").c_str(), 0600);
    ASSERT_EQ(rename(KeyPath().c_str(), (KeyPath() + ".saved").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.file("k").c_str(), KeyPath().c_str()), 0);
    EXPECT_EQ(Unprotect(sealed), "<error " + std::to_string(ERROR_ACCESS_DENIED) + ">");
    unlink(KeyPath().c_str());

    // A damaged key is not replaced: what it sealed stays recoverable.
    WriteFileBytes(KeyPath(), key.substr(0, 31));
    chmod(KeyPath().c_str(), 0600);
    EXPECT_EQ(Protect("x"), "");
    EXPECT_EQ(ReadFileBytes(KeyPath()), key.substr(0, 31));

    DATA_BLOB out;
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    DATA_BLOB in = {1, (BYTE*)"a"};
    // Machine-wide protection is reported as unsupported instead of silently sealing with the
    // user's key.
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                  CRYPTPROTECT_LOCAL_MACHINE, &out));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}
