// The recharge and payment-provider web pages under an X server of the
// test's own: the address made of the parameter's three fields (https when
// the parameter names it), the single sign-on at the first showing and at
// every product selection against the loopback exchange's web side, the
// cookie navigation and the plain one after it (which ends on the logged-in
// page through the site's sign-on and the cookies the browser shares), the keep-alive every two
// minutes with the ticket, nothing of the ticket or the password in the
// program's output, and the main window's factories for pages 18 and 19.
// The X server and its application (registered by this header) come before
// the pages' own set-up, which then finds the application made.
#include "platform/ui/tests/XvfbApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "pages/PayProviderPage.h"
#include "pages/QueryResource.h"
#include "pages/RechargePage.h"
#include "pages/tests/PageTest.h"
#include "platform/core/CodePage.h"
#include "platform/core/Shell.h"
#include "platform/http/Internet.h"
#include "platform/http/tests/HttpTestServer.h"
#include "platform/web/WebBrowser.h"
#include "session/CasClient.h"
#include "session/PageFactory.h"
#include "session/PageRegistry.h"
#include "session/TerminalIdentity.h"
#include "session/tests/BrowserDocument.h"

void RegisterProgramPages();

using namespace pagetest;
using testsupport::kSimInvestor;

namespace
{
using browserdoc::BodyText;
using browserdoc::Location;
using browserdoc::WaitFor;

std::string Path(const SeenRequest& r)
{
    size_t a = r.head.find(' ') + 1;
    return r.head.substr(a, r.head.find(' ', a) - a);
}

const char kLoginForm[] = "<html><form><input type=\"hidden\" name=\"lt\" value=\"LT-7\"/>"
                          "<input id=\"password\" name=\"password\"/></form></html>";
const char kTicket[] = "TGT-4711-quiet";

// A payment site of the test's own: the sign-on's form and login (the
// ticket in CASTGC, or the status given), the keep-alive and the pages.
HttpTestServer::Handler PaymentSite(int loginStatus = 200)
{
    return [loginStatus](const SeenRequest& r) {
        const std::string path = Path(r);
        const bool post = r.head.rfind("POST ", 0) == 0;
        if (path.rfind("/CASServer/login?", 0) == 0 && post)
            return std::vector<Piece>{{loginStatus == 200
                                           ? Answer(200, "", "Set-Cookie: CASTGC=" + std::string(kTicket) +
                                                                 "; Path=/CASServer\r\n")
                                           : Answer(loginStatus, "")}};
        if (path == "/CASServer/login?")
            return std::vector<Piece>{{Answer(200, kLoginForm)}};
        return std::vector<Piece>{{Answer(200, "<html><body>ok</body></html>",
                                          "Content-Type: text/html; charset=gbk\r\n")}};
    };
}

// What the process writes to its standard output and error while it lives.
class OutputCapture
{
public:
    explicit OutputCapture(const std::string& file) : m_file(file)
    {
        fflush(stdout);
        fflush(stderr);
        m_out = dup(1);
        m_err = dup(2);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    ~OutputCapture() { Stop(); }
    std::string Stop()
    {
        if (m_out >= 0)
        {
            fflush(stdout);
            fflush(stderr);
            dup2(m_out, 1);
            dup2(m_err, 2);
            close(m_out);
            close(m_err);
            m_out = m_err = -1;
        }
        std::ifstream in(m_file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_file;
    int m_out = -1, m_err = -1;
};

class PaymentPages : public PageTest
{
protected:
    // The process's cookies (shared by the HTTP client and the browser)
    // start empty for every test.
    void SetUp() override
    {
        PageTest::SetUp();
        InternetCookies::Clear();
    }
    void TearDown() override
    {
        if (page && page->m_hWnd)
            page->DestroyWindow();
        page.reset();
        InternetCookies::Clear();
        g_strRechargeUrl = "";
        g_strPayProviderUrl = "";
        PageTest::TearDown();
    }
    template <class Page>
    void Open(const std::string& param)
    {
        (std::is_same_v<Page, CRechargePage> ? g_strRechargeUrl : g_strPayProviderUrl) = param.c_str();
        page = std::make_unique<Page>();
        ASSERT_TRUE(page->Create(&host));
        page->MoveWindow(0, 0, 740, 400);
    }
    // Shows the page and waits until it has signed on and navigated.
    bool ShowAndLoad()
    {
        page->ShowWindow(SW_SHOW);
        return WaitFor([&] { return page->GetBrowser().m_hWnd && !(page->GetLoadFlags() & CPaymentWebPage::LOAD_REQUESTED) && !page->GetPageUrl().IsEmpty(); });
    }
    HWND Item(int id) { return ::GetDlgItem(page->m_hWnd, id); }
    std::vector<SeenRequest> To(HttpTestServer& server, const std::string& path)
    {
        std::vector<SeenRequest> found;
        for (auto& r : server.Seen())
            if (Path(r) == path)
                found.push_back(r);
        return found;
    }

    PageHost host;
    std::unique_ptr<CPaymentWebPage> page;
};

TEST(PaymentPageUrl, TheParametersFieldsUpToTheFirstEmptyOne)
{
    const struct
    {
        const char* param;
        const char* url;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"pay.example|8080|cz/index.jsp", "http://pay.example:8080/cz/index.jsp", "pay.example", "8080", "cz/index.jsp"},
        {"pay.example|8080|cz|more|fields", "http://pay.example:8080/cz", "pay.example", "8080", "cz"},
        {"pay.example|8080", "http://pay.example:8080/", "pay.example", "8080", ""},
        {"pay.example||cz", "http://pay.example:/", "pay.example", "", ""},
        {"|8080|cz", "http://:/", "", "", ""},
        {"", "http://:/", "", "", ""},
        // The parameter asks for https by naming it; http may be named too.
        {"https://pay.example|443|cz", "https://pay.example:443/cz", "https://pay.example", "443", "cz"},
        {"HTTPS://pay.example|443|cz", "https://pay.example:443/cz", "HTTPS://pay.example", "443", "cz"},
        {"http://pay.example|80|cz", "http://pay.example:80/cz", "http://pay.example", "80", "cz"},
    };
    for (const auto& c : cases)
    {
        CString host, port, path;
        EXPECT_EQ(CPaymentWebPage::BuildPageUrl(c.param, &host, &port, &path), c.url) << c.param;
        EXPECT_EQ(host, c.host) << c.param;
        EXPECT_EQ(port, c.port) << c.param;
        EXPECT_EQ(path, c.path) << c.param;
    }
    EXPECT_EQ(CPaymentWebPage::BuildPageUrl(nullptr), "http://:/");
}

TEST_F(PaymentPages, SignsOnAtTheFirstShowingAndAgainAtEveryProductSelection)
{
    const std::string port = std::to_string(sim.HttpPort());
    Open<CRechargePage>("127.0.0.1|" + port + "|recharge.html");
    // Hidden: the placeholder is still there and nothing is asked.
    ASSERT_NE(Item(IDC_WEBPAGE_BROWSER), nullptr);
    EXPECT_EQ(page->GetBrowser().m_hWnd, nullptr);
    EXPECT_TRUE(page->GetTicket().IsEmpty());
    EXPECT_FALSE(::GetWindowLong(Item(IDC_RECHARGE_OUTSIDE), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(::GetWindowLong(Item(IDC_RECHARGE_NOTE), GWL_STYLE) & WS_VISIBLE);
    CRect placeholder;
    ::GetWindowRect(Item(IDC_WEBPAGE_BROWSER), &placeholder);

    ASSERT_TRUE(ShowAndLoad());
    EXPECT_EQ(Item(IDC_WEBPAGE_BROWSER), page->GetBrowser().m_hWnd) << "the browser took the static's id";
    CRect browser;
    page->GetBrowser().GetWindowRect(&browser);
    EXPECT_EQ(browser, placeholder);
    const std::string url = "http://127.0.0.1:" + port + "/recharge.html";
    EXPECT_EQ(page->GetPageUrl(), url);
    const std::string first = (const char*)page->GetTicket();
    EXPECT_EQ(sim.Http().TicketOwner(first), kSimInvestor.number) << "signed on as the logged-in customer";
    EXPECT_TRUE(WaitFor([&] { return Location(page->GetBrowser()) == url; })) << Location(page->GetBrowser());

    // A product selection reaches every registered page: a new sign-on.
    ASSERT_GE(FindPageWnd(page->m_hWnd), 0);
    page->SendMessage(WM_TRADE_COMMAND, 13, 0);
    const std::string second = (const char*)page->GetTicket();
    EXPECT_NE(second, first);
    EXPECT_EQ(sim.Http().TicketOwner(second), kSimInvestor.number);

    // The button the template keeps hidden opens the address without the
    // ticket in the user's own browser.
    std::vector<std::vector<std::string>> started;
    SetShellStarter([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return 0;
    });
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RECHARGE_OUTSIDE, BN_CLICKED), (LPARAM)Item(IDC_RECHARGE_OUTSIDE));
    SetShellStarter(nullptr);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), url);

    page->DestroyWindow();
    EXPECT_LT(FindPageWnd(page->m_hWnd), 0);
}

// The plain navigation after the cookie one finds the site's session: the
// browser holds the ticket the program's HTTP sign-on received, so the
// site's sign-on sends it back to the page logged in, not to its form.
TEST_F(PaymentPages, TheRechargePageEndsOnTheLoggedInPage)
{
    const std::string port = std::to_string(sim.HttpPort());
    Open<CRechargePage>("127.0.0.1|" + port + "|recharge.html");
    ASSERT_TRUE(ShowAndLoad());
    const std::string url = "http://127.0.0.1:" + port + "/recharge.html";
    auto plainServed = [&] {
        bool plain = false, served = false;
        for (auto& r : sim.Http().Seen())
        {
            if (r.target == "/recharge.html" && !r.headers.count("cookie"))
                plain = true;
            if (plain && r.target.rfind("/recharge.html?ticket=ST-", 0) == 0)
                served = true;
        }
        return served;
    };
    ASSERT_TRUE(WaitFor(plainServed)) << "the plain navigation went round the sign-on";
    std::string text;
    EXPECT_TRUE(WaitFor([&] {
        text = BodyText(page->GetBrowser());
        return Location(page->GetBrowser()) == url && text.find("资金余额") != std::string::npos;
    })) << Location(page->GetBrowser()) << " " << text;
    EXPECT_NE(text.find(kSimInvestor.name), std::string::npos) << text;
}

TEST_F(PaymentPages, CookieThenPlainNavigationAndTheKeepAliveWithTheTicket)
{
    HttpTestServer site(PaymentSite());
    OutputCapture output(dir.file("output.txt"));
    Open<CPayProviderPage>("127.0.0.1|" + std::to_string(site.Port()) + "|zf/pay.html");
    ASSERT_TRUE(ShowAndLoad());
    EXPECT_EQ(page->GetTicket(), kTicket);
    // The sign-on: its form, then the login with the stored password.
    auto seen = site.Seen();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].head.rfind("GET /CASServer/login? ", 0), 0u) << seen[0].head;
    EXPECT_EQ(seen[1].head.rfind("POST /CASServer/login? ", 0), 0u) << seen[1].head;
    EXPECT_EQ(seen[1].body.rfind("username=" + std::string(kSimInvestor.number) + "&password=" +
                                     (const char*)UrlEncode(Transport(kSimInvestor.password).c_str()) +
                                     "&lt=LT-7&ptype=3&_eventId=submit&loginType=1&mac=",
                                 0),
              0u)
        << seen[1].body;
    // The page itself, the last time without any cookie.
    auto plain = [&] {
        for (auto& p : To(site, "/zf/pay.html"))
            if (p.Header("Cookie") == "<none>")
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(plain));
    WaitFor([] { return false; }, 300);
    auto pages = To(site, "/zf/pay.html");
    EXPECT_EQ(pages.back().Header("Cookie"), "<none>");
    for (auto& p : pages)
        EXPECT_TRUE(p.Header("Cookie") == "<none>" || p.Header("Cookie") == "CASTGC=" + std::string(kTicket))
            << p.head;

    // Every two minutes (any timer): the keep-alive with the ticket.
    page->SendMessage(WM_TIMER, 1, 0);
    auto sync = To(site, "/CASServer/login?service=sync");
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0].Header("Cookie"), "CASTGC=" + std::string(kTicket));

    page->DestroyWindow();
    page.reset();
    const std::string text = output.Stop();
    EXPECT_EQ(text.find(kTicket), std::string::npos) << text;
    EXPECT_EQ(text.find(Transport(kSimInvestor.password)), std::string::npos) << text;
    EXPECT_EQ(text.find(UrlEncode(Transport(kSimInvestor.password).c_str()).GetString()), std::string::npos);
    for (auto& s : StatusLog())
        EXPECT_EQ(s.text.find(kTicket), std::string::npos) << s.text;
}

TEST_F(PaymentPages, AFailedSignOnOpensThePageWithoutTheCookie)
{
    HttpTestServer site(PaymentSite(302));
    Open<CRechargePage>("127.0.0.1|" + std::to_string(site.Port()) + "|cz.html");
    ASSERT_TRUE(ShowAndLoad());
    EXPECT_TRUE(page->GetTicket().IsEmpty());
    ASSERT_TRUE(WaitFor([&] { return !To(site, "/cz.html").empty(); }));
    WaitFor([] { return false; }, 500);
    for (auto& p : To(site, "/cz.html"))
        EXPECT_EQ(p.Header("Cookie"), "<none>") << p.head;
}

TEST_F(PaymentPages, HttpsWhereTheParameterNamesIt)
{
    std::string cert = dir.file("pay.pem"), key = dir.file("pay.key");
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                      "subjectAltName=IP:127.0.0.1 -keyout " +
                      key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("BRINDLE_HTTP_CA_FILE", cert.c_str(), 1);
    {
        HttpTestServer site(PaymentSite(), cert, key);
        const std::string port = std::to_string(site.Port());
        Open<CPayProviderPage>("https://127.0.0.1|" + port + "|zf/pay.html");
        ASSERT_TRUE(ShowAndLoad());
        EXPECT_EQ(page->GetPageUrl(), "https://127.0.0.1:" + port + "/zf/pay.html");
        // The sign-on went over TLS: the server only speaks it.
        EXPECT_EQ(page->GetTicket(), kTicket);
        page->SendMessage(WM_TIMER, 1, 0);
        EXPECT_EQ(To(site, "/CASServer/login?service=sync").size(), 1u);
        page->DestroyWindow();
    }
    unsetenv("BRINDLE_HTTP_CA_FILE");
}

TEST_F(PaymentPages, AnEmptyParameterLeavesThePageBlank)
{
    Open<CRechargePage>("");
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitFor([&] { return page->GetBrowser().m_hWnd && !(page->GetLoadFlags() & CPaymentWebPage::LOAD_REQUESTED); }));
    EXPECT_TRUE(page->GetPageUrl().IsEmpty());
    EXPECT_TRUE(page->GetTicket().IsEmpty());
    WaitFor([] { return false; }, 300);
    const std::string at = Location(page->GetBrowser());
    EXPECT_TRUE(at.empty() || at == "about:blank") << at;
}

TEST_F(PaymentPages, TheMainWindowsFactoriesMakePages18And19Hidden)
{
    RegisterProgramPages();
    const struct
    {
        int id;
        bool recharge;
    } cases[] = {{18, true}, {19, false}};
    for (const auto& c : cases)
    {
        PAGECREATEPROC create = FindPageFactory(c.id);
        ASSERT_NE(create, nullptr) << c.id;
        CWnd* made = create(c.id, &host);
        ASSERT_NE(made, nullptr) << c.id;
        EXPECT_EQ(dynamic_cast<CRechargePage*>(made) != nullptr, c.recharge) << c.id;
        EXPECT_EQ(dynamic_cast<CPayProviderPage*>(made) != nullptr, !c.recharge) << c.id;
        EXPECT_FALSE(made->IsWindowVisible());
        EXPECT_GE(FindPageWnd(made->m_hWnd), 0);
        made->DestroyWindow();
        delete made;
    }
}
} // namespace
