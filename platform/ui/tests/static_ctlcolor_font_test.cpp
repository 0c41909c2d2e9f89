// A text static draws with the font its parent selects into the DC while
// answering WM_CTLCOLORSTATIC, as the platform's static control does; a
// parent that selects none leaves the control's own font.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
HFONT g_parentFont = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CTLCOLORSTATIC && g_parentFont)
        SelectObject((HDC)wp, g_parentFont);
    return DefWindowProc(h, msg, wp, lp);
}

// The height of the static's inked rows in its rendering.
int InkedRows(HWND label)
{
    InvalidateRect(label, nullptr, TRUE);
    QImage img = uitest::RenderWindow(label);
    int rows = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() < 100)
            {
                ++rows;
                break;
            }
    return rows;
}

TEST(StaticColourFont, TheParentsFontFromTheColourMessageDrawsTheText)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "StaticFontParent";
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "StaticFontParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 80, nullptr, nullptr,
                              nullptr, nullptr);
    HWND label = CreateWindowEx(0, "Static", "Brindlecove", WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, 280, 60, top,
                                (HMENU)1054, nullptr, nullptr);
    LOGFONT small{};
    small.lfHeight = -12;
    strcpy(small.lfFaceName, "Arial");
    HFONT own = CreateFontIndirect(&small);
    SendMessage(label, WM_SETFONT, (WPARAM)own, FALSE);
    LOGFONT big = small;
    big.lfHeight = -32;
    big.lfWeight = FW_BOLD;
    HFONT heading = CreateFontIndirect(&big);

    g_parentFont = nullptr;
    int ownRows = InkedRows(label);
    g_parentFont = heading;
    int headingRows = InkedRows(label);
    g_parentFont = nullptr;
    EXPECT_GT(ownRows, 0);
    EXPECT_GT(headingRows, ownRows * 3 / 2) << "own font " << ownRows << " rows, the parent's " << headingRows;
    DestroyWindow(top);
    DeleteObject(own);
    DeleteObject(heading);
}
} // namespace
