// The main window's background cycle: one worker thread that keeps the
// shared data fresh and watches the link. Each pass reloads the product
// list or the funds when the main window marked them, tells the main
// window when the current product's trading session changes, polls the
// quotes every "Quote Fresh" interval, publishes the connection state and
// posts the lock command after the "Auto Lock" idle time. It reaches the
// user interface only by posting to the main window and by sending to the
// page windows. A market maker is reminded of quotes that ran out or went
// unanswered and of market making that ends within days. The clocks and
// the sleep are replaceable for tests.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/WinTypes.h"
#include "platform/ui/Afx.h"
#include "records/FixRecord.h"

class CBackgroundCycle
{
public:
    // What the cycle works on: the main window's words and settings.
    struct Host
    {
        HWND hMainWnd = nullptr;
        std::atomic<LONG>* pDataFlags = nullptr;
        const std::atomic<LONG>* pAutoLockSeconds = nullptr;
        const std::atomic<LONG>* pQuoteRefreshMs = nullptr;
        // Reminder intervals in seconds (0: no such reminder). The settings
        // are atomic: the window reloads them while the cycle runs.
        const std::atomic<LONG>* pQuantityReminderSeconds = nullptr;
        const std::atomic<LONG>* pNoTradeReminderSeconds = nullptr;
        // The market maker's quoting codes: 599, 2007, 2010 and 1739 BDSJ,
        // the server's time of day of the code's last check. The cycle alone
        // touches it once it runs.
        CFixRecord* pQuotingCodes = nullptr;
        // Appends a reminder text to the main window's queue (the cycle then
        // posts the command that shows it).
        std::function<void(const CString&)> queueMessage;
        // The current product's code as the window last published it (the
        // window's thread changes g_strCurrentCode); empty function: the
        // program-wide text itself, for a cycle driven on one thread.
        std::function<CString()> currentCode;
        // Runs the start-up announcement; the cycle starts when it returns.
        std::function<void()> announce;
        // Sends a message to every page window (the main window's broadcast).
        std::function<void(UINT, WPARAM, LPARAM)> broadcast;
    };
    // The current session row before the first pass: no trading-session
    // result has it, so the first pass always announces the session.
    static constexpr LONG kNoSessionYet = (LONG)0x80000000;

    explicit CBackgroundCycle(const Host& host);
    ~CBackgroundCycle();

    // Starts the thread (once).
    void Start();
    // Asks the thread to end and waits for it at most ms; TRUE when it ended
    // (it is then joined). A thread that does not end in time is left to end
    // on its own: it touches nothing of the window once stop is set.
    BOOL Stop(int ms);
    BOOL IsRunning() const { return m_running.load() != 0; }

    // One pass; TRUE when it did work (a reload or a quote refresh).
    BOOL RunPass();
    // The set-up before the passes: the session row reset, the server time.
    void SetUp();
    // The server time (101002): the server date and the clock offset.
    void QueryServerTime();
    // The product list again (106001); a failed or empty answer keeps the
    // old table. TRUE when the table was replaced.
    BOOL ReloadProducts();
    BOOL RefreshQuotesIfDue();
    // Queues a reminder for every market-making product whose end date (1240)
    // lies 0 to 3 calendar days after the server date.
    void CheckMarketMakingExpiry();
    // Checks the first quoting code not checked for 60 seconds: its buy and
    // sell quotes of today (306004) against the reminder intervals. TRUE
    // when a code was checked.
    BOOL CheckQuoteReminders();
    // Calendar days from one YYYYMMDD date to another; INT_MIN when either
    // is no date.
    static int DaysBetween(LONG from, LONG to);
    // The command that shows the oldest queued reminder.
    static constexpr UINT kShowReminderCommand = 32777;
    // The automatic upgrade of the first pass: with the install switch off
    // (the second field of parameter 0173 is not 1) the window is told there
    // is an upgrade (command 32778); with it on the offered files are
    // installed, and when the main program's file was among them the window
    // is told so (kMainProgramReplaced), to end and start again.
    void RunAutoUpgrade(BOOL install);
    static constexpr UINT kUpgradeNoticeCommand = 32778;
    static constexpr UINT kMainProgramReplaced = WM_APP + 0x60;
    // Whether parameter 0173 turns the automatic install on.
    static BOOL InstallSwitchOn();

    // Test seams.
    std::function<LONG()> now;                // milliseconds (default GetMilliseconds)
    std::function<void(int ms)> sleep;        // default: a bounded sleep that ends at stop
    std::function<int()> timeOfDay;           // server seconds of the day (default GetServerTimeOfDay)
    // The program folder the upgrade installs into (default the program
    // file's), the folder of its temporary copies (default the private
    // temporary folder) and the main program's file name (default the
    // program file's own).
    CString programFolder, tempFolder, mainProgram;
    // Set by the set-up: the first pass runs the upgrade.
    BOOL m_bFirstPass = FALSE;
    BOOL m_bInstallSwitch = FALSE;
    std::atomic<bool> m_stop{false};
    LONG m_nLastConnState = -2;
    LONG m_nLastFullRefresh = 0;
    std::atomic<LONG> m_bLockPending{0};
    // After a reconnection every logged-in account is checked again with its
    // stored password. A refusal posts kReloginCommand (the account row in
    // m_nReloginRow) and keeps the connection state at 0 until the window
    // clears the flag, once the customer has given the password again.
    static constexpr UINT kReloginCommand = 32779;
    std::atomic<LONG> m_bLoginRefused{0};
    std::atomic<int> m_nReloginRow{0};
    BOOL m_bWasConnected = FALSE;

private:
    void Run();
    void PublishConnState();
    // The login check of every account on the new link; FALSE when one was
    // refused or went unanswered.
    BOOL LogInAgain();
    void AccountIdle();
    void Post(UINT msg, WPARAM wp, LPARAM lp);
    void Remind(const CString& text);
    CString CurrentCode() const;
    void CheckQuotes(const CString& code, const CString& name, int now);

    Host m_host;
    std::thread m_thread;
    std::atomic<LONG> m_running{0};
    LONG m_nPreviousTick = 0;
};
