// The single-sign-on client against a loopback HTTP(S) server: the hidden
// value of the login form, the form sent with the stored password encoded,
// the ticket cookie from the answer's headers, every failure's text, https
// when the address asks for it, and the keep-alive.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http/Internet.h"
#include "platform/http/tests/HttpTestServer.h"
#include "session/Accounts.h"
#include "session/CasClient.h"
#include "session/TerminalIdentity.h"
#include "tests/support/TestSupport.h"

namespace
{
// Serves two tests of the client: the login reads the hidden lt value from it, and the keep-alive
// has to recognise it as the login form.
const char kLoginPage[] =
    "<html><form><input type=\"hidden\" name=\"lt\" value=\"LT-42-abc\"/>"
    "<input id=\"password\" name=\"password\"/></form></html>";

bool IsGet(const SeenRequest& r)
{
    return r.head.rfind("GET ", 0) == 0;
}

// The text between the first two blanks of the request line: "GET /x HTTP/1.1" gives "/x".
std::string Path(const SeenRequest& r)
{
    size_t a = r.head.find(' ') + 1;
    return r.head.substr(a, r.head.find(' ', a) - a);
}

// Sends the same bytes whatever is asked, so a case can give a status line and headers that do not
// fit the body.
HttpTestServer::Handler Raw(std::string answer)
{
    return [answer](const SeenRequest&) { return std::vector<Piece>{{answer}}; };
}

// The login's answers: the page for the GET, then the POST's answer.
HttpTestServer::Handler Login(std::string page, std::string postAnswer)
{
    // Both texts are captured by value because the server calls the handler after this function
    // has returned.
    return [page, postAnswer](const SeenRequest& r)
    { return std::vector<Piece>{{IsGet(r) ? Answer(200, page) : postAnswer}}; };
}

class CasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_recAccounts.Create(g_hdrAccounts);
        // The stored password contains '+', '/' and '=', which would change the meaning of a form
        // body if they were sent unencoded.
        AddAccount(0, "010000000001", "0101", nullptr, "a+b/c=d", nullptr);
        g_strMachineInfo = "W127.0.0.1,4523AA,L127.0.0.1,0A1B2C3D4E5F";
        InternetCookies::Clear(); // each test's servers start without the cookies earlier ones set
    }
};
} // namespace

TEST(UrlEncode, LettersAndDigitsKeptWhiteSpaceAsPlus)
{
    // Blank, tab, CR and LF each become one '+'. Other bytes become '%' and two upper-case hex
    // digits, and the Chinese character goes out as its two GBK bytes, D6 D0.
    EXPECT_EQ(UrlEncode("aZ09 \t\r\n+/=&中"), "aZ09++++%2B%2F%3D%26%D6%D0");
    EXPECT_EQ(UrlEncode(""), "");
    EXPECT_EQ(UrlEncode(nullptr), "");
}

TEST_F(CasTest, TicketFromALoginWithTheHiddenValue)
{
    HttpTestServer server(
        Login(kLoginPage, Answer(200, "ok", "Set-Cookie: CASTGC=TGT-7-xyz; Path=/CASServer\r\n")));
    CString error;
    // The ticket is what stands between "CASTGC=" and the next ';', so the cookie's path is not
    // part of it.
    CString ticket = CasGetTicket("127.0.0.1", server.Port(), "/CASServer/login?", error);
    EXPECT_EQ(ticket, "TGT-7-xyz");
    EXPECT_EQ(error, "");
    auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(IsGet(seen[0]));
    EXPECT_EQ(Path(seen[0]), "/CASServer/login?");
    EXPECT_EQ(seen[1].head.rfind("POST /CASServer/login? ", 0), 0u);
    // The password a+b/c=d appears encoded, lt is the page's hidden value, and mac is the last 12
    // characters of the machine text.
    EXPECT_EQ(seen[1].body, "username=010000000001&password=a%2Bb%2Fc%3Dd&lt=LT-42-abc"
                            "&ptype=3&_eventId=submit&loginType=1&mac=0A1B2C3D4E5F");
    EXPECT_EQ(seen[1].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].Header("Content-Length"), std::to_string(seen[1].body.size()));
    EXPECT_EQ(seen[1].Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(seen[1].Count("Content-Length"), 1);
}

TEST_F(CasTest, AShortMachineTextIsSentWhole)
{
    g_strMachineInfo = "W1,2,L3";
    HttpTestServer server(Login(kLoginPage, Answer(200, "", "Set-Cookie: CASTGC=T; x\r\n")));
    CString error;
    EXPECT_EQ(CasGetTicket("127.0.0.1", server.Port(), "/CASServer/login?", error), "T");
    std::string body = server.Seen().back().body;
    // The text has 7 characters, fewer than the 12 otherwise cut from its end, so all of it is
    // sent. Its commas also show that this field is not encoded.
    EXPECT_EQ(body.substr(body.find("&mac=")), "&mac=W1,2,L3");
}

TEST_F(CasTest, EveryFailureHasItsText)
{
    // The three lt texts tell apart a missing name, a missing value and a missing closing quote.
    // The 302 case has a ticket cookie and still fails, so the status is checked before the
    // cookie. The X-Note case shows that the ticket is searched for in the header text as a whole,
    // and that it needs a ';' to end it. The huge length, 9000000000, does not fit in 32 bits.
    struct Case
    {
        const char* what;
        HttpTestServer::Handler handler;
        const char* error; // nullptr: some text
    } cases[] = {
        {"page status", Raw(Answer(404, "no")), "请求状态失败"},
        {"no lt", Login("<html>nothing</html>", ""), "查询登录标识失败1"},
        {"no value", Login("<input name=\"lt\" x=\"1\"/>", ""), "查询登录标识失败2"},
        {"no end", Login("<input name=\"lt\" value=\"abc", ""), "查询登录标识失败3"},
        {"post 302", Login(kLoginPage, Answer(302, "", "Location: /x\r\nSet-Cookie: CASTGC=T;\r\n")),
         "请求状态失败"},
        {"no cookie", Login(kLoginPage, Answer(200, "")), "查询CAS失败"},
        {"no end of cookie", Login(kLoginPage, Answer(200, "", "X-Note: CASTGC=T\r\n")),
         "查询cas结束失败"},
        {"short page", Raw("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\nshort"),
         "读取服务器数据失败"},
        {"huge length", Raw("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\nConnection: close\r\n\r\nx"),
         nullptr},
    };
    for (auto& c : cases)
    {
        HttpTestServer server(c.handler);
        CString error;
        EXPECT_EQ(CasGetTicket("127.0.0.1", server.Port(), "/CASServer/login?", error), "") << c.what;
        if (c.error)
            EXPECT_EQ(error, c.error) << c.what;
        else
            EXPECT_FALSE(error.IsEmpty()) << c.what;
    }
    // Nothing listens: a text, never a throw.
    CString error;
    // Relies on port 1 of the local machine having no listener.
    EXPECT_EQ(CasGetTicket("127.0.0.1", 1, "/CASServer/login?", error), "");
    EXPECT_FALSE(error.IsEmpty());
}

TEST_F(CasTest, PageWithoutALengthIsReadToItsEnd)
{
    HttpTestServer server([](const SeenRequest& r)
                          {
                              // The chunk sizes are hexadecimal: 10 is the 16 characters up to
                              // name="lt", F the 15 that follow. The input element is split
                              // between the chunks, so the value is found only if the body is
                              // joined without the chunk marks.
                              if (IsGet(r))
                                  return std::vector<Piece>{
                                      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                       "10\r\n<input name=\"lt\"\r\n"
                                       "F\r\n value=\"LT-9\"/>\r\n0\r\n\r\n"}};
                              return std::vector<Piece>{{Answer(200, "", "Set-Cookie: CASTGC=C9;\r\n")}};
                          });
    CString error;
    EXPECT_EQ(CasGetTicket("127.0.0.1", server.Port(), "/CASServer/login?", error), "C9")
        << (const char*)error;
    // The '&' right after LT-9 shows that nothing of the chunk framing got into the value.
    EXPECT_NE(server.Seen().back().body.find("&lt=LT-9&"), std::string::npos);
}

TEST_F(CasTest, HttpsWhenTheAddressAsksForIt)
{
    testsupport::TempDir dir;
    std::string cert = dir.file("cas.pem"), key = dir.file("cas.key");
    // Needs the openssl program. The certificate names the IP address as subjectAltName because
    // the client connects by address.
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                      "subjectAltName=IP:127.0.0.1 -keyout " +
                      key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Names the self-signed certificate as the CA file, so that the client can verify the server;
    // it has to be set before the first request. The checks up to unsetenv are EXPECTs, because a
    // failing ASSERT would return early and leave the variable set for later tests.
    setenv("BRINDLE_HTTP_CA_FILE", cert.c_str(), 1);
    HttpTestServer server(Login(kLoginPage, Answer(200, "", "Set-Cookie: CASTGC=S;\r\n")), cert, key);
    CString error;
    EXPECT_EQ(CasGetTicket("https://127.0.0.1", server.Port(), "/CASServer/login?", error), "S")
        << (const char*)error;
    EXPECT_EQ(server.Seen().size(), 2u);
    // The same server asked for plain http cannot answer.
    EXPECT_EQ(CasGetTicket("http://127.0.0.1", server.Port(), "/CASServer/login?", error), "");
    EXPECT_FALSE(error.IsEmpty());
    unsetenv("BRINDLE_HTTP_CA_FILE");
}

// An empty result means the sign-on still holds. The login form in the answer gives the text for a
// lapsed one, but the bare id="password" text does not count as the form.
TEST_F(CasTest, KeepAliveTellsALapsedSignOn)
{
    struct Case
    {
        std::string page;
        const char* result;
    } cases[] = {{"<html>账户</html>", ""}, {kLoginPage, "过期"}, {"id=\"password\"", ""}};
    for (auto& c : cases)
    {
        HttpTestServer server(Raw(Answer(200, c.page)));
        EXPECT_EQ(CasRequestPage("127.0.0.1", server.Port(), "/CASServer/login?service=sync", "TGT-1"),
                  c.result);
        auto seen = server.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(Path(seen[0]), "/CASServer/login?service=sync");
        // The ticket passed in goes out as the CASTGC cookie, the same name the login read it
        // from.
        EXPECT_EQ(seen[0].Header("Cookie"), "CASTGC=TGT-1");
    }
    // A failed connection also gives a text, so a result that is not empty does not by itself mean
    // that the sign-on has lapsed.
    EXPECT_FALSE(CasRequestPage("127.0.0.1", 1, "/", "T").IsEmpty());
}
