/*
 * Runs loopback servers for testing a client's proxy code: one echoes what it receives, the other
 * speaks SOCKS4, SOCKS5 or HTTP CONNECT and can misbehave on request. The proxy's accept thread
 * gives each connection a worker, which negotiates, records the bytes it read, connects to the
 * target and relays until one side ends. m_mutex guards the records, descriptors and workers these
 * threads share. Stop shuts sockets down to wake blocked calls before it joins the threads.
 */
#include "tests/support/TestProxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
// Appends n bytes to out, over as many recv calls as that takes. When the peer closes early, out
// is cut back to the bytes that did arrive, so the record of a broken negotiation holds no
// padding.
bool ReadN(int fd, std::string& out, size_t n)
{
    size_t start = out.size();
    out.resize(start + n);
    size_t got = 0;
    while (got < n)
    {
        ssize_t r = recv(fd, out.data() + start + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
        {
            out.resize(start + got);
            return false;
        }
        got += (size_t)r;
    }
    return true;
}

bool SendAll(int fd, const std::string& s)
{
    size_t sent = 0;
    while (sent < s.size())
    {
        ssize_t n = send(fd, s.data() + sent, s.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

int ConnectTo(const std::string& host, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1 ||
        connect(fd, (sockaddr*)&a, sizeof a) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}
} // namespace

std::string Base64(const std::string& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The test is i + 2 < size because size - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3)
    {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 |
                     (unsigned char)in[i + 2];
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    if (i + 1 == in.size())
    {
        // One byte is left over: "M" (0x4D) gives indices 19 and 16, so "TQ==".
        unsigned v = (unsigned char)in[i] << 16;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == in.size())
    {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

EchoServer::EchoServer()
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, (sockaddr*)&a, sizeof a);
    listen(m_fd, 8);
    socklen_t len = sizeof a;
    getsockname(m_fd, (sockaddr*)&a, &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
        while (!m_stop)
        {
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            // Clients are served one after another. The descriptor is published so that the
            // destructor can shut it down and end a blocked recv.
            m_client = c;
            char buf[4096];
            ssize_t n;
            while ((n = recv(c, buf, sizeof buf, 0)) > 0)
                if (!SendAll(c, std::string(buf, (size_t)n)))
                    break;
            m_client = -1;
            close(c);
        }
    });
}

EchoServer::~EchoServer()
{
    m_stop = true;
    // The shutdowns wake the thread from accept or recv. The listening descriptor is closed only
    // after the join, so its number cannot be reused while the thread may still accept on it.
    shutdown(m_fd, SHUT_RDWR);
    int c = m_client.load();
    if (c >= 0)
        shutdown(c, SHUT_RDWR);
    m_thread.join();
    close(m_fd);
}

TestProxy::TestProxy(Kind kind, Misbehave misbehave) : m_kind(kind), m_misbehave(misbehave) {}

TestProxy::~TestProxy() { Stop(); }

void TestProxy::RequireCredentials(const std::string& user, const std::string& password)
{
    m_user = user;
    m_password = password;
}

int TestProxy::Start()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen, (sockaddr*)&a, sizeof a) != 0 || listen(m_listen, 8) != 0)
        return 0;
    socklen_t len = sizeof a;
    getsockname(m_listen, (sockaddr*)&a, &len);
    m_port = ntohs(a.sin_port);
    m_accept = std::thread([this] { AcceptLoop(); });
    return m_port;
}

void TestProxy::Stop()
{
    if (m_listen < 0)
        return;
    m_stop = true;
    shutdown(m_listen, SHUT_RDWR);
    // There is no thread to join when bind or listen failed in Start. After the join no more
    // workers can be added.
    if (m_accept.joinable())
        m_accept.join();
    close(m_listen);
    m_listen = -1;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (int fd : m_fds)
            shutdown(fd, SHUT_RDWR);
        // The workers are taken out under the lock but joined after its release: Serve takes the
        // same mutex, so joining while holding it could deadlock.
        workers.swap(m_workers);
    }
    for (auto& t : workers)
        t.join();
}

std::vector<std::string> TestProxy::Negotiations()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_seen;
}

// Serve records a negotiation after its last reply has gone out, so a client can be ahead of the
// record. On timeout this returns what there is, so the caller must check the size.
std::vector<std::string> TestProxy::WaitForNegotiations(size_t n, int ms)
{
    for (int waited = 0; waited < ms; waited += 5)
    {
        auto seen = Negotiations();
        if (seen.size() >= n)
            return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Negotiations();
}

void TestProxy::AcceptLoop()
{
    while (!m_stop)
    {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        std::lock_guard<std::mutex> g(m_mutex);
        m_fds.push_back(fd);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestProxy::Serve(int fd)
{
    std::string seen, host;
    int port = 0;
    bool ok = m_misbehave != Misbehave::CloseAtOnce && Negotiate(fd, seen, host, port);
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Failed negotiations are recorded too, with the bytes read so far; CloseAtOnce reads
        // nothing and records an empty string.
        m_seen.push_back(seen);
    }
    if (ok)
    {
        // The client has already had its success reply, so a target that cannot be reached looks
        // to it like a tunnel that closes at once.
        int target = ConnectTo(host, port);
        if (target >= 0)
        {
            ++m_tunnels;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_fds.push_back(target);
            }
            Relay(fd, target);
        }
    }
    shutdown(fd, SHUT_RDWR);
}

bool TestProxy::Negotiate(int fd, std::string& seen, std::string& host, int& port)
{
    // Sends the success reply, altered as the test asks: SplitReply sends the first byte alone and
    // the rest 50 ms later, ReplyAndExtra adds six stray bytes to the same send. Refusals and the
    // intermediate SOCKS5 replies bypass it.
    auto reply = [&](const std::string& ok) {
        if (m_misbehave == Misbehave::SplitReply && ok.size() > 1)
        {
            SendAll(fd, ok.substr(0, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return SendAll(fd, ok.substr(1));
        }
        if (m_misbehave == Misbehave::ReplyAndExtra)
            return SendAll(fd, ok + "\x7fstray");
        return SendAll(fd, ok);
    };
    if (m_kind == Kind::Socks4)
    {
        // Eight fixed bytes and the zero that ends an empty user id. Port bytes 0x1F 0x90 give
        // 8080.
        if (!ReadN(fd, seen, 9))
            return false;
        port = (unsigned char)seen[2] << 8 | (unsigned char)seen[3];
        char ip[32];
        snprintf(ip, sizeof ip, "%d.%d.%d.%d", (unsigned char)seen[4], (unsigned char)seen[5],
                 (unsigned char)seen[6], (unsigned char)seen[7]);
        host = ip;
        if (m_misbehave == Misbehave::Refuse)
        {
            SendAll(fd, std::string("\x00\x5b\0\0\0\0\0\0", 8));
            return false;
        }
        return reply(std::string("\x00\x5a\0\0\0\0\0\0", 8));
    }
    if (m_kind == Kind::Socks5)
    {
        if (!ReadN(fd, seen, 2) || !ReadN(fd, seen, (unsigned char)seen[1]))
            return false;
        if (m_misbehave == Misbehave::Refuse)
        {
            SendAll(fd, "\x05\xff");
            return false;
        }
        bool auth = !m_user.empty();
        if (!SendAll(fd, auth ? std::string("\x05\x02") : std::string("\x05\x00", 2)))
            return false;
        if (auth)
        {
            // RFC 1929: version 1, user length, user, password length, password.
            if (!ReadN(fd, seen, 2))
                return false;
            // With user "bob" and userAt = k, the two reads below leave the size at k + 4, the
            // last byte being the password length, so the substr takes k + 4 - 1 - k = 3
            // characters.
            size_t userAt = seen.size();
            if (!ReadN(fd, seen, (unsigned char)seen.back()) || !ReadN(fd, seen, 1))
                return false;
            std::string user = seen.substr(userAt, seen.size() - 1 - userAt);
            size_t passAt = seen.size();
            if (!ReadN(fd, seen, (unsigned char)seen.back()))
                return false;
            std::string pass = seen.substr(passAt);
            if (m_misbehave == Misbehave::BadLogin || user != m_user || pass != m_password)
            {
                SendAll(fd, "\x01\x01");
                return false;
            }
            if (!SendAll(fd, std::string("\x01\x00", 2)))
                return false;
        }
        size_t reqAt = seen.size();
        // Address type 1 is IPv4; another type ends the negotiation without a reply. Reading just
        // these ten bytes leaves whatever the client sends next for Relay.
        if (!ReadN(fd, seen, 4) || seen[reqAt + 3] != 1 || !ReadN(fd, seen, 6))
            return false;
        const unsigned char* r = (const unsigned char*)seen.data() + reqAt;
        char ip[32];
        snprintf(ip, sizeof ip, "%d.%d.%d.%d", r[4], r[5], r[6], r[7]);
        host = ip;
        port = r[8] << 8 | r[9];
        return reply(std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10));
    }
    // HTTP CONNECT: read the request head up to the blank line.
    while (seen.find("\r\n\r\n") == std::string::npos)
        if (seen.size() > 8192 || !ReadN(fd, seen, 1))
            return false;
    char target[256] = "";
    if (sscanf(seen.c_str(), "CONNECT %255[^: ]:%d HTTP/1.1", target, &port) != 2)
        return false;
    host = target;
    // With no user set, no login is asked for. Otherwise the header must match as text, including
    // the case of its name.
    bool credsOk = m_user.empty() ||
                   seen.find("Proxy-Authorization: Basic " + Base64(m_user + ":" + m_password) +
                             "\r\n") != std::string::npos;
    if (m_misbehave == Misbehave::Refuse || !credsOk)
    {
        SendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                    "Proxy-Authenticate: Basic realm=\"test\"\r\n\r\n");
        return false;
    }
    if (m_misbehave == Misbehave::Http200InBody)
    {
        // A refusal with 200 in a later header catches a client that searches for the number
        // instead of reading the status line.
        SendAll(fd, "HTTP/1.1 403 Forbidden\r\nX-Note: code 200 is not granted\r\n\r\n");
        return false;
    }
    return reply("HTTP/1.1 200 Connection established\r\n\r\n");
}

void TestProxy::Relay(int a, int b)
{
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buf[4096];
    for (;;)
    {
        if (poll(fds, 2, 200) < 0 && errno != EINTR)
            break;
        bool done = false;
        for (int i = 0; i < 2; ++i)
        {
            // A hang-up or error also goes to recv, whose result of 0 or less then ends the relay
            // in both directions.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0 || !SendAll(fds[1 - i].fd, std::string(buf, (size_t)n)))
                done = true;
        }
        if (done)
            break;
    }
    shutdown(a, SHUT_RDWR);
    shutdown(b, SHUT_RDWR);
}
} // namespace testsupport
