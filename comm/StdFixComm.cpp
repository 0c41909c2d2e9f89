// The connection object: construction and destruction, settings, the server
// list, the built-in request, the current request, the pending list and the
// send path. Pooled requests: StdFixCommRequest.cpp. Connecting and the handshake: StdFixCommConnect.cpp; the
// receive thread: StdFixCommReceive.cpp; subscriptions and reconnection:
// StdFixCommSubscribe.cpp.
#include "comm/StdFixComm.h"

#include <algorithm>
#include <cstring>
#include <ctime>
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
} // namespace

// Set by the destruction of any connection: ends the process-wide renewal of
// server-ended subscriptions (StdFixCommSubscribe.cpp).
extern std::atomic<bool> g_resubscribeExit;
void StopAutoResubscribeThread();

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
    if (!g_opensslReady.load())
        g_opensslReady = OPENSSL_init_crypto(0, nullptr) == 1;
}

CStdFixComm::~CStdFixComm()
{
    g_resubscribeExit = true;
    ClearPendingSends();
    Stop(false);
    Close();
    if (m_stopAtDestruction && IsRunning())
        Stop(true);
    JoinReconnectThread();
    // The renewal thread may use this connection's lists: it ends (it is
    // told by the exit flag) and is joined before they go.
    StopAutoResubscribeThread();
    {
        CSyncLock::Scope lock(m_session->subscriptionLock);
        for (CFixCall* c : m_session->active)
            c->Release();
        m_session->active.clear();
    }
    {
        CSyncLock::Scope lock(m_session->resubscribeLock);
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
    delete m_sessionCipher;
    m_sessionCipher = nullptr;
}

void CStdFixComm::SetStation(const char* text)
{
    if (!text || !*text)
        return;
    m_ownStation = text;
    m_session->station = text;
}

CString CStdFixComm::GetStation()
{
    return CString(m_session->station.empty() ? m_ownStation : m_session->station);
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

bool CStdFixComm::CheckServerKey(const char* modulusHex, const char* exponentHex)
{
    m_serverFingerprint = ServerKeyFingerprint(modulusHex, exponentHex);
    if (!m_expectedFingerprint.empty() &&
        AsciiCompareNoCase(m_expectedFingerprint.c_str(), m_serverFingerprint.c_str()) != 0)
        return false;
    if (m_keyCheck && !m_keyCheck(this, m_serverFingerprint.c_str(), m_keyCheckUser))
        return false;
    return true;
}

// --- server list ---

void CStdFixComm::AddServer(const char* text)
{
    if (!text)
        return;
    size_t len = strlen(text);
    for (auto& s : m_session->servers)
        if (s.size() == len && AsciiCompareNoCase(s.c_str(), text) == 0)
            return;
    m_session->servers.push_back(text);
}

void CStdFixComm::SelectServer(const char* text)
{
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
    m_session->servers.clear();
    m_session->nextServer = 0;
    return true;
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
    char topic[32];
    snprintf(topic, sizeof topic, "id=%d", (int)GetFixPacketId(packet));
    TraceLog(result < 1 ? "SndFail" : "SendReq", topic, packet + 12, length - 12);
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
