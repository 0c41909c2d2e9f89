// Measuring text in a control's font (the font it was given with
// WM_SETFONT, else the default GUI font) on the control's own DC. Internal
// to the layer.
#pragma once

#include "platform/ui/WinUser.h"
#include "platform/ui/gdi/Gdi.h"

namespace ui
{
// The font a control draws with: the one it was given, else the default GUI
// font.
HFONT ControlFont(HFONT font);
TEXTMETRIC ControlTextMetrics(HWND h, HFONT font);
SIZE ControlTextExtent(HWND h, HFONT font, const char* text, int len);
} // namespace ui
