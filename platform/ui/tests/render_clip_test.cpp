// The test renderer draws a window as the screen shows it: a child, and a
// child's child, only inside its parent's client area; a window beside it
// that the grandchild would reach keeps its own colours.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
LRESULT CALLBACK FillProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_ERASEBKGND)
    {
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush((COLORREF)GetWindowLongPtr(h, GWLP_USERDATA));
        FillRect((HDC)wp, &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

HWND Make(DWORD style, int x, int y, int w, int h, HWND parent, COLORREF color)
{
    HWND made = CreateWindowEx(0, "RenderClipFill", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtr(made, GWLP_USERDATA, (LONG_PTR)color);
    InvalidateRect(made, nullptr, TRUE);
    return made;
}

TEST(RenderClip, ChildrenShowOnlyInsideTheirParent)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = FillProc;
    wc.lpszClassName = "RenderClipFill";
    RegisterClass(&wc);
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, white);
    // A panel in the top-left quarter, a bar below it, and in the panel a
    // field that runs past the panel's right and bottom edges.
    HWND panel = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, top, red);
    Make(WS_CHILD | WS_VISIBLE, 0, 50, 200, 50, top, green);
    Make(WS_CHILD | WS_VISIBLE, 50, 25, 100, 50, panel, blue);
    QImage img = uitest::RenderWindow(top);
    ASSERT_FALSE(img.isNull());
    struct Case
    {
        int x, y;
        QColor expected;
        const char* where;
    } cases[] = {
        {10, 10, QColor(255, 0, 0), "the panel"},
        {70, 40, QColor(0, 0, 255), "the field inside the panel"},
        {120, 40, QColor(255, 255, 255), "right of the panel, where the field would reach"},
        {70, 70, QColor(0, 255, 0), "the bar, where the field would reach"},
        {150, 90, QColor(0, 255, 0), "the bar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(img.pixelColor(c.x, c.y), c.expected) << c.where;
    DestroyWindow(top);
}
} // namespace
