// The main window's background cycle: one worker thread that keeps the
// shared data fresh and watches the link. Each pass reloads the product
// list or the funds when the main window marked them, tells the main
// window when the current product's trading session changes, polls the
// quotes every "Quote Fresh" interval, publishes the connection state and
// posts the lock command after the "Auto Lock" idle time. It reaches the
// user interface only by posting to the main window and by sending to the
// page windows. The clock and the sleep are replaceable for tests.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/WinTypes.h"
#include "platform/ui/Afx.h"

class CBackgroundCycle
{
public:
    // What the cycle works on: the main window's words and settings.
    struct Host
    {
        HWND hMainWnd = nullptr;
        std::atomic<LONG>* pDataFlags = nullptr;
        const LONG* pAutoLockSeconds = nullptr;
        const LONG* pQuoteRefreshMs = nullptr;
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

    // Test seams.
    std::function<LONG()> now;                // milliseconds (default GetMilliseconds)
    std::function<void(int ms)> sleep;        // default: a bounded sleep that ends at stop
    std::atomic<bool> m_stop{false};
    LONG m_nLastConnState = -2;
    LONG m_nLastFullRefresh = 0;
    std::atomic<LONG> m_bLockPending{0};

private:
    void Run();
    void PublishConnState();
    void AccountIdle();
    void Post(UINT msg, WPARAM wp, LPARAM lp);

    Host m_host;
    std::thread m_thread;
    std::atomic<LONG> m_running{0};
    LONG m_nPreviousTick = 0;
};
