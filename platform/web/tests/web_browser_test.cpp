// The web browser control in a host window built as the system's browser
// host is (CreateControl, IWebBrowser2, an event sink map, a key filter):
// navigation with extra headers and post data reaches a loopback server,
// the events come in order with the control as their source, a page from
// memory and the body's inner HTML keep GBK text, F5 is taken by the host
// while other keys reach the page, the cookies shared with the HTTP client, bad input is refused, and a screenshot.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/CodePage.h"
#include "platform/http/Internet.h"
#include "platform/http/tests/HttpTestServer.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/tests/XTestKeys.h"
#include "platform/ui/tests/XvfbApp.h"

namespace
{
// Serves Qt's and the layer's events until `done` or the time is up.
template <class F> bool WaitFor(F done, int ms = 20000)
{
    // The condition is tested before the clock, so a condition already true returns at once with
    // no event served. `done` runs again on each turn, so it has to bear repeated calls. An
    // always-false condition turns the function into a fixed pause that keeps events flowing.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The limit is looked at between turns, so a wait can overrun it by the length of one
        // turn.
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        uitest::Pump();
    }
    return true;
}

// The host window under test. It writes down what the control and the key filter tell it, and the
// tests read these records after pumping events with WaitFor. The records are never reset, so
// counts and positions run over the whole life of one host.
class CTestBrowserHost : public CWnd
{
public:
    // Fails when the control cannot be made or lacks IWebBrowser2. On success m_browser holds a
    // reference of its own, which the destructor gives back. The pointer from GetControlUnknown is
    // borrowed, as in MFC, and is not released here.
    BOOL Create(CWnd* parent, const RECT& r, UINT id)
    {
        // MFC wants control containment switched on before the first control is created, so this
        // stays ahead of CreateControl.
        AfxEnableControlContainer();
        if (!CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, r, parent, id))
            return FALSE;
        IUnknown* unk = GetControlUnknown();
        return unk && SUCCEEDED(unk->QueryInterface(IID_IWebBrowser2, (void**)&m_browser));
    }
    ~CTestBrowserHost() override
    {
        if (m_browser)
            m_browser->Release();
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Returning TRUE ends the key's way here: the page never gets it, and it is missing from
        // keysSeen as well. With takeF5 off, F5 drops through, is recorded like another key and
        // goes on to the base class.
        if (takeF5 && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_F5) {
            ++f5Taken;
            return TRUE;
        }
        if (msg->message == WM_KEYDOWN)
            keysSeen.push_back((UINT)msg->wParam);
        return CWnd::PreTranslateMessage(msg);
    }
    // Packs plain strings into the variants Navigate2 takes and hands back its result unchanged,
    // so the tests can check refusals too. Absent headers become an empty string, while absent
    // post data becomes a null pointer.
    HRESULT Navigate(const char* url, const char* headers = nullptr, const std::string* post = nullptr)
    {
        COleVariant vUrl(url), vFlags(0L), vFrame(""), vHeaders(headers ? headers : "");
        COleVariant vPost;
        if (post) {
            // Post data travels as a one-dimensional byte array without a terminating zero:
            // "amount=100&bank=1" makes 17 elements, indexes 0 to 16. The variant owns the array
            // and frees it on leaving this function, after Navigate2 has returned.
            vPost.vt = VT_ARRAY | VT_UI1;
            vPost.parray = SafeArrayCreateVector(VT_UI1, 0, (ULONG)post->size());
            void* data;
            SafeArrayAccessData(vPost.parray, &data);
            std::memcpy(data, post->data(), post->size());
            SafeArrayUnaccessData(vPost.parray);
        }
        return m_browser->Navigate2(&vUrl, &vFlags, &vFrame, post ? &vPost : nullptr, &vHeaders);
    }
    // The body's inner HTML, as GBK.
    std::string BodyHtml()
    {
        // Each step runs only if the one before it succeeded, and each interface is released at
        // the level that got it. A failure on the way leaves the "<no document>" text, which then
        // shows up in the message of the failed check.
        IDispatch* d = nullptr;
        std::string out = "<no document>";
        if (SUCCEEDED(m_browser->get_Document(&d)) && d) {
            IHTMLDocument2* doc = nullptr;
            if (SUCCEEDED(d->QueryInterface(IID_IHTMLDocument2, (void**)&doc))) {
                IHTMLElement* body = nullptr;
                if (SUCCEEDED(doc->get_body(&body)) && body) {
                    BSTR html = nullptr;
                    if (SUCCEEDED(body->get_innerHTML(&html)))
                        out = AfxGbkFromBstr(html).GetString();
                    // Freed outside the success branch because SysFreeString accepts null, which
                    // is what html still is when the call gave nothing.
                    SysFreeString(html);
                    body->Release();
                }
                doc->Release();
            }
            d->Release();
        }
        return out;
    }
    // The event is recorded before the decision, so a cancelled navigation still leaves its
    // "before" entry. For other addresses *cancel is left as it came.
    void OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL* cancel)
    {
        std::string u = AfxGbkFromBstr(url->bstrVal).GetString();
        events.push_back("before " + u);
        if (u.find("/blocked") != std::string::npos)
            *cancel = VARIANT_TRUE;
    }
    void OnNavigateComplete2(IDispatch*, VARIANT* url)
    {
        events.push_back(std::string("navigated ") + AfxGbkFromBstr(url->bstrVal).GetString());
    }
    void OnDocumentComplete(IDispatch* source, VARIANT* url)
    {
        // Only the control's own (top-level) document counts.
        IUnknown *a = nullptr, *b = nullptr;
        // COM promises a stable pointer for IUnknown alone; other interfaces of one object may
        // have different addresses. Both sides are therefore asked for IUnknown before they are
        // compared, and both references are released below.
        GetControlUnknown()->QueryInterface(IID_IUnknown, (void**)&a);
        source->QueryInterface(IID_IUnknown, (void**)&b);
        // The label carries the result of the comparison into the log: an event from another
        // source reads "other complete ..." and fails a test that expects "complete ..." at that
        // place.
        events.push_back(std::string(a == b ? "complete " : "other complete ") +
                         AfxGbkFromBstr(url->bstrVal).GetString());
        a->Release();
        b->Release();
        ++completes;
    }
    IWebBrowser2* m_browser = nullptr;
    std::vector<std::string> events;
    std::vector<UINT> keysSeen;
    int completes = 0, f5Taken = 0;
    bool takeF5 = true;
    DECLARE_EVENTSINK_MAP()
};

// Reflected entries let the control's own window class handle its events instead of the parent.
// Each VTS list must match its handler's parameters in number and order: the first has one
// dispatch, five variant pointers and one bool pointer, seven in all.
BEGIN_EVENTSINK_MAP(CTestBrowserHost, CWnd)
ON_EVENT_REFLECT(CTestBrowserHost, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2,
                 VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT_REFLECT(CTestBrowserHost, DISPID_NAVIGATECOMPLETE2, OnNavigateComplete2, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT_REFLECT(CTestBrowserHost, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

class WebBrowserTest : public ::testing::Test
{
protected:
    // Builds a fresh frame and browser for each test. The frame comes first because the host is
    // created as its child, with the size of its client area.
    void SetUp() override
    {
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "browser", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        frame->ShowWindow(SW_SHOW);
        CRect r;
        frame->GetClientRect(&r);
        host = new CTestBrowserHost;
        ASSERT_TRUE(host->Create(frame, r, 1090));
    }
    void TearDown() override
    {
        // The frame is not deleted here, since destroying its window makes it delete itself. The
        // host has no such habit and is deleted by hand, after its window has gone with the frame.
        // A test that destroys the frame itself must set the pointer to null.
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        delete host;
    }
    // n is the total since the host was made, not the number of further loads: after a first page,
    // a second one is awaited with Loaded(2).
    bool Loaded(int n) { return WaitFor([&] { return host->completes >= n; }); }
    QWebEngineView* View() { return uitest::WidgetOf(host->m_hWnd)->findChild<QWebEngineView*>(); }

    CFrameWnd* frame = nullptr;
    CTestBrowserHost* host = nullptr;
};

// Names the charset in both the answer's header and the page. The plain background colour is what
// the screenshot check compares against later.
std::vector<Piece> GbkPage(const std::string& text)
{
    std::string body = "<html><head><meta charset=\"gbk\"></head><body style=\"background:#3366cc;color:white\">"
                       "<h1>" + text + "</h1></body></html>";
    return {{Answer(200, body, "Content-Type: text/html; charset=gbk\r\n")}};
}
} // namespace

TEST_F(WebBrowserTest, NavigatesWithHeadersAndPostData)
{
    HttpTestServer server([](const SeenRequest& r) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The same form is used on request heads throughout the tests.
        return GbkPage(r.head.rfind("POST", 0) == 0 ? "已提交" : "资金页面");
    });
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    ASSERT_EQ(host->Navigate((base + "/pay/index.html").c_str(), "Cookie: CASTGC=TGT-7\r\nX-Extra: yes\r\n"), S_OK);
    ASSERT_TRUE(Loaded(1));
    auto seen = server.Seen();
    // At least one rather than exactly one, because the browser may also ask for an icon.
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("GET /pay/index.html", 0), 0u);
    EXPECT_EQ(seen[0].Header("Cookie"), "CASTGC=TGT-7");
    EXPECT_EQ(seen[0].Header("X-Extra"), "yes");
    EXPECT_NE(host->BodyHtml().find("资金页面"), std::string::npos) << host->BodyHtml();

    std::string post = "amount=100&bank=1";
    ASSERT_EQ(host->Navigate((base + "/pay/submit").c_str(), nullptr, &post), S_OK);
    ASSERT_TRUE(Loaded(2));
    seen = server.Seen();
    // The POST is searched for by its method instead of by position, as an icon request may lie
    // between the two pages.
    auto posted = std::find_if(seen.begin(), seen.end(), [](const SeenRequest& r) { return r.head.rfind("POST", 0) == 0; });
    ASSERT_NE(posted, seen.end());
    const SeenRequest& p = *posted;
    EXPECT_EQ(p.head.rfind("POST /pay/submit", 0), 0u) << p.head;
    EXPECT_EQ(p.body, post);
    // The test hands over no headers with this post, so the content type has to be supplied on the
    // browser's side.
    EXPECT_EQ(p.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_NE(host->BodyHtml().find("已提交"), std::string::npos);

    // The events of the first page, in order, from the control itself.
    std::string first = base + "/pay/index.html";
    ASSERT_GE(host->events.size(), 3u);
    EXPECT_EQ(host->events[0], "before " + first);
    EXPECT_EQ(host->events[1], "navigated " + first);
    EXPECT_EQ(host->events[2], "complete " + first);

    // A navigation the host cancels never reaches the server.
    ASSERT_EQ(host->Navigate((base + "/blocked").c_str()), S_OK);
    // There is no event to wait for when something must not happen, so the test lets 1.5 seconds
    // pass and then checks that neither a request nor a further event came.
    WaitFor([] { return false; }, 1500);
    for (const SeenRequest& r : server.Seen())
        EXPECT_EQ(r.head.find("/blocked"), std::string::npos);
    EXPECT_EQ(host->events.back(), "before " + base + "/blocked");
    EXPECT_EQ(host->completes, 2);

    // A screenshot of the page as the screen shows it.
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    if (const char* out = std::getenv("BRINDLE_SCREENS_DIR"))
        shot.save(QString::fromLocal8Bit(out) + "/web_browser.png");
    CRect wr;
    host->GetWindowRect(&wr);
    // The point lies 300 pixels into the host, clear of the heading at the top, so it shows bare
    // background. The page of the post is still up, because the navigation after it was cancelled.
    QColor c = shot.pixelColor(wr.left + 300, wr.top + 300);
    EXPECT_EQ(c, QColor(0x33, 0x66, 0xcc));
}

// The browser and the HTTP client share the process's cookies: a page
// gets (and its script reads) what the HTTP client received and what
// InternetSetCookie set, and a cookie the page's answer sets goes out on
// the HTTP client's next request.
TEST_F(WebBrowserTest, SharesTheProcesssCookiesWithTheHttpClient)
{
    // The store belongs to the process, so cookies left by another test would show up here. It is
    // emptied again at the end for the tests that follow.
    InternetCookies::Clear();
    HttpTestServer server([](const SeenRequest& r) {
        if (r.head.rfind("POST /CASServer/", 0) == 0)
            return std::vector<Piece>{{Answer(200, "ok", "Set-Cookie: CASTGC=TGT-31; Path=/\r\n")}};
        if (r.head.rfind("GET /pay/", 0) == 0) {
            std::string body = "<html><body><p id=\"c\"></p><script>"
                               "document.getElementById('c').textContent='seen:'+document.cookie;</script></body></html>";
            return std::vector<Piece>{{Answer(200, body, "Content-Type: text/html\r\nSet-Cookie: JSESSIONID=web-5; Path=/\r\n")}};
        }
        return std::vector<Piece>{{Answer(200, "plain")}};
    });
    const int port = server.Port();
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    // Each call opens a session of its own, so a cookie seen on a later request comes from the
    // shared store and not from a session kept alive. The pointers go in reverse order: file,
    // connection, then session.
    auto request = [&](int verb, const char* path) {
        CInternetSession s("HttpClient");
        std::unique_ptr<CHttpConnection> c(s.GetHttpConnection("127.0.0.1", (INTERNET_PORT)port));
        std::unique_ptr<CHttpFile> f(c->OpenRequest(verb, path));
        std::string body = "u=1";
        f->SendRequest(nullptr, 0, verb == CHttpConnection::HTTP_VERB_POST ? (void*)body.data() : nullptr,
                       verb == CHttpConnection::HTTP_VERB_POST ? (DWORD)body.size() : 0);
    };
    request(CHttpConnection::HTTP_VERB_POST, "/CASServer/login");
    // Both cookies must be in the store before Navigate. The path /pay covers the page but not
    // /after, so lang is looked for only on the browser's side.
    ASSERT_TRUE(InternetSetCookie((base + "/pay/").c_str(), "lang", "zh_CN; path=/pay"));

    ASSERT_EQ(host->Navigate((base + "/pay/index.html").c_str()), S_OK);
    ASSERT_TRUE(Loaded(1));
    // The page's request and the HTTP client's last one (the browser may ask
    // for an icon as well).
    auto sentTo = [&](const std::string& start) {
        auto seen = server.Seen();
        // Searches from the newest request back. If none matches, the text "<not asked>" contains
        // no cookie, so the checks on it fail and print it.
        auto it = std::find_if(seen.rbegin(), seen.rend(), [&](const SeenRequest& r) { return r.head.rfind(start, 0) == 0; });
        return it == seen.rend() ? std::string("<not asked>") : it->Header("Cookie");
    };
    std::string sent = sentTo("GET /pay/index.html");
    EXPECT_NE(sent.find("CASTGC=TGT-31"), std::string::npos) << sent;
    EXPECT_NE(sent.find("lang=zh_CN"), std::string::npos) << sent;
    std::string html;
    ASSERT_TRUE(WaitFor([&] { return (html = host->BodyHtml()).find("seen:") != std::string::npos; }));
    EXPECT_NE(html.find("CASTGC=TGT-31"), std::string::npos) << html;
    EXPECT_NE(html.find("lang=zh_CN"), std::string::npos) << html;

    // The page's own cookie reaches the HTTP client.
    char buf[256];
    // The browser reports a new cookie through a signal, some time after the answer, so the store
    // is polled. n is set anew each round because the call writes the length back into it.
    ASSERT_TRUE(WaitFor([&] {
        DWORD n = sizeof buf;
        return InternetGetCookie((base + "/").c_str(), nullptr, buf, &n) && std::strstr(buf, "JSESSIONID=web-5");
    }));
    request(CHttpConnection::HTTP_VERB_GET, "/after");
    sent = sentTo("GET /after");
    EXPECT_NE(sent.find("JSESSIONID=web-5"), std::string::npos) << sent;
    EXPECT_NE(sent.find("CASTGC=TGT-31"), std::string::npos) << sent;
    InternetCookies::Clear();
}

TEST_F(WebBrowserTest, ShowsHtmlFromMemoryAndSetsTheBody)
{
    IDispatch* d = nullptr;
    // The document can be had before any navigation, which is what lets a host fill an empty
    // browser from memory.
    ASSERT_EQ(host->m_browser->get_Document(&d), S_OK);
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IPersistStreamInit, (void**)&persist), S_OK);
    std::string html = "<html><body><p id=\"t\">风险提示：请阅读</p></body></html>"; // GBK, no charset named
    // CreateStreamOnHGlobal needs a movable block. It must be unlocked again once the bytes are
    // copied in.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, html.size());
    std::memcpy(GlobalLock(mem), html.data(), html.size());
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // TRUE hands the memory to the stream, which frees it with its last reference, so there is no
    // GlobalFree in this test.
    ASSERT_EQ(CreateStreamOnHGlobal(mem, TRUE, &stream), S_OK);
    ASSERT_EQ(persist->InitNew(), S_OK);
    ASSERT_EQ(persist->Load(stream), S_OK);
    // The test lets go of the stream before the page has loaded, so the load may not count on the
    // caller to keep it.
    stream->Release();
    ASSERT_TRUE(Loaded(1));
    EXPECT_NE(host->BodyHtml().find("风险提示：请阅读"), std::string::npos) << host->BodyHtml();
    EXPECT_EQ(host->events.back(), "complete about:blank");

    IHTMLDocument2* doc = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IHTMLDocument2, (void**)&doc), S_OK);
    IHTMLElement* body = nullptr;
    ASSERT_EQ(doc->get_body(&body), S_OK);
    // Quotes, a backslash and a line break are characters a script string would need escaped. The
    // check below compares the whole text, so a lost or doubled character fails it.
    BSTR text = AfxAllocSysString("<b>已同意</b> \"quoted\" \\ line\nnext");
    EXPECT_EQ(body->put_innerHTML(text), S_OK);
    SysFreeString(text);
    EXPECT_EQ(host->BodyHtml(), "<b>已同意</b> \"quoted\" \\ line\nnext");
    body->Release();
    doc->Release();
    persist->Release();
    d->Release();
}

TEST_F(WebBrowserTest, F5GoesToTheHostOtherKeysToThePage)
{
    COleVariant none;
    std::string html = "<html><body><input id=\"box\" autofocus><script>window.keys='';"
                       "document.addEventListener('keydown',function(e){window.keys+=e.key;});</script></body></html>";
    // The handler holds html by reference; html is declared first and so outlives the server.
    HttpTestServer server([&](const SeenRequest&) { return std::vector<Piece>{{Answer(200, html)}}; });
    ASSERT_EQ(host->Navigate(("http://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str()), S_OK);
    ASSERT_TRUE(Loaded(1));
    QWebEngineView* view = View();
    ASSERT_NE(view, nullptr);
    // The view passes its focus on to an inner widget, which may appear only after some events
    // have run. That widget is the one that must have the focus to get keys.
    ASSERT_TRUE(WaitFor([&] { return view->focusProxy() != nullptr; }));
    QWidget* target = view->focusProxy();
    QApplication::setActiveWindow(view->window());
    target->setFocus();
    WaitFor([&] { return target->hasFocus(); }, 3000);
    bool focused = false;
    // The script runs asynchronously and its callback arrives while WaitFor serves events. Typing
    // starts after that, or the first letters could miss the box.
    view->page()->runJavaScript("document.getElementById('box').focus(); true", [&](const QVariant&) { focused = true; });
    ASSERT_TRUE(WaitFor([&] { return focused; }));
    // Keys as the X server delivers them to the focused window (XTest).
    XTestKeys keys;
    ASSERT_TRUE(keys.Ready());
    // Press only hands the events to the X server. The pause of 300 ms lets one key travel through
    // the filter and into the page before the next is sent.
    auto xkey = [&](unsigned long sym) {
        keys.Press(sym);
        WaitFor([] { return false; }, 300);
    };
    xkey(0xFFE1); // Shift alone first: the keyboard's first key makes its state known
    xkey(0xFFC2); // F5
    xkey('a');
    xkey('b');
    EXPECT_EQ(host->f5Taken, 1);
    // Virtual key codes of letters are the capitals' codes, so typing 'a' is recorded as 'A'. F5
    // is absent because the filter returns before recording it.
    EXPECT_EQ(host->keysSeen, (std::vector<UINT>{VK_SHIFT, 'A', 'B'}));
    // The page got the letters; F5 did not reload it.
    WaitFor([] { return false; }, 1000);
    IDispatch* d = nullptr;
    host->m_browser->get_Document(&d);
    std::string typed;
    // The page handles keys in its own time, so the script is asked again until both halves agree:
    // left of the bar what the key listener saw, right of it the text in the box. The last answer
    // is kept for the failure message.
    ASSERT_TRUE(WaitFor([&] {
        QVariant v;
        bool got = false;
        view->page()->runJavaScript("window.keys + '|' + document.getElementById('box').value", [&](const QVariant& r) {
            v = r;
            got = true;
        });
        WaitFor([&] { return got; }, 3000);
        typed = v.toString().toStdString();
        return typed == "ab|ab";
    }, 5000)) << typed;
    d->Release();
    EXPECT_EQ(host->completes, 1);
    int loads = 0; // the page itself, not its icon
    // The blank after the slash limits the match to the root page: "GET /favicon.ico" does not
    // begin with "GET / ". Each match adds 1.
    for (const SeenRequest& r : server.Seen())
        loads += r.head.rfind("GET / ", 0) == 0;
    EXPECT_EQ(loads, 1);
}

TEST_F(WebBrowserTest, F5ThatNoWindowTakesReloadsThePage)
{
    // From here the host's filter lets F5 through, so it is left to the control itself to act on
    // it.
    host->takeF5 = false;
    HttpTestServer server([](const SeenRequest&) { return GbkPage("页面"); });
    ASSERT_EQ(host->Navigate(("http://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str()), S_OK);
    ASSERT_TRUE(Loaded(1));
    QWebEngineView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->focusProxy() != nullptr; }));
    QApplication::setActiveWindow(view->window());
    view->focusProxy()->setFocus();
    WaitFor([&] { return view->focusProxy()->hasFocus(); }, 3000);
    XTestKeys keys;
    ASSERT_TRUE(keys.Ready());
    keys.Press(0xFFE1); // Shift alone first: the keyboard's first key makes its state known
    WaitFor([] { return false; }, 300);
    keys.Press(0xFFC2); // F5
    // The test navigates once, so a second completion has to come from the reload. The request
    // count below shows that it went to the server again.
    ASSERT_TRUE(Loaded(2));
    int loads = 0;
    for (const SeenRequest& r : server.Seen())
        loads += r.head.rfind("GET / ", 0) == 0;
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(host->f5Taken, 0);
}

TEST_F(WebBrowserTest, BadInputIsRefused)
{
    EXPECT_EQ(host->Navigate("javascript:alert(1)"), E_INVALIDARG);
    EXPECT_EQ(host->Navigate("not a url"), E_INVALIDARG);
    EXPECT_EQ(host->Navigate("http://127.0.0.1:1/", "X-A: 1\nInjected: 2"), E_INVALIDARG);
    EXPECT_EQ(host->Navigate("http://127.0.0.1:1/", "no colon"), E_INVALIDARG);
    VARIANT empty;
    VariantInit(&empty);
    // A variant holding nothing and a missing variant are separate cases, and both are refused as
    // a bad argument.
    EXPECT_EQ(host->m_browser->Navigate2(&empty, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(host->m_browser->Navigate2(nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    // Another thread is refused.
    HRESULT other = S_OK;
    // This thread is blocked in join and serves no events meanwhile, so the refusal has to come
    // back without its help. After join, other can be read without a race.
    std::thread([&] { other = host->Navigate("about:blank"); }).join();
    EXPECT_EQ(other, (HRESULT)0x8001010E);
    // A held interface after its window went answers E_FAIL.
    IWebBrowser2* kept = host->m_browser;
    // An extra reference of the test's own keeps the interface alive past the window; it is given
    // back once the checks are done.
    kept->AddRef();
    frame->DestroyWindow(); // the frame deletes itself: the tear-down has none left
    frame = nullptr;
    COleVariant url("about:blank");
    // The address is a good one, so the answer is E_FAIL for the lost window and not E_INVALIDARG
    // as above.
    EXPECT_EQ(kept->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    IDispatch* d = nullptr;
    EXPECT_EQ(kept->get_Document(&d), E_FAIL);
    kept->Release();
    // An unknown control class makes nothing.
    CFrameWnd* f2 = new CFrameWnd;
    // The first frame is gone by now, so a second one serves as the parent. It too deletes itself
    // when destroyed.
    ASSERT_TRUE(f2->Create(nullptr, "x", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100)));
    CWnd w;
    const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_FALSE(w.CreateControl(unknown, nullptr, WS_CHILD, CRect(0, 0, 10, 10), f2, 5));
    EXPECT_EQ(w.GetControlUnknown(), nullptr);
    f2->DestroyWindow();
}

TEST(OleAuto, BstrVariantAndSafeArray)
{
    BSTR b = AfxAllocSysString("委托 abc");
    // Two Chinese characters, a blank and three letters make 6 UTF-16 units, or 12 bytes. The
    // terminator at b[6] is there but is not counted.
    EXPECT_EQ(SysStringLen(b), 6u);
    EXPECT_EQ(SysStringByteLen(b), 12u);
    EXPECT_EQ(AfxGbkFromBstr(b), CString("委托 abc"));
    EXPECT_EQ(b[6], 0);
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // Three bytes are one and a half UTF-16 units. The byte length must come back as 3 and not be
    // rounded to whole characters.
    BSTR odd = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    SysFreeString(odd);

    // The last argument is the number of elements, not the upper bound: 4 elements from 0 give
    // bounds 0 and 3. Dimensions are numbered from 1 in the bound queries.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(a, nullptr);
    LONG lo, hi;
    SafeArrayGetLBound(a, 1, &lo);
    SafeArrayGetUBound(a, 1, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 3);
    BYTE v = 7;
    LONG i = 3;
    EXPECT_EQ(SafeArrayPutElement(a, &i, &v), S_OK);
    i = 4;
    EXPECT_NE(SafeArrayPutElement(a, &i, &v), S_OK); // past the end
    void* data;
    // Access also locks the array. While the lock is held, destroying it is refused and the array
    // stays usable; a second release with no lock left is an error.
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(static_cast<BYTE*>(data)[3], 7);
    EXPECT_NE(SafeArrayDestroy(a), S_OK); // still locked
    SafeArrayUnaccessData(a);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    COleVariant holder;
    holder.vt = VT_ARRAY | VT_UI1;
    // From here the array is the variant's, so the test must not destroy it itself. Copying the
    // variant makes a second array, since each variant frees its own.
    holder.parray = a; // freed by the variant
    COleVariant copy(holder);
    EXPECT_NE(copy.parray, a);
    EXPECT_EQ(SafeArrayCreateVector(VT_DISPATCH, 0, 1), nullptr); // not an element type held
    // Each bound is a count followed by a lower index, so this asks for two dimensions of one
    // element each. Arrays of more than one dimension are refused with null.
    SAFEARRAYBOUND two[2] = {{1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, two), nullptr);

    COleVariant s("文本"), n(42L);
    EXPECT_EQ(s.vt, VT_BSTR);
    EXPECT_EQ(n.vt, VT_I4);
    EXPECT_EQ(n.lVal, 42);
    COleVariant s2 = s;
    // The copy has its own string with the same text; a shared pointer would be freed twice when
    // both variants go.
    EXPECT_NE(s2.bstrVal, s.bstrVal);
    EXPECT_EQ(AfxGbkFromBstr(s2.bstrVal), CString("文本"));
}
