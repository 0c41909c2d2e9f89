// The connection object: construction and destruction, settings, the server
// list, the built-in request, the current request, the pending list and the
// send path. Pooled requests: StdFixCommRequest.cpp. Connecting and the handshake: StdFixCommConnect.cpp; the
// receive thread: StdFixCommReceive.cpp; subscriptions and reconnection:
// StdFixCommSubscribe.cpp.
#include "comm/StdFixComm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "comm/Diagnostics.h"
#include "comm/FixCall.h"
#include "comm/SymmetricAlgorithm.h"
#include "platform/core/File.h"
#include "platform/core/Thread.h"

namespace OrloComm
{
namespace
{
std::atomic<bool> g_opensslReady{false};

// Threads abandoned inside a callback at a connection's destruction. Their
// handles are closed (which joins an ended thread) once they have ended, at
// the next connection's making or destruction and at the process's end, so
// no thread of the library runs on unseen into the exit.
class AbandonedThreads
{
public:
    void Add(HANDLE thread)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_threads.push_back(thread);
    }
    void Reap()
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (size_t i = m_threads.size(); i-- > 0;)
            if (WaitForSingleObject(m_threads[i], 0) == WAIT_OBJECT_0)
            {
                CloseHandle(m_threads[i]);
                m_threads.erase(m_threads.begin() + (long)i);
            }
    }
    ~AbandonedThreads()
    {
        // One that still hangs after the bound runs on detached.
        for (HANDLE thread : m_threads)
        {
            WaitForSingleObject(thread, CStdFixComm::kThreadStopMs);
            CloseHandle(thread);
        }
    }

private:
    std::mutex m_lock;
    std::vector<HANDLE> m_threads;
};

AbandonedThreads& Abandoned()
{
    static AbandonedThreads threads;
    return threads;
}
} // namespace

// Ends the process-wide renewal of server-ended subscriptions when it
// serves this connection; its handle to wait on, or null
// (StdFixCommSubscribe.cpp).
HANDLE StopAutoResubscribeThreadOf(CStdFixComm* comm);

CSyncLock& CStdFixComm::ConnectLock()
{
    static CSyncLock lock;
    return lock;
}

CSyncLock& CStdFixComm::RsaLock()
{
    static CSyncLock lock;
    return lock;
}

CStdFixComm::CStdFixComm()
{
    char path[MAX_PATH + 1] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    const char* slash = strrchr(path, '/');
    const char* back = strrchr(path, '\\');
    const char* last = std::max(slash ? slash : path - 1, back ? back : path - 1);
    m_programName = last + 1;
    m_session = new CFixSessionState;
    Abandoned().Reap();
    if (!g_opensslReady.load())
        g_opensslReady = OPENSSL_init_crypto(0, nullptr) == 1;
}

void CStdFixComm::operator delete(CStdFixComm* comm, std::destroying_delete_t)
{
    comm->EndThreadsForDestruction();
    // The whole object's storage, wherever this part lies in it.
    void* storage = dynamic_cast<void*>(comm);
    comm->~CStdFixComm(); // virtual: the derived destructors run first
    ::operator delete(storage);
}

void CStdFixComm::EndThreadsForDestruction()
{
    if (m_threadsEnded)
        return;
    m_threadsEnded = true;
    // The renewal thread is told first, so that it starts no renewal on a
    // connection going away.
    HANDLE renewal = StopAutoResubscribeThreadOf(this);
    ClearPendingSends();
    Stop(false);
    Close();
    // A thread left inside a callback returns without touching this object;
    // its handle waits among the abandoned ones until it has ended.
    if (m_stopAtDestruction && IsRunning() &&
        !WaitOrAbandon(kReceiveThread,
                       [this](DWORD ms)
                       {
                           try
                           {
                               return Wait(ms);
                           }
                           catch (...)
                           {
                               return true; // no thread to wait for
                           }
                       }))
        if (HANDLE receive = ReleaseHandle())
            Abandoned().Add(receive);
    auto finish = [this](ThreadKind kind, HANDLE thread)
    {
        if (WaitOrAbandon(kind, [thread](DWORD ms)
                          { return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0; }))
            CloseHandle(thread);
        else
            Abandoned().Add(thread);
    };
    if (HANDLE reconnect = m_reconnectThread.exchange(nullptr))
        finish(kReconnectThread, reconnect);
    if (renewal)
        finish(kRenewalThread, renewal);
    Abandoned().Reap();
}

CStdFixComm::~CStdFixComm()
{
    EndThreadsForDestruction();
    {
        CSyncLock::Scope lock(m_session->subscriptionLock);
        for (CFixCall* c : m_session->active)
            c->Release();
        m_session->active.clear();
    }
    {
        CSyncLock::Scope lock(m_session->resubscribeListLock);
        for (CFixCall* c : m_session->resubscribe)
            c->Release();
        m_session->resubscribe.clear();
    }
    {
        CSyncLock::Scope lock(m_pendingLock);
        for (CFixCall* c : m_session->pending)
            c->Release();
        m_session->pending.clear();
    }
    if (m_session->current)
    {
        m_session->current->Release();
        m_session->current = nullptr;
    }
    delete m_session;
    m_session = nullptr;
    if (m_dispatched)
    {
        m_dispatched->Release();
        m_dispatched = nullptr;
    }
    if (m_partial)
    {
        m_partial->Release();
        m_partial = nullptr;
    }
    DropQueuedPushes();
    std::lock_guard<std::mutex> cipher(m_cipherLock);
    m_sessionCipher.reset();
}

bool CStdFixComm::RunCallback(ThreadLife& life, ThreadKind kind, FIXPUSHCALLBACK callback,
                              LONG pushId, LONG flag)
{
    {
        std::lock_guard<std::mutex> g(life.lock);
        ++life.inCallback[kind];
    }
    callback(this, pushId, flag);
    std::lock_guard<std::mutex> g(life.lock);
    --life.inCallback[kind];
    return !life.abandoned;
}

bool CStdFixComm::WaitOrAbandon(ThreadKind kind, const std::function<bool(DWORD)>& waitEnd)
{
    static const char* const names[] = {"接收线程", "重连线程", "自动订阅线程"};
    for (;;)
    {
        if (waitEnd(kThreadStopMs))
            return true;
        {
            std::lock_guard<std::mutex> g(m_life->lock);
            if (m_life->inCallback[kind] > 0)
            {
                // Every thread of this connection that comes back from a
                // callback from now on returns at once.
                m_life->abandoned = true;
                char text[128];
                snprintf(text, sizeof text, "%s在回调中未能按时结束,留其自行结束(Ptr=%lu).",
                         names[kind], (unsigned long)(uintptr_t)this);
                TraceLogWrite("Message", "", text, (int)strlen(text));
                return false;
            }
        }
        // Outside a callback every wait of the thread is bounded and the link
        // is closed: it is on its way out.
        char text[128];
        snprintf(text, sizeof text, "等待%s结束(Ptr=%lu).", names[kind],
                 (unsigned long)(uintptr_t)this);
        TraceLogWrite("Message", "", text, (int)strlen(text));
    }
}

bool CStdFixComm::StopReceiveThread(DWORD milliseconds)
{
    Stop(false);
    if (!IsRunning())
        return true;
    if (!Wait(milliseconds))
    {
        char text[128];
        snprintf(text, sizeof text, "接收线程未能在%u毫秒内结束(Ptr=%lu).", (unsigned)milliseconds,
                 (unsigned long)(uintptr_t)this);
        TraceLogWrite("Message", "", text, (int)strlen(text));
        return false;
    }
    Stop(true); // ended: joins at once and forgets the handle
    return true;
}

std::shared_ptr<CSymmetricAlgorithm> CStdFixComm::GetSessionCipher()
{
    std::lock_guard<std::mutex> g(m_cipherLock);
    return m_sessionCipher;
}

void CStdFixComm::InstallSessionCipher(std::shared_ptr<CSymmetricAlgorithm> cipher,
                                       bool encryptOutgoing)
{
    std::shared_ptr<CSymmetricAlgorithm> old;
    {
        CSyncLock::Scope send(m_sendLock);
        SetEncryptOutgoing(false);
        SetCipher(cipher.get());
        if (cipher && encryptOutgoing)
            SetEncryptOutgoing(true);
        std::lock_guard<std::mutex> g(m_cipherLock);
        old.swap(m_sessionCipher);
        m_sessionCipher = std::move(cipher);
    }
    // The old cipher goes here, or with the receive thread's share of it.
}

void CStdFixComm::OnAnswerTimedOut()
{
    // Any packet received sets the count back to 0 (the receive thread).
    if (++m_silentTimeouts < kSilentTimeoutsForBreak)
        return;
    m_silentTimeouts = 0;
    if (m_socket == INVALID_SOCKET || IsStopRequested())
        return;
    char text[128];
    snprintf(text, sizeof text, "服务器连续%d次应答超时,视为连接中断(Ptr=%lu).",
             kSilentTimeoutsForBreak, (unsigned long)(uintptr_t)this);
    TraceLogWrite("Message", "", text, (int)strlen(text));
    // The receive thread finds the socket gone and reconnects as after any
    // break.
    CloseSocket();
}

void CStdFixComm::OnAnswerOverdue(DWORD sentTick)
{
    const DWORD limit = m_answerSilenceMs.load();
    const DWORD now = GetTickCount();
    if (limit == 0 || now - sentTick < limit)
        return;
    // An answer to any request after this one was sent: the server serves,
    // only this request is slow. (One in the same millisecond as the send
    // answered an earlier request.)
    if ((LONG)(m_session->lastAnswerTick.load() - sentTick) > 0)
        return;
    if (m_socket == INVALID_SOCKET || IsStopRequested() || !m_authenticated)
        return;
    char text[128];
    snprintf(text, sizeof text, "服务器%lu毫秒没有应答,视为连接中断(Ptr=%lu).", (unsigned long)limit,
             (unsigned long)(uintptr_t)this);
    TraceLogWrite("Message", "", text, (int)strlen(text));
    CloseSocket();
}

void CStdFixComm::SetStation(const char* text)
{
    if (!text || !*text)
        return;
    CSyncLock::Scope lock(m_textLock);
    m_ownStation = text;
    m_session->station = text;
}

CString CStdFixComm::GetStation()
{
    CSyncLock::Scope lock(m_textLock);
    return CString(m_session->station.empty() ? m_ownStation : m_session->station);
}

void CStdFixComm::SetOwnStation(const std::string& text, bool alsoSession)
{
    CSyncLock::Scope lock(m_textLock);
    m_ownStation = text;
    if (alsoSession)
        m_session->station = text;
}

std::string CStdFixComm::OwnStation() const
{
    CSyncLock::Scope lock(m_textLock);
    return m_ownStation;
}

std::string CStdFixComm::SessionStation() const
{
    CSyncLock::Scope lock(m_textLock);
    return m_session->station;
}

void CStdFixComm::SetSessionStation(const std::string& text)
{
    CSyncLock::Scope lock(m_textLock);
    m_session->station = text;
}

void CStdFixComm::SetCommUser(const char* user, const char* password)
{
    m_commUser = user ? user : "";
    m_commPassword = password ? password : "";
}

void CStdFixComm::SetDefaultCommUser(const char* user, const char* password)
{
    m_defaultUser = user ? user : "";
    m_defaultPassword = password ? password : "";
}

void CStdFixComm::SetClientCertificate(const char* file, const char* password)
{
    m_clientCertificate = file ? file : "";
    m_session->tlsKeyPassword = password ? password : "";
}

bool CStdFixComm::SetEncryptMode(LONG mode)
{
    m_session->encryptionMode = mode;
    if (mode == 3)
    {
        m_tlsOn = 1;
        m_cipherList = "RC4-MD5";
    }
    else
        m_tlsOn = 0;
    return true;
}

void CStdFixComm::SetExpectedServerKey(const char* fingerprint)
{
    m_expectedFingerprint = fingerprint ? fingerprint : "";
}

void CStdFixComm::SetServerKeyCheck(SERVERKEYCHECK check, void* user)
{
    m_keyCheck = check;
    m_keyCheckUser = user;
}

std::string CStdFixComm::ServerKeyFingerprint(const char* modulusHex, const char* exponentHex)
{
    std::string text =
        std::string(modulusHex ? modulusHex : "") + ":" + (exponentHex ? exponentHex : "");
    for (char& c : text)
        if (c >= 'A' && c <= 'F')
            c = char(c - 'A' + 'a');
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
    std::string hex = BytesToHex(digest, (int)n);
    for (char& c : hex)
        if (c >= 'A' && c <= 'F')
            c = char(c - 'A' + 'a');
    return hex;
}

namespace
{
// The connection whose re-authentication runs on this thread, if any.
thread_local const CStdFixComm* t_reauthenticating = nullptr;
} // namespace

void CStdFixComm::SetReauthenticatingThread(const CStdFixComm* comm)
{
    t_reauthenticating = comm;
}

bool CStdFixComm::CheckServerKey(const char* modulusHex, const char* exponentHex, bool& abandoned)
{
    abandoned = false;
    const std::string fingerprint = ServerKeyFingerprint(modulusHex, exponentHex);
    {
        CSyncLock::Scope lock(m_textLock);
        m_serverFingerprint = fingerprint;
    }
    if (!m_expectedFingerprint.empty() &&
        AsciiCompareNoCase(m_expectedFingerprint.c_str(), fingerprint.c_str()) != 0)
        return false;
    if (!m_keyCheck)
        return true;
    if (t_reauthenticating != this)
        return m_keyCheck(this, fingerprint.c_str(), m_keyCheckUser);
    // The thread's own share: it outlives the object should the destructor
    // leave this thread inside the callback.
    const std::shared_ptr<ThreadLife> life = m_life;
    {
        std::lock_guard<std::mutex> g(life->lock);
        ++life->inCallback[kReconnectThread];
    }
    const bool trusted = m_keyCheck(this, fingerprint.c_str(), m_keyCheckUser);
    std::lock_guard<std::mutex> g(life->lock);
    --life->inCallback[kReconnectThread];
    abandoned = life->abandoned;
    return trusted && !abandoned;
}

std::string CStdFixComm::GetServerKeyFingerprint() const
{
    CSyncLock::Scope lock(m_textLock);
    return m_serverFingerprint;
}

// --- server list ---

void CStdFixComm::AddServer(const char* text)
{
    if (!text)
        return;
    CSyncLock::Scope lock(m_textLock);
    size_t len = strlen(text);
    for (auto& s : m_session->servers)
        if (s.size() == len && AsciiCompareNoCase(s.c_str(), text) == 0)
            return;
    m_session->servers.push_back(text);
}

void CStdFixComm::SelectServer(const char* text)
{
    CSyncLock::Scope lock(m_textLock);
    if (text && *text)
    {
        m_serverText = text;
        m_connectionText = text;
        AddServer(text);
        m_session->nextServer = (LONG)m_session->servers.size();
        return;
    }
    LONG size = (LONG)m_session->servers.size();
    if (m_session->nextServer < 0 || m_session->nextServer >= size)
        m_session->nextServer = 0;
    if (size > 0)
    {
        m_serverText = m_session->servers[(size_t)m_session->nextServer];
        ++m_session->nextServer;
    }
}

bool CStdFixComm::ClearServers()
{
    CSyncLock::Scope lock(m_textLock);
    m_session->servers.clear();
    m_session->nextServer = 0;
    return true;
}

std::vector<std::string> CStdFixComm::GetServers() const
{
    CSyncLock::Scope lock(m_textLock);
    return m_session->servers;
}

std::string CStdFixComm::GetCurrentServer() const
{
    CSyncLock::Scope lock(m_textLock);
    return m_serverText;
}

// --- request factories (NewRequest and FillRequest: StdFixCommRequest.cpp) ---

void CStdFixComm::BeginRequest(LONG function)
{
    SetErrorInfo("", GetLastErrorCode());
    char text[16];
    snprintf(text, sizeof text, "%d", (int)function);
    BeginRequest((const char*)text);
}

void CStdFixComm::BeginRequest(const char* function)
{
    if (m_session->current)
    {
        m_session->current->Release();
        m_session->current = nullptr;
    }
    m_packetKind = 0;
    CFixCall* call = m_session->requestPool.Get();
    if (!call)
        return;
    FillRequest(call);
    m_session->current = call;
    call->SetFunction(function ? function : "");
}

// --- the current request ---

bool CStdFixComm::SetLong(LONG tag, LONG value)
{
    return m_session->current && m_session->current->SetLong(tag, value);
}

bool CStdFixComm::SetString(LONG tag, const char* text)
{
    return m_session->current && m_session->current->SetString(tag, text ? text : "");
}

bool CStdFixComm::Execute(CFixCall* request)
{
    if (!request || request == reinterpret_cast<CFixCall*>(-1))
        request = m_session->current;
    if (!request)
        return false;
    request->SetPacketKind(m_packetKind);
    return request->SendAndGetNext();
}

LONG CStdFixComm::GetRecordCount()
{
    return m_session->current ? m_session->current->GetRecordCount() : 0;
}

CString CStdFixComm::GetString(LONG tag, int record)
{
    return m_session->current ? m_session->current->GetString(tag, record) : CString();
}

LONG CStdFixComm::GetLong(LONG tag, int record)
{
    return m_session->current ? m_session->current->GetLong(tag, record) : 0;
}

CString CStdFixComm::GetLastErrorText()
{
    if (CFixCall* c = m_session->current)
    {
        CString msg = c->GetString(508);
        if (!msg.IsEmpty())
            return msg;
        CString err = c->GetErrorText();
        if (!err.IsEmpty())
            return err;
    }
    return CString(GetLastErrorTextOfSocket());
}

// --- pending list and send path ---

LONG CStdFixComm::NextPacketId()
{
    return ++m_packetId;
}

BOOL CStdFixComm::AddPending(CFixCall* request)
{
    CSyncLock::Scope lock(m_pendingLock);
    request->AddRef();
    m_session->pending.push_back(request);
    return TRUE;
}

BOOL CStdFixComm::RemovePending(CFixCall* request)
{
    CFixCall* found = nullptr;
    {
        CSyncLock::Scope lock(m_pendingLock);
        auto& list = m_session->pending;
        auto it = std::find(list.begin(), list.end(), request);
        if (it == list.end())
            return FALSE;
        found = *it;
        list.erase(it);
    }
    found->Release();
    return TRUE;
}

CFixCall* CStdFixComm::FindPending(LONG packetId, bool remove)
{
    CSyncLock::Scope lock(m_pendingLock);
    auto& list = m_session->pending;
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        CFixCall* c = *it;
        if (c->GetPacketId() != packetId)
            continue;
        if (remove)
            list.erase(it); // the list's reference passes to the caller
        else
            c->AddRef(); // a reference of the caller's own, so a close cannot free it
        return c;
    }
    return nullptr;
}

LONG CStdFixComm::GetPendingCount()
{
    CSyncLock::Scope lock(m_pendingLock);
    return (LONG)m_session->pending.size();
}

LONG CStdFixComm::SendReq(char* packet, int length, BOOL mayBeforeAuth)
{
    if (!m_session->handshakeDone.load() && !mayBeforeAuth)
        return -1;
    if (!packet || length < 1 || length > kBufferSize)
        return -1;
    CIOBuffer* buffer = Allocate();
    if (!buffer)
        return -1;
    LONG result;
    try
    {
        buffer->AddData(packet, length);
        m_session->lastSendTick = GetTickCount();
        result = Write(buffer);
    }
    catch (...)
    {
        result = -1;
    }
    buffer->Release();
    packet[length] = 0;
    if (IsTraceOn())
    {
        // Formatted only while tracing is on: a request's cost otherwise.
        char topic[32];
        snprintf(topic, sizeof topic, "id=%d", (int)GetFixPacketId(packet));
        TraceLog(result < 1 ? "SndFail" : "SendReq", topic, packet + 12, length - 12);
    }
    return result;
}

void CStdFixComm::ClearPendingSends()
{
    ClearQueues();
}

// --- utilities ---

void SplitFields(const char* text, char separator, std::vector<std::string>& out, int length)
{
    if (!text)
        return;
    size_t n = length < 0 ? strlen(text) : (size_t)length;
    std::string field;
    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] == 0)
            return; // a zero byte ends the split; the field in progress is dropped
        if (text[i] == separator)
        {
            out.push_back(field);
            field.clear();
        }
        else
            field += text[i];
    }
    if (!field.empty())
        out.push_back(field);
}

int DaysBetween(LONG a, LONG b, LONG* days)
{
    auto midnight = [](LONG date, time_t* out)
    {
        int y = date / 10000, m = (date / 100) % 100, d = date % 100;
        if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31)
            return false;
        tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_isdst = -1;
        time_t v = mktime(&t);
        // mktime normalises 31 February into March: such a date is invalid.
        if (v == (time_t)-1 || t.tm_mday != d || t.tm_mon != m - 1)
            return false;
        *out = v;
        return true;
    };
    time_t ta, tb;
    if (!midnight(a, &ta) || !midnight(b, &tb))
        return 0;
    // Local midnights may be 23 or 25 hours apart across a clock change;
    // rounding keeps whole days.
    double diff = difftime(ta, tb) / 86400.0;
    *days = (LONG)(diff >= 0 ? diff + 0.5 : diff - 0.5);
    return 1;
}

bool FormatString(std::string& out, const char* format, ...)
{
    out.clear();
    if (!format)
        return false;
    std::string text(2048, '\0');
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    if (n < 0)
        return false;
    if ((size_t)n > text.size())
    {
        text.assign((size_t)n, '\0');
        va_start(args, format);
        n = vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        if (n < 0)
            return false;
    }
    text.resize((size_t)n);
    out = std::move(text);
    return true;
}

std::string BytesToHex(const BYTE* bytes, int count)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
} // namespace OrloComm
