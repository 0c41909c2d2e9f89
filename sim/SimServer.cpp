/*
 * Runs a loopback packet server: one thread accepts links, and each link has a session whose
 * reader thread takes requests in order and answers them. A link first passes a two-step handshake
 * (functions 9 and 8) that agrees a session key; after that, requests go to handlers found by
 * function number. Pushes run on one thread per subscription and share the send path with the
 * answers. The server's mutex guards what sessions have in common, such as the request log, the
 * handler table and the fault settings, which can delay, damage or cut what is sent.
 */
#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <openssl/ssl.h>

#include "sim/SimListener.h"

namespace sim
{
namespace
{
// Compressed answers may not exceed this many bytes of pieces in all.
constexpr size_t kMaxCompressedPieces = 32812;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::vector<std::string> SplitRecord(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ',')
        {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    // A closing comma adds no empty field, while an empty field in the middle is kept: "a,,b,"
    // gives "a", "" and "b". The handshake therefore tests for the closing comma separately.
    if (start < text.size())
        fields.push_back(text.substr(start));
    return fields;
}
} // namespace

// ---------------------------------------------------------------- server

SimServer::SimServer()
{
    m_key = RsaKeyPair::Generate();
    RegisterTestFunctions(*this);
}

SimServer::~SimServer()
{
    // Sessions use the TLS context and call back into this object, so they have to be stopped
    // before either goes away.
    Stop();
    SSL_CTX_free((SSL_CTX*)m_tlsContext);
}

void SimServer::SetKey(std::unique_ptr<RsaKeyPair> key)
{
    if (key)
        m_key = std::move(key);
}

void SimServer::SetCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_user = user;
    m_password = password;
}

void SimServer::RecordStationLogin(const std::string& station, const std::string& number)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_stationLogins.emplace(station, number);
}

bool SimServer::StationLoggedIn(const std::string& station, const std::string& number)
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_stationLogins.count({station, number}) != 0;
}

bool SimServer::CheckCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> g(m_mutex);
    return user == m_user && password == m_password;
}

int SimServer::Start(int port)
{
    int bound =
        StartLoopbackListener(port, m_listen, m_stopping, m_acceptThread, [this] { AcceptLoop(); });
    if (bound)
        m_port = bound;
    return bound;
}

void SimServer::AcceptLoop()
{
    while (!m_stopping)
    {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            break; // the listening socket was shut down
        }
        // A connection can be accepted just as Stop sets the flag. It is closed here, so that no
        // new session starts while the server is going down.
        if (m_stopping)
        {
            close(fd);
            break;
        }
        int one = 1;
        // Answers are often small packets; without this the kernel may hold one back while it
        // waits for an acknowledgement of the previous one.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> g(m_mutex);
        // Reap links that have ended.
        for (auto it = m_sessions.begin(); it != m_sessions.end();)
        {
            if ((*it)->Ended())
            {
                (*it)->Join();
                it = m_sessions.erase(it);
            }
            else
                ++it;
        }
        m_sessions.push_back(std::make_unique<Session>(*this, fd));
        m_sessions.back()->Start();
        ++m_connections;
    }
}

void SimServer::Stop()
{
    if (!StopLoopbackListener(m_listen, m_stopping, m_acceptThread))
        return;
    // The sessions are moved out so that joining happens without m_mutex, which their threads need
    // for recording requests and reading faults. All links are dropped before the first join, so
    // they wind down side by side.
    std::vector<std::unique_ptr<Session>> sessions;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        sessions.swap(m_sessions);
    }
    for (auto& s : sessions)
        s->Drop();
    for (auto& s : sessions)
        s->Join();
}

void SimServer::Register(const std::string& function, Handler handler)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_functions[function] = std::move(handler);
}

std::vector<std::string> SimServer::Functions()
{
    std::lock_guard<std::mutex> g(m_mutex);
    std::vector<std::string> out;
    for (auto& [name, h] : m_functions)
        out.push_back(name);
    return out;
}

Handler SimServer::Find(const std::string& function)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_functions.find(function);
    // The handler is returned as a copy, so it runs without m_mutex held and may call the server's
    // locking methods itself. An unknown function gives an empty Handler, which the caller tests
    // for.
    return it == m_functions.end() ? Handler() : it->second;
}

void SimServer::SetFaults(const Faults& f)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_faults = f;
}

Faults SimServer::GetFaults()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_faults;
}

// Gives the faults that apply to one answer. With everyAnswer set they stay in force, but a
// handshake answer gets only stall and dropAtPacket, so that the link can come up first. Without
// it, the per-answer faults are cleared here, and whichever answer comes first uses them up, a
// handshake answer included.
Faults SimServer::TakeAnswerFaults(bool handshake)
{
    std::lock_guard<std::mutex> g(m_mutex);
    Faults f = m_faults;
    if (f.everyAnswer)
    {
        if (handshake)
        {
            // The link comes up; the faults wait for the first answer.
            Faults clean;
            clean.stall = f.stall;
            clean.dropAtPacket = f.dropAtPacket;
            return clean;
        }
        return f;
    }
    // One-shot faults are used up by this answer.
    m_faults.closeAfterPackets = -1;
    m_faults.badLength = -1;
    m_faults.truncate = false;
    m_faults.garbage = 0;
    m_faults.oversizedCompressed = false;
    return f;
}

// Resets f before looking at the mode, so settings from an earlier call do not linger and an
// unknown mode leaves the defaults behind. For example, "drop:12" sets dropAtPacket to 12, while
// plain "drop" closes the link in place of each answer after the handshake.
bool ParseFaultMode(const std::string& mode, Faults& f)
{
    f = Faults();
    if (mode == "drop")
    {
        f.closeAfterPackets = 0;
        f.everyAnswer = true;
    }
    else if (mode.rfind("drop:", 0) == 0)
    {
        const std::string n = mode.substr(5);
        // Nine digits at most keeps the value below the limit of a 32-bit int, so std::stoi cannot
        // throw for range; the digit test rules out signs and blanks.
        if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos)
            return false;
        f.dropAtPacket = std::stoi(n);
    }
    else if (mode == "stall")
        f.stall = true;
    else if (mode == "garbage")
    {
        f.garbage = 64;
        f.everyAnswer = true;
    }
    else if (mode == "oversized")
    {
        f.badLength = 5000;
        f.everyAnswer = true;
    }
    else if (mode == "truncate")
    {
        f.truncate = true;
        f.everyAnswer = true;
    }
    else if (mode == "oversized-compressed")
    {
        f.oversizedCompressed = true;
        f.everyAnswer = true;
    }
    else if (mode == "silent-handshake")
        f.silentHandshake = true;
    else if (mode == "close-in-handshake")
        f.closeInHandshake = true;
    else if (mode == "bare-handshake")
        f.bareHandshakeAnswer = true;
    else if (mode == "handshake-pushes")
        f.pushesDuringHandshake = 50;
    else
        return false;
    return true;
}

void SimServer::DropAll()
{
    std::lock_guard<std::mutex> g(m_mutex);
    for (auto& s : m_sessions)
        s->Drop();
}

void SimServer::Record(const Request& r)
{
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_requests.push_back(r);
    }
    m_cv.notify_all();
}

void SimServer::RecordHandshake(const HandshakeRecord& r)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_lastHandshake = r;
}

HandshakeRecord SimServer::LastHandshake()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lastHandshake;
}

std::vector<Request> SimServer::Requests()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_requests;
}

void SimServer::ClearRequests()
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_requests.clear();
}

// Counts over the whole log, so requests recorded before the call count too; use ClearRequests
// first to wait for new ones. Record notifies after each entry and the count is then made afresh.
// The result is false when ms runs out with fewer than n.
bool SimServer::WaitForRequests(const std::string& function, size_t n, int ms)
{
    std::unique_lock<std::mutex> g(m_mutex);
    return m_cv.wait_for(g, std::chrono::milliseconds(ms),
                         [&]
                         {
                             size_t seen = 0;
                             for (auto& r : m_requests)
                                 if (r.function == function)
                                     ++seen;
                             return seen >= n;
                         });
}

// Only wakes waiters and must not take m_mutex: AcceptLoop joins an ended session's reader while
// holding it, and that reader may still be inside this call.
void SimServer::SessionEnded(Session*)
{
    m_cv.notify_all();
}

// ---------------------------------------------------------------- session

Session::Session(SimServer& server, int fd) : m_server(server), m_fd(fd) {}

Session::~Session()
{
    // The reader and the pushers use both the descriptor and the TLS object, so they are stopped
    // and joined before either is released.
    Drop();
    Join();
    SSL_free((SSL*)m_ssl);
    close(m_fd);
}

void Session::Start()
{
    m_reader = std::thread([this] { ReadLoop(); });
}

void Session::Drop()
{
    // The flag stops the loops between steps, and the shutdown wakes a reader blocked in a
    // receive. The descriptor stays open until the destructor, so its number cannot be reused
    // while threads still hold it.
    m_stop = true;
    shutdown(m_fd, SHUT_RDWR);
}

// Waits for the reader and then the pushers; call Drop first, or this blocks until the peer
// closes. The reader goes first because handlers run on it and may start pushes. A thread cannot
// join itself, hence the id test. A second call finds nothing left to join.
void Session::Join()
{
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id())
        m_reader.join();
    std::map<std::string, std::unique_ptr<Pusher>> pushers;
    {
        std::lock_guard<std::mutex> g(m_pushMutex);
        pushers.swap(m_pushers);
    }
    for (auto& [id, p] : pushers)
    {
        p->cancel = true;
        if (p->thread.joinable())
            p->thread.join();
    }
}

bool Session::ReadExact(std::string& buf, size_t n)
{
    buf.resize(n);
    size_t got = 0;
    while (got < n)
    {
        // One receive may bring in several packets, so what lies beyond the wanted bytes stays in
        // m_ahead for the next call. If 100 bytes arrive and 20 are wanted, the other 80 are used
        // up before the socket is read again.
        if (m_aheadBegin < m_aheadEnd)
        {
            size_t take = std::min(n - got, m_aheadEnd - m_aheadBegin);
            memcpy(buf.data() + got, m_ahead + m_aheadBegin, take);
            m_aheadBegin += take;
            got += take;
            continue;
        }
        m_aheadBegin = m_aheadEnd = 0;
        ssize_t r = m_ssl ? SSL_read((SSL*)m_ssl, m_ahead, (int)sizeof m_ahead)
                          : recv(m_fd, m_ahead, sizeof m_ahead, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        m_aheadEnd = (size_t)r;
    }
    return true;
}

void Session::ReadLoop()
{
    std::string head, rest;
    if (m_server.TlsContext())
    {
        SSL* ssl = SSL_new((SSL_CTX*)m_server.TlsContext());
        SSL_set_fd(ssl, m_fd);
        if (SSL_accept(ssl) != 1)
        {
            SSL_free(ssl);
            // A failed TLS handshake skips the request loop but still runs the closing steps
            // below, so the session is marked as ended and can be reaped.
            m_stop = true;
        }
        else
            m_ssl = ssl;
    }
    while (!m_stop)
    {
        if (!ReadExact(head, kHeaderSize))
            break;
        Header h = ReadHeader(reinterpret_cast<const unsigned char*>(head.data()));
        // The lower bound also keeps the subtraction below from wrapping round to a huge size.
        if (h.length < kHeaderSize || h.length > kMaxPacket)
            break; // a client that breaks framing loses its link
        if (!ReadExact(rest, h.length - kHeaderSize))
            break;
        Request r;
        r.header = h;
        // raw keeps the packet as it came over the wire; deciphering below changes only rest.
        r.raw = head + rest;
        if (h.bodyFlags & kBodyEnciphered)
        {
            if (m_key.empty())
                break; // enciphered before any key was agreed
            if (m_swCipher)
                XorCycle(rest, m_key);
            else
                XorStd(rest, 0, m_key);
        }
        // A body that does not parse is answered with an error and the link stays up. It is not
        // recorded, so WaitForRequests does not see it.
        if (!ParseItems(rest, r.items))
        {
            Reply bad;
            bad.Error(-1, "请求格式错误");
            SendAnswer(r, bad);
            continue;
        }
        r.function = r.items.Get(35);
        m_server.Record(r);
        if (r.function == "9" || r.function == "8")
            HandleHandshake(r);
        else if (!HandleFurtherHandshake(r))
            HandleRequest(r);
    }
    m_stop = true;
    shutdown(m_fd, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> g(m_pushMutex);
        for (auto& [id, p] : m_pushers)
            p->cancel = true;
    }
    // Set after the pushers have been told to cancel. AcceptLoop takes this flag as leave to join
    // and destroy the session, so the thread has little left to do from here on.
    m_ended = true;
    m_server.SessionEnded(this);
}

// Answers both steps of the handshake. Function 9 hands out the server's public key with a fresh
// challenge; function 8 brings back a record enciphered under that key, holding the user, the
// password and the session key. Refusals are sent as ordinary rows with 507 at -1, and the link
// stays open for another try.
void Session::HandleHandshake(const Request& r)
{
    Faults f = m_server.GetFaults();
    if (f.silentHandshake)
        return;
    if (f.closeInHandshake)
    {
        Drop();
        return;
    }
    Reply reply;
    if (r.function == "9")
    {
        if (f.bareHandshakeAnswer)
        {
            // No challenge goes out in this form, so the old one is cleared and the second step
            // leaves out the comparison with field 390.
            m_challenge.clear();
            reply.Row(Items()
                          .Add(242, m_server.Key().ModulusHex())
                          .Add(243, m_server.Key().ExponentHex()));
        }
        else if (!f.refuseHandshake.empty())
        {
            reply.Row(Items().Add(507, -1).Add(240, -1).Add(241, f.refuseHandshake));
        }
        else if (r.items.Get(235) != "RSA1024")
        {
            reply.Row(Items().Add(507, -1).Add(240, -1).Add(241, "不支持的认证方式"));
        }
        else
        {
            m_challenge = RandomHex(8);
            reply.Row(Items()
                          .Add(507, 1)
                          .Add(240, 1)
                          .Add(242, m_server.Key().ModulusHex())
                          .Add(243, m_server.Key().ExponentHex())
                          .Add(389, m_challenge));
        }
        SendAnswer(r, reply);
        if (f.pushesDuringHandshake > 0)
        {
            HandshakeRecord last = m_server.LastHandshake();
            // This link has agreed no key yet, so the pushes are enciphered under the session key
            // of the last handshake the server recorded, or under a random one when there is none.
            std::string key = last.fields.size() > 2 ? last.fields[2] : RandomHex(4);
            for (int i = 0; i < f.pushesDuringHandshake; ++i)
            {
                Header h;
                h.id = m_pushId++;
                h.kind = kKindPush;
                h.bodyFlags |= kBodyEnciphered;
                std::string body = Items().Add(2, "HANDSHAKE").Add(3, i).Body();
                XorStd(body, 0, key);
                if (!SendRaw(MakePacket(h, body)))
                    break;
            }
        }
        return;
    }
    // Second exchange: the record enciphered under the server's key.
    HandshakeRecord rec;
    std::string plain;
    bool ok = m_server.Key().DecryptHex(r.items.Get(245), plain);
    if (ok)
    {
        rec.raw = plain;
        rec.fields = SplitRecord(plain);
        m_server.RecordHandshake(rec);
    }
    std::string refusal;
    // The record must hold nine fields with a comma after each one. Fields 0 and 1 are the
    // credentials and field 2 becomes the session key. The tests run in order and the first that
    // fails gives the refusal text.
    if (!ok || rec.fields.size() != 9 || plain.empty() || plain.back() != ',')
        refusal = "认证数据错误";
    else if (!m_server.CheckCredentials(rec.fields[0], rec.fields[1]))
        refusal = "通信认证失败";
    else if (!m_challenge.empty() && r.items.Get(390) != Md5HexUpper(m_challenge + m_challenge))
        refusal = "认证校验失败";
    else if (!f.refuseLogin.empty())
        refusal = f.refuseLogin;
    if (!refusal.empty())
    {
        reply.Row(Items().Add(507, -1).Add(240, -1).Add(241, refusal));
        SendAnswer(r, reply);
        return;
    }
    reply.Row(Items().Add(507, 1).Add(240, 1).Add(203, "SIM-" + RandomHex(4)));
    SendAnswer(r, reply);
    // From here on both directions use the session key; the answer above
    // still went out in the clear, as the client installs the cipher only
    // after reading it.
    m_key = rec.fields[2];
    m_authenticated = true;
    ++m_server.m_handshakes;
}

void Session::HandleRequest(const Request& r)
{
    Reply reply;
    if (!m_authenticated)
    {
        reply.Error(-1, "未通过通信认证");
        SendAnswer(r, reply);
        return;
    }
    // A stalled request gets no answer and the link stays open. ReadLoop has already recorded it,
    // so a test can still wait for its arrival.
    if (m_server.GetFaults().stall)
        return;
    if (r.header.kind == kKindUnsubscribe)
    {
        // Joins the push thread before the answer is sent, so no push of this subscription follows
        // the confirmation.
        CancelPushes(r.items.Get(384));
        reply.Row(Items().Add(507, 1));
        SendAnswer(r, reply);
        return;
    }
    Handler h = m_server.Find(r.function);
    if (!h)
        reply.Error(-1, "功能号不存在");
    else
    {
        // If the handler throws, the rows it had already added are discarded along with the reply,
        // so the error row stands alone.
        try
        {
            h(*this, r, reply);
        }
        catch (const std::exception&)
        {
            // A request the function could not handle still gets an answer.
            reply = Reply();
            reply.Error(-1, "服务器处理请求失败");
        }
    }
    // The wait runs on the reader thread, so later requests on this link queue behind it. It goes
    // in steps of 10 ms, rounded up: a delay of 25 sleeps three times.
    if (reply.delayMs > 0)
    {
        // A slow answer still ends when the link is dropped.
        for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10)
            SleepMs(10);
    }
    SendAnswer(r, reply);
}

bool Session::SendRaw(const std::string& bytes)
{
    // Held until the last byte is out, because answers and pushes come from different threads and
    // their packets would otherwise mix on the wire. The loop carries on after a partial write,
    // and MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    std::lock_guard<std::mutex> g(m_sendMutex);
    size_t sent = 0;
    while (sent < bytes.size())
    {
        ssize_t n = m_ssl ? SSL_write((SSL*)m_ssl, bytes.data() + sent, (int)(bytes.size() - sent))
                          : send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

bool Session::SendPacket(Header h, std::string body, bool mayEncipher)
{
    int dropAt = m_server.GetFaults().dropAtPacket;
    // m_packetsSent counts over the life of the link, across handshake answers, answers and
    // pushes. With dropAtPacket at 3, three packets go out and the attempt at a fourth drops the
    // link; 0 drops it before the first.
    if (dropAt >= 0 && m_packetsSent >= dropAt)
    {
        Drop();
        return false;
    }
    ++m_packetsSent;
    if (mayEncipher && !m_key.empty() && m_server.Encipher())
    {
        if (m_swCipher)
            XorCycle(body, m_key);
        else
            XorStd(body, 0, m_key);
        h.bodyFlags |= kBodyEnciphered;
    }
    return SendRaw(MakePacket(h, body));
}

// Turns a reply into packets and sends them in order. Each row becomes one packet, the list may be
// replaced by compressed pieces, and faults are applied last, at the point of sending. The faults
// are taken once at the start, so one setting covers the whole answer.
void Session::SendAnswer(const Request& r, Reply& reply)
{
    Faults f = m_server.TakeAnswerFaults(r.function == "9" || r.function == "8");
    if (f.garbage)
    {
        std::string junk = RandomHex(f.garbage).substr(0, f.garbage);
        SendRaw(junk);
        Drop();
        return;
    }
    // Build the answer's record packets (before any compression).
    std::vector<std::pair<Header, std::string>> packets;
    for (size_t i = 0; i < reply.rows.size(); ++i)
    {
        Header h;
        h.id = r.header.id;
        h.kind = r.header.kind;
        if (reply.compact)
            h.bodyFlags |= kBodyCompact;
        if (i + 1 == reply.rows.size())
            h.msgFlags |= kMsgLast;
        // In compact form the first row still goes out in full, and only the rows after it use the
        // shorter body.
        std::string body =
            (reply.compact && i > 0) ? reply.rows[i].CompactBody() : reply.rows[i].Body();
        if (body.size() + kHeaderSize > kMaxPacket)
        {
            // A row no packet can hold (the client refuses frames above
            // 4096 bytes): the answer says so instead of breaking the link.
            h.bodyFlags &= (uint8_t)~kBodyCompact;
            body = Items().Add(507, -1).Add(508, "应答数据超长").Body();
        }
        packets.emplace_back(h, body);
    }
    // A reply without rows still sends one packet with an empty body, so the request gets an end
    // marker under its own id.
    if (packets.empty())
    {
        Header h;
        h.id = r.header.id;
        h.kind = r.header.kind;
        h.msgFlags = kMsgLast | kMsgClosing;
        packets.emplace_back(h, std::string());
    }
    if (r.function == "9" || r.function == "8")
        for (auto& p : packets)
            p.first.msgFlags |= kMsgControl;

    if (reply.compressPiece > 0 || f.oversizedCompressed)
    {
        // Whole packets, headers included, are joined and compressed as one stream. The pieces are
        // cut by size alone, so a receiver has to collect them all before it can inflate them and
        // find the inner packets.
        std::string inner;
        for (auto& [h, body] : packets)
            inner += MakePacket(h, body);
        std::string zipped;
        if (f.oversizedCompressed)
            zipped = RandomHex(kMaxCompressedPieces); // 2x the limit, not inflatable
        else
        {
            uLongf len = compressBound(inner.size());
            zipped.resize(len);
            compress(reinterpret_cast<Bytef*>(zipped.data()), &len,
                     reinterpret_cast<const Bytef*>(inner.data()), inner.size());
            zipped.resize(len);
        }
        size_t piece = reply.compressPiece ? reply.compressPiece : 4000;
        piece = std::min(piece, kMaxPacket - kHeaderSize);
        packets.clear();
        for (size_t at = 0; at < zipped.size(); at += piece)
        {
            Header h;
            h.id = r.header.id;
            h.kind = r.header.kind;
            h.bodyFlags = kBodyCompressed;
            // With 2500 compressed bytes and pieces of 1000, the cuts are 1000, 1000 and 500; the
            // third, at 2000, reaches the end and carries both last marks.
            if (at + piece >= zipped.size())
            {
                h.bodyFlags |= kBodyLastPiece;
                h.msgFlags |= kMsgLast;
            }
            packets.emplace_back(h, zipped.substr(at, piece));
        }
    }

    int sent = 0;
    for (auto& [h, body] : packets)
    {
        // The count restarts with each answer, unlike dropAtPacket: 2 lets two packets of this
        // answer out and closes before the third.
        if (f.closeAfterPackets >= 0 && sent >= f.closeAfterPackets)
        {
            Drop();
            return;
        }
        // Handshake answers stay in the clear even when a key from an earlier handshake is in
        // place.
        bool mayEncipher = !(r.function == "9" || r.function == "8");
        if (f.truncate || f.badLength >= 0)
        {
            std::string b = body;
            Header hh = h;
            if (mayEncipher && !m_key.empty() && m_server.Encipher())
            {
                XorStd(b, 0, m_key);
                hh.bodyFlags |= kBodyEnciphered;
            }
            std::string bytes = MakePacket(hh, b);
            if (f.badLength >= 0)
            {
                // Overwrites the length field, low byte first, and leaves the body as it is: 5000
                // (0x1388) goes out as 0x88, 0x13. The rest of the answer is not sent, but the
                // link stays open.
                bytes[0] = char(f.badLength & 0xff);
                bytes[1] = char((f.badLength >> 8) & 0xff);
                SendRaw(bytes);
            }
            else
            {
                // The header promises the full length but half the bytes arrive before the link
                // closes, so the receiver is cut off in the middle of a packet.
                SendRaw(bytes.substr(0, bytes.size() / 2));
                Drop();
            }
            return;
        }
        if (!SendPacket(h, body, mayEncipher))
            return;
        ++sent;
    }
}

// Runs a thread that sends up to count pushes, waiting everyMs before each, the first included.
// make builds each push on that thread, so whatever it captures must outlive the subscription. The
// raw pointer stays valid because the owner in m_pushers is destroyed only after the thread is
// joined.
void Session::StartPushes(const std::string& subscriptionId, int count, int everyMs,
                          std::function<Items(int)> make, bool endByServer)
{
    auto p = std::make_unique<Pusher>();
    Pusher* raw = p.get();
    raw->thread = std::thread(
        [this, raw, subscriptionId, count, everyMs, make, endByServer]
        {
            for (int i = 0; i < count && !raw->cancel && !m_stop; ++i)
            {
                // Sleeping in 5 ms steps lets a cancel or a dropped link end the wait early; an
                // interval of 12 becomes 15.
                for (int waited = 0; waited < everyMs && !raw->cancel && !m_stop; waited += 5)
                    SleepMs(5);
                if (raw->cancel || m_stop)
                    return;
                Items items = make(i);
                items.Add(384, subscriptionId);
                Header h;
                h.id = m_pushId++;
                h.kind = kKindPush;
                if (!SendPacket(h, items.Body()))
                    return;
            }
            // After a full run the server closes the subscription itself, with a control packet
            // carrying function 14 and the subscription id. A cancelled run sends none.
            if (endByServer && !raw->cancel && !m_stop)
            {
                Header h;
                h.id = m_pushId++;
                h.kind = kKindPush;
                h.msgFlags = kMsgControl;
                SendPacket(h, Items().Add(35, 14).Add(384, subscriptionId).Body());
            }
        });
    std::unique_ptr<Pusher> old;
    {
        std::lock_guard<std::mutex> g(m_pushMutex);
        auto& slot = m_pushers[subscriptionId];
        old = std::move(slot);
        slot = std::move(p);
    }
    // An earlier pusher under the same id is replaced. It is joined after m_pushMutex is released,
    // so other users of the map do not wait for it.
    if (old)
    {
        old->cancel = true;
        if (old->thread.joinable())
            old->thread.join();
    }
}

// Takes the pusher out of the map under the lock and joins it outside. Once this returns, its
// thread has ended and sends nothing more; an unknown id does nothing.
void Session::CancelPushes(const std::string& subscriptionId)
{
    std::unique_ptr<Pusher> p;
    {
        std::lock_guard<std::mutex> g(m_pushMutex);
        auto it = m_pushers.find(subscriptionId);
        if (it == m_pushers.end())
            return;
        p = std::move(it->second);
        m_pushers.erase(it);
    }
    p->cancel = true;
    if (p->thread.joinable())
        p->thread.join();
}

void Session::AddCustomer(const std::string& number, const std::string& station)
{
    {
        // This lock is released before the server takes its own, so the two are not held together;
        // HasCustomer does the same.
        std::lock_guard<std::mutex> g(m_customerMutex);
        m_customers.insert(number);
    }
    if (!station.empty())
        m_server.RecordStationLogin(station, number);
}

bool Session::HasCustomer(const std::string& number, const std::string& station)
{
    {
        std::lock_guard<std::mutex> g(m_customerMutex);
        if (m_customers.count(number))
            return true;
    }
    // A customer not logged in on this link still counts when some link logged the same number in
    // from the same station. The server holds that record, so it outlives the session that made
    // it.
    return !station.empty() && m_server.StationLoggedIn(station, number);
}

// Sends one push without a subscription id of its own, on the calling thread. False means that the
// link has failed or was dropped by a fault.
bool Session::SendGlobalPush(const Items& items)
{
    Header h;
    h.id = m_pushId++;
    h.kind = kKindPush;
    return SendPacket(h, items.Body());
}
} // namespace sim
