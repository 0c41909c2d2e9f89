// Message boxes, MessageBeep, the clipboard (CF_TEXT in GBK) and the global
// memory blocks the clipboard hands around. A test answers message boxes
// through platform/ui/UiTest.h.
#pragma once

#include "platform/core/Export.h"
#include "platform/ui/WinUserDefs.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_UNICODETEXT 13
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// The button pressed (IDOK, IDCANCEL, IDYES, ...). The owner's top-level
// window is disabled while the box is up.
PLATFORM_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The application's message box (CWinApp::DoMessageBox) with the
// application's name as caption.
// Without an icon in `type`, the framework adds one (see AfxDefaultBoxIcon).
PLATFORM_API int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// `type` with the framework's icon when it names none: MB_ICONEXCLAMATION
// for MB_OK and MB_OKCANCEL, MB_ICONQUESTION for MB_YESNO and MB_YESNOCANCEL.
PLATFORM_API UINT AfxDefaultBoxIcon(UINT type);
PLATFORM_API int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = (UINT)-1);

PLATFORM_API BOOL OpenClipboard(HWND owner);
PLATFORM_API BOOL CloseClipboard();
PLATFORM_API BOOL EmptyClipboard();
PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);
// CF_TEXT: the GBK text in a GlobalAlloc block, which the clipboard takes over.
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE data);
// CF_TEXT: the text as GBK, in a block the clipboard keeps (valid until the
// next call).
PLATFORM_API HANDLE GetClipboardData(UINT format);

// Global memory (GlobalMemory.cpp). A GMEM_FIXED block's handle is its
// address; a GMEM_MOVEABLE block's handle stays the same when it grows.
// Every call checks the handle: a freed or foreign one is refused.
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags);
PLATFORM_API LPVOID GlobalLock(HGLOBAL h);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL h);
PLATFORM_API SIZE_T GlobalSize(HGLOBAL h);
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL h);
