// Small proxies for the tests of the proxy negotiation: SOCKS4, SOCKS5 (with
// and without user name and password) and HTTP CONNECT (with Basic
// credentials), each relaying to the target after a successful negotiation,
// and misbehaving variants. They record the negotiation bytes they received.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
class TestProxy
{
public:
    enum class Kind
    {
        Socks4,
        Socks5,     // offers "no authentication" unless credentials are set
        HttpConnect,
    };
    enum class Misbehave
    {
        None,
        CloseAtOnce,   // accept, then close without a reply
        Refuse,        // SOCKS4 0x5B, SOCKS5 method 0xFF, HTTP 407
        SplitReply,    // the success reply in two pieces, 50 ms apart
        ReplyAndExtra, // the success reply followed by stray bytes
        BadLogin,      // SOCKS5: refuse the user name and password
        Http200InBody, // HTTP: a 403 status whose text contains " 200"
    };

    TestProxy(Kind kind, Misbehave misbehave = Misbehave::None);
    ~TestProxy();
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    // Credentials the proxy requires (SOCKS5 method 2, HTTP Basic).
    void RequireCredentials(const std::string& user, const std::string& password);
    int Start();
    void Stop();
    int Port() const { return m_port; }

    // The bytes each client sent during negotiation, in order of arrival.
    std::vector<std::string> Negotiations();
    // Waits up to ms until at least n negotiations have ended; the client may
    // see the proxy's reply before the proxy has filed what it received.
    std::vector<std::string> WaitForNegotiations(size_t n, int ms = 3000);
    int Tunnels() const { return m_tunnels; }

private:
    void AcceptLoop();
    void Serve(int fd);
    bool Negotiate(int fd, std::string& seen, std::string& host, int& port);
    static void Relay(int a, int b);

    Kind m_kind;
    Misbehave m_misbehave;
    std::string m_user, m_password;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_tunnels{0};
    std::thread m_accept;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<int> m_fds;
    std::vector<std::string> m_seen;
};

// A TCP server on 127.0.0.1 that sends back what it receives, one client
// at a time, until stopped.
class EchoServer
{
public:
    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_client{-1};
    std::thread m_thread;
};

// Standard base64 without line breaks (to check HTTP credentials).
std::string Base64(const std::string& bytes);
} // namespace testsupport
