// The Windows Sockets 2 calls of the event model over the layer's sockets
// and events: WSAStartup/WSACleanup, WSASocket, WSAConnect, closesocket,
// WSACreateEvent/WSACloseEvent, WSAEventSelect, WSAWaitForMultipleEvents and
// WSAEnumNetworkEvents.
//
// One monitor thread, running while any socket is selected, polls the
// selected sockets and records their network events, setting the
// socket's event as Win32 does; it wakes at once when a selection changes.
// The events reported are FD_CONNECT (a connect begun with WSAConnect has
// completed, with its error) and FD_CLOSE (the peer closed the connection).
// A socket is deselected by WSAEventSelect with no events or by
// closesocket; close a selected socket with closesocket, not close(), so
// the monitor never looks at a descriptor that has been reused.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/core/Export.h"
#include "platform/core/Socket.h"
#include "platform/core/Sync.h"
#include "platform/core/WinTypes.h"

typedef sockaddr SOCKADDR;
typedef sockaddr_in SOCKADDR_IN;
typedef HANDLE WSAEVENT;

#define WSA_INVALID_EVENT ((WSAEVENT) nullptr)
#define WSA_MAXIMUM_WAIT_EVENTS MAXIMUM_WAIT_OBJECTS
#define WSA_WAIT_EVENT_0 WAIT_OBJECT_0
#define WSA_WAIT_TIMEOUT WAIT_TIMEOUT
#define WSA_WAIT_FAILED WAIT_FAILED
#define WSA_INFINITE INFINITE
#define WSA_FLAG_OVERLAPPED 0x01u

#define FD_READ_BIT 0
#define FD_WRITE_BIT 1
#define FD_OOB_BIT 2
#define FD_ACCEPT_BIT 3
#define FD_CONNECT_BIT 4
#define FD_CLOSE_BIT 5
#define FD_MAX_EVENTS 10
#define FD_READ (1 << FD_READ_BIT)
#define FD_WRITE (1 << FD_WRITE_BIT)
#define FD_OOB (1 << FD_OOB_BIT)
#define FD_ACCEPT (1 << FD_ACCEPT_BIT)
#define FD_CONNECT (1 << FD_CONNECT_BIT)
#define FD_CLOSE (1 << FD_CLOSE_BIT)

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define WSAENOTSOCK 10038
#define WSAEISCONN 10056
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSA_INVALID_PARAMETER 87
#define WSA_INVALID_HANDLE 6

struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

struct WSANETWORKEVENTS
{
    LONG lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};
typedef WSANETWORKEVENTS* LPWSANETWORKEVENTS;

// Versions up to 2.2 are offered (a request for 1.x or 2.x gets
// min(requested, 2.2)); below 1.1 fails with WSAVERNOTSUPPORTED. Calls are
// counted; WSACleanup without a start fails with WSANOTINITIALISED.
PLATFORM_API int WSAStartup(WORD version, LPWSADATA data);
PLATFORM_API int WSACleanup();

// A socket of the family, type and protocol (close-on-exec). The protocol
// information and group must be NULL and 0; WSA_FLAG_OVERLAPPED is accepted
// (the layer does no overlapped I/O on it).
PLATFORM_API SOCKET WSASocket(int af, int type, int protocol, void* info, unsigned group,
                              DWORD flags);
// connect with the Winsock results: on a non-blocking socket a connect in
// progress fails with WSAEWOULDBLOCK and completes as FD_CONNECT; a connect
// that completes at once also records FD_CONNECT. Caller and callee data
// and qualities of service must be NULL.
PLATFORM_API int WSAConnect(SOCKET s, const sockaddr* name, int nameLength, void* callerData,
                            void* calleeData, void* sqos, void* gqos);
// Deselects and closes the socket.
PLATFORM_API int closesocket(SOCKET s);

// A manual-reset event, not signalled.
PLATFORM_API WSAEVENT WSACreateEvent();
PLATFORM_API BOOL WSACloseEvent(WSAEVENT event);
PLATFORM_API BOOL WSASetEvent(WSAEVENT event);
PLATFORM_API BOOL WSAResetEvent(WSAEVENT event);
// Selects events for the socket (it becomes non-blocking) and clears its
// record of events; events 0 deselects it. Only FD_CONNECT and FD_CLOSE are
// offered (others: WSAEINVAL); a handle that is no socket: WSAENOTSOCK.
PLATFORM_API int WSAEventSelect(SOCKET s, WSAEVENT event, LONG events);
// WaitForMultipleObjects over the events (1 to WSA_MAXIMUM_WAIT_EVENTS);
// alertable is accepted and has no effect.
PLATFORM_API DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll,
                                            DWORD timeout, BOOL alertable);
// The events recorded for the socket since the last call (then cleared),
// with each event's error; resets event when one is given.
PLATFORM_API int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS out);
