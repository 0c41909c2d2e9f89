/*
 * Holds the values shared across the program and two small channels to the user interface.
 * PostToMainWindow hands a message to the main window's queue, and ShowStatusMessage passes a line
 * to the installed sink, so callers need no knowledge of the status bar.
 */
#include "session/ProgramState.h"

#include <atomic>

std::atomic<LONG> g_nConnState{0};
std::atomic<LONG> g_nCurrentSessionRow{0};
CString g_strCurrentCode;
volatile LONG g_nOrderEntryMode = 1;
HWND g_hOrderPanel = nullptr;
HWND g_hAgreementPage = nullptr;
RECT g_rcQuoteArea = {0, 0, 0, 0};
RECT g_rcHiddenStatusBar = {0, 0, 0, 0};
HWND g_hMainWnd = nullptr;
volatile LONG g_nCurrentPageId = 0;
std::atomic<LONG> g_nClockOffset{0};
std::atomic<LONG> g_nServerDate{0};
volatile LONG g_nOrderMethod = 32;

CString g_strServerAddress;
CString g_strServerAddressList;
CString g_strServerName;
CString g_strMachineInfo;
volatile LONG g_nCustomerFlags = 0;
volatile LONG g_bHidePasswordButtons = 0;
CFont g_fontHeading;
CFont g_fontNumbers;

BOOL PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND target = g_hMainWnd;
    // A null window would post to the calling thread's own queue.
    if (!target)
        return FALSE;
    return PostMessage(target, message, wParam, lParam);
}

namespace
{
std::atomic<STATUSMESSAGESINK> g_statusSink{nullptr};
}

void ShowStatusMessage(const char* text, int kind)
{
    // The sink is loaded once, so removing it between the test and the call cannot turn this into
    // a null call.
    STATUSMESSAGESINK sink = g_statusSink.load();
    if (sink)
        sink(text ? text : "", kind);
}

void SetStatusMessageSink(STATUSMESSAGESINK sink)
{
    g_statusSink = sink;
}
