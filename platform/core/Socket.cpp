/*
 * Wraps blocking IPv4 TCP sockets in calls that report errors as Winsock codes. Most failures pass
 * errno through Save into a per-thread variable that WSAGetLastError reads; success does not clear
 * it, so it means something only after a failed call. Addresses cross this interface as DWORDs in
 * host byte order and are swapped where they meet the system's structures. NetConnect makes the
 * socket non-blocking for the length of the attempt only.
 */
#include "platform/core/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/Sync.h"

namespace
{
int FromErrno(int e)
{
    switch (e)
    {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case EINPROGRESS:
        return WSAEINPROGRESS;
    case EINVAL:
    case EBADF:
        return WSAEINVAL;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
    case EPIPE:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    case ENOTCONN:
        return WSAENOTCONN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return WSAEHOSTUNREACH;
    default:
        // Codes not listed are shifted by 10000, the Winsock base: EACCES, 13 on Linux, becomes
        // 10013.
        return 10000 + e;
    }
}

thread_local int t_wsaError = 0;
void Save(int e) { t_wsaError = FromErrno(e); }

// Returns 1 when ready, 0 on timeout and -1 on error. revents is not examined, so a hangup or
// socket error also gives 1 and shows up in the send or receive that follows. Waits are rounded up
// to milliseconds, 1500 microseconds becoming 2, but below 1000 they become 0.
int WaitFor(SOCKET s, short events, long microseconds)
{
    pollfd p{s, events, 0};
    // poll counts in milliseconds; a wait of a few microseconds is a probe.
    int ms = microseconds <= 0 ? 0 : (int)((microseconds + 999) / 1000);
    if (microseconds > 0 && microseconds < 1000)
        ms = 0;
    for (;;)
    {
        int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
        {
            Save(errno);
            return -1;
        }
        return r > 0 ? 1 : 0;
    }
}
} // namespace

int WSAGetLastError() { return t_wsaError; }

void WSASetLastError(int error) { t_wsaError = error; }

SOCKET NetCreateTcpSocket()
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        Save(errno);
    return s < 0 ? INVALID_SOCKET : s;
}

SOCKET NetCreateSpxSocket()
{
    t_wsaError = WSAEAFNOSUPPORT;
    return INVALID_SOCKET;
}

// Returns true only for an established connection, with the socket blocking again. The failure
// paths also ask for blocking mode, after saving the error, since fcntl may overwrite errno.
bool NetConnect(SOCKET s, DWORD addr, int port, DWORD timeoutMs)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(addr);
    // A blocking connect may hang for minutes; connect without blocking and
    // wait at most timeoutMs for the outcome.
    if (!NetSetNonBlocking(s, true))
        return false;
    int r = connect(s, (sockaddr*)&a, sizeof a);
    if (r != 0 && errno != EINPROGRESS)
    {
        Save(errno);
        NetSetNonBlocking(s, false);
        return false;
    }
    if (r != 0)
    {
        // A fixed deadline keeps repeated signals from stretching the wait, because each retry
        // polls only for the time left.
        ULONGLONG deadline = GetTickCount64() + timeoutMs;
        for (;;)
        {
            ULONGLONG now = GetTickCount64();
            int left = now >= deadline ? 0 : (int)(deadline - now);
            pollfd p{s, POLLOUT, 0};
            int n = poll(&p, 1, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                t_wsaError = n == 0 ? WSAETIMEDOUT : FromErrno(errno);
                NetSetNonBlocking(s, false);
                return false;
            }
            break;
        }
        // Writable only says that the attempt has ended; SO_ERROR tells whether it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0)
        {
            Save(err);
            NetSetNonBlocking(s, false);
            return false;
        }
    }
    return NetSetNonBlocking(s, false);
}

bool NetSetNoDelay(SOCKET s, bool on)
{
    int v = on ? 1 : 0;
    if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0)
    {
        Save(errno);
        return false;
    }
    return true;
}

bool NetSetKeepAlive(SOCKET s, DWORD timeMs, DWORD intervalMs)
{
    int on = 1;
    // The kernel takes whole seconds, so 2999 ms becomes 2 and anything below 1000 becomes 1.
    int idle = (int)(timeMs / 1000 ? timeMs / 1000 : 1);
    int intvl = (int)(intervalMs / 1000 ? intervalMs / 1000 : 1);
    // The chain stops at the first failure, so errno belongs to that call; options set before it
    // stay set.
    bool ok = setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
              setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
              setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl) == 0;
    if (!ok)
        Save(errno);
    return ok;
}

// Linger with zero time makes close drop unsent data and reset the connection.
bool NetSetHardClose(SOCKET s)
{
    linger l{1, 0};
    if (setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
    {
        Save(errno);
        return false;
    }
    return true;
}

bool NetSetNonBlocking(SOCKET s, bool on)
{
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0 || fcntl(s, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) < 0)
    {
        Save(errno);
        return false;
    }
    return true;
}

void NetClose(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return;
    // On Linux, close alone does not wake a thread blocked in recv on this socket; shutdown does.
    shutdown(s, SHUT_RDWR);
    close(s);
}

// Ends the traffic but keeps the descriptor, so its number cannot be reused while another thread
// still holds it. NetClose is still needed afterwards.
void NetShutdown(SOCKET s)
{
    if (s != INVALID_SOCKET)
        shutdown(s, SHUT_RDWR);
}

int NetWaitReadable(SOCKET s, long microseconds) { return WaitFor(s, POLLIN, microseconds); }
int NetWaitWritable(SOCKET s, long microseconds) { return WaitFor(s, POLLOUT, microseconds); }

int NetSend(SOCKET s, const void* data, int n)
{
    for (;;)
    {
        // MSG_NOSIGNAL turns a broken connection into EPIPE, reported as WSAECONNABORTED, instead
        // of a SIGPIPE that would end the process. The count returned may be less than n, so
        // callers must send the rest themselves.
        ssize_t r = send(s, data, (size_t)(n < 0 ? 0 : n), MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            Save(errno);
        return (int)r;
    }
}

int NetRecv(SOCKET s, void* data, int n, bool peek)
{
    for (;;)
    {
        // With n above zero, a result of 0 means the peer has finished sending. Peeked bytes stay
        // queued for the next call.
        ssize_t r = recv(s, data, (size_t)(n < 0 ? 0 : n), peek ? MSG_PEEK : 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            Save(errno);
        return (int)r;
    }
}

DWORD NetParseDottedIPv4(const char* text)
{
    in_addr a{};
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return INADDR_NONE_VALUE;
    return ntohl(a.s_addr);
}

DWORD NetResolveIPv4(const char* host)
{
    DWORD dotted = NetParseDottedIPv4(host);
    // A dotted address needs no name lookup, and a null or empty host ends here with
    // INADDR_NONE_VALUE.
    if (dotted != INADDR_NONE_VALUE || !host || !*host)
        return dotted;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res)
        return INADDR_NONE_VALUE;
    // Only the first address found is used; the hints limit the list to IPv4, which makes the cast
    // valid.
    DWORD addr = ntohl(((sockaddr_in*)res->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(res);
    return addr;
}

bool NetLocalAddress(SOCKET s, DWORD* addr)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // On false, *addr and the thread's error code are left unchanged.
    if (getsockname(s, (sockaddr*)&a, &len) != 0 || a.sin_family != AF_INET)
        return false;
    *addr = ntohl(a.sin_addr.s_addr);
    return true;
}
