// Shared pieces of the controls tests: a Qt application made once, and a
// memory surface to draw on and read back pixel by pixel.
#pragma once

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ui/Afx.h"
#include "platform/ui/gdi/DcFactory.h"

class ControlsTestApp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "controls_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

inline ::testing::Environment* const g_controlsTestApp =
    ::testing::AddGlobalTestEnvironment(new ControlsTestApp);

// A memory DC with a w x h colour bitmap.
struct Canvas
{
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    int w, h;
    explicit Canvas(int width = 20, int height = 20, COLORREF fill = RGB(255, 255, 255))
        : w(width), h(height)
    {
        HDC screen = GdiCreateScreenDC();
        dc = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, w, h);
        GdiReleaseSurfaceDC(screen);
        old = SelectObject(dc, bm);
        Fill(fill);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void Fill(COLORREF c)
    {
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// A colour bitmap of w x h filled with `fill`, with `set` pixels changed.
inline HBITMAP MakeBitmap(int w, int h, COLORREF fill)
{
    HDC screen = GdiCreateScreenDC();
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HDC dc = CreateCompatibleDC(screen);
    GdiReleaseSurfaceDC(screen);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT r{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

inline void SetBitmapPixel(HBITMAP bm, int x, int y, COLORREF c)
{
    HDC screen = GdiCreateScreenDC();
    HDC dc = CreateCompatibleDC(screen);
    GdiReleaseSurfaceDC(screen);
    HGDIOBJ old = SelectObject(dc, bm);
    SetPixelV(dc, x, y, c);
    SelectObject(dc, old);
    DeleteDC(dc);
}
