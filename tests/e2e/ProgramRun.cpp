/*
 * Runs the exchange and the program as child processes inside one temporary folder and cleans up
 * after them. Spawn() starts both and WaitPid() polls and reaps them; a pid member above 0 marks a
 * child not yet reaped and returns to -1 afterwards. StartExchange() must come before
 * StartProgram(), because the trading port it reads from the exchange's log goes into the
 * program's profile. StartProgram() can be called again after the program has ended, in the same
 * folder.
 */
#include "tests/e2e/ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/ui/AutomationChannel.h"

extern char** environ;

namespace
{
// Reads the whole file and keeps its last limit bytes. A file that can't be opened gives "".
std::string ReadTail(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return s.size() > limit ? s.substr(s.size() - limit) : s;
}

// The target gets mode 0700 so that a copied executable can be run. An empty source fails as well,
// since inserting no characters sets the stream's fail bit.
bool CopyFile(const std::string& from, const std::string& to, std::string* error)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out)
    {
        *error = "cannot copy " + from + " to " + to;
        return false;
    }
    out << in.rdbuf();
    out.close();
    if (!out || chmod(to.c_str(), 0700) != 0)
    {
        *error = "cannot write " + to;
        return false;
    }
    return true;
}
} // namespace

CProgramRun::CProgramRun()
{
    // mkdtemp() writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/brindle-e2e-XXXXXX";
    if (mkdtemp(tmpl))
        m_folder = tmpl;
    m_programFolder = m_folder + "/Brindlecove";
    mkdir(m_programFolder.c_str(), 0700);
    mkdir((m_folder + "/config").c_str(), 0700);
    mkdir((m_folder + "/private").c_str(), 0700);
    m_socket = m_folder + "/private/ui.sock";
}

CProgramRun::~CProgramRun()
{
    // Both processes end before the folder goes, as their logs and the socket lie in it. Setting
    // BRINDLE_E2E_KEEP to any value keeps the folder for a look afterwards.
    KillProgram();
    StopExchange();
    if (!m_folder.empty() && !getenv("BRINDLE_E2E_KEEP"))
        (void)!system(("rm -rf '" + m_folder + "'").c_str());
}

pid_t CProgramRun::Spawn(const std::vector<std::string>& args, const std::string& log,
                         const std::vector<std::string>& env)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
    {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared up to and including the "=": an inherited QT_QPA_PLATFORM=xcb gives
        // way to QT_QPA_PLATFORM=offscreen, while a longer name with the same beginning stays.
        for (const std::string& o : env)
            replaced |= entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!replaced)
            entries.push_back(entry);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    // These arrays point into the strings of entries and argsCopy, which must not change from here
    // on. They are built before fork() so that the child has only system calls left to make.
    std::vector<char*> envp, argv;
    for (auto& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // O_APPEND keeps the output of earlier runs in the same log. O_CLOEXEC closes this descriptor
    // at exec, but the copies dup2() makes as 1 and 2 stay open.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0)
        return -1;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
    {
        // A test that dies leaves no program running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl() took effect, no signal would come; a changed parent
        // pid shows that case.
        if (getppid() != parent)
            _exit(127);
        dup2(out, 1);
        dup2(out, 2);
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        execve(argv[0], argv.data(), envp.data());
        // A failed exec still gives the caller a valid pid and shows up later as exit status 127.
        _exit(127);
    }
    close(out);
    return pid;
}

// Returns true once the child is gone, and reaps it. A limit of 0 makes it a single check that
// doesn't block. The pid must not be used afterwards, so callers reset their member.
bool CProgramRun::WaitPid(pid_t pid, int timeoutMs, int* status)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid)
        {
            // An exit with 3 gives 3, an end by SIGTERM gives -1.
            if (status)
                *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            return true;
        }
        // waitpid() fails when there is no such child to wait for; that counts as ended, with
        // status unknown.
        if (r < 0 && errno != EINTR)
        {
            if (status)
                *status = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool CProgramRun::StartExchange(int tickMs, const std::string& fault, std::string* error,
                                const std::vector<std::string>& more)
{
    StopExchange();
    std::string log = m_folder + "/exchange.log";
    // A listening line left from an earlier exchange would match below at once and give its old
    // ports.
    truncate(log.c_str(), 0);
    std::vector<std::string> args = {BRINDLE_SIM_EXE, "--port", "0", "--http-port", "0", "--data",
                                     BRINDLE_SIM_DATA, "--tick", std::to_string(tickMs)};
    if (!fault.empty())
    {
        args.push_back("--fault");
        args.push_back(fault);
    }
    args.insert(args.end(), more.begin(), more.end());
    m_exchange = Spawn(args, log, {});
    if (m_exchange < 0)
    {
        *error = "cannot start " + std::string(BRINDLE_SIM_EXE);
        return false;
    }
    // The exchange prints its two ports once it listens.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end)
    {
        std::string text = ReadTail(log, 4096);
        if (sscanf(text.c_str(), "brindle-sim listening on 127.0.0.1:%d (trading) and 127.0.0.1:%d", &m_tradingPort,
                   &m_webPort) == 2)
            return true;
        int status = 0;
        // Notices an exchange that died at start right away instead of after the full 15 seconds.
        if (WaitPid(m_exchange, 0, &status))
        {
            m_exchange = -1;
            *error = "the exchange ended at start: " + text;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = "the exchange did not start listening: " + ReadTail(log, 2048);
    // The process is still recorded in m_exchange here, so StopExchange() ends it later.
    return false;
}

void CProgramRun::StopExchange()
{
    // The guard matters: kill() with 0 or -1 would signal a whole group of processes or more.
    if (m_exchange <= 0)
        return;
    kill(m_exchange, SIGTERM);
    if (!WaitPid(m_exchange, 5000, nullptr))
    {
        kill(m_exchange, SIGKILL);
        WaitPid(m_exchange, 5000, nullptr);
    }
    m_exchange = -1;
}

bool CProgramRun::StartProgram(const std::string& systemLines, std::string* error,
                               const std::vector<std::string>& extraEnv)
{
    // ProgramRunning() also reaps a program that has ended, which is what allows a second start.
    if (ProgramRunning())
    {
        *error = "the program runs already";
        return false;
    }
    ++m_runs;
    // The program loads the voucher library and the voucher template from
    // its own folder.
    if (!CopyFile(BRINDLE_PROGRAM_EXE, m_programFolder + "/Brindlecove", error) ||
        !CopyFile(BRINDLE_VOUCHER_LIBRARY, m_programFolder + "/libviduz.so", error) ||
        !CopyFile(BRINDLE_VOUCHER_TEMPLATE, m_programFolder + "/EntrustViduz.DLL", error))
        return false;
    std::string address = "127.0.0.1@" + std::to_string(m_tradingPort) + "/TCP";
    // The profile is GBK text, as the program reads it (and as this file's
    // literals are in the binary).
    std::string ini = "[SERVER]\nSERVER1=" + std::string("本地交易中心") + "," + address + "\nLASTADDR=" + address +
                      "\n[SYSTEM]\nUseRegistryProfile=0\nWorkingDirectory=" + m_programFolder + "\n" + systemLines;
    std::ofstream out(m_programFolder + "/Brindlecove.INI", std::ios::binary | std::ios::trunc);
    out << ini;
    out.close();
    if (!out)
    {
        *error = "cannot write the profile";
        return false;
    }
    // A platform set by the caller's environment is kept, for instance to watch the run; unset or
    // empty means no display is needed.
    const char* platform = getenv("QT_QPA_PLATFORM");
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + m_folder + "/config",
        std::string(CAutomationChannel::kEnvironment) + "=" + m_socket,
        std::string("QT_QPA_PLATFORM=") + (platform && *platform ? platform : "offscreen"),
    };
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    m_program = Spawn({m_programFolder + "/Brindlecove"}, m_folder + "/program.log", env);
    if (m_program < 0)
    {
        *error = "cannot start the program";
        return false;
    }
    // True means only that the process was created. Whether it came up shows when the client
    // connects to the socket.
    return true;
}

// With no program recorded it returns true at once with status -1. After a timeout the program
// stays recorded, so KillProgram() can still end it.
bool CProgramRun::WaitProgramExit(int timeoutMs, int* status)
{
    if (m_program <= 0)
    {
        *status = -1;
        return true;
    }
    if (!WaitPid(m_program, timeoutMs, status))
        return false;
    m_program = -1;
    return true;
}

bool CProgramRun::ProgramRunning()
{
    if (m_program <= 0)
        return false;
    int status = 0;
    if (WaitPid(m_program, 0, &status))
    {
        m_program = -1;
        return false;
    }
    return true;
}

void CProgramRun::KillProgram()
{
    if (m_program <= 0)
        return;
    // SIGTERM leaves the program five seconds to end by itself before SIGKILL, and the second wait
    // reaps it.
    kill(m_program, SIGTERM);
    if (!WaitPid(m_program, 5000, nullptr))
    {
        kill(m_program, SIGKILL);
        WaitPid(m_program, 5000, nullptr);
    }
    m_program = -1;
}

std::string CProgramRun::ProgramLog() const { return ReadTail(m_folder + "/program.log", 4000); }

std::string CProgramRun::ExchangeLog() const { return ReadTail(m_folder + "/exchange.log", 2000); }
