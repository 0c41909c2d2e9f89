// What a browser host shows, read through its document's interfaces as the
// program would: the title, the address, and the body's text and HTML (GBK;
// empty while there is no document). Each reads only its own part. And a
// wait that lets the web engine and the thread's messages run until what is
// looked for shows. Header-only, for the tests and picture programs of the
// session layer and the pages.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

#include "platform/ui/OleAuto.h"
#include "platform/ui/UiTest.h"
#include "platform/web/WebBrowser.h"
#include "session/WebBrowserHost.h"

namespace browserdoc
{
// The text of a BSTR an interface handed out, which it frees.
inline std::string Take(BSTR s)
{
    std::string out = s ? AfxGbkFromBstr(s).GetString() : "";
    SysFreeString(s);
    return out;
}

// read(document) on the host's document; empty without one.
template <class Read> std::string FromDocument(CWebBrowserHost& host, Read read)
{
    IDispatch* d = host.GetDocument();
    if (!d)
        return "";
    std::string out;
    IHTMLDocument2* doc = nullptr;
    if (SUCCEEDED(d->QueryInterface(IID_IHTMLDocument2, (void**)&doc)) && doc)
    {
        out = read(doc);
        doc->Release();
    }
    d->Release();
    return out;
}

// read(body) on the body element of the host's document; empty without one.
template <class Read> std::string FromBody(CWebBrowserHost& host, Read read)
{
    return FromDocument(host, [&](IHTMLDocument2* doc) {
        std::string out;
        IHTMLElement* body = nullptr;
        if (SUCCEEDED(doc->get_body(&body)) && body)
        {
            out = read(body);
            body->Release();
        }
        return out;
    });
}

inline std::string Title(CWebBrowserHost& host)
{
    return FromDocument(host, [](IHTMLDocument2* doc) {
        BSTR s = nullptr;
        return SUCCEEDED(doc->get_title(&s)) ? Take(s) : std::string();
    });
}

inline std::string Location(CWebBrowserHost& host)
{
    return FromDocument(host, [](IHTMLDocument2* doc) {
        BSTR s = nullptr;
        return SUCCEEDED(doc->get_URL(&s)) ? Take(s) : std::string();
    });
}

inline std::string BodyText(CWebBrowserHost& host)
{
    return FromBody(host, [](IHTMLElement* body) {
        BSTR s = nullptr;
        return SUCCEEDED(body->get_innerText(&s)) ? Take(s) : std::string();
    });
}

inline std::string BodyHtml(CWebBrowserHost& host)
{
    return FromBody(host, [](IHTMLElement* body) {
        BSTR s = nullptr;
        return SUCCEEDED(body->get_innerHTML(&s)) ? Take(s) : std::string();
    });
}

// Runs Qt's events and the thread's messages until done() holds (true) or
// ms have passed (false).
template <class F> bool WaitFor(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done())
    {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        uitest::Pump();
    }
    return true;
}
} // namespace browserdoc
