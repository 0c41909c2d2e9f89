// The task bar as the system's code looks it up: a window of class
// "Shell_TrayWnd" (FindWindow finds it) covering the strip at the bottom
// of the screen that the desktop keeps from the work area, of height 0
// when the desktop keeps none there. It is never shown.
#pragma once

#include "platform/core/Export.h"
#include "platform/ui/UiTypes.h"

#define TASKBAR_CLASS "Shell_TrayWnd"

// The task-bar window, made on first use and placed over the strip the
// desktop keeps at the bottom each time it is asked for.
PLATFORM_API HWND GetTaskBarWindow();
