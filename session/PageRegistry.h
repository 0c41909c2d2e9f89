// The list of page windows that receive the main window's broadcasts
// (WM_DATA_CHANGED, WM_DATA_REFRESH, WM_TRADE_COMMAND). UI thread only.
#pragma once

#include "platform/ui/Afx.h"

// Registered page windows, no duplicates, in registration order.
extern CArray<HWND, HWND> g_arrPageWnds;
// Objects the main window deletes on close (nothing adds to it today).
extern CArray<CWnd*, CWnd*> g_arrDetachedWnds;

// Appends the window unless present (every page calls it from its dialog
// initialisation); a null handle is ignored.
void RegisterPageWnd(HWND window);
// Removes it when present.
void UnregisterPageWnd(HWND window);
// Its index, or -1.
int FindPageWnd(HWND window);
// Deletes every object of g_arrDetachedWnds and empties it.
void DeleteDetachedWindows();
