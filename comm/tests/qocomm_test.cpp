// The socket layer against real sockets on loopback: opening, the broken-link
// probe, exact reads, writes and their limits, the error codes, IPX address
// parsing, and the proxy negotiations against the test proxies.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "comm/QoComm.h"
#include "comm/XorAlgorithm.h"
#include "tests/support/TestProxy.h"

using namespace OrloComm;
using testsupport::EchoServer;
using testsupport::TestProxy;

namespace
{
// Counts the broken-link notifications, so that a test can check when the socket layer raises one.
class LinkCountingComm : public CQoComm
{
public:
    bool OnLinkBroken() override
    {
        ++breaks;
        return true;
    }
    int breaks = 0;
};

// A port on which nothing listens.
int ClosedPort()
{
    // Binding to port 0 lets the system choose a free port, which getsockname reads back. The
    // socket never listens, so a connect to that port is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr*)&a, &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The bytes go in as given, without a packet header. The buffer comes from the connection's own
// allocator and the caller releases it, also after a Write.
CIOBuffer* Packet(CQoComm& comm, const std::string& bytes)
{
    CIOBuffer* b = comm.Allocate();
    b->AddData(bytes.data(), bytes.size());
    return b;
}
} // namespace

TEST(QoComm, CipherNameIsExactlyStdOrEmpty)
{
    CQoComm comm;
    struct Case
    {
        const char* name;
        bool ok;
        const char* after;
    } cases[] = {{"Std", true, "Std"}, {"std", false, "Std"}, {"", true, ""}, {"BF", false, ""}};
    // The cases share one object and depend on their order: a refused name keeps the one before
    // it. "std" leaves "Std" in place, and "BF" leaves the empty name set by the case before.
    for (auto& c : cases)
    {
        EXPECT_EQ(comm.SetCipherName(c.name), c.ok) << c.name;
        EXPECT_EQ(comm.GetCipherName(), c.after);
    }
}

TEST(QoComm, IpxAddressParsing)
{
    SOCKADDR_IPX a;
    ParseIpxAddress(&a, "0000000A.00C0DFA8B2C1", 8000);
    EXPECT_EQ(a.sa_family, AF_IPX_FAMILY);
    const BYTE net[] = {0x00, 0x00, 0x00, 0x0A};
    const BYTE node[] = {0x00, 0xC0, 0xDF, 0xA8, 0xB2, 0xC1};
    EXPECT_EQ(memcmp(a.sa_netnum, net, 4), 0);
    EXPECT_EQ(memcmp(a.sa_nodenum, node, 6), 0);
    const BYTE* sock = reinterpret_cast<const BYTE*>(&a.sa_socket);
    // Port 8000 is 0x1F40, and the field holds its low byte first: 40 1F in memory, not the
    // network order 1F 40.
    EXPECT_EQ(sock[0], 0x40);
    EXPECT_EQ(sock[1], 0x1F);
    BYTE out[3];
    // Both letter cases are read as hex digits, and the pair "G0" with its invalid digit gives 0
    // without stopping the pairs after it.
    HexToBytes(out, "1fG0aB", 3);
    EXPECT_EQ(out[0], 0x1F);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 0xAB);
}

TEST(QoComm, OpenFailuresCarryTheirCodes)
{
    // The two SPX cases fail at different stages: an address without the dot is rejected as
    // malformed (-2003), while a well-formed one gets as far as creating the socket (-2000). The
    // name under .invalid is reserved and does not resolve.
    struct Case
    {
        const char* host;
        int port;
        int protocol;
        LONG code;
        const char* text;
    } cases[] = {
        {"127.0.0.1", ClosedPort(), CQoComm::kProtocolTcp, -2001, "连接服务器失败!"},
        {"no-such-host.invalid", 80, CQoComm::kProtocolTcp, -2001, "无法解析服务器地址!"},
        {"0000000A.00C0DFA8B2C1", 8000, CQoComm::kProtocolSpx, -2000, "Create SPX Socket Fail!"},
        {"0000000A", 8000, CQoComm::kProtocolSpx, -2003, "非法连接字符串!"},
    };
    for (auto& c : cases)
    {
        // A new object for each case keeps an earlier error code or text from satisfying the
        // checks.
        CQoComm comm;
        EXPECT_FALSE(comm.OpenSocket(c.host, c.port, c.protocol)) << c.host;
        EXPECT_EQ(comm.GetLastErrorCode(), c.code) << c.host;
        EXPECT_EQ(comm.GetLastErrorTextOfSocket(), c.text) << c.host;
        EXPECT_FALSE(comm.IsConnected());
        EXPECT_TRUE(comm.IsBroken());
    }
}

TEST(QoComm, WriteReadAndBrokenLinkProbe)
{
    EchoServer echo;
    LinkCountingComm comm;
    ASSERT_TRUE(comm.OpenSocket("127.0.0.1", echo.Port(), CQoComm::kProtocolTcp));
    EXPECT_TRUE(comm.IsConnected());
    EXPECT_FALSE(comm.IsBroken());
    CIOBuffer* p = Packet(comm, "hello, world");
    EXPECT_EQ(comm.Write(p), 12);
    p->Release();
    char buf[16] = {};
    EXPECT_EQ(comm.ReceiveExact(buf, 12), 12);
    EXPECT_STREQ(buf, "hello, world");
    // A readable byte is not a break: the probe only peeks.
    CIOBuffer* q = Packet(comm, "x");
    comm.Write(q);
    q->Release();
    // Waits until the echoed byte has arrived, with at most 100 tries. Without data pending, the
    // next check would not show that the probe leaves the byte unread for ReceiveExact.
    for (int i = 0; i < 100 && NetWaitReadable(comm.GetSocket(), 10000) == 0; ++i)
    {
    }
    EXPECT_FALSE(comm.IsBroken());
    EXPECT_EQ(comm.ReceiveExact(buf, 1), 1);
    // The count is compared with its value just before closing, so notifications raised while
    // opening do not matter.
    int before = comm.breaks;
    comm.CloseSocket();
    EXPECT_EQ(comm.breaks, before + 1);
    EXPECT_TRUE(comm.IsBroken());
    CIOBuffer* r = Packet(comm, "late");
    // A write on a closed socket returns -1, whereas a packet of unacceptable size returns -5.
    EXPECT_EQ(comm.Write(r), -1);
    r->Release();
}

TEST(QoComm, ReceiveExactReportsPeerClose)
{
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd, (sockaddr*)&a, sizeof a);
    listen(lfd, 1);
    socklen_t len = sizeof a;
    getsockname(lfd, (sockaddr*)&a, &len);
    CQoComm comm;
    // The connect completes through the listen backlog, so this one thread can open the link first
    // and accept it afterwards.
    ASSERT_TRUE(comm.OpenSocket("127.0.0.1", ntohs(a.sin_port), CQoComm::kProtocolTcp));
    int peer = accept(lfd, nullptr, nullptr);
    send(peer, "ab", 2, 0);
    close(peer);
    char buf[4];
    // Two of the four bytes arrive before the close. The result is -2 and not the partial count 2,
    // so a caller cannot take a short read for data.
    EXPECT_EQ(comm.ReceiveExact(buf, 4), -2);
    EXPECT_TRUE(comm.IsBroken());
    close(lfd);
}

TEST(QoComm, WriteRefusesEmptyAndOversizedPackets)
{
    EchoServer echo;
    CQoComm comm;
    ASSERT_TRUE(comm.OpenSocket("127.0.0.1", echo.Port(), CQoComm::kProtocolTcp));
    CIOBuffer* empty = comm.Allocate();
    EXPECT_EQ(comm.Write(empty), -5);
    empty->Release();
    // The buffer is larger than the write limit, so the used count can go one byte over it and the
    // refusal comes from Write, not from lack of room. The contents do not matter.
    CIOBuffer::Allocator big(CQoComm::kMaxWrite + 16, 1);
    CIOBuffer* huge = big.Allocate();
    ASSERT_NE(huge, nullptr);
    huge->AddUsed(CQoComm::kMaxWrite + 1);
    EXPECT_EQ(comm.Write(huge), -5);
    huge->Release();
}

// A peer that stops reading: the write gives up at the time-out with part of
// the packet on the wire. The link is then of no use (the next packet would
// be read as the rest of this one), so it is shut down and found broken.
TEST(QoComm, WriteCutShortLeavesTheLinkBroken)
{
    struct ShortTimeoutComm : CQoComm
    {
        // The shorter time-out is set before the socket is opened; it keeps the blocked write from
        // holding up the test.
        ShortTimeoutComm() { m_timeout = 1; }
    } comm;
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Small buffers on both sides, so the packet cannot go out whole.
    int small = 4096;
    // The receive buffer is set on the listening socket before the connection exists, because the
    // accepted socket inherits it. The send buffer can be set only once OpenSocket has made the
    // socket.
    setsockopt(lfd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    bind(lfd, (sockaddr*)&a, sizeof a);
    listen(lfd, 1);
    socklen_t len = sizeof a;
    getsockname(lfd, (sockaddr*)&a, &len);
    ASSERT_TRUE(comm.OpenSocket("127.0.0.1", ntohs(a.sin_port), CQoComm::kProtocolTcp));
    setsockopt(comm.GetSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    int peer = accept(lfd, nullptr, nullptr); // and never reads
    ASSERT_FALSE(comm.IsBroken());
    CIOBuffer::Allocator big(CQoComm::kMaxWrite + 16, 1);
    CIOBuffer* huge = big.Allocate();
    ASSERT_NE(huge, nullptr);
    // Exactly the limit is still an allowed size, so the -1 below comes from the stalled write and
    // not from the size check (-5).
    huge->AddUsed(CQoComm::kMaxWrite);
    memset(huge->GetData(), 'x', CQoComm::kMaxWrite);
    EXPECT_EQ(comm.Write(huge), -1);
    huge->Release();
    EXPECT_TRUE(comm.IsBroken());
    // The peer stays open until here, so the broken link found above is the result of the write's
    // own shutdown and not of the peer closing.
    close(peer);
    close(lfd);
}

// Each proxy kind opens a tunnel to the echo server, and the reply is read to
// its end: the first bytes through the tunnel are the echo, not proxy bytes.
TEST(QoComm, ProxiesOpenTunnels)
{
    struct Case
    {
        TestProxy::Kind kind;
        // The number given to SetProxy picks the negotiation: 4 and 5 for the SOCKS versions, 80
        // for HTTP CONNECT.
        LONG type;
        TestProxy::Misbehave misbehave;
        const char* user;
        const char* password;
    } cases[] = {
        {TestProxy::Kind::Socks4, 4, TestProxy::Misbehave::None, "", ""},
        {TestProxy::Kind::Socks4, 4, TestProxy::Misbehave::SplitReply, "", ""},
        {TestProxy::Kind::Socks5, 5, TestProxy::Misbehave::None, "", ""},
        {TestProxy::Kind::Socks5, 5, TestProxy::Misbehave::None, "user", "pw"},
        {TestProxy::Kind::Socks5, 5, TestProxy::Misbehave::SplitReply, "", ""},
        {TestProxy::Kind::HttpConnect, 80, TestProxy::Misbehave::None, "", ""},
        {TestProxy::Kind::HttpConnect, 80, TestProxy::Misbehave::None, "user", "secret"},
    };
    for (auto& c : cases)
    {
        EchoServer echo;
        TestProxy proxy(c.kind, c.misbehave);
        if (c.user[0])
            proxy.RequireCredentials(c.user, c.password);
        ASSERT_NE(proxy.Start(), 0);
        CQoComm comm;
        comm.SetProxy(c.type, "127.0.0.1", proxy.Port(), c.user, c.password);
        ASSERT_TRUE(comm.OpenSocket("127.0.0.1", echo.Port(), CQoComm::kProtocolTcp))
            << (int)c.type << " " << comm.GetLastErrorTextOfSocket();
        CIOBuffer* p = Packet(comm, "ping");
        EXPECT_EQ(comm.Write(p), 4);
        p->Release();
        char buf[5] = {};
        // Any proxy reply bytes left unread would come first in this read and push "ping" out of
        // place.
        EXPECT_EQ(comm.ReceiveExact(buf, 4), 4);
        EXPECT_STREQ(buf, "ping") << (int)c.type;
    }
}

TEST(QoComm, ProxyRequestBytes)
{
    TestProxy socks4(TestProxy::Kind::Socks4);
    ASSERT_NE(socks4.Start(), 0);
    CQoComm comm;
    comm.SetProxy(4, "127.0.0.1", socks4.Port(), "", "");
    comm.OpenSocket("10.1.2.3", 8000, CQoComm::kProtocolTcp);
    comm.CloseSocket();
    auto seen4 = socks4.WaitForNegotiations(1);
    ASSERT_FALSE(seen4.empty());
    EXPECT_EQ(seen4[0], std::string("\x04\x01\x1f\x40\x0a\x01\x02\x03\x00", 9));

    TestProxy http(TestProxy::Kind::HttpConnect);
    // 35 + 1 + 60 characters encode to 128 in base64, long enough to show a cut-off or a line
    // break inside the header value.
    std::string user = "a-rather-long-user-name-for-a-proxy", password(60, 'p');
    http.RequireCredentials(user, password);
    ASSERT_NE(http.Start(), 0);
    EchoServer echo;
    CQoComm comm2;
    comm2.SetProxy(80, "127.0.0.1", http.Port(), user.c_str(), password.c_str());
    ASSERT_TRUE(comm2.OpenSocket("127.0.0.1", echo.Port(), CQoComm::kProtocolTcp));
    auto seenHttp = http.WaitForNegotiations(1);
    ASSERT_FALSE(seenHttp.empty());
    std::string seen = seenHttp[0];
    std::string b64 = testsupport::Base64(user + ":" + password);
    EXPECT_NE(seen.find("\r\nAuthorization: Basic " + b64 + "\r\n"), std::string::npos);
    // The blank line right after this header shows that it is the last one and that the request is
    // properly ended.
    EXPECT_NE(seen.find("\r\nProxy-Authorization: Basic " + b64 + "\r\n\r\n"), std::string::npos);
}

TEST(QoComm, ProxyFailuresGiveTheirTexts)
{
    struct Case
    {
        TestProxy::Kind kind;
        LONG type;
        TestProxy::Misbehave misbehave;
        const char* user;
        const char* want; // prefix of the error text
    } cases[] = {
        {TestProxy::Kind::Socks4, 4, TestProxy::Misbehave::Refuse, "", "代理服务器连接失败!"},
        {TestProxy::Kind::Socks4, 4, TestProxy::Misbehave::CloseAtOnce, "", "代理服务器连接失败!"},
        {TestProxy::Kind::Socks5, 5, TestProxy::Misbehave::Refuse, "", "代理服务器连接失败!"},
        {TestProxy::Kind::Socks5, 5, TestProxy::Misbehave::BadLogin, "u", "代理服务器登录失败!"},
        {TestProxy::Kind::Socks5, 5, TestProxy::Misbehave::CloseAtOnce, "", "代理服务器连接失败!"},
        {TestProxy::Kind::HttpConnect, 80, TestProxy::Misbehave::Refuse, "",
         "代理服务器登录失败!HTTP/1.1 407"},
        {TestProxy::Kind::HttpConnect, 80, TestProxy::Misbehave::Http200InBody, "",
         "代理服务器登录失败!HTTP/1.1 403"},
    };
    for (auto& c : cases)
    {
        EchoServer echo;
        TestProxy proxy(c.kind, c.misbehave);
        if (c.user[0])
            proxy.RequireCredentials(c.user, "pw");
        ASSERT_NE(proxy.Start(), 0);
        LinkCountingComm comm;
        comm.SetProxy(c.type, "127.0.0.1", proxy.Port(), c.user, "pw");
        EXPECT_FALSE(comm.OpenSocket("127.0.0.1", echo.Port(), CQoComm::kProtocolTcp));
        EXPECT_EQ(comm.GetLastErrorCode(), -2004);
        // rfind from position 0 can match only at the start, which makes this a prefix test; the
        // HTTP texts go on with more of the status line.
        EXPECT_EQ(comm.GetLastErrorTextOfSocket().rfind(c.want, 0), 0u)
            << comm.GetLastErrorTextOfSocket();
        EXPECT_FALSE(comm.IsConnected());
    }
}

namespace
{
// A cipher that refuses every packet.
class RefusingCipher : public CSymmetricAlgorithm
{
public:
    RefusingCipher() : CSymmetricAlgorithm("no", "no") {}
    bool Encrypt(CIOBuffer*) override { return false; }
    bool Decrypt(CIOBuffer*) override { return false; }
    // Setting a key succeeds, so a failing Write can be traced to Encrypt alone.
    bool SetKey(const std::string&) override { return true; }
    bool GenerateKey() override { return true; }
};

std::string Header12AndBody(const std::string& body)
{
    std::string p(12, '\0');
    p += body;
    // The total length goes into bytes 0 and 1, low byte first, and includes the header: a 5-byte
    // body gives 17, stored as 11 00 in hex.
    p[0] = char(p.size() & 0xff);
    p[1] = char(p.size() >> 8);
    return p;
}
} // namespace

// Once encryption is on, a packet goes out enciphered or not at all; closing
// the socket turns encryption off until the next handshake.
TEST(QoComm, OutgoingEncryption)
{
    EchoServer echo;
    CQoComm comm;
    ASSERT_TRUE(comm.OpenSocket("127.0.0.1", echo.Port(), CQoComm::kProtocolTcp));
    CXorAlgorithm xorCipher;
    ASSERT_TRUE(xorCipher.SetKey("ABCDEFGH"));
    comm.SetCipher(&xorCipher);
    comm.SetEncryptOutgoing(true);
    std::string plain = Header12AndBody("35=1\x01");
    CIOBuffer* p = Packet(comm, plain);
    ASSERT_EQ(comm.Write(p), (int)plain.size());
    p->Release();
    std::string got(plain.size(), '\0');
    // The echo server returns what was on the wire, so this buffer shows the packet as enciphered,
    // at an unchanged length.
    ASSERT_EQ(comm.ReceiveExact(got.data(), (int)got.size()), (int)got.size());
    EXPECT_EQ(got[7] & 0x01, 0x01);
    EXPECT_NE(got.substr(12), plain.substr(12));
    // The key starts at the first body byte, not at the header: '3' (0x33) under 'A' (0x41)
    // travels as 0x72, and applying 'A' again gives '3'.
    EXPECT_EQ((char)(got[12] ^ 'A'), '3');

    RefusingCipher refusing;
    comm.SetCipher(&refusing);
    CIOBuffer* q = Packet(comm, plain);
    EXPECT_EQ(comm.Write(q), -1);
    q->Release();
    EXPECT_EQ(NetWaitReadable(comm.GetSocket(), 50000), 0); // nothing was sent

    // Closing also drops the cipher pointer. Both ciphers are locals declared after comm and are
    // destroyed before it, so comm must not keep pointing at them.
    comm.CloseSocket();
    EXPECT_FALSE(comm.GetEncryptOutgoing());
    EXPECT_EQ(comm.GetCipher(), nullptr);
}
