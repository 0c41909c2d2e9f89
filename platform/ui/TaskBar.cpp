/*
 * Creates one never-shown popup window on the first call and, on each call, moves it over the
 * strip between the work area's bottom and the screen's bottom. Creation runs once, so after a
 * failure or the window's destruction the result is null.
 */
#include "platform/ui/TaskBar.h"

#include <mutex>

#include "platform/ui/WinUser.h"
#include "platform/ui/gdi/Gdi.h"

HWND GetTaskBarWindow()
{
    static std::once_flag once;
    static HWND bar = nullptr;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc = {};
                       wc.lpfnWndProc = DefWindowProc;
                       wc.lpszClassName = TASKBAR_CLASS;
                       RegisterClass(&wc);
                       bar = CreateWindowEx(WS_EX_TOOLWINDOW, TASKBAR_CLASS, "", WS_POPUP, 0, 0, 0,
                                            0, nullptr, nullptr, nullptr, nullptr);
                   });
    if (!bar || !IsWindow(bar))
        return nullptr;
    RECT work = {};
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Of 1080 rows with a work bottom of 1040, the strip is 40 high.
    int top = work.bottom > 0 && work.bottom < cy ? work.bottom : cy;
    SetWindowPos(bar, nullptr, 0, top, cx, cy - top, SWP_NOZORDER | SWP_NOACTIVATE);
    return bar;
}
