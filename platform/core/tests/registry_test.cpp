/*
 * Runs the registry calls against a store file kept in a temporary folder, to which the fixture
 * points XDG_CONFIG_HOME before each test body and away again afterwards. Most tests write through
 * one handle and read through another, or through a forked child, so they check the shared store
 * and not what one handle remembers. The later tests work on the file itself: they make a write
 * fail half way, plant damaged text, or put a FIFO in its place. Expected results are therefore
 * tied both to the Win32 result codes and to the text format of the store.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Points the store at a fresh folder for one test.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("XDG_CONFIG_HOME");
        // An unset variable and an empty one differ, so whether it was set is kept apart from its
        // text. The text is copied because setenv may invalidate the pointer getenv returned.
        m_had = old != nullptr;
        m_saved = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_had)
            setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Only builds the path. Tests that plant their own file first make the Brindlecove folder,
    // since no registry call has made it by then.
    std::string StoreFile() const { return m_dir.path() + "/Brindlecove/registry"; }

    // Opens the key or creates it with its parents. The check inside does not stop the test, so a
    // failure can hand back a null handle; the caller closes the handle it gets.
    static HKEY Create(const char* path)
    {
        HKEY k = nullptr;
        DWORD disp = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
                  ERROR_SUCCESS);
        return k;
    }
    static std::string Query(HKEY k, const char* name, DWORD* type = nullptr)
    {
        DWORD size = 0;
        if (RegQueryValueEx(k, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return "<none>";
        std::string out(size, '\0');
        EXPECT_EQ(RegQueryValueEx(k, name, nullptr, type, reinterpret_cast<BYTE*>(out.data()), &size),
                  ERROR_SUCCESS);
        return out;
    }
    // Stores the text without a terminating zero, so Query gives back an equal string. The result
    // code is returned unchecked because some tests expect the write to fail.
    static LONG SetText(HKEY k, const char* name, const std::string& v)
    {
        return RegSetValueEx(k, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(v.data()), (DWORD)v.size());
    }

    // As a member it exists before SetUp reads its path and lasts until after TearDown has put the
    // variable back.
    TempDir m_dir;
    bool m_had = false;
    std::string m_saved;
};
} // namespace

// Two handles to one key, opened under different spellings, take turns: what k writes is read
// through again with yet another case. This checks the folding of names and the sharing of the key
// together.
TEST_F(RegistryTest, CreateOpenSetAndQuery)
{
    HKEY root = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SoftWare\\Firm\\App\\SYSTEM", 0, KEY_READ, &root),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root, nullptr);

    HKEY k = nullptr;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SoftWare\\Firm\\App\\SYSTEM", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    HKEY again = nullptr;
    // Only the case of the path differs from the creation above, so the call has to find that key
    // and report it as existing rather than make a second one.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\FIRM\\app\\system", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &again, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
    // The keys above were made too.
    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Firm", 0, KEY_READ, &parent), ERROR_SUCCESS);

    // Zeros, 0xFF and a backslash would expose a store that stops at a zero, mangles high bytes or
    // mixes up its escapes.
    const unsigned char bin[5] = {0, 1, 0xFF, '\\', 0};
    ASSERT_EQ(RegSetValueEx(k, "MAINWND", 0, REG_BINARY, bin, 5), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null data pointer turns the query into a question for type and size, and that counts as
    // success.
    EXPECT_EQ(RegQueryValueEx(again, "mainwnd", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 5u);
    unsigned char out[8];
    memset(out, 0xAA, sizeof out);
    // One byte short of the five stored: the call must fail, report the 5 bytes it needs and leave
    // the 0xAA filling alone, so no partial value is handed out.
    size = 4;
    EXPECT_EQ(RegQueryValueEx(again, "MainWnd", nullptr, &type, out, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(out[0], 0xAA); // untouched
    size = sizeof out;
    EXPECT_EQ(RegQueryValueEx(again, "MainWnd", nullptr, &type, out, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(memcmp(out, bin, 5), 0);
    EXPECT_EQ(RegQueryValueEx(again, "other", nullptr, &type, out, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, since the call could not tell how much fits.
    EXPECT_EQ(RegQueryValueEx(again, "MainWnd", nullptr, nullptr, out, nullptr), ERROR_INVALID_PARAMETER);

    // Other types are kept byte for byte.
    DWORD dw = 0x12345678;
    ASSERT_EQ(RegSetValueEx(k, "count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4), ERROR_SUCCESS);
    // A null name here and the empty name in the query below both mean the key's default value.
    ASSERT_EQ(RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("dflt"), 5), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // The number goes in as its bytes in memory, so 0x12345678 reads back as 78 56 34 12 on a
    // little-endian machine. The explicit lengths here and below keep the zeros that end the
    // texts.
    EXPECT_EQ(Query(again, "COUNT", &type), std::string("\x78\x56\x34\x12", 4));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(Query(again, "text", &type), std::string("abc\0", 4));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(Query(again, "", &type), std::string("dflt\0", 5));
    EXPECT_EQ(Query(again, "empty", &type), "");
    EXPECT_EQ(type, REG_BINARY);

    // Replacing and deleting values.
    EXPECT_EQ(SetText(k, "MAINWND", "new"), ERROR_SUCCESS);
    EXPECT_EQ(Query(again, "mainwnd", &type), "new");
    EXPECT_EQ(RegDeleteValue(again, "MAINwnd"), ERROR_SUCCESS);
    EXPECT_EQ(Query(k, "MainWnd"), "<none>");
    EXPECT_EQ(RegDeleteValue(again, "MAINwnd"), ERROR_FILE_NOT_FOUND);

    for (HKEY h : {k, again, parent})
        EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE); // closed already
    // Closing the predefined root succeeds although no call opened it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

// Each case stores a value under one spelling, finds it under a second and must not find the key
// under a third. Folding byte by byte would go wrong here: B0 41 and B0 61 are two different GBK
// characters, although their trail bytes look like 'A' and 'a'.
TEST_F(RegistryTest, NamesAreFoldedAsAsciiOnly)
{
    // Names with blanks, escapes, '@', GBK characters whose trail bytes are
    // '\' and letters.
    struct Case
    {
        // In the second case the 5C after 95 is a trail byte and not a separator, so the path has
        // the three parts Soft, 95 5C and in.
        const char* key;
        const char* value;
        const char* sameKey;   // another spelling of the key, or nullptr
        const char* otherKey;  // a key that must not match
    } cases[] = {
        {"Soft\\A B\\%41@[x]", "v a l", "SOFT\\a b\\%41@[X]", "Soft\\A B\\A@[x]"},
        {"Soft\\\x95\x5c\\in", "\xb0\x41", "soft\\\x95\x5c\\IN", "Soft\\\x95\x5c\\in2"},
        {"Soft\\\xb0\x41", "n", "SOFT\\\xb0\x41", "Soft\\\xb0\x61"},
        // Names that look like the store's own comment and key lines.
        {"Soft\\;k", ";not a comment", "soft\\;K", "Soft\\k"},
        {"Soft\\[k]", "[v]", "soft\\[K]", "Soft\\k]"},
    };
    for (const Case& c : cases)
    {
        HKEY k = Create(c.key);
        // Stops the test here, since the calls below would otherwise work on a null handle.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(SetText(k, c.value, "stored"), ERROR_SUCCESS);
        RegCloseKey(k);
        HKEY same = nullptr, other = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.sameKey, 0, KEY_READ, &same), ERROR_SUCCESS) << c.key;
        EXPECT_EQ(Query(same, c.value), "stored") << c.key;
        RegCloseKey(same);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.otherKey, 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND)
            << c.key;
    }
    // A trail byte 'A' in a value name is not folded either.
    HKEY k = Create("Soft\\v");
    EXPECT_EQ(SetText(k, "\xb0\x41", "1"), ERROR_SUCCESS);
    EXPECT_EQ(Query(k, "\xb0\x61"), "<none>");
    RegCloseKey(k);
}

// Looks at one store from three sides: two handles to the same key, handles left over after the
// key is deleted, and a second process.
TEST_F(RegistryTest, HandlesSeeEachOthersWrites)
{
    HKEY a = Create("Software\\X\\App\\PAGE");
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\X\\App\\page", 0, KEY_READ, &b), ERROR_SUCCESS);
    EXPECT_EQ(SetText(a, "k", "1"), ERROR_SUCCESS);
    EXPECT_EQ(Query(b, "k"), "1");
    // b was opened with KEY_READ, and the write through it is expected to succeed all the same.
    EXPECT_EQ(SetText(b, "k", "2"), ERROR_SUCCESS);
    EXPECT_EQ(Query(a, "k"), "2");

    // A sub key opened from a handle; a key with keys below it stays.
    HKEY app = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\X\\App", 0, KEY_READ, &app), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(app, "Page", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(Query(child, "K"), "2");
    // Software\X still has App below it, so it is refused; page has nothing below it and goes at
    // the first try.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\X"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(app, "page"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(app, "page"), ERROR_FILE_NOT_FOUND);
    // Handles of a deleted key fail from then on.
    EXPECT_EQ(Query(a, "k"), "<none>");
    // A write through a stale handle reports the deletion instead of bringing the key back, which
    // the failing open below confirms.
    EXPECT_EQ(SetText(a, "k", "3"), ERROR_KEY_DELETED);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyEx(app, "Page", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    for (HKEY h : {a, b, app, child})
        RegCloseKey(h);

    // Another process sees the writes at once.
    HKEY k = Create("Software\\X\\Shared");
    // The child inherits XDG_CONFIG_HOME and so reaches the same store. It leaves through _exit,
    // which skips the exit handlers and destructors that belong to the parent, and its code tells
    // a failed open (2) from a failed write (3).
    pid_t pid = fork();
    if (pid == 0)
    {
        HKEY c = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\X\\Shared", 0, KEY_ALL_ACCESS, &c) != ERROR_SUCCESS)
            _exit(2);
        const char* v = "child";
        _exit(RegSetValueEx(c, "from", 0, REG_BINARY, reinterpret_cast<const BYTE*>(v), 5) == ERROR_SUCCESS ? 0 : 3);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // k was opened before the fork, so the child's value shows up only if a query looks at the
    // current store and not at a copy taken when the key was opened.
    EXPECT_EQ(Query(k, "from"), "child");
    RegCloseKey(k);
}

// Two children write 25 values each into one key at the same time. If a writer replaced the store
// from a copy read before the other's write, that other value would vanish, so all 50 must be
// found at the end.
TEST_F(RegistryTest, WritersInTwoProcessesLoseNothing)
{
    // The key is made before the forks, so the children only have to open it and the race is about
    // values alone.
    HKEY k = Create("Software\\Race");
    RegCloseKey(k);
    const int kEach = 25;
    pid_t kids[2];
    for (int p = 0; p < 2; ++p)
    {
        kids[p] = fork();
        if (kids[p] == 0)
        {
            HKEY c = nullptr;
            if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_ALL_ACCESS, &c) != ERROR_SUCCESS)
                _exit(2);
            for (int i = 0; i < kEach; ++i)
            {
                // Names run from p0_0 to p1_24 without a repeat, so no write replaces another and
                // each lost one can be named.
                std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                if (RegSetValueEx(c, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1) !=
                    ERROR_SUCCESS)
                    _exit(3);
            }
            _exit(0);
        }
    }
    for (pid_t pid : kids)
    {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, &k), ERROR_SUCCESS);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(Query(k, ("p" + std::to_string(p) + "_" + std::to_string(i)).c_str()), "x");
    RegCloseKey(k);
}

// Makes a write run out of room through a file size limit, then checks that the store, its folder
// and the values read back are as they were before.
TEST_F(RegistryTest, FailedWriteKeepsTheOldStore)
{
    HKEY k = Create("Software\\Keep");
    ASSERT_EQ(SetText(k, "old", "value"), ERROR_SUCCESS);
    const std::string before = ReadFileBytes(StoreFile());
    ASSERT_FALSE(before.empty());

    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the registry call can report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again. The 16 spare bytes are far too
    // few: values are stored as hex, and 4096 bytes take 8192 digits.
    small.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is lifted, so that the test's own output
    // is not held to it.
    LONG r = SetText(k, "big", std::string(4096, 'b'));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r, (LONG)ERROR_DISK_FULL);
    EXPECT_EQ(ReadFileBytes(StoreFile()), before);
    EXPECT_EQ(Query(k, "old"), "value");
    EXPECT_EQ(Query(k, "big"), "<none>");
    int files = 0;
    for (const char* name : {"registry", "registry.lock"})
        files += access((m_dir.path() + "/Brindlecove/" + name).c_str(), F_OK) == 0;
    // The lock file stays beside the store after a write, failed or not.
    EXPECT_EQ(files, 2);
    std::string listing;
    // With -A the listing includes names that begin with a dot, so a hidden temporary would show
    // up too.
    FILE* ls = popen(("ls -A " + m_dir.path() + "/Brindlecove").c_str(), "r");
    char line[256];
    while (ls && fgets(line, sizeof line, ls))
        listing += line;
    if (ls)
        pclose(ls);
    EXPECT_EQ(listing, "registry\nregistry.lock\n"); // no temporary left
    RegCloseKey(k);
}

// Sound lines around damaged ones must still be read, and the first change must keep the damaged
// text beside the new store.
TEST_F(RegistryTest, DamagedStoreIsReadAsFarAsItGoesAndKept)
{
    ASSERT_TRUE(CreateFolderPath(m_dir.path() + "/Brindlecove", true));
    // A value line holds the name, the type number and the bytes in hex: "a 3 6869" is a
    // REG_BINARY with 68 69, which is "hi". The key line for Good comes twice, and the values
    // below both belong to the same key.
    const std::string damaged = "; Brindlecove per-user registry, format 1\n"
                                "[Software\\Good]\n"
                                "a 3 6869\n"
                                "b 3 6G\n"    // bad hex
                                "c x 00\n"    // bad type
                                "[Software\\%Z]\n" // bad escape
                                "d 3 00\n"    // belongs to no key
                                "[Software\\Good]\n"
                                "e 1 7800\n";
    WriteFileBytes(StoreFile(), damaged);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(Query(k, "a"), "hi");
    EXPECT_EQ(Query(k, "b"), "<none>");
    EXPECT_EQ(Query(k, "e"), std::string("x\0", 2));
    EXPECT_EQ(SetText(k, "f", "1"), ERROR_SUCCESS);
    // The old text is kept byte for byte with its bad lines, while the values that could be read
    // go on living in the new store, as the next checks show.
    EXPECT_EQ(ReadFileBytes(StoreFile() + ".bad"), damaged);
    EXPECT_EQ(Query(k, "a"), "hi");
    EXPECT_EQ(Query(k, "f"), "1");
    RegCloseKey(k);
}

// A key line that lost its ']' starts a damaged key: the values after it
// belong to no key until the next sound key line, never to the key before.
// A last line without its line end was cut short and is not read.
TEST_F(RegistryTest, DamagedKeyLinesAndCutValuesAreSkipped)
{
    ASSERT_TRUE(CreateFolderPath(m_dir.path() + "/Brindlecove", true));
    const std::string head = "; Brindlecove per-user registry, format 1\n";
    struct Case
    {
        // An expectation is the name of the one value the key holds, "" for a key that exists
        // without values, or "<nokey>" for a key that must not be found.
        const char* name;
        std::string text;
        // value name -> expected under Software\A, Software\B, Software\C
        const char* a;
        const char* b;
        const char* c;
    };
    // In the third case 6364 is whole hex, but without a line end nothing shows that no more was
    // to follow. The value is dropped, while C itself exists because its key line was complete.
    const Case cases[] = {
        {"key line without ]",
         head + "[Software\\A]\na 3 61\n[Software\\B\nb 3 6263\n[Software\\C]\nc 3 6364\n", "a", "<nokey>", "c"},
        {"key line with text after ]",
         head + "[Software\\A]\na 3 61\n[Software\\B] x\nb 3 6263\n[Software\\C]\nc 3 6364\n", "a", "<nokey>", "c"},
        {"value cut short at the end",
         head + "[Software\\A]\na 3 61\n[Software\\B]\nb 3 6263\n[Software\\C]\nc 3 6364", "a", "b", ""},
        {"key line cut short at the end", head + "[Software\\A]\na 3 61\n[Software\\B", "a", "<nokey>",
         "<nokey>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFileBytes(StoreFile(), c.text);
        // Removes what the previous case left, so the comparison further down sees a copy made in
        // this round.
        unlink((StoreFile() + ".bad").c_str());
        // Each key holds exactly the one value it is expected to hold, read
        // whole; the other values are nowhere.
        auto check = [&]
        {
            const char* expect[] = {c.a, c.b, c.c};
            const char* keys[] = {"Software\\A", "Software\\B", "Software\\C"};
            const std::pair<const char*, const char*> values[] = {{"a", "a"}, {"b", "bc"}, {"c", "cd"}};
            for (int i = 0; i < 3; ++i)
            {
                SCOPED_TRACE(keys[i]);
                HKEY k = nullptr;
                LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, keys[i], 0, KEY_READ, &k);
                if (std::string(expect[i]) == "<nokey>")
                {
                    EXPECT_EQ(opened, (LONG)ERROR_FILE_NOT_FOUND);
                    continue;
                }
                ASSERT_EQ(opened, ERROR_SUCCESS);
                // All three names are asked for under each key, so a value that slipped under the
                // wrong key is noticed as well as a missing one. The hex 6263 has to come back as
                // "bc".
                for (int v = 0; v < 3; ++v)
                {
                    const std::string name = values[v].first;
                    const bool held = name == expect[i];
                    EXPECT_EQ(Query(k, name.c_str()), held ? std::string(values[v].second) : "<none>")
                        << name;
                }
                RegCloseKey(k);
            }
        };
        // This pass reads the planted text; the same pass after the write reads the store as
        // rewritten, and both must agree.
        check();
        // A write keeps the damaged file aside and stores what was read.
        HKEY w = Create("Software\\W");
        EXPECT_EQ(SetText(w, "w", "1"), ERROR_SUCCESS);
        RegCloseKey(w);
        // Creating the key and setting its value both change the store, yet the copy must still be
        // the damaged text and not a store already rewritten.
        EXPECT_EQ(ReadFileBytes(StoreFile() + ".bad"), c.text);
        check();
    }
}

// A FIFO in the store's place is refused at once, read and write alike,
// and stays as it is.
TEST_F(RegistryTest, StoreThatIsAFifoIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(CreateFolderPath(m_dir.path() + "/Brindlecove", true));
    ASSERT_EQ(mkfifo(StoreFile().c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. Should a call wait here, SIGALRM
    // ends the process after 20 seconds instead of letting the run hang.
    alarm(20);
    HKEY k = nullptr;
    // Which error comes back is left open; only success would be wrong.
    EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD disp = 0;
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
              ERROR_SUCCESS);
    alarm(0);
    struct stat st;
    ASSERT_EQ(stat(StoreFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, BadArguments)
{
    HKEY k = nullptr;
    // The machine root holds nothing: opening below it finds no key, and creating below it is
    // denied.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, 0, nullptr, &k, nullptr),
              ERROR_ACCESS_DENIED);
    // Its address is a valid pointer that no registry call handed out, so it must be told apart
    // from a real key handle.
    int notAKey = 0;
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(&notAKey), "x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(reinterpret_cast<HKEY>(&notAKey), "x", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    // An empty sub key would mean the root itself, which cannot be deleted this way.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_BAD_PATHNAME);
    // Nothing was written by any of these.
    EXPECT_EQ(access(StoreFile().c_str(), F_OK), -1);
}
