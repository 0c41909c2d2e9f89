// The program-wide words, texts, fonts and messages that the main window,
// the background cycle and the pages share. Each is filled by the part of
// the program named beside it; everything else only reads it.
#pragma once

#include <atomic>

#include "platform/core/CString.h"
#include "platform/ui/Afx.h"

// --- program-wide messages (numbers are fixed) ---
// Data changed: wParam a set of data bits, lParam depends on the bits.
// Posted to the main window, which re-sends it to every registered page.
#define WM_DATA_CHANGED (WM_USER + 1110)
// Refresh request: wParam a refresh code (low word), lParam 0.
#define WM_DATA_REFRESH (WM_USER + 1111)
// Trade command: wParam a sub-command, lParam its argument.
#define WM_TRADE_COMMAND (WM_USER + 1112)
// The quote table tells the agreement order board to query again (wParam 1).
#define WM_AGREEMENT_REFRESH (WM_USER + 1115)

// --- connection and current product (kept by the main window and its
// background cycle, read by the pages; the words both threads write are
// atomic) ---
// 1 connected, 0 not connected, -1 no session object.
extern std::atomic<LONG> g_nConnState;
// Trading-session row of the current product; negative outside sessions.
extern std::atomic<LONG> g_nCurrentSessionRow;
// Product code of the current product.
extern CString g_strCurrentCode;
// 1 ordinary order, 2 two-sided market-maker quote (set by SelectProduct).
extern volatile LONG g_nOrderEntryMode;
// The order entry panel, target of every order ticket (set by the panel).
extern HWND g_hOrderPanel;
// The agreement order page while its window exists (set and cleared by the
// page); the quote table asks it to query again after an order ticket.
extern HWND g_hAgreementPage;
// The main window's quote area (its client coordinates) as placed when the
// window was laid out, and the status bar's rectangle stored when its work
// area was last hidden (empty while it never was); read by the product
// notice pop-up.
extern RECT g_rcQuoteArea;
extern RECT g_rcHiddenStatusBar;
// The main window (set by its initialisation); the target of the posts of
// the session layer. Null before it exists: posts then go nowhere.
extern HWND g_hMainWnd;
// Page id of the page shown in the main window (0 none).
extern volatile LONG g_nCurrentPageId;
// Local clock minus the server clock, in seconds (set by the background
// cycle from the server time).
extern std::atomic<LONG> g_nClockOffset;
// Server date as YYYYMMDD (set by the background cycle).
extern std::atomic<LONG> g_nServerDate;
// Order method number: [SYSTEM] WTFS (default 32), replaced by system
// parameter 0173 after login; sent in the request header.
extern volatile LONG g_nOrderMethod;

// Posts to g_hMainWnd; FALSE (nothing posted) while there is none.
BOOL PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);

// --- texts and fonts of the application object ---
extern CString g_strServerAddress;     // address connected at login (= [SERVER] LASTADDR)
extern CString g_strServerAddressList; // address list of the server entry used
extern CString g_strServerName;        // name of that server entry
// The terminal identity "W<station>,<serial>,L<address>,<hardware address>",
// built at the first successful connection (BuildMachineInfo) and kept for
// the whole process; every request header and the single sign-on carry it.
extern CString g_strMachineInfo;
// Customer flags (tag 612 of the customer record) and the flag that hides
// the password and mobile-number buttons (bit 0x10 of them); set by the
// login.
extern volatile LONG g_nCustomerFlags;
extern volatile LONG g_bHidePasswordButtons;
// Headline font ("黑体", 16 px) and the bold figures font ("Arial", 16 px,
// weight 700); created by the application's start-up, deleted at exit.
extern CFont g_fontHeading;
extern CFont g_fontNumbers;

// --- the status line ---
// One line in the status bar's message field: kind 0 black, 1 red, 2 blue.
// Does nothing while no status bar has installed its sink.
void ShowStatusMessage(const char* text, int kind = 0);
// Installed by the status bar when it is created, removed (null) when it
// goes. Called on the UI thread.
typedef void (*STATUSMESSAGESINK)(const char* text, int kind);
void SetStatusMessageSink(STATUSMESSAGESINK sink);
