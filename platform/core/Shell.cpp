/*
 * Starts programs from argument vectors and maps the outcome to Win32 result codes. ShellExecute,
 * WinExec and HtmlHelp each check their input, build a vector and pass it to Start, which calls
 * the installed starter or, without one, StartDetached. StartDetached forks twice and learns
 * through a pipe whether exec worked, so callers get a real errno without waiting for the program
 * to end. The starter is the only state shared between calls, and a mutex guards it.
 */
#include "platform/core/Shell.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/File.h"
#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

extern char** environ;

namespace
{
// The lock and the starter are function statics, built on first use, so a call made during static
// initialisation finds them ready.
std::mutex& StarterLock()
{
    static std::mutex m;
    return m;
}

ShellStarter& Starter()
{
    static ShellStarter s;
    return s;
}

// The starter is copied under the lock and called outside it, so a slow starter blocks nobody and
// one that calls SetShellStarter does not deadlock.
int Start(const std::vector<std::string>& argv)
{
    ShellStarter s;
    {
        std::lock_guard<std::mutex> g(StarterLock());
        s = Starter();
    }
    return s ? s(argv) : StartDetached(argv);
}

// The program's file: an absolute or relative path as given, else the
// first executable of that name along PATH.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With <=, a start equal to the size still runs once; that last piece is empty and is skipped
    // below.
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Empty and relative PATH entries are passed over, so the current directory is not
        // searched through them.
        if (!dir.empty() && dir[0] == '/')
        {
            std::string full = dir + "/" + name;
            struct stat st;
            if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(full.c_str(), X_OK) == 0)
                return full;
        }
        start = end + 1;
    }
    return std::string();
}

bool StartsWithNoCase(const char* s, const char* prefix)
{
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

// The program's own file (where it was started from, even after the
// updater moved the running file aside).
std::string SelfPath()
{
    char buf[PATH_MAX + 1];
    DWORD n = GetModuleFileName(nullptr, buf, sizeof buf);
    // A result that fills the buffer counts as cut off and gives an empty string instead of a
    // wrong path.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Resolves symbolic links and "..". On failure the result is empty and errno still holds the
// reason, which ShellExecute reads.
std::string RealPath(const std::string& p)
{
    char buf[PATH_MAX + 1];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

HINSTANCE Result(int code)
{
    return (HINSTANCE)(INT_PTR)code;
}
} // namespace

int StartDetached(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    std::string program = FindProgram(argv[0]);
    if (program.empty())
        return ENOENT;
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the fork; execve takes char* but
    // does not change them.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int report[2];
    // Close-on-exec makes a successful execve close the write end, which the parent sees as end of
    // file.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    pid_t child = ::fork();
    if (child < 0)
    {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (child == 0)
    {
        // The middle process exits at once, so the started program is
        // nobody's child to wait for.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        ::close(report[0]);
        ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
        ::execve(program.c_str(), args.data(), environ);
        // Reached only when execve failed. The pipe is still writable here because close_range
        // merely marked the descriptors from 3 up close-on-exec; closing them at once would have
        // lost this report.
        int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    // Reaps the middle process, so no zombie is left behind.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // The pipe closes on a successful exec; an exec failure sends its errno.
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR)
    {
    }
    ::close(report[0]);
    // A full int means exec failed. Otherwise the exit status decides: the middle process exits
    // with 1 when its own fork failed, and nothing was written to the pipe then.
    if (n == (ssize_t)sizeof err)
        return err ? err : EIO;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return EAGAIN;
    return 0;
}

void SetShellStarter(ShellStarter starter)
{
    std::lock_guard<std::mutex> g(StarterLock());
    Starter() = std::move(starter);
}

std::vector<std::string> SplitCommandLine(const char* line, bool firstIsProgram)
{
    std::vector<std::string> out;
    if (!line)
        return out;
    const char* p = line;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*p))
        ++p;
    // Backslashes are plain characters in the program name, so a quoted folder path ending in one
    // still closes at its quote. Text directly after the closing quote starts the next argument.
    if (firstIsProgram && *p)
    {
        std::string prog;
        if (*p == '"')
        {
            ++p;
            while (*p && *p != '"')
                prog += *p++;
            if (*p == '"')
                ++p;
        }
        else
            while (*p && !blank(*p))
                prog += *p++;
        out.push_back(prog);
    }
    while (true)
    {
        while (blank(*p))
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || !blank(*p)))
        {
            if (*p == '\\')
            {
                // The run is counted first because its meaning depends on what follows. Three
                // backslashes and a quote give one backslash and a literal quote; two give one
                // backslash and leave the quote for the next round, where it toggles grouping.
                size_t n = 0;
                while (*p == '\\')
                    ++n, ++p;
                if (*p == '"')
                {
                    arg.append(n / 2, '\\');
                    if (n % 2)
                    {
                        arg += '"';
                        ++p;
                    }
                }
                else
                    arg.append(n, '\\');
            }
            else if (*p == '"')
            {
                // Grouping stays on after a doubled quote, so "a""b" yields a"b as one argument.
                if (quoted && p[1] == '"')
                {
                    arg += '"';
                    p += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++p;
                }
            }
            else
                arg += *p++;
        }
        // Pushed even when empty, so a bare "" counts as an argument. An unclosed quote runs to
        // the end of the line.
        out.push_back(arg);
    }
    return out;
}

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT)
{
    if (verb && *verb && strcasecmp(verb, "open") != 0)
        return Result(SE_ERR_NOASSOC);
    if (!file || !*file)
        return Result(SE_ERR_FNF);
    std::vector<std::string> argv;
    if (StartsWithNoCase(file, "http://") || StartsWithNoCase(file, "https://"))
    {
        for (const char* c = file; *c; ++c)
            if ((unsigned char)*c < 0x20 || *c == 0x7F)
                return Result(SE_ERR_NOASSOC); // no line breaks or controls in an address
        argv = {"xdg-open", file};
    }
    else
    {
        // Another scheme ("mailto:", "file:", ...) is refused; a single
        // letter before ':' is a drive and stays a (missing) path.
        const char* colon = strchr(file, ':');
        // "mailto:x" has six characters before the colon and is tested as a scheme; "C:\x" has one
        // and is not. A slash before the colon also rules a scheme out, so "dir/a:b" remains a
        // path.
        if (colon && colon - file > 1)
        {
            bool scheme = true;
            for (const char* c = file; c < colon; ++c)
                if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                      (*c >= '0' && *c <= '9') || *c == '+' || *c == '-' || *c == '.'))
                    scheme = false;
            if (scheme)
                return Result(SE_ERR_NOASSOC);
        }
        std::string path = NativePath(file);
        if (path[0] != '/' && folder && *folder)
            path = NativePath(folder) + "/" + path;
        std::string real = RealPath(path);
        // errno is tested first, before GetFileAttributes can change it. For "/a/b/x" the folder
        // "/a/b/" is then looked up: if it is missing the result is SE_ERR_PNF, otherwise
        // SE_ERR_FNF.
        if (real.empty())
            return Result(errno == ENOENT &&
                                  GetFileAttributes(path.substr(0, path.rfind('/') + 1).c_str()) ==
                                      INVALID_FILE_ATTRIBUTES
                              ? SE_ERR_PNF
                              : SE_ERR_FNF);
        // Both sides are fully resolved, so a symbolic link to the executable matches too. real is
        // not empty here, so a failed SelfPath cannot match.
        if (real == RealPath(SelfPath()))
        {
            // parameters holds no program name, hence false; the executable's path is put in front
            // as argv[0].
            argv = SplitCommandLine(parameters, false);
            argv.insert(argv.begin(), real);
        }
        else
            argv = {"xdg-open", real}; // absolute: never taken for an option
    }
    int err = Start(argv);
    if (err == 0)
        return Result(42);
    return Result(err == ENOENT ? SE_ERR_FNF : err == ENOMEM ? SE_ERR_OOM : SE_ERR_ACCESSDENIED);
}

UINT WinExec(LPCSTR commandLine, UINT)
{
    std::vector<std::string> argv = SplitCommandLine(commandLine);
    if (argv.empty() || argv[0].empty())
        return 0;
    // Only the program name is converted; the arguments pass through as split.
    std::string program = NativePath(argv[0].c_str());
    argv[0] = program;
    int err = Start(argv);
    if (err == 0)
        return 33;
    return err == ENOENT ? (UINT)ERROR_FILE_NOT_FOUND : (UINT)ERROR_ACCESS_DENIED;
}

HWND HtmlHelp(HWND, LPCSTR file, UINT command, DWORD_PTR)
{
    if (command != HH_DISPLAY_TOPIC)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string path = file ? NativePath(file) : std::string();
    // A topic after "::" names a page inside the file; the file is opened.
    size_t topic = path.find("::");
    // "help.chm::/page.htm" is cut to "help.chm".
    if (topic != std::string::npos)
        path.resize(topic);
    std::string real = path.empty() ? std::string() : RealPath(path);
    struct stat st;
    // A folder is refused here, whereas ShellExecute hands an existing folder to the opener.
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    int err = Start({"xdg-open", real});
    SetLastError(err == 0        ? ERROR_SUCCESS
                 : err == ENOENT ? ERROR_FILE_NOT_FOUND
                                 : ERROR_ACCESS_DENIED);
    return nullptr;
}
