// The dialog manager: dialog windows built from a parsed dialog template
// (dialog units from the template's font), the dialog class's default
// procedure, modal loops, EndDialog, and keyboard navigation
// (IsDialogMessage: Tab, Shift+Tab, arrows within a group, Enter to the
// default button, Esc to IDCANCEL).
#pragma once

#include "platform/ui/WinUser.h"
#include "platform/ui/res/Resources.h"

#define DLGWINDOWEXTRA 30
#define WC_DIALOG MAKEINTRESOURCE(0x8002)

PLATFORM_API LRESULT CALLBACK DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// A modeless dialog; it shows itself when the template says WS_VISIBLE.
PLATFORM_API HWND CreateDialogIndirectParam(HINSTANCE inst, const DialogTemplate* tpl, HWND parent, DLGPROC proc,
                                            LPARAM param);
PLATFORM_API HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
// A modal dialog: the owner is disabled while it runs; the result of
// EndDialog, or -1 when it could not be made.
PLATFORM_API INT_PTR DialogBoxIndirectParam(HINSTANCE inst, const DialogTemplate* tpl, HWND parent, DLGPROC proc,
                                            LPARAM param);
PLATFORM_API INT_PTR DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
PLATFORM_API BOOL EndDialog(HWND dlg, INT_PTR result);
PLATFORM_API BOOL MapDialogRect(HWND dlg, LPRECT r);
// The base units of the system font: LOWORD width, HIWORD height.
PLATFORM_API LONG GetDialogBaseUnits();
