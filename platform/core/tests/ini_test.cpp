/*
 * Checks the private profile calls, which read and change INI files: values, key and section
 * lists, integers, hex structures and whole sections. Most tests write exact bytes to a file in a
 * TempDir, make a call and compare either the returned text or the file's bytes afterwards, so
 * line ends, comments and blank lines count too. Get wraps a value read with overrun and length
 * checks, and List makes multi-string buffers readable. Other tests cover refused and failed
 * writes, which must leave the old file whole.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Reads one value with a buffer of the given size and checks two rules on the way: nothing is
// written beyond that size, and the returned count equals the text's length without its
// terminator.
std::string Get(const std::string& file, const char* sec, const char* key, const char* def = "<def>",
                DWORD size = 256)
{
    // The extra byte lies just outside the size passed on, and its '#' must survive the call.
    std::string buf(size + 1, '#');
    DWORD n = GetPrivateProfileString(sec, key, def, buf.data(), size, file.c_str());
    EXPECT_EQ(buf[size], '#') << "wrote past the size";
    EXPECT_EQ(n, strlen(buf.c_str()));
    return std::string(buf.c_str());
}

// The list forms' buffer as text with '|' for each NUL, up to the double NUL.
std::string List(const char* buf, DWORD n)
{
    std::string out;
    // n is the number of bytes to show, not a length up to a terminator, so callers add the
    // closing NULs they want to see.
    for (DWORD i = 0; i < n; ++i)
        out += buf[i] ? buf[i] : '|';
    return out;
}
} // namespace

TEST(Ini, ReadsValuesAsWin32Does)
{
    // Mixes CR LF and LF line ends and leaves the last line without one, so the reader has to cope
    // with each. Blanks around section names, keys and values do not count, while blanks inside
    // quotes do.
    const std::string text = "; leading comment\r\n"
                             "[Main]\r\n"
                             "  Name = Brindle  \r\n"
                             "Quoted=\"  spaced  \"\r\n"
                             "Single='x'\r\n"
                             "Half=\"open\r\n"
                             "Mixed=\"a'\r\n"
                             "OneQuote=\"\r\n"
                             "Empty=\r\n"
                             "Eq=a=b=c\r\n"
                             "NoEquals\r\n"
                             ";Hidden=1\r\n"
                             "Dup=first\r\n"
                             "dup=second\r\n"
                             "\tTabbed\t=\tt\t\r\n"
                             "[ Spaced Section ]\r\n"
                             "k=v\r\n"
                             "[main]\r\n"
                             "Later=ignored\r\n"
                             "[\xb0\x41]\r\n" // a GBK character whose trail byte is 'A'
                             "gbk=1\r\n"
                             "[\x95\x5d]\n" // trail byte ']' inside the name
                             "trail=2\n"
                             "[Last]\n"
                             "end=no newline";
    TempDir dir;
    std::string f = dir.file("a.ini");
    WriteFileBytes(f, text);
    struct Case
    {
        const char* sec;
        const char* key;
        std::string expect;
    } cases[] = {
        {"Main", "Name", "Brindle"},
        {"MAIN", "name", "Brindle"},
        {"  main ", " NAME ", "Brindle"},
        {"Main", "Quoted", "  spaced  "},
        {"Main", "Single", "x"},
        {"Main", "Half", "\"open"},
        {"Main", "Mixed", "\"a'"},
        {"Main", "OneQuote", "\""},
        {"Main", "Empty", ""},
        {"Main", "Eq", "a=b=c"},
        {"Main", "NoEquals", "<def>"},
        {"Main", ";Hidden", "<def>"},
        {"Main", "Hidden", "<def>"},
        {"Main", "Dup", "first"},
        {"Main", "Tabbed", "t"},
        {"Main", "Later", "<def>"}, // only the first [Main] counts
        {"Spaced Section", "k", "v"},
        {"\xb0\x41", "gbk", "1"},
        {"\xb0\x61", "gbk", "<def>"}, // never fold a trail byte
        {"\x95\x5d", "trail", "2"},
        {"Last", "end", "no newline"},
        {"None", "x", "<def>"},
    };
    // Only a matching pair of quotes is taken off: 'x' becomes x, but "open, "a' and a lone quote
    // stay as they are. The value starts after the first '=', so Eq gives a=b=c. Where a key or a
    // section appears twice, the first one wins, and a key that exists without a value gives an
    // empty text and not the default.
    for (const Case& c : cases)
        EXPECT_EQ(Get(f, c.sec, c.key), c.expect) << c.sec << "/" << c.key;

    // Defaults: trailing blanks go, NULL is "".
    EXPECT_EQ(Get(f, "None", "x", "dflt   "), "dflt");
    EXPECT_EQ(Get(f, "None", "x", nullptr), "");
    // A missing file reads as empty.
    EXPECT_EQ(Get(dir.file("none.ini"), "Main", "Name"), "<def>");
    // A buffer of one byte has room for the terminator alone.
    EXPECT_EQ(Get(f, "Main", "Name", "", 1), "");
}

TEST(Ini, ValueAndListTruncation)
{
    TempDir dir;
    std::string f = dir.file("t.ini");
    WriteFileBytes(f, "[S]\nkey=abcdef\nk2=x\n[T]\n");
    // Value form: at most size-1 characters, the count returned.
    struct Case
    {
        DWORD size;
        std::string expect;
    } values[] = {{1, ""}, {2, "a"}, {6, "abcde"}, {7, "abcdef"}, {100, "abcdef"}};
    // With size 6 the value abcdef is cut to abcde plus the terminator; size 7 is the first that
    // holds it whole.
    for (const Case& c : values)
        EXPECT_EQ(Get(f, "S", "key", "", c.size), c.expect) << c.size;
    char zero[2] = {'#', '#'};
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_EQ(GetPrivateProfileString("S", "key", "", zero, 0, f.c_str()), 0u);
    EXPECT_EQ(zero[0], '#');

    // Key list "key|k2||" needs 9 bytes; Win32 reports size-2 whenever the
    // names leave fewer than two bytes.
    struct ListCase
    {
        const char* sec;
        DWORD size;
        // Counts the names with their NULs but not the final NUL: "key" and "k2" take 4 + 3 = 7.
        DWORD ret;
        std::string expect; // the first ret+2 bytes (or ret+1 on success)
    } lists[] = {
        {"S", 100, 7, "key|k2||"},
        {"S", 10, 7, "key|k2||"},
        {"S", 9, 7, "key|k2||"},
        {"S", 8, 6, "key|k2||"}, // exactly full: reported as size-2
        {"S", 7, 5, "key|k||"},
        {"S", 6, 4, "key|||"},
        {"S", 5, 3, "key||"},
        {"S", 4, 2, "ke||"},
        {"S", 3, 1, "k||"},
        {"S", 2, 0, "||"},
        {"T", 10, 0, "|"},
        {"None", 10, 0, "|"},
        {nullptr, 100, 4, "S|T||"},
        {nullptr, 5, 3, "S|T||"},
        {nullptr, 4, 2, "S|||"},
        {nullptr, 3, 1, "S||"},
    };
    // Take size 7: the names fill all seven bytes, so the last two are turned into NULs. That
    // leaves "key" and a cut "k", and the call returns 7 - 2 = 5. In size 8 both names are whole,
    // but the return is still 6, so a caller cannot tell this fit from a cut.
    for (const ListCase& c : lists)
    {
        std::string buf(c.size + 1, '#');
        // A null key asks for the key names and a null section for the section names. The default
        // text plays no part here: the empty and the missing section both give an empty list.
        DWORD n = GetPrivateProfileString(c.sec, nullptr, "ignored", buf.data(), c.size, f.c_str());
        EXPECT_EQ(n, c.ret) << (c.sec ? c.sec : "(sections)") << " size " << c.size;
        EXPECT_EQ(List(buf.data(), (DWORD)c.expect.size()), c.expect)
            << (c.sec ? c.sec : "(sections)") << " size " << c.size;
        EXPECT_EQ(buf[c.size], '#');
    }
    char one[2] = {'#', '#'};
    EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", one, 1, f.c_str()), 0u);
    // In a list buffer of one byte there is room for a single NUL, not for the usual two.
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], '#');
}

TEST(Ini, WritesKeepOtherLines)
{
    TempDir dir;
    std::string f = dir.file("w.ini");
    const std::string original = "; settings\r\n"
                                 "[A]\r\n"
                                 "  x = 1   ; not a comment\r\n"
                                 "Y=2\r\n"
                                 "\r\n"
                                 "[B]\r\n"
                                 "z=3";
    struct Case
    {
        const char* sec;
        // A null key removes the whole section, and a null value removes just the key.
        const char* key;
        const char* value;
        std::string expect;
    } cases[] = {
        {"a", "X", "10", "; settings\r\n[A]\r\nx=10\r\nY=2\r\n\r\n[B]\r\nz=3"},
        {"A", "new", "n", "; settings\r\n[A]\r\n  x = 1   ; not a comment\r\nY=2\r\nnew=n\r\n\r\n[B]\r\nz=3"},
        {"B", "w", "4", "; settings\r\n[A]\r\n  x = 1   ; not a comment\r\nY=2\r\n\r\n[B]\r\nz=3\r\nw=4\r\n"},
        {"C", "c", "5",
         "; settings\r\n[A]\r\n  x = 1   ; not a comment\r\nY=2\r\n\r\n[B]\r\nz=3\r\n[C]\r\nc=5\r\n"},
        {"A", "y", nullptr, "; settings\r\n[A]\r\n  x = 1   ; not a comment\r\n\r\n[B]\r\nz=3"},
        {"A", nullptr, nullptr, "; settings\r\n[B]\r\nz=3"},
        {"b", nullptr, nullptr, "; settings\r\n[A]\r\n  x = 1   ; not a comment\r\nY=2\r\n\r\n"},
        {"None", "k", nullptr, original},
        {"None", nullptr, nullptr, original},
        {"A", "Y", "2", original}, // unchanged value: nothing rewritten
        {"A", "Y", "\xb2\xe2\xca\xd4", "; settings\r\n[A]\r\n  x = 1   ; not a comment\r\nY=\xb2\xe2\xca\xd4\r\n\r\n[B]\r\nz=3"},
    };
    int i = 0;
    // Changing a key replaces its whole line, so "  x = 1   ; not a comment" becomes "x=10" with
    // the spelling of the call. A new key goes after the section's last non-blank line, ahead of
    // the blank line before [B]. If the file's last line has no line end, one is added before
    // anything is appended. Removing what does not exist succeeds and changes nothing.
    for (const Case& c : cases)
    {
        // Written anew for each case, so no case sees the result of the one before.
        WriteFileBytes(f, original);
        EXPECT_TRUE(WritePrivateProfileString(c.sec, c.key, c.value, f.c_str())) << "case " << i;
        EXPECT_EQ(ReadFileBytes(f), c.expect) << "case " << i;
        ++i;
    }
    // A file with LF line ends gets LF lines; a new file gets CR LF.
    WriteFileBytes(f, "[A]\nx=1\n");
    // The new line copies the ending already used in the file, so an LF file does not end up with
    // mixed endings.
    EXPECT_TRUE(WritePrivateProfileString("A", "y", "2", f.c_str()));
    EXPECT_EQ(ReadFileBytes(f), "[A]\nx=1\ny=2\n");
    std::string fresh = dir.file("fresh.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", fresh.c_str()));
    EXPECT_EQ(ReadFileBytes(fresh), "[S]\r\nk=v\r\n");
    EXPECT_EQ(Get(fresh, "s", "K"), "v");
    // A duplicate key: deleting removes every copy, so no older value shows.
    WriteFileBytes(f, "[A]\nk=1\nk=2\n");
    EXPECT_TRUE(WritePrivateProfileString("A", "K", nullptr, f.c_str()));
    EXPECT_EQ(ReadFileBytes(f), "[A]\n");
}

TEST(Ini, RefusedWrites)
{
    TempDir dir;
    std::string f = dir.file("r.ini");
    WriteFileBytes(f, "[A]\nx=1\n");
    struct Case
    {
        const char* sec;
        const char* key;
        const char* value;
    } cases[] = {
        {nullptr, "x", "1"},
        {"A", "x", "1\r\n[B]\r\ny=2"},
        {"A", "x\n", "1"},
        {"A\r", "x", "1"},
    };
    // A line break inside a name or value would start a line of its own in the file. The second
    // case would otherwise add a section [B] with y=2, so text like this is refused before the
    // file is touched.
    for (const Case& c : cases)
    {
        EXPECT_FALSE(WritePrivateProfileString(c.sec, c.key, c.value, f.c_str()));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(ReadFileBytes(f), "[A]\nx=1\n");
    // The folder is missing, and writing does not create it.
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", dir.file("missing/dir.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // A file that cannot be read is never replaced, and never waited on.
    ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
    EXPECT_EQ(Get(dir.file("fifo.ini"), "A", "x"), "<def>");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", dir.file("fifo.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(Ini, FailedWriteLosesNothing)
{
    TempDir dir;
    std::string f = dir.file("big.ini");
    const std::string original = "[A]\r\nx=1\r\n";
    WriteFileBytes(f, original);
    // Let the kernel refuse the new file past 64 bytes (EFBIG), as a full
    // disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process. Once it is ignored, the write that goes over
    // the limit fails with EFBIG instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The new contents would be 10 bytes of old text and 204 for the new line, well over the limit
    // of 64.
    BOOL ok = WritePrivateProfileString("A", "y", std::string(200, 'v').c_str(), f.c_str());
    // Result and error are saved first and the limit is lifted before any check runs, because the
    // limit holds for the whole process, including files the test framework may write.
    DWORD err = GetLastError();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(ReadFileBytes(f), original);
    // No temporary file is left beside it, and the next write works.
    EXPECT_TRUE(WritePrivateProfileString("A", "y", "2", f.c_str()));
    EXPECT_EQ(ReadFileBytes(f), original + "y=2\r\n");
    std::string listing;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        listing += e.path().filename().string() + "\n";
    // A single entry means that the failed attempt and the successful one both cleaned up after
    // themselves.
    EXPECT_EQ(listing, "big.ini\n");
}

TEST(Ini, Integers)
{
    TempDir dir;
    std::string f = dir.file("i.ini");
    // Covers the number forms: a sign, blanks, trailing letters, plain letters, an empty value,
    // hex, a value beyond 32 bits and quotes.
    WriteFileBytes(f, "[N]\na=42\nb= -17 \nc=102abc\nd=abc\ne=\nf=0x1A\ng=4294967297\nh=+5\ni=\"7\"\n");
    struct Case
    {
        const char* key;
        UINT expect;
    } cases[] = {
        {"a", 42},       {"b", (UINT)-17}, {"c", 102},      {"d", 0},  {"e", 99},
        {"f", 26},       {"g", 1},         {"h", 5},        {"i", 7},  {"missing", 99},
    };
    // Digits count up to the first other character, so 102abc is 102 and abc is 0. The default
    // applies to a missing key and to an empty value. 4294967297 is 2^32 + 1 and wraps to 1, and
    // -17 comes back as the unsigned value with the same bits.
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 99, f.c_str()), c.expect) << c.key;
}

TEST(Ini, Structures)
{
    TempDir dir;
    std::string f = dir.file("s.ini");
    const unsigned char data[3] = {0x01, 0x02, 0xFF};
    ASSERT_TRUE(WritePrivateProfileStruct("S", "k", data, 3, f.c_str()));
    EXPECT_EQ(ReadFileBytes(f), "[S]\r\nk=0102FF02\r\n"); // checksum 0x102 & 0xFF
    unsigned char out[3] = {};
    EXPECT_TRUE(GetPrivateProfileStruct("s", "K", out, 3, f.c_str()));
    EXPECT_EQ(memcmp(out, data, 3), 0);

    struct Case
    {
        // A structure takes two hex digits for each byte and two more for the checksum, so 3 bytes
        // need exactly 8 digits and size 0 needs only "00".
        const char* stored;
        UINT size;
        bool ok;
    } cases[] = {
        {"0102ff02", 3, true},   // lower case reads too
        {"0102FF03", 3, false},  // checksum
        {"0102FF", 3, false},    // too short
        {"0102FF0200", 3, false}, // too long
        {"0102FF02", 2, false},  // another size
        {"01G2FF02", 3, false},  // not hex
        {"00", 0, true},         // empty structure
        {"", 0, false},
    };
    for (const Case& c : cases)
    {
        WriteFileBytes(f, std::string("[S]\nk=") + c.stored + "\n");
        // A pattern that shows whether a failed read has written to the caller's buffer. In
        // "01G2FF02" the first byte is good and the second is not, so the text must be checked as
        // a whole before any byte is stored.
        unsigned char buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(GetPrivateProfileStruct("S", "k", buf, c.size, f.c_str()) != FALSE, c.ok) << c.stored;
        if (!c.ok)
        {
            EXPECT_EQ(buf[0], 0xAA) << "changed on failure: " << c.stored;
        }
    }
    EXPECT_FALSE(GetPrivateProfileStruct("S", "missing", out, 3, f.c_str()));
    // Null data removes the key, as a null value does for strings, and the section line stays.
    EXPECT_TRUE(WritePrivateProfileStruct("S", "k", nullptr, 0, f.c_str()));
    EXPECT_EQ(ReadFileBytes(f), "[S]\n");
}

TEST(Ini, Sections)
{
    TempDir dir;
    std::string f = dir.file("sec.ini");
    WriteFileBytes(f, "[A]\n x = 1 \n;c\nbare\n\n[B]\ny=2\n");
    char buf[64];
    DWORD n = GetPrivateProfileSection("a", buf, sizeof buf, f.c_str());
    // The count leaves out the final NUL, hence n + 1. Blank lines and comments are dropped, a
    // line without '=' is kept, and the blanks around key and value are gone.
    EXPECT_EQ(List(buf, n + 1), "x=1|bare||");
    // The literal ends in its written NUL and the one the compiler adds, which makes the double
    // NUL that closes the list.
    EXPECT_TRUE(WritePrivateProfileSection("A", "p=1\0q=2\0", f.c_str()));
    // The section's old lines are replaced together, comment and bare line included, while the
    // blank line before [B] remains.
    EXPECT_EQ(ReadFileBytes(f), "[A]\np=1\nq=2\n\n[B]\ny=2\n");
    EXPECT_TRUE(WritePrivateProfileSection("C", "r=3\0", f.c_str()));
    EXPECT_EQ(Get(f, "C", "r"), "3");
    // Null data removes the section with its header, unlike an empty list of lines.
    EXPECT_TRUE(WritePrivateProfileSection("B", nullptr, f.c_str()));
    EXPECT_EQ(ReadFileBytes(f), "[A]\np=1\nq=2\n\n[C]\nr=3\n");
}

TEST(Ini, BareNamesLiveInTheSettingsFolder)
{
    TempDir dir;
    std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    bool had = getenv("XDG_CONFIG_HOME") != nullptr;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    ASSERT_TRUE(CreateFolderPath(dir.path() + "/Brindlecove", true));
    // A name without any folder part is placed in the settings folder; the next check shows that
    // one with a separator keeps its own path and only has its backslash turned.
    EXPECT_EQ(ProfileFilePath("Bare.INI"), dir.path() + "/Brindlecove/Bare.INI");
    EXPECT_EQ(ProfileFilePath("sub\\x.ini"), "sub/x.ini");
    // Goes through the public call with the bare name, to show that writing uses the same folder
    // as ProfileFilePath.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", "Bare.INI"));
    EXPECT_EQ(ReadFileBytes(dir.path() + "/Brindlecove/Bare.INI"), "[S]\r\nk=v\r\n");
    // The environment belongs to the whole process, so it is put back for the tests that run
    // later.
    if (had)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
