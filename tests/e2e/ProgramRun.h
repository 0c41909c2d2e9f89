// One run of the whole system for the test: the loopback exchange and the
// program as processes of their own, in a folder of the run's own (the
// program folder with a copy of the executable and its profile, the
// layer's per-user settings, a private folder for the automation socket,
// the logs). Everything started is stopped, and the folder removed, when
// the object goes.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

class CProgramRun
{
public:
    CProgramRun();
    ~CProgramRun();
    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    // Starts brindle-sim on free loopback ports with the fixture data and
    // quotes moving every tickMs; fault is its --fault mode ("" for none);
    // more holds further options of brindle-sim (a fixture's size).
    bool StartExchange(int tickMs, const std::string& fault, std::string* error,
                       const std::vector<std::string>& more = {});
    void StopExchange();
    int TradingPort() const { return m_tradingPort; }
    int WebPort() const { return m_webPort; }

    // Writes the profile (a server entry for the exchange, its address as
    // the last one used, the given [SYSTEM] lines) and starts the program
    // with the voucher library and its template beside it; env holds
    // NAME=value entries set for the program alone.
    bool StartProgram(const std::string& systemLines, std::string* error,
                      const std::vector<std::string>& env = {});
    // Waits for the program to end by itself; its exit status in *status
    // (-1 when a signal ended it). FALSE when it still runs after timeoutMs.
    bool WaitProgramExit(int timeoutMs, int* status);
    // Ends a program that did not end by itself.
    void KillProgram();
    bool ProgramRunning();
    // The program's process id while it runs (-1 when none).
    pid_t ProgramPid() const { return m_program; }

    const std::string& Folder() const { return m_folder; }
    const std::string& SocketPath() const { return m_socket; }
    const std::string& ProgramFolder() const { return m_programFolder; }
    // The last bytes of the program's and the exchange's output.
    std::string ProgramLog() const;
    std::string ExchangeLog() const;

private:
    // Starts exe with args, its output to log, the environment with the
    // given NAME=value entries set.
    static pid_t Spawn(const std::vector<std::string>& args, const std::string& log,
                       const std::vector<std::string>& env);
    static bool WaitPid(pid_t pid, int timeoutMs, int* status);
    std::string m_folder, m_programFolder, m_socket;
    pid_t m_exchange = -1, m_program = -1;
    int m_tradingPort = 0, m_webPort = 0;
    int m_runs = 0;
};
