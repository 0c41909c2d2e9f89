// The test proxies speak their protocols: checked with hand-written clients
// so that the client library's proxy code is tested against something right.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TestProxy.h"

using testsupport::TestProxy;

namespace
{
int Dial(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{3, 0};
    // With a receive timeout of three seconds, a proxy that stays silent makes a comparison fail
    // instead of hanging the test run.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connect(fd, (sockaddr*)&a, sizeof a);
    return fd;
}

// TCP may deliver a reply in pieces, so this loops until n bytes are there. On a close, an error
// or the timeout it returns the shorter text it has, which the caller's comparison then reports.
std::string Recv(int fd, size_t n)
{
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n)
    {
        ssize_t r = recv(fd, out.data() + got, n - got, 0);
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    out.resize(got);
    return out;
}

// MSG_NOSIGNAL keeps a connection closed by the peer from ending the test process with SIGPIPE.
void Send(int fd, const std::string& s) { send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// High byte first, as SOCKS wants it: port 8080 is 0x1f90 and gives the bytes 1f 90.
std::string PortBytes(int port) { return {char(port >> 8), char(port & 0xff)}; }
} // namespace

TEST(TestProxy, Socks4GrantsAndTunnels)
{
    testsupport::EchoServer echo;
    TestProxy proxy(TestProxy::Kind::Socks4);
    ASSERT_NE(proxy.Start(), 0);
    int fd = Dial(proxy.Port());
    Send(fd, std::string("\x04\x01", 2) + PortBytes(echo.Port()) + std::string("\x7f\0\0\x01\0", 5));
    EXPECT_EQ(Recv(fd, 8), std::string("\x00\x5a\0\0\0\0\0\0", 8));
    Send(fd, "ping");
    EXPECT_EQ(Recv(fd, 4), "ping");
    close(fd);
}

TEST(TestProxy, Socks5WithCredentials)
{
    testsupport::EchoServer echo;
    TestProxy proxy(TestProxy::Kind::Socks5);
    proxy.RequireCredentials("u", "pw");
    ASSERT_NE(proxy.Start(), 0);
    int fd = Dial(proxy.Port());
    // The client offers two methods, 0 (none) and 2 (user name and password); as credentials are
    // required, the proxy must pick 2.
    Send(fd, std::string("\x05\x02\x00\x02", 4));
    EXPECT_EQ(Recv(fd, 2), "\x05\x02");
    // Each text follows its length: 1 for "u", 2 for "pw".
    Send(fd, std::string("\x01\x01u\x02pw"));
    EXPECT_EQ(Recv(fd, 2), std::string("\x01\x00", 2));
    Send(fd, std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + PortBytes(echo.Port()));
    // The reply is 4 header bytes, 4 of IPv4 address and 2 of port. All ten are read so that the
    // next read starts with tunnel data, but only version and status are compared.
    EXPECT_EQ(Recv(fd, 10).substr(0, 2), std::string("\x05\x00", 2));
    Send(fd, "pong");
    EXPECT_EQ(Recv(fd, 4), "pong");
    close(fd);
}

TEST(TestProxy, HttpConnectChecksBasicCredentials)
{
    testsupport::EchoServer echo;
    TestProxy proxy(TestProxy::Kind::HttpConnect);
    proxy.RequireCredentials("user", "secret");
    ASSERT_NE(proxy.Start(), 0);
    std::string head = "CONNECT 127.0.0.1:" + std::to_string(echo.Port()) + " HTTP/1.1\r\n";
    int bad = Dial(proxy.Port());
    // The first client sends no credentials and must be turned away; the second uses a connection
    // of its own.
    Send(bad, head + "\r\n");
    EXPECT_EQ(Recv(bad, 12), "HTTP/1.1 407");
    close(bad);
    int fd = Dial(proxy.Port());
    Send(fd, head + "Proxy-Authorization: Basic " + testsupport::Base64("user:secret") +
                 "\r\n\r\n");
    std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
    EXPECT_EQ(Recv(fd, ok.size()), ok);
    Send(fd, "data");
    EXPECT_EQ(Recv(fd, 4), "data");
    close(fd);
}
