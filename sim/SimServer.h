// The loopback trading server: listens on 127.0.0.1, runs the server side of
// the RSA1024 connection handshake with its own key pair, deciphers requests,
// answers them from a table of business functions, keeps subscriptions with
// pushes, and misbehaves on command so the tests can see what the client does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "sim/SimCodec.h"
#include "sim/SimCrypto.h"

namespace sim
{
class Session;

// One received request, deciphered and parsed.
struct Request
{
    Header header;
    Items items;
    std::string function; // tag 35
    std::string raw;      // the packet as it came off the wire (enciphered)
};

// What a business function answers. Rows become one packet each; the last
// packet carries the last-packet flag. Handlers run on the session's thread.
class Reply
{
public:
    void Row(const Items& row) { rows.push_back(row); }
    void Error(int code, const std::string& text)
    {
        Items r;
        r.Add(507, code).Add(508, text);
        rows.push_back(r);
    }
    // Rows sent as a compact answer: the first packet with tags, later ones
    // with values only.
    void Compact() { compact = true; }
    // The whole answer as one zlib stream cut into pieces of this size.
    void Compress(size_t pieceSize) { compressPiece = pieceSize; }
    void DelayMs(int ms) { delayMs = ms; }

    std::vector<Items> rows;
    bool compact = false;
    size_t compressPiece = 0;
    int delayMs = 0;
    // Set by a subscription handler: the subscription id it answered with.
    std::string subscriptionId;
};

using Handler = std::function<void(Session&, const Request&, Reply&)>;

// Faults on command. Each one-shot fault applies to the next answer only.
struct Faults
{
    int closeAfterPackets = -1;       // drop the link after this many packets of the next answer
    bool stall = false;               // read requests, answer nothing
    int badLength = -1;               // next answer's length field (e.g. 5 or 5000)
    bool truncate = false;            // next answer: half a packet, then drop the link
    size_t garbage = 0;               // next answer: this many random bytes instead
    bool oversizedCompressed = false; // next compressed answer: pieces beyond the limit
    std::string refuseHandshake;      // refuse the first handshake exchange with this text
    std::string refuseLogin;          // refuse the second handshake exchange with this text
    // After every answer to the first handshake exchange, this many data
    // pushes enciphered with the session key of the last handshake (as a
    // server still sending on the old session while the client logs in
    // again after a reconnection).
    int pushesDuringHandshake = 0;
    // The one-shot faults above stay armed for every answer that is not a
    // handshake answer (so a link still comes up, then misbehaves).
    bool everyAnswer = false;
    int dropAtPacket = -1;            // drop each link once it has sent this many packets
    bool silentHandshake = false;     // read handshake requests, answer none
    bool closeInHandshake = false;    // drop the link on the first handshake request
    bool bareHandshakeAnswer = false; // answer the first exchange without 507 and 240
};

// Faults by name, as the program's --fault option takes them: "drop" (every
// answer after the handshake breaks the link), "drop:N" (each link breaks
// at its Nth packet), "stall", "garbage", "oversized" (a length field past
// the limit), "truncate", "oversized-compressed"; and for the handshake:
// "silent-handshake" (never answered), "close-in-handshake" (the link drops
// on its first request), "bare-handshake" (the first answer lacks 507 and
// 240), "handshake-pushes" (50 enciphered pushes after every first-exchange
// answer). False for an unknown name.
bool ParseFaultMode(const std::string& mode, Faults& faults);

struct HandshakeRecord
{
    std::vector<std::string> fields; // the nine texts of the record
    std::string raw;                 // the record as deciphered
};

class SimServer
{
public:
    SimServer();
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Uses this key pair instead of a generated one (loaded from a file the
    // tests write, so the key's fingerprint is known).
    void SetKey(std::unique_ptr<RsaKeyPair> key);
    const RsaKeyPair& Key() const { return *m_key; }
    // The credentials the handshake must carry.
    void SetCredentials(const std::string& user, const std::string& password);
    // Whether answers go out enciphered with the session key (default true).
    void SetEncipherAnswers(bool on) { m_encipher = on; }

    // TLS on every accepted link from now on: the server side of OpenSSL
    // with this certificate and key (PEM files). A client certificate is
    // asked for and verified against caFile when it is given. While TLS is
    // on, answers are written by the reader thread only (no pushes).
    bool SetTls(const std::string& certFile, const std::string& keyFile,
                const std::string& caFile = "");
    void* TlsContext() const { return m_tlsContext; }
    // The rows of the server-list query (function 20): address and number;
    // a non-empty error text answers with an error row instead.
    void SetServerList(const std::vector<std::pair<std::string, int>>& rows,
                       const std::string& error = "");
    std::vector<std::pair<std::string, int>> ServerList(std::string& error);
    // The server side of the certificate handshake (functions 25, 26).
    struct CertificateSide
    {
        std::string certificatePem; // sent to the client after the ';'
        std::string keyPem;         // its private key, deciphers function 26
        long allowedDifference = 0; // field 3 of the function-25 answer
        long clockOffset = 0;       // added to the server's time in field 1
        bool omitSemicolon = false; // a function-25 answer without ';'
        int answerFields = 7;       // fields of the function-26 answer
        std::string cipherName = "Std";
    };
    void SetCertificateSide(const CertificateSide& side);
    CertificateSide GetCertificateSide();
    // The last TLS-mode login record (function 27), split at '|'.
    std::vector<std::string> LastLogin();
    void RecordLogin(const std::vector<std::string>& fields);

    // Listens on 127.0.0.1:port (0 picks a free port); returns the port or 0.
    int Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }

    void Register(const std::string& function, Handler handler);
    // The numbers of the registered functions, in order.
    std::vector<std::string> Functions();
    void SetFaults(const Faults& f);
    Faults GetFaults();
    // Closes every client link (the client sees a broken link).
    void DropAll();

    // What the server saw, for the tests.
    int HandshakeCount() const { return m_handshakes; }
    int ConnectionCount() const { return m_connections; }
    HandshakeRecord LastHandshake();
    std::vector<Request> Requests();
    void ClearRequests();
    // Waits up to ms for at least n requests of the function; true when seen.
    bool WaitForRequests(const std::string& function, size_t n, int ms);

    // Used by sessions.
    Handler Find(const std::string& function);
    Faults TakeAnswerFaults(bool handshake = false);
    void Record(const Request& r);
    void RecordHandshake(const HandshakeRecord& r);
    bool CheckCredentials(const std::string& user, const std::string& password);
    void RecordStationLogin(const std::string& station, const std::string& number);
    bool StationLoggedIn(const std::string& station, const std::string& number);
    bool Encipher() const { return m_encipher; }
    void SessionEnded(Session* s);
    std::atomic<int> m_handshakes{0};

private:
    void AcceptLoop();

    std::unique_ptr<RsaKeyPair> m_key;
    std::string m_user = "quembly";
    std::string m_password = "horplane";
    std::atomic<bool> m_encipher{true};
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, Handler> m_functions;
    Faults m_faults;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::vector<Request> m_requests;
    HandshakeRecord m_lastHandshake;
    std::atomic<int> m_connections{0};
    void* m_tlsContext = nullptr; // SSL_CTX
    std::vector<std::pair<std::string, int>> m_serverList;
    std::string m_serverListError;
    std::vector<std::string> m_lastLogin;
    std::set<std::pair<std::string, std::string>> m_stationLogins; // (station, customer)
    CertificateSide m_certificateSide;
};

// One client link: its socket, its reader thread, its session key and its
// subscriptions' push threads.
class Session
{
public:
    Session(SimServer& server, int fd);
    ~Session();
    void Start();
    // Shuts the socket down (wakes the reader) without joining.
    void Drop();
    void Join();
    bool Ended() const { return m_ended; }

    // Sends one packet; enciphers the body when the session is keyed and the
    // server says so. False when the link is gone.
    bool SendPacket(Header h, std::string body, bool mayEncipher = true);
    bool SendRaw(const std::string& bytes);

    // Starts pushing to a subscription: `count` data pushes every `everyMs`
    // ms made by `make(i)`, then, when `endByServer`, a control push that
    // ends the subscription. Stops when the subscription is cancelled.
    void StartPushes(const std::string& subscriptionId, int count, int everyMs,
                     std::function<Items(int)> make, bool endByServer);
    void CancelPushes(const std::string& subscriptionId);
    // A push without a subscription id (the global push of quotes).
    bool SendGlobalPush(const Items& items);

    const std::string& SessionKey() const { return m_key; }
    bool Authenticated() const { return m_authenticated; }

    // Customers who logged in on this link (function 190101), and the
    // station text (the fourth sub-field of item 8) they logged in from.
    // Requests for them that carry no password are served on this link, and
    // on a later link of the same station (the client's reconnection logs
    // in again only at the protocol level).
    void AddCustomer(const std::string& number, const std::string& station = "");
    bool HasCustomer(const std::string& number, const std::string& station = "");

private:
    void ReadLoop();
    // n bytes of the link: what one read brought beyond the last packet
    // serves the next first, so a packet costs one read, not two.
    bool ReadExact(std::string& buf, size_t n);
    void HandleHandshake(const Request& r);
    // Functions 20, 25, 26, 27, 100, 101 (SimHandshakes.cpp); false when
    // the function is none of them.
    bool HandleFurtherHandshake(const Request& r);
    void HandleRequest(const Request& r);
    void SendAnswer(const Request& r, Reply& reply);

    SimServer& m_server;
    int m_fd;
    void* m_ssl = nullptr;   // SSL when the server runs TLS
    char m_ahead[16384];     // read from the link, not yet taken (reader only)
    size_t m_aheadBegin = 0, m_aheadEnd = 0;
    std::string m_clientPem; // the client certificate of function 25
    // The session key belongs to the secure session's "SW_ALG34" (plain
    // cycling XOR of the body) instead of "Std".
    std::atomic<bool> m_swCipher{false};
    std::thread m_reader;
    std::mutex m_sendMutex;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stop{false};
    std::string m_key;
    std::string m_challenge;
    bool m_authenticated = false;
    std::atomic<int> m_pushId{1000};
    std::atomic<int> m_packetsSent{0};

    struct Pusher
    {
        std::thread thread;
        std::atomic<bool> cancel{false};
    };
    std::mutex m_pushMutex;
    std::map<std::string, std::unique_ptr<Pusher>> m_pushers;
    std::mutex m_customerMutex;
    std::set<std::string> m_customers;
};

// The body cipher of the secure session: XOR with the key, cycling.
void XorCycle(std::string& body, const std::string& key);

// The functions the communication tests use (9900xx); see SimFunctions.cpp.
void RegisterTestFunctions(SimServer& server);
} // namespace sim
