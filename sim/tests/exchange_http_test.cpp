// The web side of the fixture exchange over real loopback HTTP: the single
// sign-on login with its one-time "lt" and the CASTGC ticket, the
// keep-alive, the pages that need the ticket and their sign-on redirects, the information pages, the
// update files with their signatures, and malformed requests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/SimPassword.h"
#include "sim/SimSigner.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

using namespace sim;
using testsupport::kSimInvestor;
using testsupport::SimFixture;

namespace
{
// Sends hand-written HTTP requests to the fixture's web server and checks status, headers and body
// as plain text. Get and Login build a request, Exchange carries it over a connection of its own,
// and small helpers pick the hidden lt, the CASTGC ticket or a header out of the answer. No
// cookies are kept between requests, so each test passes on what a browser would remember. Login
// fetches a fresh lt unless one is given, because an lt works only once.
struct HttpAnswer
{
    // Stays 0 when no usable status line arrived, so a check for 400 or more also fails when there
    // was no answer.
    int status = 0;
    // The head holds the status line and headers without the blank line that ends them.
    std::string head, body;
};

// One HTTP exchange on a fresh connection; the answer read up to its
// Content-Length.
HttpAnswer Exchange(int port, const std::string& request)
{
    HttpAnswer a;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Limits each wait for data to five seconds, so a server that keeps the connection open
    // without answering cannot hang the test.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, (sockaddr*)&addr, sizeof addr) != 0)
    {
        close(fd);
        return a;
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    // npos means the end of the headers has not been seen yet; afterwards it is the total size to
    // wait for.
    size_t need = std::string::npos;
    for (;;)
    {
        size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos)
        {
            a.head = got.substr(0, end);
            size_t cl = a.head.find("Content-Length: ");
            // With the headers ending at offset 100 and a Content-Length of 20, need is 100 + 4 +
            // 20 = 124. The 16 skips the header name, its colon and the space. Without the header,
            // nothing past the blank line is waited for.
            need = end + 4 + (cl == std::string::npos ? 0 : std::stoul(a.head.substr(cl + 16)));
        }
        // Stopping by size matters for keep-alive answers, where the server does not close the
        // connection.
        if (need != std::string::npos && got.size() >= need)
            break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // A close, an error and the timeout all end the reading; what has come so far is still
        // evaluated.
        if (n <= 0)
            break;
        got.append(buf, (size_t)n);
    }
    close(fd);
    // The status code starts after the nine characters of "HTTP/1.1 ".
    if (a.head.size() > 12)
        a.status = atoi(a.head.c_str() + 9);
    // If the connection ended early, this is the part of the body that did arrive.
    if (need != std::string::npos)
        a.body = got.substr(a.head.size() + 4);
    return a;
}

// Whatever is passed as extra must consist of whole header lines, each ending in CRLF, since the
// Connection line is joined directly to it.
HttpAnswer Get(int port, const std::string& path, const std::string& extra = "")
{
    return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + extra +
                              "Connection: close\r\n\r\n");
}

std::string UrlEncode(const std::string& text)
{
    std::string out;
    // Unsigned, because isalnum must not be given the negative values that bytes above 127 could
    // have as plain char.
    for (unsigned char c : text)
    {
        if (isalnum(c))
            out += (char)c;
        else if (c == ' ')
            out += '+';
        else
        {
            // Room for the percent sign, two digits and the terminating zero: '+' becomes %2B, '/'
            // %2F and '=' %3D.
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The hidden value between name="lt" value=" and "/>, as the client reads it.
std::string HiddenLt(const std::string& page)
{
    size_t a = page.find("name=\"lt\"");
    if (a == std::string::npos)
        return "";
    // Searched from the name onwards, so the value of an earlier field is not taken; the value
    // attribute has to follow the name.
    size_t b = page.find("value=\"", a);
    size_t c = page.find("\"/>", b);
    // The 7 is the length of value=" and so value="LT-5"/> gives LT-5. An unfinished field gives
    // an empty string, like a missing one.
    return b == std::string::npos || c == std::string::npos ? "" : page.substr(b + 7, c - b - 7);
}

class ExchangeHttp : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.ok()) << sim.Error(); }
    HttpAnswer Login(const std::string& user, const std::string& password, std::string lt = "")
    {
        // A caller passes an lt only to try a used or invented one; otherwise the login form is
        // fetched first.
        if (lt.empty())
            lt = HiddenLt(Get(sim.HttpPort(), "/CASServer/login?").body);
        // Only the password is encoded, as its AES form can contain characters with a meaning in
        // form data. The user and lt go in as they are.
        std::string body = "username=" + user + "&password=" + UrlEncode(password) + "&lt=" + lt +
                           "&ptype=3&_eventId=submit&loginType=1&mac=00AABBCCDDEE";
        // Content-Length is taken from the finished body, after encoding has made the password
        // longer.
        return Exchange(sim.HttpPort(), "POST /CASServer/login? HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: " + std::to_string(body.size()) +
                                            "\r\nConnection: Keep-Alive\r\n\r\n" + body);
    }
    // An empty result means that no ticket was set, which is how the tests recognise a failed
    // login.
    static std::string Ticket(const HttpAnswer& a)
    {
        size_t at = a.head.find("CASTGC=");
        if (at == std::string::npos)
            return "";
        // The value must be followed by a semicolon, that is, by at least one cookie attribute;
        // otherwise it is treated as missing.
        size_t end = a.head.find(';', at);
        return end == std::string::npos ? "" : a.head.substr(at + 7, end - at - 7);
    }
    SimFixture sim;
};
} // namespace

namespace
{
std::string HeaderOf(const HttpAnswer& a, const std::string& name)
{
    size_t at = a.head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "<none>";
    // Skips the line break, the name, and the colon with its space.
    at += name.size() + 4;
    // The last header has no line break after it in head. find then gives npos, and substr simply
    // runs to the end.
    return a.head.substr(at, a.head.find("\r\n", at) - at);
}
} // namespace

// A page of the account asked for without a session goes round the sign-on:
// to the login with itself as the service, back with a one-time service
// ticket when the browser holds a CASTGC, and on to the page with a session
// cookie of its own.
TEST_F(ExchangeHttp, AnAccountPageSignsOnThroughTheSignOnsRedirects)
{
    // The CASTGC is obtained first but sent only where withTicket is passed, so each step can be
    // tried with and without it.
    std::string ticket = Ticket(Login(kSimInvestor.number, ScramblePassword(kSimInvestor.password)));
    ASSERT_FALSE(ticket.empty());
    const std::string withTicket = "Cookie: CASTGC=" + ticket + "\r\n";

    HttpAnswer first = Get(sim.HttpPort(), "/recharge.html");
    ASSERT_EQ(first.status, 302);
    const std::string signOn = HeaderOf(first, "Location");
    // The page's own path comes back URL-encoded as the service.
    EXPECT_EQ(signOn, "/CASServer/login?service=%2Frecharge.html");
    EXPECT_NE(Get(sim.HttpPort(), signOn).body.find("id=\"password\""), std::string::npos) << "no CASTGC: the form";

    HttpAnswer back = Get(sim.HttpPort(), signOn, withTicket);
    ASSERT_EQ(back.status, 302);
    const std::string served = HeaderOf(back, "Location");
    // rfind with position 0 tests for a prefix; the rest of the ticket differs from run to run.
    ASSERT_EQ(served.rfind("/recharge.html?ticket=ST-", 0), 0u) << served;

    // No cookie is sent, so the service ticket alone opens the session. The second redirect leads
    // to the address without the ticket in it.
    HttpAnswer start = Get(sim.HttpPort(), served);
    ASSERT_EQ(start.status, 302);
    EXPECT_EQ(HeaderOf(start, "Location"), "/recharge.html");
    std::string cookie = HeaderOf(start, "Set-Cookie");
    ASSERT_EQ(cookie.rfind("JSESSIONID=", 0), 0u) << start.head;
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos);
    // Only the name=value part before the first semicolon goes back, as a browser would send it;
    // the attributes are for the browser.
    HttpAnswer page = Get(sim.HttpPort(), "/recharge.html", "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find(kSimInvestor.name), std::string::npos);
    EXPECT_NE(page.body.find("500000.00"), std::string::npos);

    // A service ticket serves once, and only the page it was given for.
    HttpAnswer again = Get(sim.HttpPort(), served);
    // A used ticket counts as none: the request is sent to the sign-on again and no session is
    // set.
    EXPECT_EQ(HeaderOf(again, "Location"), signOn);
    EXPECT_EQ(HeaderOf(again, "Set-Cookie"), "<none>");
    // A fresh ticket is needed here, because the one in served is spent and would be refused on
    // any page.
    std::string other = HeaderOf(Get(sim.HttpPort(), "/CASServer/login?service=%2Frecharge.html", withTicket), "Location");
    // The query, from its question mark on, is moved to another page. That page must ask for its
    // own sign-on.
    HttpAnswer elsewhere = Get(sim.HttpPort(), "/payment.html" + other.substr(other.find('?')));
    EXPECT_EQ(HeaderOf(elsewhere, "Location"), "/CASServer/login?service=%2Fpayment.html");
    // A session id that the server did not give out is treated like no session.
    EXPECT_EQ(HeaderOf(Get(sim.HttpPort(), "/recharge.html", "Cookie: JSESSIONID=forged\r\n"), "Location"), signOn);

    // The ticket goes to no other site.
    for (const char* service : {"http%3A%2F%2Fother.test%2F", "%2F%2Fother.test%2F", "%2F%5Cother.test",
                                "%2Frecharge.html%0D%0ASet-Cookie%3A%20x%3D1"})
    {
        // The CASTGC is valid, so the refusal is due to the service alone. The values decode to a
        // full address, one starting with two slashes, one with a slash and a backslash, which
        // browsers can read as two slashes, and a local path followed by a line break and an extra
        // header.
        HttpAnswer refused = Get(sim.HttpPort(), std::string("/CASServer/login?service=") + service, withTicket);
        EXPECT_EQ(refused.status, 400) << service;
        EXPECT_EQ(HeaderOf(refused, "Location"), "<none>") << service;
    }
}

TEST_F(ExchangeHttp, SingleSignOnGivesATicketForTheStoredPasswordForm)
{
    HttpAnswer page = Get(sim.HttpPort(), "/CASServer/login?");
    EXPECT_EQ(page.status, 200);
    // Set aside unused until the end of the test; the logins in between fetch their own.
    std::string lt = HiddenLt(page.body);
    ASSERT_FALSE(lt.empty());

    // Both transport forms of the stored password are taken; '+', '/' and
    // '=' of the AES form travel URL-encoded.
    for (const std::string& form : {ScramblePassword(kSimInvestor.password), EncryptPassword(kSimInvestor.password)})
    {
        HttpAnswer ok = Login(kSimInvestor.number, form);
        EXPECT_EQ(ok.status, 200);
        std::string ticket = Ticket(ok);
        ASSERT_FALSE(ticket.empty()) << ok.head;
        // Asks the server object directly whose ticket it is, since the page checks alone do not
        // prove the customer number.
        EXPECT_EQ(sim.Http().TicketOwner(ticket), kSimInvestor.number);

        // Keep-alive: an ordinary page with the ticket, the login form without.
        HttpAnswer alive = Get(sim.HttpPort(), "/CASServer/login?service=sync", "Cookie: CASTGC=" + ticket + "\r\n");
        // The password field is the sign of the login form, so its absence means the ticket was
        // accepted.
        EXPECT_EQ(alive.body.find("id=\"password\""), std::string::npos);
        HttpAnswer lapsed = Get(sim.HttpPort(), "/CASServer/login?service=sync");
        EXPECT_NE(lapsed.body.find("id=\"password\""), std::string::npos);

        HttpAnswer recharge = Get(sim.HttpPort(), "/recharge.html", "Cookie: CASTGC=" + ticket + "\r\n");
        EXPECT_NE(recharge.body.find(kSimInvestor.name), std::string::npos);
        EXPECT_NE(recharge.body.find("500000.00"), std::string::npos);
        // The ticket must be found even when another cookie stands before it.
        HttpAnswer payment = Get(sim.HttpPort(), "/payment.html", "Cookie: other=1; CASTGC=" + ticket + "\r\n");
        EXPECT_NE(payment.body.find(kSimInvestor.name), std::string::npos);
    }
    HttpAnswer anonymous = Get(sim.HttpPort(), "/recharge.html");
    EXPECT_EQ(anonymous.status, 302) << "no ticket, no page";
    // The redirect must not carry the customer's name in its body either.
    EXPECT_EQ(anonymous.body.find(kSimInvestor.name), std::string::npos);

    // The second case sends the right password as typed: only the two transport forms are
    // accepted, not the plain text.
    struct Case
    {
        const char* what;
        std::string user, password;
    } refused[] = {
        {"wrong password", kSimInvestor.number, ScramblePassword("000000")},
        {"typed password", kSimInvestor.number, kSimInvestor.password},
        {"unknown customer", "019999999999", ScramblePassword("111111")},
    };
    for (auto& c : refused)
        EXPECT_TRUE(Ticket(Login(c.user, c.password)).empty()) << c.what;
    // An lt is good for one login.
    EXPECT_FALSE(Ticket(Login(kSimInvestor.number, ScramblePassword(kSimInvestor.password), lt)).empty());
    // User and password are the same as in the login just before, so the used lt is the only
    // reason for failure.
    EXPECT_TRUE(Ticket(Login(kSimInvestor.number, ScramblePassword(kSimInvestor.password), lt)).empty());
    EXPECT_TRUE(Ticket(Login(kSimInvestor.number, ScramblePassword(kSimInvestor.password), "LT-forged")).empty());
}

TEST_F(ExchangeHttp, InformationPagesAndUpdateFiles)
{
    // Drops earlier requests, so that exactly one is on record after the next Get.
    sim.Http().ClearSeen();
    HttpAnswer info = Get(sim.HttpPort(), "/ggtx.html?GQDM=100001", "X-Probe: 1\r\n");
    // What came over the wire is kept for the tests of the pages.
    std::vector<sim::SimHttpServer::SeenRequest> seen = sim.Http().Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/ggtx.html?GQDM=100001");
    // Header names are stored in lower case: X-Probe was sent and x-probe is looked up.
    EXPECT_EQ(seen[0].headers["x-probe"], "1");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(info.status, 200);
    EXPECT_NE(info.body.find("兰溪茶业"), std::string::npos);
    EXPECT_NE(info.head.find("charset=gbk"), std::string::npos);
    HttpAnswer risk = Get(sim.HttpPort(), "/ggtx.html?GQDM=100004&CLASSCODE=998");
    EXPECT_NE(risk.body.find("风险提示"), std::string::npos);
    // A parameter without a value still gets the page.
    EXPECT_EQ(Get(sim.HttpPort(), "/xtgg.html?GQDM").status, 200);
    EXPECT_EQ(Get(sim.HttpPort(), "/quote/100002.html").status, 200);
    EXPECT_EQ(Get(sim.HttpPort(), "/holding/100001ZS100001000000010001.html").status, 200);
    // A code that is not a number gets 404 and is not echoed into a page.
    EXPECT_EQ(Get(sim.HttpPort(), "/ggtx.html?GQDM=<script>").status, 404);
    EXPECT_EQ(Get(sim.HttpPort(), "/nosuch").status, 404);

    HttpAnswer file = Get(sim.HttpPort(), "/update/ReadMe.txt");
    HttpAnswer sig = Get(sim.HttpPort(), "/update/ReadMe.txt.sig");
    EXPECT_EQ(file.body, testsupport::ReadFileBytes(SimFixture::DataDir() + "/updates/ReadMe.txt"));
    // The signature is checked over the body as received, so the server must send the file byte
    // for byte.
    EXPECT_TRUE(VerifyDetached(SimFixture::DataDir() + "/update-signing-key.pub.pem", file.body, sig.body));
    // Get sends the path unchanged, so the dots reach the server, which must not leave the update
    // directory.
    EXPECT_EQ(Get(sim.HttpPort(), "/update/../customers.tsv").status, 404);
}

TEST_F(ExchangeHttp, MalformedRequestsGetAnAnswerAndTheServerGoesOn)
{
    // In turn: no valid request line, a header without a colon, a length that is not a number, and
    // a length far beyond what is sent. The last must be answered without waiting for the body.
    const char* bad[] = {
        "NONSENSE\r\n\r\n",
        "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
        "POST /CASServer/login? HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "POST /CASServer/login? HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n",
    };
    for (const char* r : bad)
    {
        HttpAnswer a = Exchange(sim.HttpPort(), r);
        // Any error status will do; the point is that an answer comes at all.
        EXPECT_GE(a.status, 400) << r;
    }
    HttpAnswer put = Exchange(sim.HttpPort(), "PUT /recharge.html HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(put.status, 405);
    // A broken escape in the form is a failed login, not a crash.
    std::string body = "username=%ZZ&password=%4&lt=x";
    HttpAnswer broken = Exchange(sim.HttpPort(), "POST /CASServer/login? HTTP/1.1\r\nContent-Length: " +
                                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // A failed login shows as an ordinary page with status 200, so the missing CASTGC is what
    // proves the failure.
    EXPECT_EQ(broken.status, 200);
    EXPECT_EQ(broken.head.find("CASTGC"), std::string::npos);
    EXPECT_EQ(Get(sim.HttpPort(), "/CASServer/login?").status, 200) << "still serving";

    // Keep-alive: two requests on one connection, both answered.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)sim.HttpPort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ASSERT_EQ(connect(fd, (sockaddr*)&addr, sizeof addr), 0);
    // Both requests go out in one send, so the server has to keep the bytes that follow the first
    // one. The second asks for a close, which ends the read loop below.
    std::string both = "GET /xtgg.html HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n"
                       "GET /CASServer/login? HTTP/1.1\r\nConnection: close\r\n\r\n";
    send(fd, both.data(), both.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    // Reads until the server closes; if it did not, the receive timeout would end the loop.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        got.append(buf, (size_t)n);
    close(fd);
    size_t answers = 0;
    // Searching again from at + 1 moves past the match just counted.
    for (size_t at = got.find("HTTP/1.1 200 OK"); at != std::string::npos; at = got.find("HTTP/1.1 200 OK", at + 1))
        ++answers;
    EXPECT_EQ(answers, 2u);
    // The lt field belongs to the login form, so the second request got its own page and not a
    // repeat of the first.
    EXPECT_NE(got.find("name=\"lt\""), std::string::npos);
}
