#include "pages/screens/ScreenPictures.h"

#include <QPainter>
#include <QWidget>

#include <chrono>
#include <thread>

#include "platform/ui/UiTest.h"
#include "platform/web/WebBrowser.h"
#include "session/WebBrowserHost.h"

namespace screens
{
void PumpFor(int ms, const std::function<bool()>& done)
{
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

std::string DocumentTitle(CWebBrowserHost& browser)
{
    IDispatch* d = browser.GetDocument();
    if (!d)
        return "";
    std::string title;
    IHTMLDocument2* doc = nullptr;
    if (SUCCEEDED(d->QueryInterface(IID_IHTMLDocument2, (void**)&doc)) && doc)
    {
        BSTR text = nullptr;
        if (SUCCEEDED(doc->get_title(&text)) && text)
            title = AfxGbkFromBstr(text).GetString();
        SysFreeString(text);
        doc->Release();
    }
    d->Release();
    return title;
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
