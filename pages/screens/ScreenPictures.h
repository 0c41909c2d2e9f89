// What the pages' picture programs share to make their pictures: pumping
// the thread's messages for a while, a bare window to host a page in, and a
// window's picture with the web page of its browser drawn in.
#pragma once

#include <QImage>

#include <functional>
#include <string>

#include "platform/ui/Afx.h"

namespace screens
{
// Dispatches the thread's messages for ms, or until done() holds after a
// round of them.
void PumpFor(int ms, const std::function<bool()>& done = nullptr);

// A visible pop-up of the size given, the parent of the page pictured.
class CHost : public CWnd
{
public:
    CHost(int w, int h);
};

// The window as the layer draws it, with the web page of the browser (a
// child of the window, or null) drawn in: the page is a Qt widget of its
// own, drawn by the web engine, that the layer's surfaces do not hold. Null
// when the window cannot be drawn.
QImage RenderWithBrowser(HWND window, HWND browser);
// The same saved as a PNG file; false when it cannot be drawn or saved.
bool SavePictureWithBrowser(HWND window, HWND browser, const std::string& path);
} // namespace screens
