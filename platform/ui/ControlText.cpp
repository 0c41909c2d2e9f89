// Text measured in a control's font.
#include "platform/ui/ControlText.h"

namespace
{
// Runs measure(dc) on the control's DC with its font selected.
template <class Measure> void WithControlFont(HWND h, HFONT font, Measure measure)
{
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, ui::ControlFont(font));
    measure(dc);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
}
} // namespace

namespace ui
{
HFONT ControlFont(HFONT font)
{
    return font ? font : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

TEXTMETRIC ControlTextMetrics(HWND h, HFONT font)
{
    TEXTMETRIC tm{};
    WithControlFont(h, font, [&](HDC dc) { GetTextMetrics(dc, &tm); });
    return tm;
}

SIZE ControlTextExtent(HWND h, HFONT font, const char* text, int len)
{
    SIZE sz{};
    WithControlFont(h, font, [&](HDC dc) { GetTextExtentPoint32(dc, text, len, &sz); });
    return sz;
}
} // namespace ui
