/*
 * Serves the web pages around the simulated exchange over plain HTTP: a single sign-on login,
 * account pages, product pages and update downloads. An accept thread starts one thread per
 * connection, which reads requests in turn, records each well-formed one and passes it to a
 * dispatcher that picks the page. Sign-on state (login tokens, tickets, service tickets, sessions)
 * is shared by all connections under m_mutex, while customers and products are read under the
 * exchange's own mutex. The two are never held together here, so no lock order is needed between
 * them.
 */
#include "sim/SimHttpServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/SimCrypto.h"
#include "sim/SimExchange.h"
#include "sim/SimListener.h"
#include "sim/SimPassword.h"

namespace sim
{
namespace
{
// Tested before each read, so the buffer can pass it by up to one 4096-byte chunk before the
// connection is dropped.
constexpr size_t kMaxHead = 16384;
constexpr size_t kMaxBody = 65536;
// Limits each wait for more bytes, not the whole request, so a client that keeps sending is not
// cut off by it.
constexpr int kIdleMs = 5000;
constexpr size_t kMaxConnections = 32;

// Any status not listed gets the phrase "Error", so a new status needs a line here to be named
// properly.
const char* StatusText(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    default: return "Error";
    }
}

// A path as a query value.
std::string UrlEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            out += (char)c;
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// Inserts both arguments as they are, so text from data or from a request has to go through Html
// first.
std::string Page(const std::string& title, const std::string& content)
{
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
           "<title>" + title + "</title></head><body><h3>" + title + "</h3>" + content +
           "</body></html>";
}

// Escapes a text for HTML (the fixture's texts and the codes asked for).
std::string Html(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    return out;
}

// Waits up to ms for input. A wait broken by a signal starts again with the full time; both
// timeout and error give false. A hang-up also counts as readable, and the recv that follows then
// reports it.
bool Readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// A single send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
// closed by the client into an error return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// Relies on ParseHttpHead having lowered the header names. Returns an empty string for a missing
// cookie as well as for an empty one.
std::string CookieValue(const std::map<std::string, std::string>& headers, const std::string& name)
{
    auto it = headers.find("cookie");
    if (it == headers.end())
        return "";
    const std::string& c = it->second;
    size_t at = 0;
    while (at < c.size())
    {
        while (at < c.size() && (c[at] == ' ' || c[at] == ';'))
            ++at;
        size_t eq = c.find('=', at), end = c.find(';', at);
        if (end == std::string::npos)
            end = c.size();
        // The test eq < end keeps a part without '=' from borrowing the next one's. In "x;
        // CASTGC=T" the first part ends at 1 while the '=' is at 9, so it is skipped.
        if (eq != std::string::npos && eq < end && c.compare(at, eq - at, name) == 0)
            return c.substr(eq + 1, end - eq - 1);
        at = end;
    }
    return "";
}
} // namespace

// Expects the head without its closing blank line. On false, the outputs may already be partly
// filled. Header names are stored in lower case, and a repeated header keeps its last value.
bool ParseHttpHead(const std::string& head, std::string& method, std::string& target,
                   std::map<std::string, std::string>& headers)
{
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The first and last spaces bound the target: in "GET /a HTTP/1.1" they are at 3 and 6, which
    // leaves "/a". A line with a single space has sp1 equal to sp2 and is refused.
    size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    if (sp1 == std::string::npos || sp1 == 0 || sp2 == sp1 ||
        requestLine.compare(sp2 + 1, 5, "HTTP/") != 0)
        return false;
    method = requestLine.substr(0, sp1);
    target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    if (target.empty() || target[0] != '/')
        return false;
    // Here at stands on the line break before a header, so each name starts two bytes later. A
    // head that is just a request line has lineEnd at npos and skips the loop.
    for (size_t at = lineEnd; at != std::string::npos && at < head.size();)
    {
        size_t from = at + 2, to = head.find("\r\n", from);
        std::string line = head.substr(from, to == std::string::npos ? std::string::npos : to - from);
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ')
            ++v;
        headers[Lower(line.substr(0, colon))] = line.substr(v);
        at = to;
    }
    return true;
}

// Returns false on a '%' without two hex digits after it. The part decoded so far then remains in
// out, so callers must check the result before using it.
bool UrlDecode(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '+')
            out += ' ';
        else if (c == '%')
        {
            // Three characters are needed from i on: for "%41" at i = 0 the size 3 passes, while
            // "%4" fails.
            if (i + 2 >= text.size() || !isxdigit((unsigned char)text[i + 1]) ||
                !isxdigit((unsigned char)text[i + 2]))
                return false;
            out += (char)std::stoi(text.substr(i + 1, 2), nullptr, 16);
            i += 2;
        }
        else
            out += c;
    }
    return true;
}

// Returns the first match still URL-encoded, so callers decode it themselves. Since a missing and
// an empty field both give an empty string, they can't be told apart.
std::string FormField(const std::string& form, const std::string& name)
{
    size_t at = 0;
    while (at <= form.size())
    {
        size_t end = form.find('&', at);
        if (end == std::string::npos)
            end = form.size();
        size_t eq = form.find('=', at);
        if (eq != std::string::npos && eq < end && form.compare(at, eq - at, name) == 0)
            return form.substr(eq + 1, end - eq - 1);
        at = end + 1;
    }
    return "";
}

SimHttpServer::SimHttpServer(SimExchange& exchange) : m_exchange(exchange) {}

// Connection threads use this object, so they have to be joined before its members go away.
SimHttpServer::~SimHttpServer()
{
    Stop();
}

int SimHttpServer::Start(int port)
{
    int bound =
        StartLoopbackListener(port, m_listen, m_stopping, m_acceptThread, [this] { AcceptLoop(); });
    // A result of 0 leaves m_port as it was.
    if (bound)
        m_port = bound;
    return bound;
}

// Does nothing further when the helper reports false. The remaining connections are shut down
// first, which wakes threads waiting in poll or recv, and then joined.
void SimHttpServer::Stop()
{
    if (!StopLoopbackListener(m_listen, m_stopping, m_acceptThread))
        return;
    std::vector<std::unique_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // The list is moved out so that joining happens without the lock. Connection threads take
        // m_mutex while handling requests, and joining them while holding it could deadlock.
        all.swap(m_connections);
    }
    for (auto& c : all)
        shutdown(c->fd, SHUT_RDWR);
    for (auto& c : all)
    {
        if (c->thread.joinable())
            c->thread.join();
        // Closed only after the join, so the descriptor number can't be reused while the thread
        // still works with it.
        close(c->fd);
    }
}

void SimHttpServer::AcceptLoop()
{
    while (!m_stopping)
    {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        std::lock_guard<std::mutex> g(m_mutex);
        // Finished connections are cleared away whenever a new one arrives. Joining under the lock
        // is harmless here, since done is the last thing a connection thread sets and it needs no
        // lock afterwards.
        for (auto it = m_connections.begin(); it != m_connections.end();)
            if ((*it)->done)
            {
                (*it)->thread.join();
                close((*it)->fd);
                it = m_connections.erase(it);
            }
            else
                ++it;
        // Checked after the clearing, so finished connections don't count towards the limit.
        if (m_stopping || m_connections.size() >= kMaxConnections)
        {
            close(fd); // too many at once: the client tries again
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // The thread gets the plain pointer because c is moved into the list; the Connection
        // itself stays at the same address.
        Connection* raw = c.get();
        c->thread = std::thread(
            [this, raw]
            {
                Serve(raw->fd);
                raw->done = true;
            });
        m_connections.push_back(std::move(c));
    }
}

// Handles requests on one connection until the client asks to close, a wait times out or an error
// occurs. It never closes fd; AcceptLoop or Stop does so after joining the thread.
void SimHttpServer::Serve(int fd)
{
    std::string buffer;
    char chunk[4096];
    while (!m_stopping)
    {
        // Head: up to the blank line, within its bound.
        size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
        {
            if (buffer.size() > kMaxHead || !Readable(fd, kIdleMs))
                return;
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, (size_t)n);
        }
        std::string head = buffer.substr(0, headEnd);
        // Bytes after the blank line stay in the buffer: they are the start of the body or, with
        // pipelined requests, of the next head.
        buffer.erase(0, headEnd + 4);
        Response bad;
        bad.status = 400;
        bad.body = Page("错误", "请求格式错误");
        std::string method, target;
        std::map<std::string, std::string> headers;
        bool ok = ParseHttpHead(head, method, target, headers);
        size_t length = 0;
        if (ok && headers.count("content-length"))
        {
            const std::string& v = headers["content-length"];
            // At most nine digits are accepted, so stoul can't overflow. A length of 70000 passes
            // this test and gets 413 below, while one of ten digits gets 400.
            ok = !v.empty() && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos;
            length = ok ? (size_t)std::stoul(v) : 0;
            if (length > kMaxBody)
            {
                bad.status = 413;
                ok = false;
            }
        }
        // After a bad head it is unclear where the next request starts, so the connection ends
        // instead of reading on.
        if (!ok)
        {
            SendAll(fd, "HTTP/1.1 " + std::to_string(bad.status) + " " + StatusText(bad.status) +
                            "\r\nContent-Type: " + bad.contentType +
                            "\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(bad.body.size()) + "\r\n\r\n" + bad.body);
            return;
        }
        while (buffer.size() < length)
        {
            if (!Readable(fd, kIdleMs))
                return;
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, (size_t)n);
        }
        std::string body = buffer.substr(0, length);
        buffer.erase(0, length);
        {
            // Recorded before handling, so requests answered with 404 or 405 are included, but
            // malformed or oversized ones are not. At 1000 entries the oldest makes room for the
            // new one.
            std::lock_guard<std::mutex> g(m_seenLock);
            if (m_seen.size() >= 1000)
                m_seen.erase(m_seen.begin());
            m_seen.push_back(SeenRequest{method, target, headers, body});
        }
        Response r = Handle(method, target, headers, body);
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + StatusText(r.status) +
                          "\r\nContent-Type: " + r.contentType + "\r\n";
        for (auto& h : r.headers)
            out += h + "\r\n";
        // The byte count tells the client where the page ends, since the connection stays open for
        // more requests.
        out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n" + r.body;
        if (!SendAll(fd, out))
            return;
        // The lookup adds an empty entry if the header is missing; that doesn't reach the recorded
        // request, which was copied earlier.
        if (Lower(headers["connection"]) == "close")
            return;
    }
}

// Returns the customer a ticket belongs to, or an empty string if it is unknown. Takes m_mutex
// itself, so it must not be called with that mutex held.
std::string SimHttpServer::TicketOwner(const std::string& ticket)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_tickets.find(ticket);
    return it == m_tickets.end() ? std::string() : it->second;
}

// Each page shown carries a fresh token that Login will demand back, and at most 1000 tokens are
// kept. The note goes in as markup, unescaped, so it must not contain request text.
SimHttpServer::Response SimHttpServer::LoginPage(const std::string& note)
{
    std::string lt;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        lt = "LT-" + std::to_string(++m_serial) + "-" + RandomHex(8);
        m_loginTokens.insert(lt);
        if (m_loginTokens.size() > 1000)
            m_loginTokens.erase(m_loginTokens.begin());
    }
    Response r;
    r.body = Page("统一登录",
                  note + "<form method=\"post\" action=\"/CASServer/login\">"
                         "<input type=\"text\" name=\"username\" id=\"username\"/>"
                         "<input type=\"password\" name=\"password\" id=\"password\"/>"
                         "<input type=\"hidden\" name=\"lt\" value=\"" + lt + "\"/>"
                         "<input type=\"submit\" value=\"登录\"/></form>");
    return r;
}

SimHttpServer::Response SimHttpServer::Login(const std::string& body)
{
    std::string user, password, lt;
    if (!UrlDecode(FormField(body, "username"), user) ||
        !UrlDecode(FormField(body, "password"), password) || !UrlDecode(FormField(body, "lt"), lt))
        return LoginPage("<p>登录信息格式错误</p>");
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // A login token is good for one login only.
        if (!m_loginTokens.erase(lt))
            return Response{200, "text/html; charset=gbk", {}, Page("统一登录", "<p>登录已过期,请重新登录</p>")};
    }
    bool ok = false;
    {
        // The customer pointer is used only while the exchange is locked, and just the result of
        // the comparison leaves the block.
        std::lock_guard<std::mutex> g(m_exchange.mutex);
        SimExchange::Customer* c = m_exchange.FindCustomer(user);
        // The stored password in its transport form (scrambled or AES).
        ok = c && PasswordMatches(password, 0, c->password);
    }
    if (!ok)
        return LoginPage("<p>用户名或密码错误</p>");
    std::string ticket = "TGT-" + RandomHex(16);
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_tickets[ticket] = user;
    }
    Response r;
    // The cookie's path keeps browsers from sending the ticket with /recharge.html and
    // /payment.html, which is why those pages obtain a service ticket instead.
    r.headers.push_back("Set-Cookie: CASTGC=" + ticket + "; Path=/CASServer");
    r.body = Page("统一登录", "<p>登录成功</p>");
    return r;
}

// An unknown or missing ticket gets the login page in place of the "ok" page.
SimHttpServer::Response SimHttpServer::KeepAlive(const std::string& ticket)
{
    if (TicketOwner(ticket).empty())
        return LoginPage("<p>登录已过期</p>");
    Response r;
    r.body = Page("同步", "<p>ok</p>");
    return r;
}

SimHttpServer::Response SimHttpServer::Redirect(const std::string& location)
{
    Response r;
    r.status = 302;
    r.headers.push_back("Location: " + location);
    return r;
}

// Sends a customer who is already logged in back to the page with a one-time service ticket, for
// example /recharge.html?ticket=ST-1-... Without a valid ticket cookie the login page comes
// instead.
SimHttpServer::Response SimHttpServer::SignOnFor(const std::string& ticket, const std::string& service)
{
    // Only a page of this site: a service elsewhere would send the
    // customer's ticket away.
    if (service[0] != '/' || service.size() < 2 || service[1] == '/' || service[1] == '\\' ||
        service.find_first_of("\r\n?#") != std::string::npos)
        return Response{400, "text/html; charset=gbk", {}, Page("错误", "不支持的服务地址")};
    std::string owner = TicketOwner(ticket);
    if (owner.empty())
        return LoginPage("");
    std::string st;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        st = "ST-" + std::to_string(++m_serial) + "-" + RandomHex(16);
        // Stored with the page it was issued for, which StartSession compares with the page being
        // opened.
        m_serviceTickets[st] = {owner, service};
        if (m_serviceTickets.size() > 1000)
            m_serviceTickets.erase(m_serviceTickets.begin());
    }
    return Redirect(service + "?ticket=" + st);
}

// Exchanges a service ticket for a session cookie, then redirects to the same page without the
// ticket in its address. An unknown, used or mismatched ticket leads back to the login.
SimHttpServer::Response SimHttpServer::StartSession(const std::string& serviceTicket, const std::string& path)
{
    std::string owner;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // A service ticket is good once, for the page it was given for.
        auto it = m_serviceTickets.find(serviceTicket);
        if (it != m_serviceTickets.end())
        {
            if (it->second.second == path)
                owner = it->second.first;
            // Erased even when the page doesn't match, so a ticket can't be tried on one page
            // after another.
            m_serviceTickets.erase(it);
        }
    }
    if (owner.empty())
        return Redirect("/CASServer/login?service=" + UrlEncode(path));
    std::string session = RandomHex(16);
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_sessions[session] = owner;
        if (m_sessions.size() > 1000)
            m_sessions.erase(m_sessions.begin());
    }
    Response r = Redirect(path);
    r.headers.push_back("Set-Cookie: JSESSIONID=" + session + "; Path=/; HttpOnly");
    return r;
}

std::string SimHttpServer::SessionOwner(const std::string& session)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_sessions.find(session);
    return session.empty() || it == m_sessions.end() ? std::string() : it->second;
}

// Name and balance are copied out under the exchange lock and the page is built after it is
// released. Either stays empty if the customer or the funds row isn't found.
SimHttpServer::Response SimHttpServer::PaidPage(const std::string& owner, const char* title)
{
    std::string name, balance;
    {
        std::lock_guard<std::mutex> g(m_exchange.mutex);
        if (SimExchange::Customer* c = m_exchange.FindCustomer(owner))
            name = c->row.Get(613);
        if (Row* f = m_exchange.FindFunds(owner))
            balance = f->Get(709);
    }
    Response r;
    r.body = Page(title, "<p>客户:" + Html(owner) + " " + Html(name) + "</p><p>资金余额:" +
                             Html(balance) + "</p>");
    return r;
}

// Returns a copy, so the caller can go through it while connections add further requests.
std::vector<SimHttpServer::SeenRequest> SimHttpServer::Seen()
{
    std::lock_guard<std::mutex> g(m_seenLock);
    return m_seen;
}

void SimHttpServer::ClearSeen()
{
    std::lock_guard<std::mutex> g(m_seenLock);
    m_seen.clear();
}

// Picks the page by path. Everything that locks the exchange itself, such as Login and PaidPage,
// is dispatched before the lock taken further down; calling it after that point would lock the
// same mutex twice.
SimHttpServer::Response SimHttpServer::Handle(const std::string& method, const std::string& target,
                                              const std::map<std::string, std::string>& headers,
                                              const std::string& body)
{
    std::string path = target, query;
    size_t q = target.find('?');
    if (q != std::string::npos)
    {
        path = target.substr(0, q);
        query = target.substr(q + 1);
    }
    const std::string ticket = CookieValue(headers, "CASTGC");
    Response notFound;
    notFound.status = 404;
    notFound.body = Page("错误", "页面不存在");
    if (path == "/CASServer/login")
    {
        if (method == "POST")
            return Login(body);
        if (method != "GET")
            return Response{405, "text/html; charset=gbk", {}, Page("错误", "不支持的请求")};
        std::string service;
        // Compared before the service check, because "sync" doesn't begin with '/' and SignOnFor
        // would refuse it.
        if (FormField(query, "service") == "sync")
            return KeepAlive(ticket);
        if (UrlDecode(FormField(query, "service"), service) && !service.empty())
            return SignOnFor(ticket, service);
        return LoginPage("");
    }
    if (method != "GET")
        return Response{405, "text/html; charset=gbk", {}, Page("错误", "不支持的请求")};
    if (path == "/recharge.html" || path == "/payment.html")
    {
        const char* title = path == "/recharge.html" ? "充值提现" : "第三方支付充值";
        // Tries the login ticket first, then the session cookie, then a service ticket in the
        // query. If none is present, the customer goes to the login with this page as the service.
        std::string owner = TicketOwner(ticket);
        if (owner.empty())
            owner = SessionOwner(CookieValue(headers, "JSESSIONID"));
        std::string serviceTicket;
        // A failed decode can leave half a ticket in the string; clearing it sends the request to
        // the login instead.
        if (owner.empty() && !UrlDecode(FormField(query, "ticket"), serviceTicket))
            serviceTicket.clear();
        if (owner.empty() && serviceTicket.empty())
            return Redirect("/CASServer/login?service=" + UrlEncode(path));
        if (owner.empty())
            return StartSession(serviceTicket, path);
        return PaidPage(owner, title);
    }
    if (path == "/xtgg.html")
    {
        Response r;
        r.body = Page("信息公告", "<p>鼎信产权交易所系统公告:今日交易时间不变。</p>");
        return r;
    }
    // Held to the end of the function, because the product pointers and update entries below point
    // into the exchange's data.
    std::lock_guard<std::mutex> g(m_exchange.mutex);
    if (path == "/ggtx.html")
    {
        std::string code;
        UrlDecode(FormField(query, "GQDM"), code);
        SimExchange::Product* p = m_exchange.FindProduct(code);
        if (!p)
            return notFound;
        Response r;
        // Class code 998 selects the risk notice for the product in place of its news page.
        if (FormField(query, "CLASSCODE") == "998")
            r.body = Page("风险提示", "<p>" + Html(p->row.Get(1757)) +
                                          "为实物商品,价格可能大幅波动,请充分了解风险后再交易。</p>");
        else
            r.body = Page(Html(p->row.Get(2010)) + "资讯",
                          "<p>" + Html(p->row.Get(1757)) + "</p><p>代码:" + Html(code) +
                              " 昨收:" + Html(p->row.Get(726)) + "</p>");
        return r;
    }
    // "/quote/" has 7 characters and ".html" 5, so more than 12 means a code of at least one.
    // "/quote/600001.html" has 18, which gives substr(7, 6).
    if (path.rfind("/quote/", 0) == 0 && path.size() > 12 &&
        path.compare(path.size() - 5, 5, ".html") == 0)
    {
        SimExchange::Product* p = m_exchange.FindProduct(path.substr(7, path.size() - 12));
        if (!p)
            return notFound;
        Response r;
        r.body = Page(Html(p->row.Get(2010)) + "行情", "<p>最新价:" + FormatNumber(p->last, 2) + "</p>");
        return r;
    }
    // The path is the 9-character prefix, a 6-character code, the certificate number and ".html".
    // More than 23 characters leaves at least 4 for the number: with 24 in total, substr(15, 4).
    if (path.rfind("/holding/", 0) == 0 && path.size() > 14 + 9 &&
        path.compare(path.size() - 5, 5, ".html") == 0)
    {
        std::string code = path.substr(9, 6), certificate = path.substr(15, path.size() - 20);
        SimExchange::Product* p = m_exchange.FindProduct(code);
        if (!p)
            return notFound;
        Response r;
        r.body = Page("持仓证书", "<p>" + Html(p->row.Get(2010)) + " 证书编号:" + Html(certificate) + "</p>");
        return r;
    }
    if (path.rfind("/update/", 0) == 0)
    {
        std::string name = path.substr(8);
        // "a.bin.sig" asks for the signature of "a.bin": the ending is cut off so that both
        // requests look up the same entry. A bare ".sig" counts as an ordinary name.
        bool signature = name.size() > 4 && name.compare(name.size() - 4, 4, ".sig") == 0;
        if (signature)
            name.resize(name.size() - 4);
        for (auto& u : m_exchange.updates)
            if (u.row.Get(1812) == name)
            {
                Response r;
                r.contentType = "application/octet-stream";
                r.body = signature ? u.signature : u.data;
                return r;
            }
        return notFound;
    }
    return notFound;
}
} // namespace sim
