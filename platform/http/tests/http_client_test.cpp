// The HTTP client classes against a loopback server: GET and POST with
// their headers and bodies, the answer's status, headers and body read back,
// the process's cookies, answers without, with chunked, and with a wrong
// Content-Length, redirects, time-outs, https with a trusted certificate and
// an untrusted one refused, and input that would change the request.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Sync.h"
#include "platform/http/Internet.h"
#include "platform/http/tests/HttpTestServer.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Drives whole HTTP exchanges through the session, connection and file classes and checks both
// ends: what the caller gets back and what the server recorded. Exchange1 runs one request and
// flattens its outcome, answer or thrown error, into an Exchange, so many tests are just a
// scripted server, a few calls and comparisons with Seen(). Tests that need finer steps, such as
// mixed reads or refused input, use the classes directly. The cookie store and the CA environment
// variable belong to the process, so the tests that use them clear them afterwards.
struct Exchange
{
    DWORD status = 0;
    std::string body, raw, contentLength;
    bool hasLength = false;
    DWORD error = 0; // of a thrown exception
};

// One request as the single-sign-on client makes it.
Exchange Exchange1(CInternetSession& s, int port, int verb, const char* path, const std::string& headers = "",
             const std::string& body = "", DWORD flags = INTERNET_FLAG_EXISTING_CONNECT)
{
    Exchange x;
    // Declared before the file so that it is destroyed after it: the request goes first, then the
    // connection it was opened on.
    std::unique_ptr<CHttpConnection> c;
    std::unique_ptr<CHttpFile> f;
    try {
        c.reset(s.GetHttpConnection("127.0.0.1", (INTERNET_PORT)port));
        f.reset(c->OpenRequest(verb, path, nullptr, 1, nullptr, nullptr, flags));
        if (!headers.empty())
            EXPECT_TRUE(f->AddRequestHeaders(headers.c_str()));
        f->SendRequest(nullptr, 0, body.empty() ? nullptr : (void*)body.data(), (DWORD)body.size());
        f->QueryInfoStatusCode(x.status);
        CString v;
        // Whether the header exists is kept apart from its text, so a missing Content-Length can
        // be told from an empty one.
        x.hasLength = f->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, v);
        x.contentLength = v.GetString();
        f->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, v);
        x.raw = v.GetString();
        char buf[1000];
        // Read returns 0 at the end of the body, which ends the loop; a body longer than 1000
        // bytes is gathered over several rounds.
        for (UINT n; (n = f->Read(buf, sizeof buf)) > 0;)
            x.body.append(buf, n);
    } catch (CInternetException* e) {
        // The exception arrives as a pointer and is released with Delete(). Fields filled before
        // the throw keep their values, so a failed exchange shows how far it got.
        x.error = e->m_dwError;
        e->Delete();
    }
    return x;
}

// Only builds the command line; the caller runs it. Output is discarded, so the exit status is the
// sole sign of failure.
std::string Openssl(const std::string& args)
{
    return std::string("openssl ") + args + " >/dev/null 2>&1";
}

// Makes two self-signed certificates with their keys in a fresh temporary directory and removes
// the directory at the end. Both carry the same subject and alternative names, so a client that
// accepts one and refuses the other can only be deciding by trust, not by a host name mismatch.
class HttpsFiles
{
public:
    HttpsFiles()
    {
        char tmpl[] = "/tmp/http_test_XXXXXX";
        // mkdtemp writes the real directory name into tmpl, so d must be copied after the call.
        ok = mkdtemp(tmpl) != nullptr;
        d = tmpl;
        for (const char* name : {"trusted", "other"}) {
            std::string cmd = Openssl("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                                      "subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
                                      d + "/" + name + ".key -out " + d + "/" + name + ".pem");
            // The && skips the remaining openssl runs once a step has failed, and ok stays false
            // for the test to check.
            ok = ok && std::system(cmd.c_str()) == 0;
        }
    }
    ~HttpsFiles() { std::system(("rm -rf '" + d + "'").c_str()); }
    std::string Cert(const char* n) const { return d + "/" + n + ".pem"; }
    std::string Key(const char* n) const { return d + "/" + n + ".key"; }
    std::string d;
    bool ok = true;
};
} // namespace

TEST(HttpClient, GetSendsItsHeadersAndReadsTheAnswer)
{
    HttpTestServer server([](const SeenRequest&) {
        return std::vector<Piece>{{Answer(200, "line one\r\nline two\nlast", "X-Test: yes\r\n")}};
    });
    CInternetSession s("HttpClient");
    std::unique_ptr<CHttpConnection> c(s.GetHttpConnection("127.0.0.1", (INTERNET_PORT)server.Port()));
    std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, "/CASServer/login?"));
    ASSERT_TRUE(f->AddRequestHeaders("Content-Type: application/x-www-form-urlencoded"));
    // One call may carry several header lines separated by line breaks, with or without a break
    // after the last.
    ASSERT_TRUE(f->AddRequestHeaders("Accept: */*\r\nContent-Length: 0\r\n"));
    // Already there: added only when new.
    ASSERT_TRUE(f->AddRequestHeaders("Accept: text/html", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    ASSERT_TRUE(f->SendRequest());
    DWORD status = 0;
    ASSERT_TRUE(f->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    DWORD length = 0;
    ASSERT_TRUE(f->QueryInfo(HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, length));
    // The body counts 10 bytes for "line one" with CR LF, 9 for "line two" with LF, and 4 for
    // "last": 23 in total.
    EXPECT_EQ(length, 23u);
    CString raw;
    ASSERT_TRUE(f->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw));
    EXPECT_EQ(raw.Find("HTTP/1.1 200 X\r\n"), 0);
    EXPECT_GE(raw.Find("X-Test: yes\r\n"), 0);
    // The raw form keeps the blank line that ends the head, so it closes with two line breaks.
    EXPECT_EQ(raw.Right(4), CString("\r\n\r\n"));
    char buf[5] = {};
    // Read and ReadString share one position: after these 4 bytes the next line starts at " one".
    // ReadString drops the line ending, whether CR LF or a bare LF.
    EXPECT_EQ(f->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "line");
    CString line;
    ASSERT_TRUE(f->ReadString(line));
    EXPECT_EQ(line, CString(" one"));
    ASSERT_TRUE(f->ReadString(line));
    EXPECT_EQ(line, CString("line two"));
    // A last line without a line break still counts as a line; only the call after it returns
    // FALSE.
    ASSERT_TRUE(f->ReadString(line));
    EXPECT_EQ(line, CString("last"));
    EXPECT_FALSE(f->ReadString(line));
    EXPECT_EQ(f->Read(buf, 4), 0u);
    // A header the answer lacks.
    CString none;
    EXPECT_FALSE(f->QueryInfo(HTTP_QUERY_LOCATION, none));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);

    auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 1u);
    // The trailing "?" with nothing behind it reaches the server unchanged.
    EXPECT_EQ(seen[0].head.rfind("GET /CASServer/login? HTTP/1.1\r\n", 0), 0u) << seen[0].head;
    EXPECT_EQ(seen[0].Header("Accept"), "*/*");
    // One line with the first value shows that the add-if-new call returned TRUE yet changed
    // nothing.
    EXPECT_EQ(seen[0].Count("Accept"), 1);
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Header("User-Agent"), "HttpClient");
    // The caller added "Content-Length: 0", but a GET without a body goes out without that header.
    EXPECT_EQ(seen[0].Header("Content-Length"), "<none>"); // no body
}

TEST(HttpClient, PostSendsTheBodyWithItsRealLength)
{
    HttpTestServer server([](const SeenRequest& r) {
        // Location goes out with both statuses; it is the 302 for /go that makes the answer a
        // redirect, while /login gets a plain 200.
        return std::vector<Piece>{{Answer(r.head.find("POST /go") == 0 ? 302 : 200, "", "Location: /elsewhere\r\n")}};
    });
    CInternetSession s("HttpClient");
    std::string body = "username=1001&password=a%2Bb%2F%3D&lt=LT-1";
    // The caller's own length is wrong: the real one goes out.
    Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_POST, "/login",
                     "Content-Length: 999\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0)\r\n"
                     "Connection: Keep-Alive\r\nCache-Control: no-cache",
                     body);
    EXPECT_EQ(x.error, 0u);
    EXPECT_EQ(x.status, 200u);
    auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("POST /login HTTP/1.1", 0), 0u);
    EXPECT_EQ(seen[0].Header("Content-Length"), std::to_string(body.size()));
    // The caller's 999 must be replaced, not joined by a second line: the server takes the first
    // length it finds and would wait for bytes that do not come.
    EXPECT_EQ(seen[0].Count("Content-Length"), 1);
    EXPECT_EQ(seen[0].body, body);
    // A User-Agent given with the request takes the place of the session's agent name.
    EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0)");
    // The server sends no interim "100 Continue", so a client that asked for one could stall
    // before sending its body.
    EXPECT_EQ(seen[0].Header("Expect"), "<none>");
    // A POST answered with a redirect is not followed: its caller sees 302.
    x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_POST, "/go", "", "a=1");
    EXPECT_EQ(x.status, 302u);
    // One request from each call; a followed redirect would have added a third for /elsewhere.
    EXPECT_EQ(server.Seen().size(), 2u);
}

TEST(HttpClient, GetFollowsRedirectsUnlessToldNot)
{
    // Only /old redirects. Any other path answers "arrived", so that body proves the second
    // request was made.
    HttpTestServer server([](const SeenRequest& r) {
        if (r.head.rfind("GET /old", 0) == 0)
            return std::vector<Piece>{{Answer(302, "", "Location: /new\r\n")}};
        return std::vector<Piece>{{Answer(200, "arrived")}};
    });
    CInternetSession s;
    Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/old");
    EXPECT_EQ(x.status, 200u);
    EXPECT_EQ(x.body, "arrived");
    // The same path with automatic redirects switched off: the caller gets the 302 itself.
    x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/old", "", "",
            INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_EQ(x.status, 302u);
}

// Cookies are the process's, as WinInet keeps them: another session of the
// same process sends them too, by their path; a request that asks for no
// cookies sends none.
TEST(HttpClient, CookiesGoBackByTheirPathFromAnySession)
{
    // The store outlives sessions and tests, so cookies left by an earlier test would show up in
    // the headers checked here.
    InternetCookies::Clear();
    HttpTestServer server([](const SeenRequest& r) {
        if (r.head.rfind("POST", 0) == 0)
            return std::vector<Piece>{{Answer(200, "ok", "Set-Cookie: CASTGC=TGT-42-abc; Path=/CASServer\r\n")}};
        return std::vector<Piece>{{Answer(200, "page")}};
    });
    CInternetSession s("HttpClient");
    Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_POST, "/CASServer/login?", "", "u=1");
    size_t at = x.raw.find("CASTGC=");
    ASSERT_NE(at, std::string::npos) << x.raw;
    // Set-Cookie stays readable in the raw headers, so a caller can cut the value out itself, from
    // the name up to the first semicolon.
    EXPECT_EQ(x.raw.substr(at, x.raw.find(';', at) - at), "CASTGC=TGT-42-abc");
    Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/CASServer/login?service=sync");
    Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/other/");
    {
        // A new session that has received no cookie of its own: whatever it sends must come from
        // the process's store.
        CInternetSession fresh("HttpClient");
        Exchange1(fresh, server.Port(), CHttpConnection::HTTP_VERB_GET, "/CASServer/login?service=sync");
        Exchange1(fresh, server.Port(), CHttpConnection::HTTP_VERB_GET, "/CASServer/login?service=sync", "", "",
                  INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_COOKIES);
        Exchange1(fresh, server.Port(), CHttpConnection::HTTP_VERB_GET, "/CASServer/login?service=sync",
                  "Cookie: CASTGC=TGT-42-abc; lang=zh\r\n");
    }
    auto seen = server.Seen();
    // The requests are recorded in call order: 0 is the POST that sets the cookie, 1 and 2 come
    // from the first session, 3 to 5 from the fresh one.
    ASSERT_EQ(seen.size(), 6u);
    // The request's own Cookie header and the store's cookies: one line,
    // a pair the store sends anyway only once.
    EXPECT_EQ(seen[5].Header("Cookie"), "CASTGC=TGT-42-abc; lang=zh");
    // Looks for a second "Cookie" after the first, since Header() returns only the first match and
    // would miss a duplicate line.
    EXPECT_EQ(seen[5].head.find("Cookie", seen[5].head.find("Cookie") + 1), std::string::npos) << seen[5].head;
    EXPECT_EQ(seen[1].Header("Cookie"), "CASTGC=TGT-42-abc");
    EXPECT_EQ(seen[2].Header("Cookie"), "<none>"); // outside the cookie's path
    EXPECT_EQ(seen[3].Header("Cookie"), "CASTGC=TGT-42-abc"); // another session of the process
    EXPECT_EQ(seen[4].Header("Cookie"), "<none>"); // INTERNET_FLAG_NO_COOKIES
    char buf[100];
    DWORD n = sizeof buf;
    std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/CASServer/login";
    ASSERT_TRUE(InternetGetCookie(url.c_str(), nullptr, buf, &n));
    EXPECT_STREQ(buf, "CASTGC=TGT-42-abc"); // what the server set is in the process's store
    InternetCookies::Clear();
}

// A cookie set with InternetSetCookie goes out on a session's request.
TEST(HttpClient, RequestsSendACookieSetByTheProcess)
{
    InternetCookies::Clear();
    HttpTestServer server([](const SeenRequest&) { return std::vector<Piece>{{Answer(200, "page")}}; });
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    ASSERT_TRUE(InternetSetCookie((base + "/pay/").c_str(), "CASTGC", "TGT-9; path=/pay"));
    // With a null name the data itself starts with "name=value"; the call above passes the name
    // separately.
    ASSERT_TRUE(InternetSetCookie((base + "/").c_str(), nullptr, "lang=zh; path=/"));
    CInternetSession s("HttpClient");
    Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/pay/index.html");
    Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/payment");
    auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 2u);
    // Both cookies match /pay/index.html, and the one with the longer path, /pay, comes before the
    // one for "/".
    EXPECT_EQ(seen[0].Header("Cookie"), "CASTGC=TGT-9; lang=zh");
    EXPECT_EQ(seen[1].Header("Cookie"), "lang=zh"); // "/payment" is not under "/pay"
    InternetCookies::Clear();
}

TEST(HttpClient, BodiesWithoutOrWithAWrongLength)
{
    // A raw answer with what the client should report for it. The answers are written by hand
    // because Answer() would put in a correct Content-Length.
    struct Case
    {
        const char* name;
        std::vector<Piece> answer;
        bool hasLength;
        std::string length, body;
    };
    // The chunked answer comes in two pieces 100 ms apart, so the client has to decode across
    // separate arrivals: 4 bytes "abcd" and 3 bytes "efg" give "abcdefg". In the short answer, 10
    // of the 100 announced bytes arrive before the close.
    const Case cases[] = {
        {"no length, ends at close", {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it"}}, false, "", "all of it"},
        {"chunked",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\nabcd\r\n"},
          {"3\r\nefg\r\n0\r\n\r\n", 100}},
         false,
         "",
         "abcdefg"},
        // More announced than comes: the reader finds the body short.
        {"longer than sent", {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten!!"}}, true,
         "100", "only ten!!"},
        {"not a number", {{"HTTP/1.1 200 OK\r\nContent-Length: lots\r\nConnection: close\r\n\r\n"}}, true, "lots", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const SeenRequest&) { return c.answer; });
        CInternetSession s;
        Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/");
        if (std::string(c.name) == "not a number") {
            // curl refuses a length that is no number: no answer at all.
            EXPECT_NE(x.error, 0u);
            continue;
        }
        // This holds for the short body too: the early close raises no error, so a caller that
        // cares must compare the length of the body with contentLength.
        EXPECT_EQ(x.error, 0u);
        EXPECT_EQ(x.status, 200u);
        EXPECT_EQ(x.hasLength, c.hasLength);
        EXPECT_EQ(x.contentLength, c.length);
        EXPECT_EQ(x.body, c.body);
    }
}

TEST(HttpClient, AnOversizedBodyIsRefused)
{
    // 33 MiB, or 34,603,008 bytes, is over what the client will hold. The string is declared
    // before the server because the handler reads it by reference on a worker thread.
    std::string big(33u * 1024 * 1024, 'x');
    HttpTestServer server([&](const SeenRequest&) { return std::vector<Piece>{{Answer(200, big)}}; });
    CInternetSession s;
    Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/");
    EXPECT_EQ(x.error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    // The body is refused whole; the caller does not get a cut-off beginning that could pass for
    // the full answer.
    EXPECT_TRUE(x.body.empty());
}

TEST(HttpClient, TimeOutsBoundEveryWait)
{
    // No answer at all within the receive time-out.
    {
        HttpTestServer server([](const SeenRequest&) { return std::vector<Piece>{{Answer(200, "late"), 4000}}; });
        CInternetSession s("HttpClient");
        // The five limits are set alike, so whichever one governs a given wait, it ends after
        // about a second.
        for (DWORD o : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                        INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
            ASSERT_TRUE(s.SetOption(o, 1000));
        // Keeps the number of connection attempts small, so that retries do not stretch the
        // measured time.
        ASSERT_TRUE(s.SetOption(INTERNET_OPTION_CONNECT_RETRIES, 1));
        DWORD v = 0;
        ASSERT_TRUE(s.QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, v));
        EXPECT_EQ(v, 1000u);
        auto t0 = Clock::now();
        Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/");
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        EXPECT_EQ(x.error, (DWORD)ERROR_INTERNET_TIMEOUT);
        // The server holds its answer for 4000 ms. Staying under 3900 shows that the client gave
        // up by itself, with ample slack over its 1000 ms limit on a slow machine.
        EXPECT_LT(ms, 3900);
    }
    // The body stalls after its head: what came is the answer.
    {
        HttpTestServer server([](const SeenRequest&) {
            // 50 bytes are announced and 5 sent at once; the rest would follow after 4 seconds,
            // well past the 1000 ms limit.
            return std::vector<Piece>{{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nfirst"}, {"rest", 4000}};
        });
        CInternetSession s;
        s.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 1000);
        s.SetOption(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, 1000);
        Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/");
        // Once the head has arrived, a stalled body is no error, unlike the silent server above,
        // which ends in a time-out.
        EXPECT_EQ(x.error, 0u);
        EXPECT_EQ(x.status, 200u);
        EXPECT_EQ(x.body, "first");
    }
    // Nobody listens: refused after the retries.
    {
        int port;
        {
            HttpTestServer gone([](const SeenRequest&) { return std::vector<Piece>{}; });
            // The port is kept while its server is destroyed. The destructor closes the listening
            // socket, so a connection to that number is refused.
            port = gone.Port();
        }
        CInternetSession s;
        s.SetOption(INTERNET_OPTION_CONNECT_RETRIES, 1);
        Exchange x = Exchange1(s, port, CHttpConnection::HTTP_VERB_GET, "/");
        EXPECT_EQ(x.error, (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
    }
}

TEST(HttpClient, HttpsTrustsOnlyKnownCertificates)
{
    HttpsFiles files;
    ASSERT_TRUE(files.ok);
    // Names the file of trusted certificates, so the "trusted" pair can pass although no public
    // authority signed it. It is set before the sessions are made and removed at the end.
    setenv("BRINDLE_HTTP_CA_FILE", files.Cert("trusted").c_str(), 1);
    {
        HttpTestServer server([](const SeenRequest&) { return std::vector<Piece>{{Answer(200, "secret page")}}; },
                              files.Cert("trusted"), files.Key("trusted"));
        CInternetSession s;
        Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/", "", "",
                         INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_SECURE);
        EXPECT_EQ(x.error, 0u);
        EXPECT_EQ(x.status, 200u);
        EXPECT_EQ(x.body, "secret page");
    }
    {
        HttpTestServer server([](const SeenRequest&) { return std::vector<Piece>{{Answer(200, "not for you")}}; },
                              files.Cert("other"), files.Key("other"));
        CInternetSession s;
        Exchange x = Exchange1(s, server.Port(), CHttpConnection::HTTP_VERB_GET, "/", "", "",
                         INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_SECURE);
        // The same address and names as before, but a certificate outside the trusted file: the
        // request must fail with this code.
        EXPECT_EQ(x.error, (DWORD)ERROR_INTERNET_INVALID_CA);
        EXPECT_TRUE(x.body.empty());
        EXPECT_TRUE(server.Seen().empty()); // nothing was sent to it
    }
    unsetenv("BRINDLE_HTTP_CA_FILE");
}

TEST(HttpClient, InputThatWouldChangeTheRequestIsRefused)
{
    HttpTestServer server([](const SeenRequest&) { return std::vector<Piece>{{Answer(200, "x")}}; });
    CInternetSession s;
    // Runs a call and returns the code of the exception it throws, or 0 if it throws nothing, so a
    // missing refusal fails the comparison. Along the way it checks that the exception can give a
    // message text.
    auto throws = [](auto f) {
        try {
            f();
        } catch (CInternetException* e) {
            DWORD code = e->m_dwError;
            char text[128];
            EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
            e->Delete();
            return code;
        }
        return (DWORD)0;
    };
    // The delete matters only if the call wrongly succeeds: it then frees the returned object
    // instead of leaking it.
    EXPECT_EQ(throws([&] { delete s.GetHttpConnection("", 80); }), (DWORD)ERROR_INTERNET_INVALID_URL);
    std::unique_ptr<CHttpConnection> c(s.GetHttpConnection("127.0.0.1", (INTERNET_PORT)server.Port()));
    // A space would end the target early in the request line, and a line break in the path would
    // start a header of the caller's making.
    EXPECT_EQ(throws([&] { delete c->OpenRequest("GET", "/a b"); }), (DWORD)ERROR_INTERNET_INVALID_URL);
    EXPECT_EQ(throws([&] { delete c->OpenRequest("GET", "/a\r\nX: y"); }), (DWORD)ERROR_INTERNET_INVALID_URL);
    // An unknown verb is refused both by name and by number, with a different code from the one
    // for a bad path.
    EXPECT_EQ(throws([&] { delete c->OpenRequest("BREW", "/"); }), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(throws([&] { delete c->OpenRequest(17, "/"); }), (DWORD)ERROR_INVALID_PARAMETER);
    // A server name with a path in it passes when the connection is made, which sends nothing;
    // opening a request on it is where it is refused.
    std::unique_ptr<CHttpConnection> bad(s.GetHttpConnection("evil.host/path?", 80));
    EXPECT_EQ(throws([&] { delete bad->OpenRequest("GET", "/"); }), (DWORD)ERROR_INTERNET_INVALID_URL);

    std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, "/"));
    // Only CR LF together separates header lines. A lone LF or CR is refused, since a lenient
    // server could read it as the start of another header.
    EXPECT_FALSE(f->AddRequestHeaders("X-A: 1\nInjected: 2"));
    EXPECT_FALSE(f->AddRequestHeaders("X-A: 1\rInjected: 2"));
    EXPECT_FALSE(f->AddRequestHeaders("no colon here"));
    EXPECT_FALSE(f->AddRequestHeaders(": empty name"));
    // The refused calls leave the request usable: it still takes a good header and can be sent.
    EXPECT_TRUE(f->AddRequestHeaders("X-Kept: 1"));
    ASSERT_TRUE(f->SendRequest());
    EXPECT_FALSE(f->AddRequestHeaders("X-Late: 1")); // after sending
    EXPECT_EQ(throws([&] { f->SendRequest(); }), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    auto seen = server.Seen();
    // A single request shows that the second SendRequest was stopped before it reached the
    // network.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("X-Kept"), "1");
    EXPECT_EQ(seen[0].Header("Injected"), "<none>");
    // A closed session makes nothing more.
    s.Close();
    // The name and port are valid here, so the refusal can come only from the closed session.
    EXPECT_EQ(throws([&] { delete s.GetHttpConnection("127.0.0.1", 80); }),
              (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}
