/*
 * Pumps messages while a page loads, hosts it in a bare pop-up, and paints the browser's child
 * widgets over the rendered window before saving.
 */
#include "pages/screens/ScreenPictures.h"

#include <QPainter>
#include <QWidget>

#include <chrono>
#include <thread>

#include "platform/ui/UiTest.h"

namespace screens
{
void PumpFor(int ms, const std::function<bool()>& done)
{
    // 3000 ms makes 300 rounds. The pumping time comes on top of the sleeps, so the wait can last
    // longer; below 10 ms nothing is pumped.
    for (int i = 0; i < ms / 10; ++i)
    {
        uitest::Pump();
        if (done && done())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

CHost::CHost(int w, int h)
{
    CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr);
}

QImage RenderWithBrowser(HWND window, HWND browser)
{
    QImage img = uitest::RenderWindow(window);
    if (img.isNull() || !browser)
        return img;
    if (QWidget* host = uitest::WidgetOf(browser))
    {
        CRect outer, inner;
        ::GetWindowRect(window, &outer);
        ::GetWindowRect(browser, &inner);
        QPainter painter(&img);
        // Screen positions become picture positions: browser at 120, window at 100 and view at 5
        // draw at 25.
        for (QWidget* view : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            painter.drawPixmap(inner.left - outer.left + view->x(), inner.top - outer.top + view->y(), view->grab());
    }
    return img;
}

bool SavePictureWithBrowser(HWND window, HWND browser, const std::string& path)
{
    QImage img = RenderWithBrowser(window, browser);
    return !img.isNull() && img.save(QString::fromStdString(path), "PNG");
}
} // namespace screens
