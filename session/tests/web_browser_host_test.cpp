// The web browser host under an X server of the test's own: it takes the
// place and id of a dialog's static, navigates with extra headers and post
// data (length 0: the text's length) to a loopback server, sets the body's
// HTML, shows a pending HTML block once the top-level document is loaded,
// keeps F5 from reloading the page while other keys reach it, and leaves the
// dialog alone when the static is missing.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/CodePage.h"
#include "platform/http/tests/HttpTestServer.h"
#include "platform/ui/UiTest.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/tests/XTestKeys.h"
#include "platform/ui/tests/XvfbApp.h"
#include "session/WebBrowserHost.h"
#include "session/tests/BrowserDocument.h"

namespace
{
using browserdoc::BodyHtml;
using browserdoc::WaitFor;

void Settle(int ms)
{
    WaitFor([] { return false; }, ms);
}

// A host whose pending HTML block the test hands over, as a page would.
class CPendingHost : public CWebBrowserHost
{
public:
    HGLOBAL GivePending(const std::string& html)
    {
        m_hPendingHtml = GlobalAlloc(GMEM_MOVEABLE, html.size());
        std::memcpy(GlobalLock(m_hPendingHtml), html.data(), html.size());
        GlobalUnlock(m_hPendingHtml);
        return m_hPendingHtml;
    }
    HGLOBAL Pending() const { return m_hPendingHtml; }
};

bool BodyHas(CWebBrowserHost& host, const std::string& text)
{
    return WaitFor([&] { return BodyHtml(host).find(text) != std::string::npos; });
}

std::vector<Piece> GbkPage(const std::string& text)
{
    return {{Answer(200, "<html><head><meta charset=\"gbk\"></head><body>" + text + "</body></html>",
                    "Content-Type: text/html; charset=gbk\r\n")}};
}

std::vector<SeenRequest> Pages(HttpTestServer& server)
{
    std::vector<SeenRequest> pages;
    for (const SeenRequest& r : server.Seen())
        if (r.head.find("favicon") == std::string::npos)
            pages.push_back(r);
    return pages;
}

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "page", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        frame->ShowWindow(SW_SHOW);
        placeholder = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 20, 30, 400, 300,
                                     frame->m_hWnd, (HMENU)1090, nullptr, nullptr);
        ASSERT_NE(placeholder, nullptr);
    }
    void TearDown() override
    {
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }
    CFrameWnd* frame = nullptr;
    HWND placeholder = nullptr;
};
} // namespace

TEST_F(HostTest, TakesThePlaceOfTheStaticAndNavigatesWithHeadersAndPostData)
{
    // A posted form's answer names its path.
    HttpTestServer server(
        [](const SeenRequest& r)
        {
            if (r.head.rfind("POST ", 0) != 0)
                return GbkPage("充值页面");
            return GbkPage("已提交 " + r.head.substr(5, r.head.find(' ', 5) - 5));
        });
    CWebBrowserHost host;
    ASSERT_TRUE(host.CreateOverControl(frame, 1090));
    EXPECT_FALSE(::IsWindow(placeholder));
    EXPECT_EQ(::GetDlgItem(frame->m_hWnd, 1090), host.m_hWnd);
    EXPECT_TRUE(host.GetStyle() & WS_VISIBLE);
    CRect r;
    host.GetWindowRect(&r);
    frame->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(20, 30, 420, 330));

    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    host.Navigate((base + "/recharge").c_str(), 0, "", "Cookie: CASTGC=TGT-5\r\n");
    ASSERT_TRUE(BodyHas(host, "充值页面"));
    ASSERT_EQ(Pages(server).size(), 1u);
    EXPECT_EQ(Pages(server)[0].head.rfind("GET /recharge", 0), 0u);
    EXPECT_EQ(Pages(server)[0].Header("Cookie"), "CASTGC=TGT-5");

    // Post data of length 0 goes as its whole text; a length sends that
    // many bytes.
    struct Case
    {
        const char* path;
        DWORD length;
        std::string body;
    } cases[] = {{"/submit", 0, "amount=100&bank=1"}, {"/part", 10, "amount=100"}};
    const char post[] = "amount=100&bank=1";
    for (const Case& c : cases)
    {
        size_t before = Pages(server).size();
        host.Navigate((base + c.path).c_str(), 0, nullptr, nullptr, post, c.length);
        ASSERT_TRUE(WaitFor([&] { return Pages(server).size() > before; })) << c.path;
        SeenRequest sent = Pages(server).back();
        EXPECT_EQ(sent.head.rfind(std::string("POST ") + c.path, 0), 0u) << sent.head;
        EXPECT_EQ(sent.body, c.body);
        ASSERT_TRUE(BodyHas(host, std::string("已提交 ") + c.path));
    }

    // The body's inner HTML, set over the loaded page.
    EXPECT_TRUE(host.SetBodyHtml("<b>已同意</b>"));
    EXPECT_EQ(BodyHtml(host), "<b>已同意</b>");
    EXPECT_FALSE(host.SetBodyHtml(nullptr));
    EXPECT_EQ(BodyHtml(host), "<b>已同意</b>");

    // A bad address is refused by the control; the page stays.
    size_t before = Pages(server).size();
    host.Navigate("javascript:alert(1)");
    host.Navigate(nullptr);
    Settle(500);
    EXPECT_EQ(Pages(server).size(), before);
    EXPECT_EQ(BodyHtml(host), "<b>已同意</b>");
}

TEST_F(HostTest, APendingBlockIsShownOnceTheTopLevelDocumentIsLoaded)
{
    HttpTestServer server([](const SeenRequest&) { return GbkPage("服务器页面"); });
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    {
        CPendingHost host;
        ASSERT_TRUE(host.CreateOverControl(frame, 1090));
        host.GivePending("<html><body><p>风险提示：请阅读</p></body></html>"); // GBK, no charset named
        host.Navigate((base + "/notice").c_str());
        ASSERT_TRUE(BodyHas(host, "风险提示：请阅读")) << BodyHtml(host);
        EXPECT_EQ(host.Pending(), nullptr);
        // Shown once: the next page stays the server's.
        host.Navigate((base + "/again").c_str());
        ASSERT_TRUE(BodyHas(host, "服务器页面"));
        Settle(500);
        EXPECT_NE(BodyHtml(host).find("服务器页面"), std::string::npos);
        host.DestroyWindow();
    }
    // A block that was never shown goes with the host.
    HGLOBAL kept;
    {
        CPendingHost host;
        ASSERT_TRUE(host.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 50, 50), frame, 1200));
        kept = host.GivePending("<p>never</p>");
        EXPECT_EQ(GlobalSize(kept), 12u);
        host.DestroyWindow();
    }
    EXPECT_EQ(GlobalSize(kept), 0u); // the layer refuses a freed handle
}

TEST_F(HostTest, F5DoesNotReloadThePageOtherKeysReachIt)
{
    std::string html = "<html><body><input id=\"box\" autofocus></body></html>";
    HttpTestServer server([&](const SeenRequest&) { return std::vector<Piece>{{Answer(200, html)}}; });
    CWebBrowserHost host;
    ASSERT_TRUE(host.CreateOverControl(frame, 1090));
    host.Navigate(("http://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str(), 0, "");
    ASSERT_TRUE(BodyHas(host, "box"));
    QWebEngineView* view = uitest::WidgetOf(host.m_hWnd)->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->focusProxy() != nullptr; }));
    QApplication::setActiveWindow(view->window());
    view->focusProxy()->setFocus();
    bool focused = false;
    view->page()->runJavaScript("document.getElementById('box').focus(); true",
                                [&](const QVariant&) { focused = true; });
    ASSERT_TRUE(WaitFor([&] { return focused; }));

    XTestKeys keys;
    ASSERT_TRUE(keys.Ready());
    for (unsigned long sym : {0xFFE1UL, 0xFFC2UL, (unsigned long)'a', 0xFFC2UL, (unsigned long)'b'})
    {
        keys.Press(sym); // Shift first: the keyboard's first key makes its state known
        Settle(300);
    }
    std::string typed;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            bool got = false;
            view->page()->runJavaScript("document.getElementById('box').value",
                                        [&](const QVariant& v)
                                        {
                                            typed = v.toString().toStdString();
                                            got = true;
                                        });
            WaitFor([&] { return got; }, 3000);
            return typed == "ab";
        },
        5000))
        << typed;
    Settle(1000);
    int loads = 0;
    for (const SeenRequest& r : server.Seen())
        loads += r.head.rfind("GET / ", 0) == 0;
    EXPECT_EQ(loads, 1);
}

TEST_F(HostTest, AMissingStaticLeavesTheDialogAsItWas)
{
    CWebBrowserHost host;
    EXPECT_FALSE(host.CreateOverControl(frame, 1108));
    EXPECT_TRUE(::IsWindow(placeholder));
    EXPECT_EQ(::GetDlgItem(frame->m_hWnd, 1090), placeholder);
    EXPECT_EQ(host.m_hWnd, nullptr);
    EXPECT_FALSE(host.CreateOverControl(nullptr, 1090));
    CFrameWnd unmade;
    EXPECT_FALSE(host.CreateOverControl(&unmade, 1090));
    // Without a browser nothing happens.
    host.Navigate("http://127.0.0.1:1/");
    EXPECT_FALSE(host.SetBodyHtml("<p>x</p>"));
    EXPECT_EQ(host.GetDocument(), nullptr);
}
