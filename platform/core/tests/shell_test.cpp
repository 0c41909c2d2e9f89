/*
 * Checks how opening a document, running a command line and showing help turn into argument
 * vectors, and how HKEY_CLASSES_ROOT answers from the desktop's default browser. The fixture puts
 * a recorder in place of the program starter, so its tests compare vectors without running
 * anything and choose the errno that the start reports. Records pile up until a test clears them.
 * Only the last test goes without the fixture and starts a real process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/ClassesRoot.h"
#include "platform/core/Shell.h"
#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Records what would be started; answers with a chosen errno.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback holds the fixture's address, so TearDown has to take it out before the
        // fixture is destroyed.
        SetShellStarter(
            [this](const std::vector<std::string>& argv)
            {
                started.push_back(argv);
                return answer;
            });
    }
    void TearDown() override { SetShellStarter(nullptr); }
    // Resolves links, so expected paths still match when the temporary folder lies behind one. A
    // path that does not exist gives "".
    static std::string Real(const std::string& p)
    {
        char buf[4096];
        return realpath(p.c_str(), buf) ? buf : "";
    }
    // The path of the running test program, resolved in the same way so that it can be compared
    // with what is started.
    static std::string Self()
    {
        char buf[4096];
        DWORD n = GetModuleFileName(nullptr, buf, sizeof buf);
        return Real(std::string(buf, n));
    }
    std::vector<std::vector<std::string>> started;
    // What the recorder returns as the outcome of a start: 0 for success, otherwise an errno
    // value.
    int answer = 0;
    TempDir dir;
};

using Argv = std::vector<std::string>;

// ShellExecute returns a plain number dressed as a handle; values above 32 mean success.
INT_PTR Code(HINSTANCE h)
{
    return (INT_PTR)h;
}

// Sets environment variables for one scope.
class Env
{
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = getenv(name);
        // Copied before setenv runs, which may invalidate the old pointer.
        m_saved.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value.c_str(), 1);
    }
    ~Env()
    {
        // Undone last to first, so a name set twice ends with the value it had before the first
        // Set.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
    }

private:
    struct Saved
    {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> m_saved;
};
} // namespace

TEST_F(ShellTest, OpensOnlyWebAddressesAndLocalFiles)
{
    WriteFileBytes(dir.file("ReadMe.CHM"), "help");
    // A file whose name looks like an option; it must reach the opener as a full path.
    WriteFileBytes(dir.file("-rf"), "x");
    std::string file = Real(dir.file("ReadMe.CHM"));
    struct Case
    {
        // The verb is matched without regard to case, and null counts as open. Web addresses pass
        // through unchanged, local names are resolved to full paths, and other schemes or an
        // address with a line break start nothing. A missing file gives SE_ERR_FNF, while the
        // drive path gives SE_ERR_PNF.
        const char* verb;
        std::string target;
        const char* folder;
        INT_PTR result;
        Argv argv; // empty: nothing started
    } cases[] = {
        {"open",
         "http://example.com/a?b=1&c=2",
         nullptr,
         42,
         {"xdg-open", "http://example.com/a?b=1&c=2"}},
        {nullptr, "HTTPS://example.com/", nullptr, 42, {"xdg-open", "HTTPS://example.com/"}},
        {"OPEN", dir.path() + "\\ReadMe.CHM", nullptr, 42, {"xdg-open", file}},
        {"open", "ReadMe.CHM", dir.path().c_str(), 42, {"xdg-open", file}},
        {"open",
         "-rf",
         dir.path().c_str(),
         42,
         {"xdg-open", Real(dir.file("-rf"))}}, // never an option
        {"open", "mailto:someone@example.com", nullptr, SE_ERR_NOASSOC, {}},
        {"open", "file:///etc/passwd", nullptr, SE_ERR_NOASSOC, {}},
        {"open", "javascript:alert(1)", nullptr, SE_ERR_NOASSOC, {}},
        {"open", "ftp://example.com/x", nullptr, SE_ERR_NOASSOC, {}},
        {"open", "smb://host/share", nullptr, SE_ERR_NOASSOC, {}},
        {"open", "http://example.com/\nrm -rf", nullptr, SE_ERR_NOASSOC, {}},
        {"print", file, nullptr, SE_ERR_NOASSOC, {}},
        {"open", dir.file("missing.htm"), nullptr, SE_ERR_FNF, {}},
        {"open", "C:\\Program Files\\x.exe", nullptr, SE_ERR_PNF, {}},
        {"open", "", nullptr, SE_ERR_FNF, {}},
    };
    for (const Case& c : cases)
    {
        // Without this the records of earlier cases would be compared too.
        started.clear();
        EXPECT_EQ(Code(ShellExecute(nullptr, c.verb, c.target.c_str(), nullptr, c.folder, SW_SHOW)),
                  c.result)
            << c.target;
        if (c.argv.empty())
            EXPECT_TRUE(started.empty()) << c.target;
        else
            EXPECT_EQ(started, std::vector<Argv>{c.argv}) << c.target;
    }
    // Stands outside the table because a std::string cannot hold a null target.
    EXPECT_EQ(Code(ShellExecute(nullptr, "open", nullptr, nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);

    // The opener missing or failing is a failure, not a success.
    answer = ENOENT;
    EXPECT_EQ(Code(ShellExecute(nullptr, "open", "http://example.com/", nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    answer = EACCES;
    EXPECT_EQ(Code(ShellExecute(nullptr, "open", "http://example.com/", nullptr, nullptr, SW_SHOW)),
              SE_ERR_ACCESSDENIED);
}

TEST_F(ShellTest, TheOwnExecutableStartsDirectlyWithItsParameters)
{
    std::string self = Self();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(
        Code(ShellExecute(nullptr, "open", self.c_str(), "-a \"b c\"", nullptr, SW_SHOWNORMAL)),
        42);
    // The parameters are split like a command line: the quotes keep "b c" together as one argument
    // and are dropped.
    EXPECT_EQ(started, (std::vector<Argv>{{self, "-a", "b c"}}));
    // A copy elsewhere is only a file.
    started.clear();
    WriteFileBytes(dir.file("copy"), "x");
    // The execute bit alone must not make the file a program to run. It goes to the opener, and
    // the "-a" is left out.
    chmod(dir.file("copy").c_str(), 0755);
    EXPECT_EQ(Code(ShellExecute(nullptr, "open", dir.file("copy").c_str(), "-a", nullptr, SW_SHOW)),
              42);
    EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", Real(dir.file("copy"))}}));
}

TEST_F(ShellTest, CommandLinesSplitAsWin32Splits)
{
    struct Case
    {
        const char* line;
        Argv argv;
    } cases[] = {
        {"\"C:\\Program Files\\b.exe\" http://x/a b",
         {"C:\\Program Files\\b.exe", "http://x/a", "b"}},
        {"prog a\\b \"c d\" e\"f g\"h", {"prog", "a\\b", "c d", "ef gh"}},
        {"prog \\\"x\\\" \"a\"\"b\"", {"prog", "\"x\"", "a\"b"}},
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},
        {"  prog\t \"\"  ", {"prog", ""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.argv) << c.line;
    EXPECT_EQ(SplitCommandLine("\"a b\" c", false), (Argv{"a b", "c"}));

    // WinExec reports success with a number above 31 and failure with a smaller one, such as 0 for
    // the empty line or the error code below.
    EXPECT_EQ(WinExec("\"/opt/web/browser\" http://example.com/x y", SW_SHOW), 33u);
    EXPECT_EQ(started, (std::vector<Argv>{{"/opt/web/browser", "http://example.com/x", "y"}}));
    EXPECT_EQ(WinExec("", SW_SHOW), 0u);
    answer = ENOENT;
    EXPECT_EQ(WinExec("nothing-here", SW_SHOW), (UINT)ERROR_FILE_NOT_FOUND);
}

TEST_F(ShellTest, HtmlHelpOpensTheHelpFile)
{
    WriteFileBytes(dir.file("ReadMe.CHM"), "help");
    std::string win = dir.path() + "\\ReadMe.CHM";
    // The result is null even on success, so the last error is what tells the outcomes apart.
    EXPECT_EQ(HtmlHelp(nullptr, win.c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // The topic after "::" is cut off, so the same file is opened as without it.
    EXPECT_EQ(HtmlHelp(nullptr, (win + "::/intro.htm").c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
    EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", Real(dir.file("ReadMe.CHM"))},
                                          {"xdg-open", Real(dir.file("ReadMe.CHM"))}}));
    started.clear();
    HtmlHelp(nullptr, dir.file("none.chm").c_str(), HH_DISPLAY_TOPIC, 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // The folder exists but is no help file, and it gets the same error as a missing one.
    HtmlHelp(nullptr, dir.path().c_str(), HH_DISPLAY_TOPIC, 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    HtmlHelp(nullptr, win.c_str(), 0x000F, 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(started.empty());
}

TEST_F(ShellTest, ClassesRootAnswersFromTheDefaultBrowser)
{
    Env env;
    // All four search places lie in the temporary folder, so the settings of the machine running
    // the test cannot answer instead.
    env.Set("XDG_CONFIG_HOME", dir.file("config"));
    env.Set("XDG_CONFIG_DIRS", dir.file("etc"));
    env.Set("XDG_DATA_HOME", dir.file("data"));
    env.Set("XDG_DATA_DIRS", dir.file("share"));
    // Reads a key's default value and returns the first failing code, leaving the output alone in
    // that case. The reported size must count the terminating zero.
    auto queryDefault = [](const char* key, std::string* out)
    {
        HKEY k;
        LONG r = RegOpenKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, &k);
        if (r != ERROR_SUCCESS)
            return r;
        char buf[260];
        DWORD size = sizeof buf, type = 0;
        r = RegQueryValueEx(k, nullptr, nullptr, &type, (LPBYTE)buf, &size);
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
        if (r == ERROR_SUCCESS)
        {
            EXPECT_EQ(type, REG_SZ);
            EXPECT_EQ(size, strlen(buf) + 1);
            *out = buf;
        }
        return r;
    };
    std::string value;
    EXPECT_EQ(queryDefault(".htm", &value), ERROR_FILE_NOT_FOUND); // no browser set up

    ASSERT_TRUE(CreateFolderPath(dir.file("bin"), false));
    // The blank in the name shows whether the path stays quoted all the way through.
    std::string browser = dir.file("bin") + "/web browser";
    WriteFileBytes(browser, "#!/bin/true\n");
    chmod(browser.c_str(), 0755);
    ASSERT_TRUE(CreateFolderPath(dir.file("config"), false));
    ASSERT_TRUE(CreateFolderPath(dir.file("share/applications"), false));
    // The entry under Added Associations is not a default and must be passed over. Of the two
    // defaults the first has no desktop file, so the second one counts.
    WriteFileBytes(dir.file("config/mimeapps.list"),
                   "[Added Associations]\nx-scheme-handler/http=other.desktop;\n"
                   "[Default Applications]\nx-scheme-handler/http=missing.desktop;web.desktop;\n");
    WriteFileBytes(dir.file("share/applications/web.desktop"),
                   "[Desktop Entry]\nName=Web\nExec=\"" + browser +
                       "\" %u\n[Desktop Action new]\nExec=x\n");
    // The quotes and the %u are gone, and the Exec line of the later action group has not replaced
    // the first.
    EXPECT_EQ(DefaultBrowserProgram(), browser);

    ASSERT_EQ(queryDefault(".htm", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "htmlfile");
    // The class name found under .htm leads on to the command, and key names match in any case.
    ASSERT_EQ(queryDefault("HTMLFILE\\shell\\open\\command", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "\"" + browser + "\" \"%1\"");
    EXPECT_EQ(queryDefault(".exe", &value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(queryDefault("htmlfile\\shell\\edit\\command", &value), ERROR_FILE_NOT_FOUND);

    // The hyperlink's fallback: the command cut before "\"%1", a blank and
    // the target, started as an argument vector.
    std::string cmd = value.substr(0, value.find("\"%1")) + " " + "http://example.com/page";
    // The two failed queries left the value as it was, so the command was still there to cut. It
    // now holds the quoted path, two blanks and the address, which split into two arguments.
    EXPECT_GT(WinExec(cmd.c_str(), SW_SHOW), 31u);
    EXPECT_EQ(started, (std::vector<Argv>{{browser, "http://example.com/page"}}));

    // Sizes, a named value, a bad handle.
    HKEY k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".htm", 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
    char small[4];
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(k, nullptr, nullptr, nullptr, (LPBYTE)small, &size), ERROR_MORE_DATA);
    // "htmlfile" has 8 characters and its zero makes 9, so the 4-byte buffer was too small and the
    // needed size is reported.
    EXPECT_EQ(size, 9u);
    size = 0;
    // With a null buffer the call only asks for the size, and the empty name means the default
    // value just as null does.
    EXPECT_EQ(RegQueryValueEx(k, "", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(RegQueryValueEx(k, "Content Type", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);

    // text/html serves when no http handler is named.
    WriteFileBytes(dir.file("config/mimeapps.list"),
                   "[Default Applications]\ntext/html=web.desktop\n");
    // The list was rewritten between two calls, so the answer has to come from the files as they
    // are now.
    EXPECT_EQ(DefaultBrowserProgram(), browser);
    chmod(browser.c_str(), 0644); // not runnable: no browser
    EXPECT_EQ(DefaultBrowserProgram(), "");
}

TEST(ShellStart, StartsAProgramDetachedFromAnArgumentVector)
{
    TempDir dir;
    // A shell would break this name at the semicolon and the blanks. Passed as one argument, it
    // must appear as one file with exactly this name.
    std::string marker = dir.file("started; rm -rf x");
    ASSERT_EQ(StartDetached({"touch", marker}), 0);
    // The program runs on its own; wait for its mark, within bounds.
    for (int i = 0; i < 500 && access(marker.c_str(), F_OK) != 0; ++i)
        usleep(10000);
    // The loop above gives up after 500 waits of 10 ms, about 5 seconds.
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    // The failed start is reported to the caller at once, for a bare name as well as for a full
    // path.
    EXPECT_EQ(StartDetached({"no-such-program-anywhere"}), ENOENT);
    EXPECT_EQ(StartDetached({dir.file("missing")}), ENOENT);
    EXPECT_EQ(StartDetached({}), EINVAL);
}
