// A loopback HTTP(S) server for the client tests: each connection reads one
// request (head and Content-Length body) and answers with the pieces the
// handler returns, each after its pause, then closes. TLS with a given
// certificate and key when asked.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs a small scripted server on its own threads so a test can shape the answers and inspect what
// a client sent. The accept thread hands each connection to a worker, which splits the bytes into
// head and body, records them, and only then asks the handler for the pieces to send. Tests read
// the records through Seen(), which shares a lock with the workers. The destructor raises a stop
// flag that cuts waits short, then joins the threads, so whatever a handler captures by reference
// must outlive the server.
struct SeenRequest
{
    std::string head; // request line and headers
    std::string body;
    std::string Header(const std::string& name) const
    {
        std::string lower = head;
        for (char& c : lower)
            c = (char)std::tolower((unsigned char)c);
        // The leading line break ties the match to the start of a header line, so asking for
        // "Length" does not find "Content-Length", and the request line is not searched as a
        // header.
        std::string key = "\r\n" + name + ":";
        for (char& c : key)
            c = (char)std::tolower((unsigned char)c);
        size_t at = lower.find(key);
        if (at == std::string::npos)
            return "<none>";
        size_t start = at + key.size(), end = head.find("\r\n", start);
        // Cut from the head as received, so the value keeps its case. Serve drops the closing
        // blank line, so for the last header end is npos and substr runs to the end of the head.
        std::string v = head.substr(start, end - start);
        v.erase(0, v.find_first_not_of(' '));
        return v;
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        std::string lower = head, key = "\r\n" + name + ":";
        for (char& c : lower)
            c = (char)std::tolower((unsigned char)c);
        for (char& c : key)
            c = (char)std::tolower((unsigned char)c);
        for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1))
            ++n;
        return n;
    }
};

struct Piece
{
    std::string bytes;
    int pauseMs = 0;
};

class HttpTestServer
{
public:
    using Handler = std::function<std::vector<Piece>(const SeenRequest&)>;
    HttpTestServer(Handler h, const std::string& certFile = "", const std::string& keyFile = "")
        : m_handler(std::move(h))
    {
        if (!certFile.empty()) {
            m_ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(m_ctx, certFile.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(m_ctx, keyFile.c_str(), SSL_FILETYPE_PEM);
        }
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
        // reads it back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, (sockaddr*)&a, sizeof a);
        listen(m_fd, 16);
        socklen_t len = sizeof a;
        getsockname(m_fd, (sockaddr*)&a, &len);
        m_port = ntohs(a.sin_port);
        // Started last: the socket already listens, so a client may connect as soon as the
        // constructor returns.
        m_thread = std::thread([this] { Loop(); });
    }
    ~HttpTestServer()
    {
        m_stop = true;
        // The accept thread is joined first because it alone adds to m_workers; after that the
        // list can be walked without a lock.
        m_thread.join();
        for (auto& t : m_workers)
            t.join();
        close(m_fd);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }
    int Port() const { return m_port; }
    std::vector<SeenRequest> Seen()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_seen;
    }

private:
    void Loop()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The short wait lets the loop see m_stop about every 50 ms; blocking in accept would
            // hang the destructor's join.
            if (poll(&p, 1, 50) <= 0)
                continue;
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            m_workers.emplace_back([this, c] { Serve(c); });
        }
    }
    // Reads with a bounded wait; false at the end or after the stop.
    bool ReadSome(int c, SSL* ssl, std::string& into)
    {
        for (int waited = 0; waited < 5000 && !m_stop; waited += 50) {
            // Bytes OpenSSL has already decrypted no longer show on the socket, so poll could wait
            // for them in vain.
            if (!(ssl && SSL_pending(ssl))) {
                pollfd p{c, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
            }
            char buf[4096];
            int n = ssl ? SSL_read(ssl, buf, sizeof buf) : (int)read(c, buf, sizeof buf);
            if (n <= 0)
                return false;
            into.append(buf, (size_t)n);
            return true;
        }
        return false;
    }
    void Serve(int c)
    {
        SSL* ssl = nullptr;
        if (m_ctx) {
            ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) <= 0) {
                SSL_free(ssl);
                close(c);
                return;
            }
        }
        std::string data;
        while (data.find("\r\n\r\n") == std::string::npos)
            if (!ReadSome(c, ssl, data))
                break;
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            SeenRequest req;
            req.head = data.substr(0, headEnd);
            std::string cl = req.Header("Content-Length");
            size_t want = cl == "<none>" ? 0 : (size_t)std::stoul(cl);
            // Part of the body may have arrived with the head; it starts after the 4 bytes of the
            // blank line, and the loop below reads only the rest.
            req.body = data.substr(headEnd + 4);
            while (req.body.size() < want && ReadSome(c, ssl, req.body)) {
            }
            {
                // Stored before the answer goes out, so a client that has its answer finds its
                // request in Seen().
                std::lock_guard<std::mutex> g(m_lock);
                m_seen.push_back(req);
            }
            for (const Piece& piece : m_handler(req)) {
                // Slept in 20 ms steps so that the destructor can cut a long pause short.
                for (int waited = 0; waited < piece.pauseMs && !m_stop; waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                size_t at = 0;
                while (at < piece.bytes.size()) {
                    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes
                    // a plain connection the client has dropped return an error instead of raising
                    // SIGPIPE.
                    int n = ssl ? SSL_write(ssl, piece.bytes.data() + at, (int)(piece.bytes.size() - at))
                                : (int)send(c, piece.bytes.data() + at, piece.bytes.size() - at, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    at += (size_t)n;
                }
                if (at < piece.bytes.size())
                    break;
            }
        }
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        close(c);
    }

    Handler m_handler;
    SSL_CTX* m_ctx = nullptr;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_workers;
    std::mutex m_lock;
    std::vector<SeenRequest> m_seen;
};

// An answer with a Content-Length.
inline std::string Answer(int status, const std::string& body, const std::string& extra = "")
{
    // Each line in extra must end in its own line break, because the blank line that ends the head
    // follows directly.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}
