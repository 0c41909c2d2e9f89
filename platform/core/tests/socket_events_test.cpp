/*
 * Drives the Winsock-style event calls of SocketEvents.h with real loopback sockets: connect and
 * close notices, a refused connect, deselection, bad arguments and the startup count. The fixture
 * pairs WSAStartup with WSACleanup and owns one event object. A test ties that event to a socket
 * with WSAEventSelect, which has to come before the connect, then waits for the signal and asks
 * WSAEnumNetworkEvents what happened. Listener and ClosedPort supply the far end, so no outside
 * network is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "platform/core/SocketEvents.h"

namespace
{
// A loopback listener on a free port.
struct Listener
{
    int fd = -1;
    int port = 0;
    // Binding with port 0 lets the kernel pick a free port, so getsockname can read the real
    // number only after bind. Once listen has run, the kernel completes handshakes by itself, and
    // a client can connect before the test calls accept.
    Listener()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&a, sizeof a);
        listen(fd, 4);
        socklen_t len = sizeof a;
        getsockname(fd, (sockaddr*)&a, &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

// A loopback port that nobody listens on.
int ClosedPort()
{
    // The port number is copied into the return value before the destructor closes the socket, so
    // the caller gets a port that was just valid and is now unbound.
    Listener l;
    return l.port;
}

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

// Waits in 300 ms slices, as the speed test does, at most ~5 s in all.
bool WaitSignalled(WSAEVENT ev)
{
    // 17 slices of 300 ms give 5100 ms at most; a signal ends the wait early.
    for (int i = 0; i < 17; ++i)
    {
        DWORD r = WSAWaitForMultipleEvents(1, &ev, FALSE, 300, FALSE);
        if (r == WSA_WAIT_EVENT_0)
            return true;
        // A result that is neither a signal nor a timeout, such as WSA_WAIT_FAILED, is recorded as
        // a test failure, but the loop goes on.
        EXPECT_EQ(r, (DWORD)WSA_WAIT_TIMEOUT);
    }
    return false;
}

class SocketEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
        ev = WSACreateEvent();
        ASSERT_NE(ev, WSA_INVALID_EVENT);
    }
    void TearDown() override
    {
        // The event goes first and the cleanup last. WSACleanup returns 0 only while a startup is
        // still outstanding, so this also checks that the test body left the count balanced.
        WSACloseEvent(ev);
        EXPECT_EQ(WSACleanup(), 0);
    }
    WSAEVENT ev = WSA_INVALID_EVENT;
};
} // namespace

TEST_F(SocketEventsTest, ConnectToAListeningPortThenThePeerCloses)
{
    Listener l;
    SOCKET s = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(WSAEventSelect(s, ev, FD_CONNECT | FD_CLOSE), 0);
    sockaddr_in a = Loopback(l.port);
    // The connect may finish at once or report WSAEWOULDBLOCK, depending on timing. Both are
    // accepted, and FD_CONNECT has to arrive either way.
    int r = WSAConnect(s, (sockaddr*)&a, sizeof a, nullptr, nullptr, nullptr, nullptr);
    if (r != 0)
    {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(WaitSignalled(ev));
    WSANETWORKEVENTS ne;
    ASSERT_EQ(WSAEnumNetworkEvents(s, ev, &ne), 0);
    // Compared for equality, not as a bit test: FD_CLOSE was selected too, but must not show up
    // while the peer is still open.
    EXPECT_EQ(ne.lNetworkEvents, FD_CONNECT);
    EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], 0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT); // reset by the enumeration
    ASSERT_EQ(WSAEnumNetworkEvents(s, nullptr, &ne), 0);
    EXPECT_EQ(ne.lNetworkEvents, 0); // reported once

    // Takes the connection that the kernel has already completed from the backlog. Closing it with
    // no data unread is an orderly end, hence FD_CLOSE with error 0.
    int peer = accept(l.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    close(peer);
    ASSERT_TRUE(WaitSignalled(ev));
    ASSERT_EQ(WSAEnumNetworkEvents(s, ev, &ne), 0);
    EXPECT_EQ(ne.lNetworkEvents, FD_CLOSE);
    EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], 0);

    EXPECT_EQ(shutdown(s, SD_BOTH), 0);
    // A null event with an empty mask cancels the selection while the socket is still open.
    EXPECT_EQ(WSAEventSelect(s, nullptr, 0), 0);
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(SocketEventsTest, ConnectToAClosedPortReportsTheRefusal)
{
    int port = ClosedPort();
    SOCKET s = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(WSAEventSelect(s, ev, FD_CONNECT | FD_CLOSE), 0);
    sockaddr_in a = Loopback(port);
    int r = WSAConnect(s, (sockaddr*)&a, sizeof a, nullptr, nullptr, nullptr, nullptr);
    // With no listener the connect can't succeed at once, so only the pending and the refused
    // outcome remain.
    ASSERT_NE(r, 0);
    int err = WSAGetLastError();
    if (err == WSAEWOULDBLOCK)
    {
        // Refused later: FD_CONNECT carries the error.
        ASSERT_TRUE(WaitSignalled(ev));
        WSANETWORKEVENTS ne;
        ASSERT_EQ(WSAEnumNetworkEvents(s, ev, &ne), 0);
        EXPECT_EQ(ne.lNetworkEvents, FD_CONNECT);
        EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], WSAECONNREFUSED);
    }
    else
        EXPECT_EQ(err, WSAECONNREFUSED); // refused at once
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(SocketEventsTest, ClosedOrDeselectedSocketsReportNothing)
{
    // A socket closed while its connect is pending: the next socket, which
    // may get the same number, sees none of its events.
    Listener l;
    SOCKET s = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    ASSERT_EQ(WSAEventSelect(s, ev, FD_CONNECT), 0);
    sockaddr_in a = Loopback(l.port);
    WSAConnect(s, (sockaddr*)&a, sizeof a, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(closesocket(s), 0);
    // The first connect may have signalled ev before the socket was closed. Without this reset the
    // last wait of the test could see that old signal and fail.
    WSAResetEvent(ev);
    SOCKET t = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    WSANETWORKEVENTS ne;
    ASSERT_EQ(WSAEnumNetworkEvents(t, nullptr, &ne), 0);
    EXPECT_EQ(ne.lNetworkEvents, 0);
    // Deselected before connecting: no event at all.
    ASSERT_EQ(WSAEventSelect(t, ev, FD_CONNECT), 0);
    ASSERT_EQ(WSAEventSelect(t, nullptr, 0), 0);
    WSAConnect(t, (sockaddr*)&a, sizeof a, nullptr, nullptr, nullptr, nullptr);
    // The listener is up, so the connect itself can succeed; ev has to stay quiet for the full 300
    // ms because nothing is selected any more.
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &ev, FALSE, 300, FALSE), (DWORD)WSA_WAIT_TIMEOUT);
    closesocket(t);
}

TEST_F(SocketEventsTest, BadArgumentsAreRefused)
{
    // A pipe end is a valid descriptor that is not a socket, while -1 is no descriptor at all.
    // Both must give WSAENOTSOCK.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    struct Case
    {
        SOCKET s;
        WSAEVENT e;
        LONG events;
        int error;
    } cases[] = {
        {pipeFds[0], ev, FD_CONNECT, WSAENOTSOCK},
        {-1, ev, FD_CONNECT, WSAENOTSOCK},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WSAEventSelect(c.s, c.e, c.events), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    SOCKET s = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    // The socket is good here, so the other arguments decide: FD_READ is not accepted as an event,
    // and a non-empty mask needs an event object.
    EXPECT_EQ(WSAEventSelect(s, ev, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAEventSelect(s, nullptr, FD_CONNECT), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(s);
    close(pipeFds[0]);
    close(pipeFds[1]);

    // The count must lie between 1 and WSA_MAXIMUM_WAIT_EVENTS; the two calls try the values just
    // outside each end.
    EXPECT_EQ(WSAWaitForMultipleEvents(0, &ev, FALSE, 0, FALSE), WSA_WAIT_FAILED);
    WSAEVENT many[WSA_MAXIMUM_WAIT_EVENTS + 1] = {};
    EXPECT_EQ(WSAWaitForMultipleEvents(WSA_MAXIMUM_WAIT_EVENTS + 1, many, FALSE, 0, FALSE),
              WSA_WAIT_FAILED);
    WSANETWORKEVENTS ne;
    EXPECT_EQ(WSAEnumNetworkEvents(-1, nullptr, &ne), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 1), &data), WSAVERNOTSUPPORTED);
}

// Does without the fixture, whose own startup would keep the count above zero. One startup is
// undone by the first cleanup, so the second finds nothing left and fails.
TEST(SocketEventsStartup, CleanupWithoutStartupFails)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}
