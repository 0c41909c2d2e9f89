// The connection object: one authenticated link to a trading server. It
// joins the socket layer (its primary base) with the receive thread and owns
// the session state: server list, request pool, pending list, subscriptions,
// the session cipher and the settings that go into every request header.
// The application derives its own class and lends the object to the voucher
// library, whose request code uses the same pool, pending list and send
// lock through the CFixCallHost interface.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "comm/FixCallHost.h"
#include "comm/FixPushCallback.h"
#include "comm/FixSessionState.h"
#include "comm/QoComm.h"
#include "comm/QoThread.h"
#include "platform/core/CString.h"

namespace OrloComm
{
class CFixCall;
class CSymmetricAlgorithm;
class CQoPacket;

// Decides whether the server's public key (its fingerprint, see
// CStdFixComm::ServerKeyFingerprint) is trusted; false fails the handshake.
typedef bool (*SERVERKEYCHECK)(CStdFixComm* comm, const char* fingerprint, void* user);

class CStdFixComm : public CQoComm, public CQoThread, public CFixCallHost
{
public:
    CStdFixComm();
    virtual ~CStdFixComm();
    // Deleting a connection, of this class or a derived one, first stops
    // its threads and only then destroys the object: while a derived
    // class's destructor runs, the receive thread would otherwise still be
    // calling the object's virtual operations (the buffer allocator's
    // hooks, the link-broken hook) as its type changes under them.
    void operator delete(CStdFixComm* comm, std::destroying_delete_t);

    // --- settings (texts are copied) ---
    void SetHeaderField1(const char* text) { m_headerField1 = text ? text : ""; }
    void SetOperatorCode(const char* text) { m_operatorCode = text ? text : ""; }
    void SetOrderMethod(const char* text) { m_orderMethod = text ? text : ""; }
    void SetBranch(const char* text) { m_branch = text ? text : ""; }
    // Ignored when empty; else the own and the session's station text.
    // The station texts, the server texts and the server key's fingerprint
    // are rewritten by a reconnection on the connection's own threads while
    // request threads read them: they are kept under the text lock and
    // handed out as copies.
    void SetStation(const char* text);
    // The session's station text, or the own one when that is empty.
    CString GetStation();
    void SetProgramName(const char* text) { m_programName = text ? text : ""; }
    void SetVersion(const char* text) { m_version = text ? text : ""; }
    void SetCommUser(const char* user, const char* password);
    // The communication user and password the handshake sends while no user
    // is set (defaults "quembly" / "horplane"; the application sets them
    // from its settings).
    void SetDefaultCommUser(const char* user, const char* password);
    // Where the TLS link's trust comes from: only the trusted certificate
    // file (the default), or the system's store as well. A CA inside the
    // client's PKCS#12 file is never a trust anchor.
    void SetTlsSystemTrust(bool on) { m_tlsSystemTrust = on; }
    // Mode 3 also turns TLS on with the cipher list "RC4-MD5"; any other
    // mode turns TLS off. True.
    bool SetEncryptMode(LONG mode);
    // TLS and certificate settings: the client certificate (PKCS#12) and
    // its password, the trusted CA certificate file, the cipher list (set
    // by mode 3 to "RC4-MD5"), the method flag (1: any TLS version, 0: up
    // to TLS 1.2) and the verify flag (1: the server certificate must
    // verify).
    void SetClientCertificate(const char* file, const char* password);
    void SetTrustedCertificate(const char* file) { m_trustedCertificate = file ? file : ""; }
    void SetCipherList(const char* list) { m_cipherList = list ? list : ""; }
    void SetTlsMethod(BYTE flag) { m_session->tlsMethod = flag; }
    void SetTlsVerify(BYTE flag) { m_session->tlsVerify = flag; }
    bool IsTlsOn() const { return m_tlsOn != 0; }
    // TLS set-up on the connected socket: client certificate of kind 2,
    // optional trusted CA of kind 0, the TLS handshake; with verification
    // on, the server's certificate must chain to a trusted CA and name the
    // host (or IP address) connected to. False with the last error text
    // (code -2017) set; the caller closes the socket.
    bool InitSsl();
    // The server list of the server named by connection: one-shot link,
    // function 20, the address (tag 204) and number (tag 391) of every row.
    // False when the link, the TLS set-up or the request fails, and at once
    // (touching nothing) while this object holds a link or a receive thread.
    bool QueryServerList(const char* connection, std::vector<std::string>& addresses,
                         std::vector<LONG>& numbers);
    void SetAutoReconnect(bool on) { m_autoReconnect = on ? 1 : 0; }
    bool GetAutoReconnect() const { return m_autoReconnect != 0; }
    void SetReconnectInterval(LONG seconds) { m_reconnectInterval = seconds; }
    bool HasHeaderExtension() const { return m_session->headerExtension != 0; }
    bool IsOffline() const { return m_authenticated.load() < 1; }

    // The server's public key is taken on trust unless one of these is set:
    // an expected fingerprint (hex text, compared ignoring case) or a check
    // callback. A key that fails fails the handshake with -2013.
    void SetExpectedServerKey(const char* fingerprint);
    void SetServerKeyCheck(SERVERKEYCHECK check, void* user);
    // Lower-case hex SHA-256 of "<modulus hex>:<exponent hex>" (both lower
    // case), the fingerprint of a server key.
    static std::string ServerKeyFingerprint(const char* modulusHex, const char* exponentHex);
    // The fingerprint of the key the last handshake received ("" before).
    std::string GetServerKeyFingerprint() const;

    // --- server list ---
    void AddServer(const char* text);
    void SelectServer(const char* text);
    bool ClearServers();
    std::vector<std::string> GetServers() const;
    std::string GetCurrentServer() const;

    // --- request factories (StdFixCommRequest.cpp, which the voucher
    // library's copy of the request code compiles too) ---
    // A filled request object with one reference (the caller releases it),
    // or null when the pool has none.
    CFixCall* NewRequest();
    // Replaces the current request by a fresh one for the function.
    void BeginRequest(LONG function);
    void BeginRequest(const char* function);
    CFixCall* GetCurrentRequest() const { return m_session->current; }

    // --- the current request (one thread at a time) ---
    bool SetLong(LONG tag, LONG value);
    bool SetString(LONG tag, const char* text);
    // Sends the request (null or (CFixCall*)-1: the current one) with the
    // connection's packet kind and makes the first answer record current.
    bool Execute(CFixCall* request = nullptr);
    LONG GetRecordCount();
    CString GetString(LONG tag, int record = -1);
    LONG GetLong(LONG tag, int record = -1);
    // Tag 508 of the current record, else the current request's error text,
    // else the socket layer's last error text.
    CString GetLastErrorText();

    // --- pending list and send path (CFixCallHost) ---
    LONG NextPacketId() override;
    BOOL AddPending(CFixCall* request) override;
    BOOL RemovePending(CFixCall* request) override;
    // The first pending request with this packet id, with a reference the
    // caller must release (with remove, the list's own reference). Null when
    // none is pending.
    CFixCall* FindPending(LONG packetId, bool remove);
    LONG SendReq(char* packet, int length, BOOL mayBeforeAuth) override;
    BOOL IsReceiveStopping() override { return IsStopRequested(); }
    CIOBuffer* AllocatePacketBuffer() override { return Allocate(); }
    BOOL IsReceiveRunning() override { return IsRunning(); }
    LONG GetPendingCount();
    // A caller waiting for its answer reads the link itself when no other
    // thread does (the reader token, StdFixCommReader.cpp): it routes every
    // packet it reads as the receive thread would, hands pushes to the
    // receive thread and gives the token back once its answer is there.
    // While another thread reads, it sleeps on its answer event.
    BOOL AwaitAnswer(CFixCall* request, DWORD milliseconds, BOOL wholeAnswer) override;
    // Whether a caller holds the reader token now (diagnostics and tests).
    bool IsCallerReading();
    // After a caller last waited for an answer, the receive thread leaves
    // the link to the callers this long before it reads the link itself
    // again; pushes arriving meanwhile wait in the socket at most that long
    // (unless a caller reads them first).
    static constexpr int kReaderGraceMs = 5;

    // --- connecting, handshake, closing ---
    // Opens, authenticates and starts the receive thread for the connection
    // text ("host@port/TCP"); false with the last error set. Handshake
    // failures: -2013 the server key is refused, -2014 no answer in time,
    // -2015 the link closed during the handshake, -2016 refused or failed
    // (the text says why). Never throws.
    bool Connect(const char* connection, const char* unused = "");
    bool Authenticate();
    bool Close();
    bool ParseAddress();
    void ClearPendingSends();
    CFixSessionState& Session() { return *m_session; }
    // For tests and fuzzing only: takes over a connected stream socket (one
    // end of a socketpair) as an authenticated link whose session cipher is
    // the given one (owned from then on; null: none). Starts no thread: the
    // caller reads with ReceiveAndDispatch or starts the receive thread.
    void AdoptLink(SOCKET s, CSymmetricAlgorithm* sessionCipher);
    // The session cipher the receive side deciphers with (null before a
    // handshake). A handshake replaces it while the receive thread may be
    // deciphering: every user holds its own share, so the one replaced lives
    // until its last user lets go.
    std::shared_ptr<CSymmetricAlgorithm> GetSessionCipher();

    // A link that stays silent through this many answer time-outs in a row
    // is taken for broken: it is closed and, with auto-reconnect on, the
    // usual reconnection runs.
    static constexpr int kSilentTimeoutsForBreak = 3;
    void OnAnswerTimedOut() override;
    // A link that has answered no request for this long while a request
    // sent before waits is taken for broken the same way, so a caller that
    // waits longer than the library's own answer limit is not held by a
    // server that reads requests and answers nothing.
    static constexpr DWORD kDefaultAnswerSilenceMs = 30000;
    void OnAnswerOverdue(DWORD sentTick) override;
    void SetAnswerSilenceLimit(DWORD milliseconds) { m_answerSilenceMs = milliseconds; }

    // --- receive thread, pushes, subscriptions ---
    bool ReceiveAndDispatch();
    CString GetPushString(LONG tag);
    LONG GetPushLong(LONG tag);
    // Subscribes with the current request; the push id, or 0 on failure.
    LONG Subscribe(FIXPUSHCALLBACK callback, LONG userValue);
    bool Unsubscribe(LONG pushId);
    void SetPushCallback(FIXPUSHCALLBACK callback) { m_session->globalPush = callback; }
    bool OnLinkBroken() override;
    bool OnServerUnsubscribe(const char* subscriptionId);
    bool Resubscribe();
    bool Reconnect();
    LONG GetActiveCount();
    LONG GetResubscribeCount();

    // Thread bodies: the re-authentication after a reconnection, and the
    // process-wide renewal of server-ended subscriptions.
    static unsigned ReconnectThread(void* comm);
    static unsigned AutoResubscribeThread(void* renewal);
    // Starts the process-wide renewal thread with this connection, unless
    // one runs; true when started.
    bool StartRenewalThread();

    // How long Close and the destructor wait for each of the connection's
    // threads (the receive, re-authentication and renewal threads).
    static constexpr DWORD kThreadStopMs = 5000;

    // Hooks of the derived classes (return true here).
    virtual bool OnHook1() { return true; }
    virtual bool OnHook2() { return true; }

    // Process-wide: the lock around socket opening and proxy negotiation,
    // and the one around the handshake's RSA step.
    static CSyncLock& ConnectLock();
    static CSyncLock& RsaLock();

protected:
    int ThreadMain() override;

private:
    // What the connection shares with its own threads. A thread still inside
    // a user callback when the connection is destroyed is left to end on its
    // own: once the callback returns it learns so here and returns at once,
    // touching nothing of the destroyed object.
    struct ThreadLife
    {
        std::mutex lock;
        bool abandoned = false;
        // Per thread kind: inside a user callback now.
        int inCallback[3] = {0, 0, 0};
    };
    enum ThreadKind
    {
        kReceiveThread,
        kReconnectThread,
        kRenewalThread
    };
    // Runs a push callback on one of the connection's threads; false when
    // the connection was destroyed while it ran (the caller returns at once).
    bool RunCallback(ThreadLife& life, ThreadKind kind, FIXPUSHCALLBACK callback, LONG pushId,
                     LONG flag);
    // The bodies of ReceiveAndDispatch, OnServerUnsubscribe and Resubscribe
    // for one of the connection's threads; `abandoned` is set when the
    // connection was destroyed during a callback (return at once).
    bool Dispatch(ThreadLife& life, bool& abandoned);
    // One whole packet off the link, into a buffer of the allocator kept
    // between calls: 1 with `packet` (one reference, deciphered, a zero byte
    // behind it); 0 when the deadline (GetTickCount64, or kNoDeadline)
    // passed first (the bytes read so far wait for the next reader) or no
    // buffer was free; -1 when the link failed (closed here).
    int ReadPacket(ULONGLONG deadline, CIOBuffer*& packet);
    // Routes a packet on the receive thread (it becomes the dispatched
    // packet, which push callbacks read): pushes to their callbacks,
    // answers to their requests.
    bool RoutePacket(CIOBuffer* packet, ThreadLife& life, bool& abandoned);
    // An answer packet to its pending request; false when none is pending.
    bool RouteAnswer(CIOBuffer* packet);
    // --- the reader token (StdFixCommReader.cpp) ---
    enum ReaderKind
    {
        kNoReader,
        kReceiveReader,
        kRequestReader
    };
    // The receive thread's turn to read: true with the token once no caller
    // has waited for an answer for the grace time and none holds it; false
    // (without it) when the thread should stop or run queued pushes.
    bool WaitForReceiveTurn();
    // Under m_readerMutex, with the token free.
    void TakeReaderToken(ReaderKind kind);
    // Gives the token back: retired sockets are closed, one waiting caller
    // is woken to take it.
    void ReleaseReaderToken();
    // Waits, at most `milliseconds`, until no caller holds the token.
    bool WaitForCallerReaderGone(DWORD milliseconds);
    // A packet read by a caller: an answer goes to its request at once, a
    // push to the receive thread's queue (its callback runs there).
    void RouteAsCaller(CIOBuffer* packet);
    // Runs the pushes callers have read, in their order, on the receive
    // thread.
    void RunQueuedPushes(ThreadLife& life, bool& abandoned);
    void DropQueuedPushes();
    bool ServerUnsubscribe(const char* subscriptionId, ThreadLife& life, bool& abandoned);
    bool RenewSubscriptions(ThreadLife& life, ThreadKind kind, bool& abandoned);
    // Waits up to kThreadStopMs at a time until the thread has ended (true),
    // or until it is found inside a user callback: it is then abandoned
    // (false) and logged.
    bool WaitOrAbandon(ThreadKind kind, const std::function<bool(DWORD)>& waitEnd);
    // The first part of the destruction: closes the link and stops (or
    // abandons) the receive, re-authentication and renewal threads. Runs
    // once; the delete runs it before the destructors, the destructor
    // again for an object that was not deleted.
    void EndThreadsForDestruction();
    bool m_threadsEnded = false;
    bool JoinReconnectThread(DWORD milliseconds);
    // Stops the receive thread within the bound, without throwing; false
    // (logged) when it still runs.
    bool StopReceiveThread(DWORD milliseconds);
    // Makes `cipher` the session cipher of both directions (null: none, and
    // outgoing encryption off); `encryptOutgoing` turns outgoing encryption
    // on with it. Under the send lock, so no write is enciphering meanwhile.
    void InstallSessionCipher(std::shared_ptr<CSymmetricAlgorithm> cipher, bool encryptOutgoing);
    // Sets the last error of a handshake request that got no answer row: its
    // time-out (-2014), the link closing under it (-2015), or another
    // failure (-2016); false.
    bool FailUnanswered(CFixCall* call);
    void SetOwnStation(const std::string& text, bool alsoSession);
    std::string OwnStation() const;
    std::string SessionStation() const;
    void SetSessionStation(const std::string& text);
    void FillRequest(CFixCall* call);
    bool HandshakeRsa1024();
    bool SslLogin();
    bool CertificateHandshake();
    bool SecureSessionHandshake();
    // Subscribes with the given request object; the push id or 0.
    LONG SubscribeCall(CFixCall* call, FIXPUSHCALLBACK callback, LONG userValue);
    // The pinned fingerprint and the check callback. The callback runs with
    // no lock of the connection held; on the re-authentication thread it
    // counts as a user callback, so a destructor does not wait for one that
    // hangs: `abandoned` is then set and the caller returns at once.
    bool CheckServerKey(const char* modulusHex, const char* exponentHex, bool& abandoned);
    // Marks the calling thread as the re-authentication thread of `comm`
    // (null: of none).
    static void SetReauthenticatingThread(const CStdFixComm* comm);

    std::string m_operatorCode = "00009999";
    std::string m_headerField1 = "3";
    std::string m_ownStation;
    std::string m_orderMethod = "8";
    std::string m_subField5 = "1";
    std::string m_branch = "1";
    std::string m_programName;
    std::string m_commUser;
    std::string m_commPassword;
    std::string m_defaultUser = "quembly";
    std::string m_defaultPassword = "horplane";
    std::atomic<LONG> m_handshakeInProgress{0};
    CSyncLock m_pendingLock;
    CIOBuffer* m_dispatched = nullptr;
    std::mutex m_cipherLock;
    std::shared_ptr<CSymmetricAlgorithm> m_sessionCipher; // under m_cipherLock
    // Guards the own and session station texts, the server texts and list,
    // and the server key's fingerprint.
    mutable CSyncLock m_textLock;
    std::shared_ptr<ThreadLife> m_life = std::make_shared<ThreadLife>();
    std::atomic<int> m_silentTimeouts{0};
    std::atomic<DWORD> m_answerSilenceMs{kDefaultAnswerSilenceMs};
    bool m_tlsSystemTrust = false;
    std::string m_version = "2.0";
    LONG m_subField8 = 1;
    LONG m_socketOpened = 0;
    BYTE m_stopAtDestruction = 1;
    CFixSessionState* m_session;
    BYTE m_tlsOn = 0;
    std::string m_clientCertificate;
    std::string m_trustedCertificate;
    std::string m_cipherList;
    std::atomic<LONG> m_authenticated{0};
    std::atomic<LONG> m_reconnectInterval{10};
    std::atomic<LONG> m_lastReconnect{0};
    std::atomic<BYTE> m_autoReconnect{1};
    std::atomic<LONG> m_packetId{0};
    std::string m_expectedFingerprint;
    SERVERKEYCHECK m_keyCheck = nullptr;
    void* m_keyCheckUser = nullptr;
    std::string m_serverFingerprint;
    char m_tagBuffer[128] = {};
    std::atomic<HANDLE> m_reconnectThread{nullptr};
    bool m_attemptedConnect = false;
    // The reader token and what goes with it (under m_readerMutex): who
    // reads the link, whether the receive thread runs (callers read only
    // then: it runs the pushes they read), the callers sleeping while
    // another reads, and the pushes read by callers.
    std::mutex m_readerMutex;
    std::condition_variable m_receiveWake; // the receive thread's waits
    std::condition_variable m_readerFreed; // a caller gave the token back
    ReaderKind m_reader = kNoReader;
    bool m_receiveRunning = false;
    std::vector<CFixCall*> m_readerWaiters;
    std::deque<CIOBuffer*> m_pushQueue;
    // When a caller last began to wait for an answer (steady clock, ns).
    std::atomic<long long> m_lastAnswerWait{0};
    // The packet being read (the token holder's): its bytes so far, and the
    // socket they came from.
    CIOBuffer* m_partial = nullptr;
    int m_partialGot = 0;
    unsigned m_partialGeneration = 0;

public:
    // Error code of TLS set-up failures.
    static constexpr LONG kErrTls = -2017;
};

// text + field + "|": the fields of the login records.
std::string AppendBarField(const std::string& text, const std::string& field);

// Library utilities.
// Splits at every separator; empty fields are kept, the field after the last
// separator only when it is not empty; a zero byte inside length ends it.
void SplitFields(const char* text, char separator, std::vector<std::string>& out, int length = -1);
// Days from b to a (YYYYMMDD integers, local midnights); 0 when either is
// not a valid date (days untouched), else 1.
int DaysBetween(LONG a, LONG b, LONG* days);
std::string BytesToHex(const BYTE* bytes, int count);
// printf-style formatting into `out`, as long as the result needs (a first
// attempt of 2048 characters, then one of the exact size). A bad format
// leaves `out` empty and returns false.
bool FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
} // namespace OrloComm
