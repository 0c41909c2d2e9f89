// The web side of the loopback exchange, on its own loopback port: the
// single sign-on login ("/CASServer/login") with its ticket cookie CASTGC and
// keep-alive, the announcement, product information, risk-notice, recharge
// and payment pages, and the update files with their detached signatures.
// A small HTTP/1.1 server of its own: keep-alive connections, requests with
// Content-Length bodies, bounded sizes and time-outs.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sim
{
class SimExchange;

class SimHttpServer
{
public:
    explicit SimHttpServer(SimExchange& exchange);
    ~SimHttpServer();
    SimHttpServer(const SimHttpServer&) = delete;
    SimHttpServer& operator=(const SimHttpServer&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port); returns the port or 0.
    int Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }

    struct Response
    {
        int status = 200;
        std::string contentType = "text/html; charset=gbk";
        std::vector<std::string> headers; // "Name: value"
        std::string body;
    };
    // One request as the server handles it (also used by the fuzz target
    // and the tests): method, target with its query, the header lines and
    // the body.
    Response Handle(const std::string& method, const std::string& target,
                    const std::map<std::string, std::string>& headers, const std::string& body);

    // The customer number a valid ticket belongs to; empty when none.
    std::string TicketOwner(const std::string& ticket);

    // A request that came over the wire, as it was handled.
    struct SeenRequest
    {
        std::string method;
        std::string target;                         // path with its query
        std::map<std::string, std::string> headers; // names lower-cased
        std::string body;
    };
    // The requests served over the wire so far, oldest first (at most the
    // last 1000 are kept).
    std::vector<SeenRequest> Seen();
    void ClearSeen();

private:
    void AcceptLoop();
    void Serve(int fd);
    Response LoginPage(const std::string& note);
    Response Login(const std::string& body);
    Response KeepAlive(const std::string& ticket);
    // The account's pages: a page asked for without a session goes to the
    // sign-on with itself as the service; the sign-on sends a customer with
    // a valid CASTGC back with a one-time service ticket, which starts the
    // page's session (JSESSIONID).
    Response PaidPage(const std::string& owner, const char* title);
    Response Redirect(const std::string& location);
    Response SignOnFor(const std::string& ticket, const std::string& service);
    Response StartSession(const std::string& serviceTicket, const std::string& path);
    std::string SessionOwner(const std::string& session);

    SimExchange& m_exchange;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    struct Connection
    {
        int fd;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::set<std::string> m_loginTokens;            // "lt" values handed out, used once
    std::map<std::string, std::string> m_tickets;   // CASTGC -> customer number
    std::map<std::string, std::pair<std::string, std::string>> m_serviceTickets; // ST -> customer, page
    std::map<std::string, std::string> m_sessions;  // JSESSIONID -> customer number
    std::mutex m_seenLock;
    std::vector<SeenRequest> m_seen;                // guarded by m_seenLock
    long long m_serial = 0;
};

// Splits a request head (the text before the blank line) into its method,
// target and headers (names lower-cased). False on a malformed request
// line or header line.
bool ParseHttpHead(const std::string& head, std::string& method, std::string& target,
                   std::map<std::string, std::string>& headers);
// Decodes '+' and %XX of a form value; false on a broken escape.
bool UrlDecode(const std::string& text, std::string& out);
// The value of a field of a form body or a query ("a=1&b=2").
std::string FormField(const std::string& form, const std::string& name);
} // namespace sim
