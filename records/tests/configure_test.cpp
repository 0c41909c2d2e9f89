// The configuration store: the private-store fallback matrix, value
// conversions, change-only writes and the path helpers. Every case runs in a
// fresh folder with XDG_CONFIG_HOME pointed at it, so the registry store and
// bare INI names never touch the user's own settings.
#include "records/Configure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "platform/core/AppInfo.h"
#include "platform/core/Ini.h"
#include "platform/core/Registry.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// These two names form the registry path, followed by the section name, that RegPut and RegGet
// use; the second one is also the application name set in SetUp.
const char* kRegKey = "BrindleTest";
const char* kApp = "Brindlecove";

// Gives a case its own folder, application info and INI names. dir is declared first because the
// path members are built from it. The help string has to live as long as app, which keeps a
// pointer to its characters.
class Configure : public ::testing::Test
{
protected:
    TempDir dir;
    CAppInfo app;
    std::string help = dir.file("Brindlecove.HLP");
    std::string appIni = dir.file("Brindlecove.INI");
    std::string privIni = dir.file("private.ini");

    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        app.m_pszAppName = kApp;
        app.m_pszHelpFilePath = help.c_str();
        // The application info is registered before SetProfileName, which keeps the profile name
        // in it.
        AfxSetAppInfo(&app);
        SetProfileName(appIni.c_str());
        SetPrivateRegistryKey("");
        SetPrivateProfileName("");
    }
    void TearDown() override
    {
        // The store names and the application info outlive a case, so they are reset here; app is
        // destroyed after this and must not stay registered.
        SetPrivateRegistryKey("");
        SetPrivateProfileName("");
        AfxSetAppInfo(NULL);
        unsetenv("XDG_CONFIG_HOME");
    }

    // A value stored straight into the registry store, beside the code under test.
    void RegPut(const char* section, const char* name, const std::string& bytes)
    {
        std::string path = std::string("SoftWare\\") + kRegKey + "\\" + kApp + "\\" + section;
        HKEY key = NULL;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, NULL, REG_OPTION_NON_VOLATILE,
                                 KEY_WRITE, NULL, &key, NULL),
                  ERROR_SUCCESS);
        // With a NULL name just the section key is made. The length comes from bytes, so the data
        // may hold NULs and gets no terminator.
        if (name)
        {
            EXPECT_EQ(RegSetValueEx(key, name, 0, REG_BINARY, (const BYTE*)bytes.data(),
                                    (DWORD)bytes.size()),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    // The raw bytes of a registry value; "<none>" when absent.
    std::string RegGet(const char* section, const char* name)
    {
        std::string path = std::string("SoftWare\\") + kRegKey + "\\" + kApp + "\\" + section;
        HKEY key = NULL;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<none>";
        DWORD size = 0, type = 0;
        // The marker text keeps an absent value apart from a present, empty one. The first query
        // asks for the size alone, the second fills the string.
        std::string out = "<none>";
        if (RegQueryValueEx(key, name, NULL, &type, NULL, &size) == ERROR_SUCCESS)
        {
            out.assign(size, '\0');
            RegQueryValueEx(key, name, NULL, &type, (BYTE*)out.data(), &size);
            EXPECT_EQ(type, REG_BINARY);
        }
        RegCloseKey(key);
        return out;
    }
    static ino_t Inode(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

// Which private store is chosen, and what it holds for [S] K.
enum class Store
{
    Registry,
    PrivateIni,
    None
};
enum class Holds
{
    Value,        // K = "private"
    EmptyValue,   // K present, empty
    KeyAbsent,    // the section exists without K
    SectionAbsent // no section key (registry) or no file (INI)
};
struct MatrixCase
{
    Store store;
    Holds holds;
    bool appHasKey; // the application profile has [S] K = "app"
    // "dflt" doubles as the mark that the default was used, which the checks of the bare and
    // number forms rely on.
    const char* expected;
};
} // namespace

TEST_F(Configure, PrivateFallbackMatrix)
{
    const MatrixCase cases[] = {
        // Registry: an opened section key answers, even without the value.
        {Store::Registry, Holds::Value, true, "private"},
        {Store::Registry, Holds::EmptyValue, true, "dflt"},
        {Store::Registry, Holds::KeyAbsent, true, "dflt"},
        {Store::Registry, Holds::SectionAbsent, true, "app"},
        {Store::Registry, Holds::SectionAbsent, false, "dflt"},
        // Private INI: a listed key answers, even when empty.
        {Store::PrivateIni, Holds::Value, true, "private"},
        {Store::PrivateIni, Holds::EmptyValue, true, "dflt"},
        {Store::PrivateIni, Holds::KeyAbsent, true, "app"},
        {Store::PrivateIni, Holds::KeyAbsent, false, "dflt"},
        {Store::PrivateIni, Holds::SectionAbsent, true, "app"},
        // No private store: the application profile.
        {Store::None, Holds::SectionAbsent, true, "app"},
        {Store::None, Holds::SectionAbsent, false, "dflt"},
    };
    int row = 0;
    for (const MatrixCase& c : cases)
    {
        SCOPED_TRACE("row " + std::to_string(row++));
        // A fresh home for the row: a registry section left by an earlier row would answer in this
        // one, since an opened section hides the application profile.
        TempDir home;
        setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        std::string ini = home.file("app.ini");
        std::string priv = home.file("private.ini");
        WriteFileBytes(ini, c.appHasKey ? "[S]\nK=app\nOTHER=1\n" : "[S]\nOTHER=1\n");
        SetProfileName(ini.c_str());
        SetPrivateRegistryKey(c.store == Store::Registry ? kRegKey : "");
        SetPrivateProfileName(c.store == Store::PrivateIni ? priv.c_str() : "");
        // KeyAbsent stores X instead of K, so that the section key exists without the value asked
        // for.
        if (c.store == Store::Registry && c.holds != Holds::SectionAbsent)
            RegPut("S", c.holds == Holds::KeyAbsent ? "X" : "K",
                   c.holds == Holds::Value ? "private" : "");
        // The texts vary the case of section and key and put a blank before '=', so these rows
        // also cover how names are matched. SectionAbsent leaves the file unmade.
        if (c.store == Store::PrivateIni && c.holds != Holds::SectionAbsent)
            WriteFileBytes(priv, c.holds == Holds::Value        ? "[S]\nk=private\n"
                                 : c.holds == Holds::EmptyValue ? "[s]\nK =\n"
                                                                : "[S]\nX=1\n");

        EXPECT_EQ(ReadPrivateConfigure("S", "K", "dflt"), CString(c.expected));
        // Without a default an empty answer stays empty.
        CString bare = ReadPrivateConfigure("S", "K");
        EXPECT_EQ(bare, CString(strcmp(c.expected, "dflt") == 0 ? "" : c.expected));
        // The number forms take the same text.
        const int n = strcmp(c.expected, "dflt") == 0 ? 42 : 0;
        // Neither "private" nor "app" starts with a digit, so a stored text reads as 0 and FALSE,
        // while 42 and TRUE come from the default.
        EXPECT_EQ(ReadPrivateConfigInt("S", "K", 42, 0, 0), n);
        EXPECT_EQ(ReadPrivateConfigure("S", "K", (BOOL)TRUE), n == 42 ? TRUE : FALSE);
    }
}

TEST_F(Configure, RegistrySectionAnswersOnceWritten)
{
    WriteFileBytes(appIni, "[TESSAM]\nA=fromapp\nB=fromapp\n");
    SetPrivateRegistryKey(kRegKey);
    EXPECT_EQ(GetPrivateRegistryKey(), CString(kRegKey));
    // No section key exists yet, so B comes from the application profile. Writing A creates the
    // key, and from then on B gives its default although the profile still holds it.
    EXPECT_EQ(ReadPrivateConfigure("TESSAM", "B", "d"), CString("fromapp"));
    ASSERT_TRUE(WritePrivateConfigure("TESSAM", "A", "mine"));
    EXPECT_EQ(RegGet("TESSAM", "A"), "mine"); // the characters, no terminator
    EXPECT_EQ(ReadPrivateConfigure("TESSAM", "A", "d"), CString("mine"));
    EXPECT_EQ(ReadPrivateConfigure("TESSAM", "B", "d"), CString("d"));
    EXPECT_EQ(ReadPrivateConfigure("tessam", "a"), CString("mine"));
}

TEST_F(Configure, RegistryTextsAreCutAndTerminated)
{
    SetPrivateRegistryKey(kRegKey);
    // The limit is 4095 characters: one value is far over it, one by a single character. The third
    // needs its explicit length of 5, as the literal alone would end at its NUL.
    RegPut("S", "LONG", std::string(5000, 'x'));
    RegPut("S", "EXACT", std::string(4096, 'y'));
    RegPut("S", "NUL", std::string("ab\0cd", 5));
    EXPECT_EQ(ReadPrivateConfigure("S", "LONG").GetLength(), 4095);
    EXPECT_EQ(ReadPrivateConfigure("S", "EXACT"), CString(std::string(4095, 'y')));
    EXPECT_EQ(ReadPrivateConfigure("S", "NUL"), CString("ab"));
    // A default is cut the same way.
    EXPECT_EQ(ReadPrivateConfigure("S", "MISSING", std::string(5000, 'd').c_str()).GetLength(),
              4095);
}

TEST_F(Configure, RegistryWriteFailureStoresNothing)
{
    // A settings folder that cannot be made: the registry cannot be written.
    std::string blocker = dir.file("blocker");
    WriteFileBytes(blocker, "a file, not a folder");
    // XDG_CONFIG_HOME now names a plain file, so no folder can be made below it. It replaces the
    // folder from SetUp before the registry is first used.
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    SetPrivateRegistryKey(kRegKey);
    std::string before = ReadFileBytes(appIni);
    EXPECT_FALSE(WritePrivateConfigure("S", "K", "v"));
    EXPECT_FALSE(WritePrivateConfigure("S", "K", 5));
    int data = 7;
    EXPECT_FALSE(WritePrivateConfigureStruct("S", "K", &data, sizeof(data)));
    // A failed registry write must not fall through to the application profile.
    EXPECT_EQ(ReadFileBytes(appIni), before);
}

TEST_F(Configure, PrivateIniWritesAndLists)
{
    SetPrivateProfileName(privIni.c_str());
    EXPECT_EQ(GetPrivateProfileName(), CString(privIni.c_str()));
    EXPECT_TRUE(WritePrivateConfigure("HOTKEY", "Lock", "Ctrl+L"));
    EXPECT_TRUE(WritePrivateConfigure("HOTKEY", "Count", -3));
    EXPECT_EQ(ReadPrivateConfigure("HOTKEY", "LOCK"), CString("Ctrl+L"));
    EXPECT_EQ(ReadPrivateConfigInt("HOTKEY", "count", 0, 0, 0), -3);
    EXPECT_EQ(ReadPrivateConfigInt("HOTKEY", "count", 0, 1, 9), 1);
    EXPECT_EQ(ReadFileBytes(appIni), ""); // the application profile is not touched
    // Private writes do not compare: the same value again reports success.
    EXPECT_TRUE(WritePrivateConfigure("HOTKEY", "Lock", "Ctrl+L"));
}

TEST_F(Configure, NoPrivateStoreWritesTheApplicationProfile)
{
    EXPECT_TRUE(WritePrivateConfigure("SYSTEM", "Quote Fresh", 3));
    EXPECT_EQ(ReadConfigInt("SYSTEM", "Quote Fresh", 0, 0, 0), 3);
    EXPECT_EQ(ReadPrivateConfigure("SYSTEM", "Quote Fresh"), CString("3"));
}

TEST_F(Configure, DoubleForms)
{
    struct Case
    {
        double value;
        int decimals;
        const char* stored;
    };
    // A count of zero or less gives six decimals, the default of printf's %f. -0.125 lies nearer
    // to -0.1 than to -0.2. 1e20 needs 21 digits before the point, which the conversion must have
    // room for.
    const Case cases[] = {
        {1.5, 2, "1.50"},
        {1.5, 0, "1.500000"},
        {1.5, -1, "1.500000"},
        {-0.125, 1, "-0.1"},
        {2.675, 2, "2.67"}, // the double below 2.675 rounds down, as printf does
        {1e20, 3, "100000000000000000000.000"},
    };
    SetPrivateProfileName(privIni.c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WritePrivateConfigure("R", "V", c.value, c.decimals));
        EXPECT_EQ(ReadPrivateConfigure("R", "V"), CString(c.stored));
    }
}

TEST_F(Configure, StructuresByStore)
{
    struct Place
    {
        int32_t a, b, c;
    } in{1, -2, 3}, out{};
    // Three 4-byte integers without padding, so the raw byte comparisons and the 24 hex digits
    // below hold.
    static_assert(sizeof(Place) == 12);

    // Registry: only a value of exactly the size counts; otherwise the
    // application profile's structure answers, and data is untouched when
    // neither has it.
    SetPrivateRegistryKey(kRegKey);
    ASSERT_TRUE(WritePrivateConfigureStruct("SYSTEM", "MAINWND", &in, sizeof(in)));
    EXPECT_EQ(RegGet("SYSTEM", "MAINWND"), std::string((const char*)&in, sizeof(in)));
    ASSERT_TRUE(ReadPrivateConfigureStruct("SYSTEM", "MAINWND", &out, sizeof(out)));
    EXPECT_EQ(memcmp(&in, &out, sizeof(in)), 0);

    // 8 bytes are stored where 12 are asked for, so the value is passed over; keep starts at 9 to
    // show that nothing was copied.
    RegPut("SYSTEM", "SHORT", std::string(8, '\x11'));
    Place keep{9, 9, 9};
    EXPECT_FALSE(ReadPrivateConfigureStruct("SYSTEM", "SHORT", &keep, sizeof(keep)));
    EXPECT_EQ(keep.a, 9);
    EXPECT_EQ(keep.c, 9);
    Place fromApp{4, 5, 6};
    ASSERT_TRUE(
        WritePrivateProfileStruct("SYSTEM", "SHORT", &fromApp, sizeof(fromApp), appIni.c_str()));
    ASSERT_TRUE(ReadPrivateConfigureStruct("SYSTEM", "SHORT", &keep, sizeof(keep)));
    EXPECT_EQ(keep.b, 5);

    // Private INI: the INI structure form, with the same fallback.
    SetPrivateRegistryKey("");
    SetPrivateProfileName(privIni.c_str());
    ASSERT_TRUE(WritePrivateConfigureStruct("SYSTEM", "MAINWND", &in, sizeof(in)));
    // The bytes appear in memory order, low byte first: -2 is FEFFFFFF. The search checks these
    // digits only, not what may follow them.
    EXPECT_NE(ReadFileBytes(privIni).find("MAINWND=01000000FEFFFFFF03000000"), std::string::npos);
    out = {};
    ASSERT_TRUE(ReadPrivateConfigureStruct("SYSTEM", "MAINWND", &out, sizeof(out)));
    EXPECT_EQ(out.b, -2);
    // SHORT is not in the private file; the structure written to the application profile earlier
    // answers.
    EXPECT_TRUE(ReadPrivateConfigureStruct("SYSTEM", "SHORT", &out, sizeof(out)));
    EXPECT_EQ(out.a, 4);
    EXPECT_FALSE(ReadPrivateConfigureStruct("SYSTEM", "NONE", &out, sizeof(out)));
}

TEST_F(Configure, IntegerAndBooleanReads)
{
    WriteFileBytes(appIni, "[N]\nthree=3\nbig=99\nseven=7\nzero=0\nword=yes\nneg=-4x\nempty=\n");
    struct IntCase
    {
        const char* key;
        int def, min, max, expected;
    };
    // An empty value counts as missing and gives the default, but a text without digits reads as
    // 0: "word" returns 0, not 8. "-4x" reads as -4, its leading number.
    const IntCase ints[] = {
        {"missing", 5, 10, 20, 5}, // the default is not clamped
        {"empty", 5, 10, 20, 5},   {"three", 5, 10, 20, 10}, {"big", 5, 10, 20, 20},
        {"big", 5, 0, 0, 99},      {"big", 5, 20, 10, 99}, // no range unless min < max
        {"neg", 0, 0, 0, -4},      {"word", 8, 0, 0, 0},
    };
    for (const IntCase& c : ints)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadConfigInt("N", c.key, c.def, c.min, c.max), c.expected);
    }
    struct BoolCase
    {
        const char* key;
        BOOL def, expected;
    };
    // 7 must come back as exactly TRUE, so a nonzero number is turned into TRUE, not passed on.
    // The empty key is tried with both defaults to show that the default is what returns.
    const BoolCase bools[] = {
        {"seven", FALSE, TRUE}, {"zero", TRUE, FALSE},   {"word", TRUE, FALSE},
        {"empty", TRUE, TRUE},  {"empty", FALSE, FALSE}, {"missing", TRUE, TRUE},
    };
    for (const BoolCase& c : bools)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadConfigure("N", c.key, c.def), c.expected);
    }
    EXPECT_EQ(ReadConfigure("N", "three"), CString("3"));
    EXPECT_EQ(ReadConfigure("N", "empty", "d"), CString("d"));
    EXPECT_EQ(ReadConfigure("N", "missing"), CString(""));
}

TEST_F(Configure, WriteConfigureOnlyOnChange)
{
    ASSERT_EQ(WriteConfigure("SYSTEM", "Name", "Value"), 1);
    ino_t first = Inode(appIni);
    // The number must be real before it is compared: two failed lookups would both give 0 and look
    // equal.
    ASSERT_NE(first, 0u);
    EXPECT_EQ(WriteConfigure("SYSTEM", "Name", "Value"), 0);
    EXPECT_EQ(Inode(appIni), first) << "an unchanged value does not touch the file";
    EXPECT_EQ(WriteConfigure("SYSTEM", "Name", "value"), 1); // case counts
    EXPECT_EQ(ReadConfigure("SYSTEM", "Name"), CString("value"));
    EXPECT_EQ(WriteConfigure("SYSTEM", "Count", 12), 1);
    EXPECT_EQ(WriteConfigure("SYSTEM", "Count", 12), 0);
    EXPECT_EQ(ReadConfigInt("SYSTEM", "Count", 0, 0, 0), 12);
}

TEST_F(Configure, WriteConfigureReportsAFailedWrite)
{
    std::string nowhere = dir.file("missing-folder/app.ini");
    SetProfileName(nowhere.c_str());
    // 0 stands for a failed write as well as for an unchanged value, so a caller cannot tell the
    // two apart by the result.
    EXPECT_EQ(WriteConfigure("SYSTEM", "Name", "Value"), 0);
    EXPECT_EQ(WriteConfigure("SYSTEM", "Count", 1), 0);
    EXPECT_EQ(ReadConfigure("SYSTEM", "Name"), CString(""));
}

TEST_F(Configure, ProfileNameAndPaths)
{
    // The folder of the help file named in SetUp, which bare names are expected to get.
    const std::string folder = dir.path() + "/";
    // A bare name lives in the program folder, a path is kept.
    SetProfileName("Brindlecove.INI");
    EXPECT_EQ(std::string(AfxGetAppInfo()->m_pszProfileName), folder + "Brindlecove.INI");
    SetProfileName("/elsewhere/x.ini");
    EXPECT_STREQ(AfxGetAppInfo()->m_pszProfileName, "/elsewhere/x.ini");
    // Too long or empty: refused, the profile stays.
    SetProfileName(std::string(256, 'n').c_str());
    EXPECT_STREQ(AfxGetAppInfo()->m_pszProfileName, "/elsewhere/x.ini");
    SetProfileName("");
    EXPECT_STREQ(AfxGetAppInfo()->m_pszProfileName, "/elsewhere/x.ini");
    // 255 characters are still taken, one fewer than the refused name, and the folder is added on
    // top without a cut.
    SetProfileName(std::string(255, 'n').c_str());
    EXPECT_EQ(std::string(AfxGetAppInfo()->m_pszProfileName), folder + std::string(255, 'n'));

    char name[MAX_PATH] = "tessam.ini";
    EXPECT_EQ(GetFilePath(name), name);
    EXPECT_EQ(std::string(name), folder + "tessam.ini");
    strcpy(name, "sub\\a.ini");
    EXPECT_STREQ(GetFilePath(name), "sub\\a.ini");
    // A GBK character whose trail byte is '\' is no separator.
    strcpy(name, "\x81\x5c.ini");
    // Read byte by byte, 5c would look like a path separator and the name would be kept without
    // its folder.
    EXPECT_EQ(std::string(GetFilePath(name)), folder + "\x81\x5c.ini");
    // Bounded: a buffer too small for the full path keeps the name.
    char small[12] = "tessam.ini";
    // The name and its NUL take 11 of the 12 bytes, so no folder fits in front.
    EXPECT_STREQ(GetFilePath(small, sizeof(small)), "tessam.ini");

    // The first path is kept up to its last separator, '/' or '\', and the second name is put
    // behind it. NULL or a name without a separator gives the program folder instead.
    EXPECT_EQ(GetDefaultOpenPath("/data/x/file.txt", "out.dbf"), CString("/data/x/out.dbf"));
    EXPECT_EQ(GetDefaultOpenPath("C:\\dir\\a.txt", "b"), CString("C:\\dir\\b"));
    EXPECT_EQ(GetDefaultOpenPath(NULL, "b"), CString((folder + "b").c_str()));
    EXPECT_EQ(GetDefaultOpenPath("plain", "b"), CString((folder + "b").c_str()));
}

namespace
{
// The framework's window text members, as the window forms use them.
struct FakeWnd
{
    CString text;
    // The window forms accept this class although it has no base class, so they need nothing but
    // these two members, and no real window has to exist.
    void SetWindowText(const char* s) { text = s; }
    void GetWindowText(CString& s) const { s = text; }
};
} // namespace

TEST_F(Configure, WindowForms)
{
    WriteFileBytes(appIni, "[W]\nname=abc\nnum=0012\n");
    FakeWnd w;
    ReadConfigure("W", "name", &w, "d");
    EXPECT_EQ(w.text, CString("abc"));
    ReadConfigure("W", "missing", &w, "d");
    EXPECT_EQ(w.text, CString("d"));
    // With an int default the value is read as a number and written out again, so 0012 loses its
    // zeros.
    ReadConfigure("W", "num", &w, 5);
    EXPECT_EQ(w.text, CString("12"));
    ReadConfigure("W", "missing", &w, 5);
    EXPECT_EQ(w.text, CString("5"));
    // The window's text is the value to store; the second call finds it unchanged and returns 0.
    w.text = "new";
    EXPECT_EQ(WriteConfigure("W", "name", &w), 1);
    EXPECT_EQ(WriteConfigure("W", "name", &w), 0);
    EXPECT_EQ(ReadConfigure("W", "name"), CString("new"));
}
