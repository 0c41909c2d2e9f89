// The layer's test interface: answers for the modal things that wait for a
// person (message boxes, pop-up menus, the common dialogs), a record of what
// was shown, and pictures of windows.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/ui/WinUserDefs.h"
#include "platform/ui/gdi/Gdi.h"

namespace uitest
{
struct ShownModal
{
    std::string kind;    // "MessageBox", "TrackPopupMenu", "MenuBar", "SystemMenu", "ColorDialog", "FontDialog", "FileDialog"
    std::string text;    // GBK: the message, or the menu items joined by '\n'
    std::string caption; // GBK
    UINT flags = 0;      // MB_* / TPM_* / OFN_* as passed
};

// The next modal thing is answered with `answer` instead of waiting: the
// button id of a message box, the command of a menu (0 = dismissed), IDOK /
// IDCANCEL of a common dialog. Answers are taken in order.
PLATFORM_API void PushAnswer(int answer);
// For a file dialog answered IDOK: the path it gives back (GBK).
PLATFORM_API void PushFileAnswer(const std::string& path);
// For a colour dialog answered IDOK: the colour it gives back.
PLATFORM_API void PushColorAnswer(COLORREF color);
// For a font dialog answered IDOK: the font and colour it gives back
// (without one it gives back what it started at).
PLATFORM_API void PushFontAnswer(const LOGFONT& font, COLORREF color);
PLATFORM_API void ClearAnswers();
// With no answer queued: TRUE answers every modal thing with its default
// (the default button, no menu command, IDCANCEL) instead of showing it.
PLATFORM_API void SetAutoAnswer(bool on);
PLATFORM_API std::vector<ShownModal> Shown();
PLATFORM_API void ClearShown();
// The calling thread's temporary framework objects alive: the CWnd and the
// CImageList objects FromHandle made (freed in idle time).
PLATFORM_API int TemporaryObjects();

// ---- used by the layer ----
// TRUE with *answer set when the modal thing is answered by the test
// interface; records it either way.
PLATFORM_API bool TakeAnswer(const ShownModal& what, int defaultAnswer, int* answer);
PLATFORM_API bool TakeFileAnswer(std::string* path);
PLATFORM_API bool TakeColorAnswer(COLORREF* color);
PLATFORM_API bool TakeFontAnswer(LOGFONT* font, COLORREF* color);

// The window as a person would see it, its children drawn over it; paints
// what is pending first.
PLATFORM_API QImage RenderWindow(HWND h);
// The Qt widget that hosts a window (where synthesized Qt input goes).
PLATFORM_API QWidget* WidgetOf(HWND h);
// Sends a Qt key press and release to the window's widget, as typing does.
PLATFORM_API void TypeKey(HWND h, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString());
// A Qt mouse press and release at a client point of the window.
PLATFORM_API void Click(HWND h, int x, int y, Qt::MouseButton button = Qt::LeftButton);
// A press at (x0, y0), the pointer moved with the button held in a few steps
// to (x1, y1) and released there, client points of the window; what each
// step queued is dispatched before the next, as a hand is slower than the
// program.
PLATFORM_API void Drag(HWND h, int x0, int y0, int x1, int y1, Qt::MouseButton button = Qt::LeftButton);
// Dispatches what the calling thread's queue holds (through IsDialogMessage
// for `dlg` when given, and the thread's PreTranslateMessage otherwise).
PLATFORM_API void Pump(HWND dlg = nullptr);
PLATFORM_API bool RenderWindowToPng(HWND h, const char* path);
// Sizes of the per-window side tables (scroll bars, system menus): they go
// back down when the windows are destroyed.
PLATFORM_API size_t ScrollStateCount();
PLATFORM_API size_t SystemMenuCount();
// The layer takes the display to have a window manager (1) or none (0), or
// asks the display again (-1, the default): with one, a minimised top-level
// window is iconified through it rather than taken off the screen.
PLATFORM_API void SetDesktopWindowManager(int present);
} // namespace uitest
