#include "comm/QoComm.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>

#include "comm/Diagnostics.h"
#include "comm/SymmetricAlgorithm.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
namespace
{
void CopyBounded(char* dst, size_t room, const char* src)
{
    if (!src)
        src = "";
    size_t n = strnlen(src, room - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}
} // namespace

CQoComm::CQoComm() : CIOBuffer::Allocator(kBufferSize + 1, kMaxFreeBuffers)
{
    // One byte beyond the 4096 of a packet: the receive path puts a zero
    // byte after a full-size packet.
    memset(&m_proxy, 0, sizeof m_proxy);
    Reset();
}

CQoComm::~CQoComm()
{
    ClearQueues();
    FreeTlsSession();
    FreeTlsContext();
    // No virtual call from the destructor: the derived part is gone, and so
    // is any reader.
    CSyncLock::Scope lock(m_sendLock);
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
    {
        NetSetHardClose(s);
        NetClose(s);
    }
    for (SOCKET r : m_retired)
        NetClose(r);
    m_retired.clear();
}

void CQoComm::Reset()
{
    CSyncLock::Scope lock(m_stateLock);
    m_connected = 0;
    m_protocol = kProtocolTcp;
    m_sessionKey.clear();
    m_itemSeparator = 0x01;
    m_subFieldSeparator = '|';
    m_packetKind = 0;
    m_cipher = nullptr;
    m_encryptOutgoing = 0;
}

void CQoComm::SetProxy(LONG type, const char* host, LONG port, const char* user,
                       const char* password)
{
    m_proxy.type = type;
    CopyBounded(m_proxy.host, sizeof m_proxy.host, host);
    m_proxy.port = port;
    CopyBounded(m_proxy.user, sizeof m_proxy.user, user);
    CopyBounded(m_proxy.password, sizeof m_proxy.password, password);
}

bool CQoComm::SetCipherName(const char* name)
{
    if (!name)
        return false;
    if (strcmp(name, "Std") != 0 && name[0] != 0)
        return false;
    m_cipherName = name;
    return true;
}

void CQoComm::SetErrorInfo(const char* text, LONG code)
{
    CSyncLock::Scope lock(m_stateLock);
    m_lastErrorText = text ? text : "";
    m_lastErrorCode = code;
}

LONG CQoComm::GetLastErrorCode()
{
    CSyncLock::Scope lock(m_stateLock);
    return m_lastErrorCode;
}

std::string CQoComm::GetLastErrorTextOfSocket()
{
    CSyncLock::Scope lock(m_stateLock);
    return m_lastErrorText;
}

void CQoComm::SetSessionKeyText(const std::string& key)
{
    CSyncLock::Scope lock(m_stateLock);
    m_sessionKey = key;
}

std::string CQoComm::GetSessionKeyText()
{
    CSyncLock::Scope lock(m_stateLock);
    return m_sessionKey;
}

void CQoComm::SetAddress(const char* host, LONG port, int protocol)
{
    CSyncLock::Scope lock(m_stateLock);
    CopyBounded(m_host, sizeof m_host, host);
    m_port = port;
    m_protocol = protocol;
}

std::string CQoComm::GetHost()
{
    CSyncLock::Scope lock(m_stateLock);
    return m_host;
}

bool CQoComm::OpenSocket(const char* host, LONG port, int protocol)
{
    CloseSocket();
    CloseRetiredSockets();
    if (protocol == kProtocolSpx)
    {
        // An IPX address is "network.node"; without the '.' the text is no
        // address at all.
        if (!host || !strchr(host, '.'))
        {
            SetErrorInfo("非法连接字符串!", -2003);
            return false;
        }
        SOCKET s = NetCreateSpxSocket();
        if (s == INVALID_SOCKET)
        {
            SetErrorInfo("Create SPX Socket Fail!", -2000);
            return false;
        }
        NetClose(s);
        return false;
    }

    SOCKET s = NetCreateTcpSocket();
    if (s == INVALID_SOCKET)
    {
        SetErrorInfo("创建连接句柄失败!", -2000);
        return false;
    }
    NetSetNoDelay(s, true);
    NetSetKeepAlive(s, 30000, 30000);

    bool viaProxy = m_proxy.type != 0;
    const char* target = viaProxy ? m_proxy.host : host;
    LONG targetPort = viaProxy ? m_proxy.port : port;
    DWORD addr = ResolveHost(target);
    if (addr == INADDR_NONE_VALUE)
    {
        NetClose(s);
        SetErrorInfo("无法解析服务器地址!", -2001);
        return false;
    }
    // The connect is bounded by the connection's time-out: it runs under the
    // process-wide connect lock, which a hanging connect would hold. While
    // it runs Interrupt can reach the socket.
    bool registered;
    {
        CSyncLock::Scope state(m_stateLock);
        registered = !m_interrupted;
        if (registered)
            m_connecting = s;
    }
    bool connected = registered && NetConnect(s, addr, (int)targetPort, (DWORD)m_timeout * 1000);
    bool interrupted;
    {
        CSyncLock::Scope state(m_stateLock);
        m_connecting = INVALID_SOCKET;
        interrupted = m_interrupted;
    }
    if (!connected || interrupted)
    {
        NetClose(s);
        m_socket = INVALID_SOCKET;
        CloseSocket();
        SetErrorInfo(interrupted ? "连接已中止!" : "连接服务器失败!", -2001);
        return false;
    }
    SetSocket(s);
    std::string proxyError;
    if (!NegotiateProxy(host, port, proxyError))
    {
        CloseSocket();
        SetErrorInfo(proxyError.c_str(), -2004);
        return false;
    }
    SetBlocking();
    if (!NetSetNoDelay(m_socket, true))
    {
        CloseSocket();
        SetErrorInfo("Set Socket Option Fail!", -2002);
        return false;
    }
    m_connected = 1;
    return true;
}

bool CQoComm::CloseSocket()
{
    OnLinkBroken();
    m_currentRead = 0;
    CSyncLock::Scope lock(m_sendLock);
    Reset();
    // The TLS session is bound to this socket and goes with it; a reader
    // inside TlsRead finds it gone on its next turn.
    FreeTlsSession();
    {
        // Under the state lock, so that Interrupt never shuts down a
        // descriptor that has been closed and handed out again.
        CSyncLock::Scope state(m_stateLock);
        SOCKET s = m_socket.exchange(INVALID_SOCKET);
        ++m_socketGeneration;
        if (s != INVALID_SOCKET)
        {
            NetSetHardClose(s);
            DWORD reader = m_readerThread.load();
            if (reader == 0 || reader == GetCurrentThreadId())
                NetClose(s);
            else
            {
                NetShutdown(s); // the reader wakes; it closes the descriptor
                m_retired.push_back(s);
            }
        }
    }
    m_connected = 0;
    return true;
}

bool CQoComm::CloseSocketOf(unsigned generation)
{
    if (m_socketGeneration.load() != generation)
        return false;
    return CloseSocket();
}

void CQoComm::Interrupt()
{
    CSyncLock::Scope state(m_stateLock);
    m_interrupted = true;
    if (m_connecting != INVALID_SOCKET)
        NetShutdown(m_connecting);
    SOCKET s = m_socket.load();
    if (s != INVALID_SOCKET)
        NetShutdown(s);
}

void CQoComm::CloseRetiredSockets()
{
    // Only the state lock, held for moments: the receive thread calls this
    // for every packet and must never wait behind a slow write.
    CSyncLock::Scope lock(m_stateLock);
    const DWORD reader = m_readerThread.load();
    if (reader != 0 && reader != GetCurrentThreadId())
        return; // the reader may still be inside a read of one of them
    for (SOCKET s : m_retired)
        NetClose(s);
    m_retired.clear();
}

bool CQoComm::IsBroken()
{
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET)
        return true;
    int r = NetWaitReadable(s, 5);
    if (r == 0)
        return false;
    if (r < 0)
        return true; // the handle itself is bad
    char byte;
    int n = NetRecv(s, &byte, 1, true);
    if (n > 0)
        return false;
    if (n == 0)
        return true;
    switch (WSAGetLastError())
    {
    case WSAEINVAL:
    case WSAENETRESET:
    case WSAECONNABORTED:
    case WSAECONNRESET:
        return true;
    default:
        return false;
    }
}

void CQoComm::SetNonBlocking()
{
    m_blocking = 0;
    if (m_socket != INVALID_SOCKET)
        NetSetNonBlocking(m_socket, true);
}

void CQoComm::SetBlocking()
{
    m_blocking = 1;
    // Under TLS the descriptor stays non-blocking: the reader and the
    // writers share one session under the TLS lock and must never sleep
    // inside it; TlsRead and TlsWrite wait for the socket outside the lock.
    if (m_socket != INVALID_SOCKET && !TlsOn())
        NetSetNonBlocking(m_socket, false);
}

int CQoComm::Receive(void* buffer, int n)
{
    return m_blocking ? ReceiveExact(buffer, n) : ReadAvailable(buffer, n);
}

void CQoComm::SetSocket(SOCKET s)
{
    CSyncLock::Scope lock(m_sendLock);
    ++m_socketGeneration;
    m_socket = s;
    if (s != INVALID_SOCKET)
    {
        // A send blocks at most the time-out: a peer that stops reading
        // cannot hold the send lock for ever (Write also keeps a deadline).
        struct timeval tv;
        tv.tv_sec = m_timeout;
        tv.tv_usec = 0;
        setsockopt((int)s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // An Interrupt that came after the connect and before this finds
        // the socket shut down here.
        CSyncLock::Scope state(m_stateLock);
        if (m_interrupted)
            NetShutdown(s);
    }
}

int CQoComm::ReadSome(BYTE* p, int n)
{
    if (TlsOn())
    {
        int r = TlsRead(p, n, true);
        return r < 0 ? -1 : r;
    }
    int r = NetRecv(m_socket, p, n);
    if (r < 0)
    {
        m_lastSocketError = WSAGetLastError();
        return -1;
    }
    return r == 0 ? -2 : r;
}

int CQoComm::ReceiveExact(void* buffer, int n)
{
    int got = 0;
    return ReceiveUntil(static_cast<BYTE*>(buffer), n, got, kNoDeadline);
}

int CQoComm::ReadSomeUntil(BYTE* p, int n, ULONGLONG deadline)
{
    if (deadline == kNoDeadline)
        return ReadSome(p, n);
    for (;;)
    {
        const bool tls = TlsOn();
        if (tls)
        {
            // The session may hold bytes already deciphered: it is asked
            // before the socket is waited for.
            int r = TlsRead(p, n, false);
            if (r < 0)
                return -1;
            if (r > 0)
                return r;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return 0;
        SOCKET s = m_socket;
        if (s == INVALID_SOCKET)
            return -1;
        // Under TLS in slices, since a session that wants to write while
        // reading is only noticed on its next read.
        ULONGLONG wait = deadline - now;
        if (tls && wait > 100)
            wait = 100;
        int ready = NetWaitReadable(s, (long)(wait * 1000));
        if (ready < 0)
            return -1;
        if (ready > 0 && !tls)
            return ReadSome(p, n);
    }
}

int CQoComm::ReceiveUntil(BYTE* buffer, int n, int& got, ULONGLONG deadline)
{
    const unsigned generation = m_socketGeneration.load();
    if (generation != m_aheadGeneration)
    {
        m_aheadGeneration = generation;
        m_aheadBegin = m_aheadEnd = 0;
    }
    while (got < n)
    {
        if (m_aheadBegin < m_aheadEnd)
        {
            int take = std::min(n - got, m_aheadEnd - m_aheadBegin);
            memcpy(buffer + got, m_ahead + m_aheadBegin, (size_t)take);
            m_aheadBegin += take;
            got += take;
            continue;
        }
        m_aheadBegin = m_aheadEnd = 0;
        int r = ReadSomeUntil(m_ahead, (int)sizeof m_ahead, deadline);
        if (r <= 0)
            return r;
        m_aheadEnd = r;
    }
    return n;
}

int CQoComm::ReadAvailable(void* buffer, int n)
{
    CSyncLock::Scope lock(m_receiveLock);
    BYTE* p = static_cast<BYTE*>(buffer);
    int got = 0;
    if (TlsOn())
    {
        while (got < n)
        {
            int r = TlsRead(p + got, n - got, false);
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            got += r;
        }
        return got;
    }
    while (got < n)
    {
        int ready = NetWaitReadable(m_socket, 5);
        if (ready < 0)
            return -1;
        if (ready == 0)
            break;
        int r = NetRecv(m_socket, p + got, n - got);
        if (r <= 0)
        {
            m_lastSocketError = r < 0 ? WSAGetLastError() : 0;
            if (r < 0 && m_lastSocketError == WSAEWOULDBLOCK)
                return got;
            return -1;
        }
        got += r;
    }
    return got;
}

int CQoComm::Write(CIOBuffer* packet)
{
    if (!packet)
        return -5;
    CSyncLock::Scope lock(m_sendLock);
    // Under the send lock: a close (which turns encryption off and drops the
    // cipher) cannot come between enciphering and sending.
    if (m_encryptOutgoing && m_cipher)
    {
        // Once the session is enciphered nothing goes out in the clear: a
        // packet that cannot be enciphered is not sent.
        bool ok = false;
        try
        {
            ok = m_cipher.load()->Encrypt(packet);
        }
        catch (...)
        {
            ReportError("CQoComm::Write::Encrypt - Unexpected exception.", 2, "", "");
        }
        if (!ok)
            return -1;
    }
    DWORD length = packet->GetUsedLength();
    if (length < 1 || length > (DWORD)kMaxWrite)
        return -5;
    const BYTE* data = packet->GetData();
    if (TlsOn())
        return TlsWrite(data, (int)length);
    DWORD sent = 0;
    // A packet cut short leaves the stream out of step: the peer would read
    // the next packet as the rest of this one. The link is shut down, so the
    // reader finds it closed, fails what waits and a reconnection starts on
    // a clean stream.
    auto fail = [&]
    {
        if (sent > 0 && m_socket != INVALID_SOCKET)
            NetShutdown(m_socket);
        return -1;
    };
    ULONGLONG deadline = GetTickCount64() + (ULONGLONG)m_timeout * 1000;
    while (sent < length)
    {
        if (m_socket == INVALID_SOCKET)
            return -1;
        // The send comes first and the socket is waited for only when it
        // says it is full: a wait before every send costs a call per packet.
        // A send on a full socket blocks at most the time-out (SetSocket).
        int n = NetSend(m_socket, data + sent, (int)(length - sent));
        if (n < 0)
        {
            m_lastSocketError = WSAGetLastError();
            if (m_lastSocketError != WSAEWOULDBLOCK)
                return fail();
            // A peer that stops reading must not hold the send lock for ever.
            ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return fail();
            if (NetWaitWritable(m_socket, (long)((deadline - now) * 1000)) < 0)
                return fail();
            continue;
        }
        if (n == 0)
        {
            if (GetTickCount64() >= deadline)
                return fail();
            Sleep(2);
            continue;
        }
        if ((DWORD)n > length - sent)
            return -3;
        sent += (DWORD)n;
    }
    return (int)sent;
}

int CQoComm::ReadPacket()
{
    if (m_socket == INVALID_SOCKET && !m_ssl)
        return -1;
    if (!m_reading)
    {
        m_reading = Allocate();
        if (!m_reading)
            return -1;
        m_currentRead = 0;
    }
    BYTE* data = m_reading->GetData();
    if (m_currentRead < 12)
    {
        int r = ReadAvailable(data + m_currentRead, 12 - m_currentRead);
        if (r < 0)
        {
            m_currentRead = 0;
            CloseSocket();
            return -1;
        }
        m_currentRead += r;
        if (m_currentRead < 12)
            return 0;
    }
    int length = data[0] | (data[1] << 8);
    if (length < 12 || length > kBufferSize)
    {
        CloseSocket();
        return -1;
    }
    if (length == 12)
    {
        m_currentRead = 0; // a header alone carries nothing
        return 0;
    }
    if (m_currentRead < length)
    {
        int r = ReadAvailable(data + m_currentRead, length - m_currentRead);
        if (r < 0)
        {
            CloseSocket();
            return -1;
        }
        m_currentRead += r;
        if (m_currentRead < length)
            return 0;
    }
    m_currentRead = 0;
    m_reading->Empty();
    m_reading->AddUsed((DWORD)length);
    m_receiveQueue.push_back(m_reading);
    m_reading = nullptr;
    ++m_packetsReceived;
    return length - 12;
}

int CQoComm::SendRaw(const BYTE* data, int n)
{
    CSyncLock::Scope lock(m_sendLock);
    int sent = 0;
    while (sent < n)
    {
        int ready = NetWaitWritable(m_socket, 0);
        if (ready < 0)
            return -1;
        if (ready == 0)
            break;
        int chunk = (n - sent > 8194) ? 1000 : n - sent;
        int r = NetSend(m_socket, data + sent, chunk);
        if (r < 0)
        {
            m_lastSocketError = WSAGetLastError();
            return m_lastSocketError == WSAEWOULDBLOCK ? sent : -1;
        }
        sent += r;
    }
    return sent;
}

int CQoComm::FlushSendQueue()
{
    if (m_socket == INVALID_SOCKET)
        return -1;
    if (m_sendQueue.empty())
        return 0;
    CIOBuffer* head = m_sendQueue.front();
    int left = (int)head->GetUsedLength() - m_sentOfHead;
    int r = SendRaw(head->GetData() + m_sentOfHead, left);
    if (r < 0)
        return -1;
    if (r == left)
    {
        ++m_packetsSent;
        m_sentOfHead = 0;
        m_sendQueue.pop_front();
        head->Release();
    }
    else
        m_sentOfHead += r;
    return r;
}

int CQoComm::Read(void* destination, int capacity)
{
    int r;
    while ((r = ReadPacket()) > 0)
    {
    }
    if (r < 0)
        return r;
    if (FlushSendQueue() < 0)
        return -1;
    if (m_receiveQueue.empty())
        return 0;
    CIOBuffer* packet = m_receiveQueue.front();
    int body = (int)packet->GetUsedLength() - 12;
    if (body > capacity)
        return 0;
    memcpy(m_lastHeader, packet->GetData(), 12);
    if (CSymmetricAlgorithm* cipher = m_cipher.load(); (packet->GetData()[7] & 0x01) && cipher)
        cipher->Decrypt(packet);
    body = (int)packet->GetUsedLength() - 12;
    if (body > capacity)
        body = capacity;
    memcpy(destination, packet->GetData() + 12, (size_t)(body > 0 ? body : 0));
    m_receiveQueue.pop_front();
    packet->Release();
    return body;
}

void CQoComm::ClearQueues()
{
    SetSessionKeyText("");
    for (CIOBuffer* b : m_sendQueue)
        b->Release();
    m_sendQueue.clear();
    m_sentOfHead = 0;
    for (CIOBuffer* b : m_receiveQueue)
        b->Release();
    m_receiveQueue.clear();
    if (m_reading)
    {
        m_reading->Release();
        m_reading = nullptr;
    }
    m_currentRead = 0;
}

void HexToBytes(BYTE* out, const char* hex, int count)
{
    auto digit = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 0;
    };
    size_t len = hex ? strlen(hex) : 0;
    for (int i = 0; i < count; ++i)
    {
        // Reading stops at the text's end: missing digits count 0.
        char hi = (size_t)(2 * i) < len ? hex[2 * i] : '0';
        char lo = (size_t)(2 * i + 1) < len ? hex[2 * i + 1] : '0';
        out[i] = (BYTE)(digit(hi) * 16 + digit(lo));
    }
}

void ParseIpxAddress(SOCKADDR_IPX* address, const char* text, int socketNumber)
{
    memset(address, 0, sizeof *address);
    address->sa_family = AF_IPX_FAMILY;
    if (!text)
        return;
    const char* dot = strchr(text, '.');
    char net[9] = {};
    size_t netLen = dot ? (size_t)(dot - text) : strlen(text);
    memcpy(net, text, netLen < 8 ? netLen : 8);
    HexToBytes(reinterpret_cast<BYTE*>(address->sa_netnum), net, 4);
    if (dot)
    {
        char node[13] = {};
        strncpy(node, dot + 1, 12);
        HexToBytes(reinterpret_cast<BYTE*>(address->sa_nodenum), node, 6);
    }
    if (socketNumber != 0)
    {
        // The socket number as the machine holds it, little-endian.
        BYTE* p = reinterpret_cast<BYTE*>(&address->sa_socket);
        p[0] = (BYTE)(socketNumber & 0xFF);
        p[1] = (BYTE)((socketNumber >> 8) & 0xFF);
    }
}

DWORD ResolveHost(const char* host)
{
    return NetResolveIPv4(host);
}
} // namespace OrloComm
