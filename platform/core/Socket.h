// A thin layer of Windows Sockets names over POSIX sockets: the handle type,
// the error codes the communication library compares, and the few calls it
// makes, each with the Linux behaviour the library needs (connect with a
// bound, no SIGPIPE, EINTR retried, close that first wakes a blocked reader).
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)
#define INADDR_NONE_VALUE 0xFFFFFFFFu

// The Windows Sockets error numbers that callers compare.
#define WSAEINTR 10004
#define WSAEINVAL 10022
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEAFNOSUPPORT 10047
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOTCONN 10057
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065

// The 14-byte IPX socket address, kept as the system lays it out: AF_IPX
// does not exist on Linux, so it is only ever parsed and never connected.
#pragma pack(push, 1)
struct SOCKADDR_IPX
{
    SHORT sa_family;
    char sa_netnum[4];
    char sa_nodenum[6];
    USHORT sa_socket;
};
#pragma pack(pop)
static_assert(sizeof(SOCKADDR_IPX) == 14);
#define AF_IPX_FAMILY 6

// The last socket error of the calling thread as a Windows Sockets number.
PLATFORM_API int WSAGetLastError();
PLATFORM_API void WSASetLastError(int error);

// An IPv4 stream socket, or INVALID_SOCKET.
PLATFORM_API SOCKET NetCreateTcpSocket();
// An SPX socket: there is no IPX on Linux, so this always fails with
// WSAEAFNOSUPPORT.
PLATFORM_API SOCKET NetCreateSpxSocket();
// Connects to addr:port (addr and port in host byte order) and waits at most
// timeoutMs; the socket is left in blocking mode. False with the error set.
PLATFORM_API bool NetConnect(SOCKET s, DWORD addr, int port, DWORD timeoutMs);
PLATFORM_API bool NetSetNoDelay(SOCKET s, bool on);
// Keep-alive probes after timeMs idle, then every intervalMs.
PLATFORM_API bool NetSetKeepAlive(SOCKET s, DWORD timeMs, DWORD intervalMs);
// Closing will reset the connection (SO_LINGER on, 0 s).
PLATFORM_API bool NetSetHardClose(SOCKET s);
PLATFORM_API bool NetSetNonBlocking(SOCKET s, bool on);
// Shuts both directions down (a reader blocked on another thread wakes) and
// closes the handle.
PLATFORM_API void NetClose(SOCKET s);
// Shuts both directions down without closing the handle.
PLATFORM_API void NetShutdown(SOCKET s);
// 1 readable / writable within the wait, 0 not, -1 error.
PLATFORM_API int NetWaitReadable(SOCKET s, long microseconds);
PLATFORM_API int NetWaitWritable(SOCKET s, long microseconds);
// send/recv with EINTR retried and no SIGPIPE; the result as the system's.
PLATFORM_API int NetSend(SOCKET s, const void* data, int n);
PLATFORM_API int NetRecv(SOCKET s, void* data, int n, bool peek = false);
// The IPv4 address (host byte order) of a dotted text or a host name (the
// first IPv4 address), else INADDR_NONE_VALUE.
PLATFORM_API DWORD NetResolveIPv4(const char* host);
// A dotted text only (no name lookup), else INADDR_NONE_VALUE.
PLATFORM_API DWORD NetParseDottedIPv4(const char* text);
// The socket's local IPv4 address (host byte order); false when unknown.
PLATFORM_API bool NetLocalAddress(SOCKET s, DWORD* addr);
