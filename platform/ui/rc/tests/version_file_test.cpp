// The version block that the resource compiler embeds, read back from the
// built test program's file as GetFileVersionInfo reads any module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/VersionInfo.h"
#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Gives the path of the running test program, which is itself the module whose version block most
// tests read. The null module handle stands for the process's own image, and the returned count
// leaves out the terminating null, so the string holds just the path.
std::string Self()
{
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    return std::string(path, n);
}

// The texts the updater reads, as it reads them.
struct Strings
{
    // Stays false on every early return. Once the translation is found it becomes true, even if
    // some of the three texts are missing and stay empty.
    bool ok = false;
    std::string company, product, version;
};

// Works in the order the API needs: size, copy, translation, then the texts under the key built
// from that translation. The limit caps the copy at 2048 bytes by default, so a larger block is
// queried from a truncated copy.
Strings ReadStrings(const std::string& file, DWORD limit = 2048)
{
    Strings s;
    // Starts nonzero so that the check after the call proves the function writes 0 here.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (!size)
        return s;
    std::vector<BYTE> buf(std::min(size, limit));
    if (!GetFileVersionInfo(file.c_str(), 0, (DWORD)buf.size(), buf.data()))
        return s;
    LPVOID p = nullptr;
    UINT len = 0;
    // Two WORDs are read from the value next, so anything under 4 bytes is refused.
    if (!VerQueryValue(buf.data(), "\\VarFileInfo\\Translation", &p, &len) || len < 4)
        return s;
    WORD lang = ((WORD*)p)[0], cp = ((WORD*)p)[1];
    char key[128];
    std::string* outs[] = {&s.company, &s.product, &s.version};
    const char* names[] = {"CompanyName", "ProductName", "ProductVersion"};
    for (int i = 0; i < 3; ++i)
    {
        // Language 0x0804 with code page 1200 (0x04b0) gives
        // "\StringFileInfo\080404b0\CompanyName".
        snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\%s", lang, cp, names[i]);
        if (VerQueryValue(buf.data(), key, &p, &len))
        {
            // The reported length counts the terminating null.
            EXPECT_EQ(len, strlen((char*)p) + 1);
            *outs[i] = (char*)p;
        }
    }
    s.ok = true;
    return s;
}
} // namespace

TEST(VersionFile, StringsOfABuiltModule)
{
    std::string self = Self();
    Strings s = ReadStrings(self);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.company, "\xca\xbe\xc0\xfd\xb9\xab\xcb\xbe"); // GBK, as the script's text compiles
    EXPECT_EQ(s.product, "");                                 // not in the script
    // Empty although the fixed block below carries a product version: the text is not made up from
    // the numbers.
    EXPECT_EQ(s.version, "");

    std::vector<BYTE> buf(GetFileVersionInfoSize(self.c_str(), nullptr));
    ASSERT_TRUE(GetFileVersionInfo(self.c_str(), 0, (DWORD)buf.size(), buf.data()));
    LPVOID p;
    UINT len;
    ASSERT_TRUE(VerQueryValue(buf.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copied out instead of read through a cast, so the alignment of p inside the byte buffer does
    // not matter.
    memcpy(&fixed, p, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00050006u);
    ASSERT_TRUE(VerQueryValue(buf.data(), "\\VarFileInfo\\Translation", &p, &len));
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(((WORD*)p)[0], 0x0804);
    // 1200 is 0x04B0, the second half of the table name 080404B0.
    EXPECT_EQ(((WORD*)p)[1], 1200);
    // Names fold ASCII case; '/' separates too.
    ASSERT_TRUE(VerQueryValue(buf.data(), "\\stringfileinfo\\080404B0\\fileversion", &p, &len));
    EXPECT_STREQ((char*)p, "1, 2, 3, 4");
    EXPECT_TRUE(VerQueryValue(buf.data(), "/StringFileInfo/080404b0/CompanyName", &p, &len));
    // In turn: a language that is not there, a text that is not there, two paths that stop at an
    // inner node, and an unknown root.
    for (const char* missing :
         {"\\StringFileInfo\\040904b0\\CompanyName", "\\StringFileInfo\\080404b0\\Comments",
          "\\StringFileInfo\\080404b0", "\\VarFileInfo", "\\Other\\x\\y"})
    {
        // Set to a wrong value each time, so that the 0 must come from the failed query.
        len = 9;
        EXPECT_FALSE(VerQueryValue(buf.data(), missing, &p, &len)) << missing;
        EXPECT_EQ(len, 0u);
    }
}

TEST(VersionFile, EveryCutCopyIsReadOnlyAsFarAsItGoes)
{
    std::string self = Self();
    DWORD size = GetFileVersionInfoSize(self.c_str(), nullptr);
    ASSERT_GT(size, 64u);
    // One byte less than the smallest copy the loop below expects to succeed.
    std::vector<BYTE> small(7);
    EXPECT_FALSE(GetFileVersionInfo(self.c_str(), 0, 7, small.data()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    for (DWORD n = 8; n <= size; ++n)
    {
        // Exactly n bytes, so a read past the copy shows under the sanitizer.
        std::vector<BYTE> buf(n);
        ASSERT_TRUE(GetFileVersionInfo(self.c_str(), 0, n, buf.data()));
        LPVOID p;
        UINT len;
        // A short copy may lack the text, and then the query just fails. When it succeeds, the
        // text must be whole and end, with its null, inside the n bytes.
        if (VerQueryValue(buf.data(), "\\StringFileInfo\\080404b0\\CompanyName", &p, &len))
        {
            EXPECT_EQ(std::string((char*)p), "\xca\xbe\xc0\xfd\xb9\xab\xcb\xbe") << n;
            EXPECT_LE((BYTE*)p + len, buf.data() + n);
        }
        if (VerQueryValue(buf.data(), "\\VarFileInfo\\Translation", &p, &len))
            EXPECT_LE((BYTE*)p + len, buf.data() + n) << n;
    }
}

TEST(VersionFile, FilesWithoutAVersionBlock)
{
    TempDir dir;
    std::string image = ReadFileBytes(Self());
    // Without the name in the image, the renaming below would change nothing and its case would
    // prove nothing.
    ASSERT_NE(image.find(".brindle_version"), std::string::npos);

    WriteFileBytes(dir.file("plain.ini"), "[SERVER]\nSERVER1=a\n");
    // 64 bytes is just the header of a 64-bit ELF file, with none of the tables it points to.
    WriteFileBytes(dir.file("short.elf"), image.substr(0, 64));
    // Every mention of the section's name changed, the section table's too.
    std::string renamed = image;
    // Offset 15 is the last letter of the 16-character name. Overwriting it keeps the length, so
    // no offset in the image moves.
    for (size_t at = renamed.find(".brindle_version"); at != std::string::npos;
         at = renamed.find(".brindle_version", at + 1))
        renamed[at + 15] = 'X';
    WriteFileBytes(dir.file("renamed.so"), renamed);
    std::string badHeaders = image;
    memset(&badHeaders[0x28], 0x7F, 8); // e_shoff far past the end
    WriteFileBytes(dir.file("headers.so"), badHeaders);
    WriteFileBytes(dir.file("cut.so"), image.substr(0, image.size() / 2));
    struct Case
    {
        std::string file;
        DWORD error;
    } cases[] = {
        {dir.file("plain.ini"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("short.elf"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("renamed.so"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("headers.so"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("cut.so"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("missing.dll"), ERROR_FILE_NOT_FOUND},
        {dir.path(), ERROR_ACCESS_DENIED},
    };
    // Files that exist without a usable block share one error; the name never written and the
    // directory each have their own.
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetFileVersionInfoSize(c.file.c_str(), nullptr), 0u) << c.file;
        // Checked before ReadStrings, whose own calls could replace the last error.
        EXPECT_EQ(GetLastError(), c.error) << c.file;
        EXPECT_FALSE(ReadStrings(c.file).ok) << c.file;
    }
    // A block whose length field lies is refused, not read past.
    // The block: "BVER" followed by its own length.
    DWORD size = GetFileVersionInfoSize(Self().c_str(), nullptr);
    // The size the API reports is also the length stored after the magic, so its four bytes
    // complete the search pattern. A bare "BVER" elsewhere in the image does not match.
    std::string lengthField((const char*)&size, 4);
    size_t block = image.find("BVER" + lengthField);
    ASSERT_NE(block, std::string::npos);
    std::string lying = image;
    // The block now claims 0x7F7F7F7F bytes, about 2 GB.
    memset(&lying[block + 4], 0x7F, 4);
    WriteFileBytes(dir.file("lying.so"), lying);
    EXPECT_EQ(GetFileVersionInfoSize(dir.file("lying.so").c_str(), nullptr), 0u);
    // Damaged inner lengths: every query fails cleanly.
    std::vector<BYTE> buf(GetFileVersionInfoSize(Self().c_str(), nullptr));
    ASSERT_TRUE(GetFileVersionInfo(Self().c_str(), 0, (DWORD)buf.size(), buf.data()));
    // Steps by one byte, so 16-bit fields at odd and even offsets are both hit whole. Each round
    // damages a fresh copy, and a query that still succeeds must return a value ending inside it.
    for (size_t at = 60; at + 2 <= buf.size(); ++at)
    {
        std::vector<BYTE> bad = buf;
        bad[at] = 0xFF, bad[at + 1] = 0xFF;
        LPVOID p;
        UINT len;
        if (VerQueryValue(bad.data(), "\\StringFileInfo\\080404b0\\FileVersion", &p, &len))
            EXPECT_LE((BYTE*)p + len, bad.data() + bad.size()) << at;
    }
}
