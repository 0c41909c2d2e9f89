// The window manager's functions: window classes and windows, the window
// tree, geometry, painting, messages and queues, timers, hooks,
// accelerators, hot keys and the keyboard. Every window lives on the UI
// thread (the thread that made the application); a call from another thread
// is carried there and waits for its result.
#pragma once

#include "platform/core/Export.h"
#include "platform/ui/WinUserDefs.h"

// ---- window classes ----
PLATFORM_API WORD RegisterClass(const WNDCLASS* wc);
PLATFORM_API WORD RegisterClassEx(const WNDCLASSEX* wc);
PLATFORM_API BOOL UnregisterClass(LPCSTR name, HINSTANCE inst);
PLATFORM_API BOOL GetClassInfo(HINSTANCE inst, LPCSTR name, WNDCLASS* wc);
PLATFORM_API BOOL GetClassInfoEx(HINSTANCE inst, LPCSTR name, WNDCLASSEX* wc);
PLATFORM_API int GetClassName(HWND h, LPSTR buf, int max);
PLATFORM_API ULONG_PTR GetClassLongPtr(HWND h, int index);
PLATFORM_API ULONG_PTR SetClassLongPtr(HWND h, int index, LONG_PTR value);
PLATFORM_API DWORD GetClassLong(HWND h, int index);

// ---- windows ----
PLATFORM_API HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                                 int x, int y, int cx, int cy, HWND parent, HMENU menuOrId,
                                 HINSTANCE inst, LPVOID param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                         int cy, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menuOrId, inst,
                          param);
}
PLATFORM_API BOOL DestroyWindow(HWND h);
// TRUE while h names a live window; a destroyed window's handle is never
// handed out again, so a stale handle is always detected.
PLATFORM_API BOOL IsWindow(HWND h);
PLATFORM_API LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API LONG GetWindowLong(HWND h, int index);
PLATFORM_API LONG SetWindowLong(HWND h, int index, LONG value);
PLATFORM_API LONG_PTR GetWindowLongPtr(HWND h, int index);
PLATFORM_API LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value);
PLATFORM_API DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid);
PLATFORM_API BOOL SetProp(HWND h, LPCSTR name, HANDLE data);
PLATFORM_API HANDLE GetProp(HWND h, LPCSTR name);
PLATFORM_API HANDLE RemoveProp(HWND h, LPCSTR name);

// ---- the window tree ----
PLATFORM_API HWND GetParent(HWND h);
PLATFORM_API HWND SetParent(HWND h, HWND parent);
PLATFORM_API HWND GetAncestor(HWND h, UINT flags);
PLATFORM_API HWND GetWindow(HWND h, UINT cmd);
PLATFORM_API HWND GetTopWindow(HWND h);
PLATFORM_API HWND GetNextWindow(HWND h, UINT cmd);
PLATFORM_API HWND GetDlgItem(HWND dlg, int id);
PLATFORM_API int GetDlgCtrlID(HWND h);
PLATFORM_API BOOL IsChild(HWND parent, HWND h);
PLATFORM_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp);
PLATFORM_API BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp);
PLATFORM_API BOOL EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lp);
PLATFORM_API HWND FindWindow(LPCSTR className, LPCSTR windowName);
PLATFORM_API HWND FindWindowEx(HWND parent, HWND after, LPCSTR className, LPCSTR windowName);
PLATFORM_API HWND GetDesktopWindow();
PLATFORM_API HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
PLATFORM_API HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
PLATFORM_API HWND WindowFromPoint(POINT pt);
PLATFORM_API HWND ChildWindowFromPoint(HWND parent, POINT pt);

// ---- geometry ----
PLATFORM_API BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags);
PLATFORM_API BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint);
PLATFORM_API BOOL GetWindowRect(HWND h, LPRECT r);
PLATFORM_API BOOL GetClientRect(HWND h, LPRECT r);
PLATFORM_API BOOL ScreenToClient(HWND h, LPPOINT p);
PLATFORM_API BOOL ClientToScreen(HWND h, LPPOINT p);
PLATFORM_API int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
PLATFORM_API BOOL AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exStyle);
PLATFORM_API BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu);
PLATFORM_API BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* wp);
PLATFORM_API BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT* wp);
PLATFORM_API BOOL BringWindowToTop(HWND h);
PLATFORM_API int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw);
// A copy of the window region into rgn (ERROR when the window has none).
PLATFORM_API int GetWindowRgn(HWND h, HRGN rgn);
PLATFORM_API BOOL IsIconic(HWND h);
PLATFORM_API BOOL IsZoomed(HWND h);

// ---- visibility, enabling, activation, focus, capture ----
PLATFORM_API BOOL ShowWindow(HWND h, int cmd);
PLATFORM_API BOOL IsWindowVisible(HWND h);
PLATFORM_API BOOL EnableWindow(HWND h, BOOL enable);
PLATFORM_API BOOL IsWindowEnabled(HWND h);
PLATFORM_API HWND SetFocus(HWND h);
PLATFORM_API HWND GetFocus();
PLATFORM_API HWND SetActiveWindow(HWND h);
PLATFORM_API HWND GetActiveWindow();
PLATFORM_API BOOL SetForegroundWindow(HWND h);
PLATFORM_API HWND GetForegroundWindow();
PLATFORM_API HWND SetCapture(HWND h);
PLATFORM_API HWND GetCapture();
PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API BOOL GetGUIThreadInfo(DWORD tid, LPGUITHREADINFO info);
PLATFORM_API BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);
PLATFORM_API BOOL GetCursorPos(LPPOINT p);
PLATFORM_API BOOL SetCursorPos(int x, int y);
PLATFORM_API BOOL ClipCursor(const RECT* r);
PLATFORM_API BOOL GetClipCursor(LPRECT r);
PLATFORM_API HCURSOR SetCursor(HCURSOR c);
PLATFORM_API HCURSOR GetCursor();
PLATFORM_API DWORD GetMessagePos();
PLATFORM_API LONG GetMessageTime();

// ---- texts ----
PLATFORM_API BOOL SetWindowText(HWND h, LPCSTR text);
PLATFORM_API int GetWindowText(HWND h, LPSTR buf, int max);
PLATFORM_API int GetWindowTextLength(HWND h);
PLATFORM_API BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text);
PLATFORM_API UINT GetDlgItemText(HWND dlg, int id, LPSTR buf, int max);
PLATFORM_API BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
PLATFORM_API UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
PLATFORM_API LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API BOOL CheckDlgButton(HWND dlg, int id, UINT check);
PLATFORM_API UINT IsDlgButtonChecked(HWND dlg, int id);
PLATFORM_API BOOL CheckRadioButton(HWND dlg, int first, int last, int check);

// ---- painting ----
PLATFORM_API BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase);
PLATFORM_API BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase);
PLATFORM_API BOOL ValidateRect(HWND h, const RECT* r);
PLATFORM_API BOOL UpdateWindow(HWND h);
PLATFORM_API BOOL RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags);
PLATFORM_API BOOL GetUpdateRect(HWND h, LPRECT r, BOOL erase);
PLATFORM_API BOOL LockWindowUpdate(HWND h);

// ---- messages ----
PLATFORM_API LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// As SendMessage; a receiver on another thread that does not answer within
// the time-out gives 0 with *result untouched.
PLATFORM_API LRESULT SendMessageTimeout(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags,
                                        UINT timeoutMs, PDWORD_PTR result);
PLATFORM_API BOOL SendNotifyMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API void PostQuitMessage(int exitCode);
PLATFORM_API BOOL GetMessage(LPMSG msg, HWND h, UINT first, UINT last);
PLATFORM_API BOOL PeekMessage(LPMSG msg, HWND h, UINT first, UINT last, UINT remove);
PLATFORM_API LRESULT DispatchMessage(const MSG* msg);
PLATFORM_API BOOL TranslateMessage(const MSG* msg);
PLATFORM_API BOOL WaitMessage();
PLATFORM_API BOOL InSendMessage();
PLATFORM_API BOOL ReplyMessage(LRESULT result);
PLATFORM_API DWORD GetQueueStatus(UINT flags);
// Waits for one of the handles or for input of the kinds in wakeMask in the
// calling thread's queue (WAIT_OBJECT_0 + count then); sent messages are
// served while waiting.
PLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                             DWORD ms, DWORD wakeMask);
PLATFORM_API UINT RegisterWindowMessage(LPCSTR name);
PLATFORM_API BOOL IsDialogMessage(HWND dlg, LPMSG msg);

// ---- timers ----
PLATFORM_API UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc);
PLATFORM_API BOOL KillTimer(HWND h, UINT_PTR id);

// ---- hooks ----
PLATFORM_API HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE inst, DWORD tid);
PLATFORM_API LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp);
PLATFORM_API BOOL UnhookWindowsHookEx(HHOOK hook);

// ---- accelerators and hot keys ----
PLATFORM_API HACCEL CreateAcceleratorTable(LPACCEL entries, int count);
PLATFORM_API BOOL DestroyAcceleratorTable(HACCEL table);
PLATFORM_API int CopyAcceleratorTable(HACCEL table, LPACCEL out, int count);
PLATFORM_API int TranslateAccelerator(HWND h, HACCEL table, LPMSG msg);
// Application-wide shortcuts: while any window of the program has the
// keyboard, the key posts WM_HOTKEY (wParam id, lParam MAKELPARAM(mods, vk)).
PLATFORM_API BOOL RegisterHotKey(HWND h, int id, UINT modifiers, UINT vk);
PLATFORM_API BOOL UnregisterHotKey(HWND h, int id);

// ---- keyboard ----
PLATFORM_API SHORT GetKeyState(int vk);
PLATFORM_API SHORT GetAsyncKeyState(int vk);
PLATFORM_API BOOL GetKeyboardState(PBYTE state);
PLATFORM_API UINT MapVirtualKey(UINT code, UINT mapType);
PLATFORM_API SHORT VkKeyScan(CHAR ch);
PLATFORM_API int GetKeyNameText(LONG lParam, LPSTR buf, int max);
PLATFORM_API BOOL MessageBeep(UINT type);

// ---- metrics and colours ----
PLATFORM_API BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT winIni);
PLATFORM_API DWORD GetDoubleClickTime();

// ---- device contexts of windows ----
// BeginPaint erases (WM_ERASEBKGND) when asked for, hands out a DC on the
// window's surface clipped to the update region and validates it.
PLATFORM_API HDC BeginPaint(HWND h, LPPAINTSTRUCT ps);
PLATFORM_API BOOL EndPaint(HWND h, const PAINTSTRUCT* ps);
// A DC on the client area (GetDC) or the whole window (GetWindowDC); what
// is drawn shows at the next blit. ReleaseDC gives it back.
PLATFORM_API HDC GetDC(HWND h);
PLATFORM_API HDC GetWindowDC(HWND h);
PLATFORM_API HDC GetDCEx(HWND h, HRGN clip, DWORD flags);
PLATFORM_API int ReleaseDC(HWND h, HDC dc);
PLATFORM_API HWND WindowFromDC(HDC dc);

// ---- framework seam ----
// Called on the creating thread right after a window's handle exists and
// before its first message, so the framework can attach its object (the
// role of the original framework's creation hook).
typedef void (*WNDCREATEDPROC)(HWND h, const CREATESTRUCT* cs);
PLATFORM_API WNDCREATEDPROC SetWindowCreatedHook(WNDCREATEDPROC hook);
// Called on the UI thread after a window's WM_NCDESTROY, while its handle
// still resolves for the last time.
typedef void (*WNDDESTROYEDPROC)(HWND h);
PLATFORM_API WNDDESTROYEDPROC SetWindowDestroyedHook(WNDDESTROYEDPROC hook);

// ---- scroll bars of a window (SB_HORZ, SB_VERT) or a scroll-bar control (SB_CTL) ----
PLATFORM_API int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw);
PLATFORM_API BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si);
PLATFORM_API int SetScrollPos(HWND h, int bar, int pos, BOOL redraw);
PLATFORM_API int GetScrollPos(HWND h, int bar);
PLATFORM_API BOOL SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw);
PLATFORM_API BOOL GetScrollRange(HWND h, int bar, LPINT minPos, LPINT maxPos);
PLATFORM_API BOOL ShowScrollBar(HWND h, int bar, BOOL show);
PLATFORM_API BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows);
