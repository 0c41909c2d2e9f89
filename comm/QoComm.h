// The socket layer under the connection object: one stream socket to one
// trading server (TCP/IPv4; SPX is parsed but cannot exist on Linux), opened
// directly or through a proxy, with the send and receive locks, the outgoing
// session cipher and the connection's last error. It is the allocator of the
// connection's 4096-byte packet buffers.
//
// Never throws: Write returns the bytes sent or -1 (socket failure), -3 (more
// reported sent than asked) or -5 (length outside 1..8 MB); the blocking
// reader returns -1 (error) or -2 (peer closed).
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "comm/IOBuffer.h"
#include "comm/SyncLock.h"
#include "platform/core/Socket.h"

namespace OrloComm
{
class CSymmetricAlgorithm;

// The proxy record: type 0 none, 4 SOCKS4, 5 SOCKS5, 80 HTTP CONNECT; texts
// of at most 127 characters.
struct QO_PROXY
{
    LONG type;
    char host[128];
    LONG port;
    char user[128];
    char password[128];
};

class CQoComm : public CIOBuffer::Allocator
{
public:
    enum
    {
        kProtocolTcp = 1,
        kProtocolSpx = 3
    };
    static constexpr int kBufferSize = 4096;
    static constexpr int kMaxFreeBuffers = 1000;
    static constexpr int kMaxWrite = 8388608;
    static constexpr size_t kMaxHost = 42;

    CQoComm();
    virtual ~CQoComm();

    // Connection state back to its start: not connected, TCP, no session
    // key, separators SOH and '|', packet kind 0, no cipher, encryption off.
    void Reset();
    // Copies the proxy settings; texts longer than 127 characters are cut.
    void SetProxy(LONG type, const char* host, LONG port, const char* user, const char* password);
    const QO_PROXY& GetProxy() const { return m_proxy; }
    // Accepts exactly "Std" or "" (case-sensitive); false leaves it unchanged.
    bool SetCipherName(const char* name);
    const std::string& GetCipherName() const { return m_cipherName; }
    // The cipher Write uses while outgoing encryption is on (not owned).
    void SetCipher(CSymmetricAlgorithm* cipher) { m_cipher = cipher; }
    CSymmetricAlgorithm* GetCipher() const { return m_cipher; }
    void SetEncryptOutgoing(bool on) { m_encryptOutgoing = on ? 1 : 0; }
    bool GetEncryptOutgoing() const { return m_encryptOutgoing != 0; }
    void SetSessionKeyText(const std::string& key);
    std::string GetSessionKeyText();

    // The last error is set and read from several threads (the caller's,
    // the receive thread's, the re-authentication's): always as a copy.
    void SetErrorInfo(const char* text, LONG code);
    LONG GetLastErrorCode();
    std::string GetLastErrorTextOfSocket();

    // Opens and connects the socket to host:port (or to the proxy, then
    // negotiates the tunnel). On failure the socket is closed and the last
    // error says why (-2000, -2001, -2002, -2004); an unresolvable host
    // leaves the last error as it was. Callers hold the process-wide connect
    // lock.
    bool OpenSocket(const char* host, LONG port, int protocol);
    // Runs OnLinkBroken, resets the state (encryption off) and closes the
    // socket hard under the send lock. Always true.
    bool CloseSocket();
    // True when there is no socket or the peer has gone: a 5-microsecond
    // readability probe and a one-byte peek.
    bool IsBroken();
    bool IsConnected() const { return m_connected != 0; }
    // Breaks every wait on the link, from any thread: the socket being
    // connected and the connected one are shut down (not closed; their owner
    // closes them as usual), so a connect, a proxy or handshake read and the
    // receive thread return at once, and the pending requests end as on a
    // broken link. From then on the object opens no socket: a later connect
    // or reconnection fails with -2001.
    void Interrupt();
    bool IsInterrupted() const { return m_interrupted.load(); }
    SOCKET GetSocket() const { return m_socket; }
    // Sockets closed on another thread than the one reading the link are
    // only shut down (which wakes the reader) and closed here, by the reader
    // or while none reads (a call from any other thread leaves them):
    // closing a descriptor another thread still reads could hand it a
    // reused descriptor.
    void CloseRetiredSockets();
    // The thread that reads the socket now (0: none).
    void SetReaderThread(DWORD id) { m_readerThread = id; }

    void SetNonBlocking();
    void SetBlocking();
    int Receive(void* buffer, int n);
    // Exactly n bytes: n, -1 on error, -2 when the peer closed. For the one
    // reading thread: each read takes whatever has arrived (up to the
    // read-ahead area), so a packet usually costs one call, not one for its
    // header and one for its body; bytes read ahead belong to the socket
    // they came from and are dropped when the socket changes.
    int ReceiveExact(void* buffer, int n);
    // No deadline: ReceiveUntil blocks until the bytes are there.
    static constexpr ULONGLONG kNoDeadline = ~0ULL;
    // Fills buffer[got..n) from the link (and the read-ahead area) as
    // ReceiveExact does, but gives up at the deadline (GetTickCount64):
    // n when complete, 0 when the deadline passed first (`got` says how far
    // it came, so the next call goes on from there), -1 on error, -2 when
    // the peer closed. For the one thread that reads the link at a time.
    int ReceiveUntil(BYTE* buffer, int n, int& got, ULONGLONG deadline);
    // Closes the socket (CloseSocket) only while it is still the one this
    // generation names: a reader that failed on a socket closes that one,
    // never one opened since.
    bool CloseSocketOf(unsigned generation);
    unsigned GetSocketGeneration() const { return m_socketGeneration.load(); }
    // What is there without waiting: bytes read (0 = none yet), -1 on error
    // or a closed connection.
    int ReadAvailable(void* buffer, int n);
    // Enciphers (when on) and sends one whole packet.
    int Write(CIOBuffer* packet);

    // The queued-packet path (nothing in the system calls it).
    virtual int Read(void* destination, int capacity);
    int ReadPacket();
    int FlushSendQueue();
    int SendRaw(const BYTE* data, int n);
    void ClearQueues();
    // Queues a packet for FlushSendQueue; takes over one reference.
    void QueueSend(CIOBuffer* packet) { m_sendQueue.push_back(packet); }

    // Called by CloseSocket before the socket goes.
    virtual bool OnLinkBroken() { return true; }

    // Proxy negotiation on the open socket towards host:port; true when the
    // tunnel stands or no proxy type applies, else false with the text.
    bool NegotiateProxy(const char* host, LONG port, std::string& error);
    // Waits at most timeoutSeconds for exactly n reply bytes.
    bool ReceiveProxyReply(SOCKET s, BYTE* buffer, int n, int timeoutSeconds);

    std::string GetHost();
    LONG GetPort() const { return m_port; }
    int GetProtocol() const { return m_protocol; }
    void SetAddress(const char* host, LONG port, int protocol);
    LONG GetTimeout() const { return m_timeout; }
    LONG GetPacketsReceived() const { return m_packetsReceived; }
    LONG GetPacketsSent() const { return m_packetsSent; }
    int GetLastSocketError() const { return m_lastSocketError; }
    int GetBytesOfCurrentPacket() const { return m_currentRead; }
    bool TlsOn() const { return m_ssl.load() != nullptr; }
    // "%s(%li位)": the TLS session's cipher and its secret bits ("" without).
    std::string GetCipherDescription();

    // --- TLS session (set up by CStdFixComm::InitSsl) ---
    // Both run under the TLS lock, so the receive thread and the writers
    // never enter the session at once; waiting for the socket happens
    // outside it. TlsRead: bytes read, 0 when nothing is there and wait is
    // false, -1 on an SSL, syscall or zero-return error or without a session.
    int TlsRead(void* buffer, int n, bool wait);
    // The whole of n bytes: n, or -1 (reported unless reports are held off).
    int TlsWrite(const BYTE* data, int n);
    // Shuts the session down and frees it (and with it the context).
    void FreeTlsSession();
    void FreeTlsContext();

protected:
    BYTE m_itemSeparator = 0x01;
    BYTE m_subFieldSeparator = '|';
    std::atomic<BYTE> m_packetKind{0};
    std::atomic<SOCKET> m_socket{INVALID_SOCKET};
    // Counts the sockets this object has held: bytes read ahead carry the
    // count of the socket they came from.
    std::atomic<unsigned> m_socketGeneration{0};
    std::atomic<int> m_protocol{kProtocolTcp};
    std::deque<CIOBuffer*> m_sendQueue;
    int m_sentOfHead = 0;
    std::deque<CIOBuffer*> m_receiveQueue;
    CIOBuffer* m_reading = nullptr;
    std::atomic<int> m_currentRead{0};
    std::atomic<LONG> m_connected{0};
    QO_PROXY m_proxy;
    std::string m_sessionKey; // under m_stateLock
    std::atomic<BYTE> m_encryptOutgoing{0};
    std::atomic<CSymmetricAlgorithm*> m_cipher{nullptr};
    std::string m_cipherName;
    LONG m_lastErrorCode = 1;    // under m_stateLock
    std::string m_lastErrorText; // under m_stateLock
    std::string m_connectionText;
    std::string m_serverText;
    std::atomic<void*> m_sslContext{nullptr}; // SSL_CTX
    std::atomic<void*> m_ssl{nullptr};        // SSL, bound to m_socket
    CSyncLock m_tlsLock;
    std::string m_cipherDescription; // under m_stateLock
    std::atomic<BYTE> m_blocking{1}; // read by callers deciding whether to read the link
    char m_host[kMaxHost + 1] = {}; // under m_stateLock
    std::atomic<LONG> m_port{0};
    LONG m_timeout = 10;
    LONG m_packetsReceived = 0;
    LONG m_packetsSent = 0;
    BYTE m_lastHeader[12] = {};
    CSyncLock m_receiveLock;
    CSyncLock m_sendLock;
    CSyncLock m_stateLock;
    std::vector<SOCKET> m_retired; // under m_stateLock
    std::atomic<bool> m_interrupted{false};
    // The socket while its connect runs (under m_stateLock), for Interrupt.
    SOCKET m_connecting = INVALID_SOCKET;
    std::atomic<DWORD> m_readerThread{0};
    int m_lastSocketError = 0;
    // The read-ahead of ReceiveExact (the reading thread's only).
    BYTE m_ahead[2 * kBufferSize];
    int m_aheadBegin = 0;
    int m_aheadEnd = 0;
    unsigned m_aheadGeneration = 0;
    // Reads what has arrived, at most n bytes (waiting for at least one):
    // the count, -1 on error, -2 when the peer closed.
    int ReadSome(BYTE* p, int n);
    // ReadSome, giving up at the deadline: 0 when it passed first.
    int ReadSomeUntil(BYTE* p, int n, ULONGLONG deadline);
    // Sets the socket and counts it.
    void SetSocket(SOCKET s);
};

// Two hexadecimal digits per byte, high nibble first; any other character
// counts 0.
void HexToBytes(BYTE* out, const char* hex, int count);
// Fills a 14-byte IPX address from "8 hex digits.12 hex digits"; a non-zero
// socket number goes into the socket field as a little-endian value.
void ParseIpxAddress(SOCKADDR_IPX* address, const char* text, int socketNumber);
// The IPv4 address of a dotted text or a host name; INADDR_NONE_VALUE when
// neither works.
DWORD ResolveHost(const char* host);
} // namespace OrloComm
