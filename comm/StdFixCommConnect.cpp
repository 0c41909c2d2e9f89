// Connecting, the RSA1024 handshake and closing.
#include <cstdio>
#include <cstring>
#include <openssl/evp.h>

#include "comm/CryptoRegistry.h"
#include "comm/Diagnostics.h"
#include "comm/FixCall.h"
#include "comm/QoException.h"
#include "comm/RsaPublicKey.h"
#include "comm/StdFixComm.h"
#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
namespace
{
// Connection texts longer than this do not fit the parser's work area.
constexpr size_t kMaxConnectionText = 239;
constexpr size_t kMaxHandshakeRecord = 1023;

enum : LONG
{
    kErrServerKey = -2013,  // the server's public key is refused or unusable
    kErrNoAnswer = -2014,   // the server did not answer the handshake in time
    kErrLinkClosed = -2015, // the link closed during the handshake
    kErrRefused = -2016,    // refused by the server (its text is tag 241), or failed
};

void Trace(const char* prefix, const char* host, LONG port, const void* self)
{
    char text[256];
    snprintf(text, sizeof text, "%s(%s@%d)(ThrId=%u)(Ptr=%lu).", prefix, host, (int)port,
             (unsigned)GetCurrentThreadId(), (unsigned long)(uintptr_t)self);
    TraceLogWrite("Message", "", text, (int)strlen(text));
}

std::string Md5HexUpper(const std::string& text)
{
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    return BytesToHex(digest, 16);
}

std::string FormatStation(DWORD addr)
{
    char text[32];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (unsigned)(addr >> 24) & 255,
             (unsigned)(addr >> 16) & 255, (unsigned)(addr >> 8) & 255, (unsigned)addr & 255);
    return text;
}

// An answer is accepted only with a 507 or a 240 and neither below 1.
bool Refused(CFixCall* call)
{
    const bool has507 = call->HasField(507) != FALSE, has240 = call->HasField(240) != FALSE;
    return (!has507 && !has240) || (has507 && call->GetLong(507) < 1) ||
           (has240 && call->GetLong(240) < 1);
}

// The refusal's text: the server's tag 241, or what was wrong with the answer.
CString RefusalText(CFixCall* call)
{
    CString text = call->GetString(241);
    if (text.IsEmpty())
        text = (call->HasField(507) || call->HasField(240)) ? "服务器拒绝通信认证!"
                                                            : "通信认证应答无效!";
    return text;
}
} // namespace

bool CStdFixComm::ParseAddress()
{
    std::string text = GetCurrentServer();
    if (text.empty())
        return false;
    if (text.size() > kMaxConnectionText)
    {
        SetErrorInfo("非法连接字符串!", -2003);
        return false;
    }
    AsciiUpper(text.data());
    for (char& c : text)
        if (c == '@')
            c = ',';
    int protocol;
    size_t cut = text.find("/TCP");
    if (cut != std::string::npos)
        protocol = kProtocolTcp;
    else if ((cut = text.find("/SPX")) != std::string::npos)
        protocol = kProtocolSpx;
    else
    {
        SetErrorInfo("非法连接字符串!", -2003);
        return false;
    }
    text.resize(cut);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ',')
        {
            if (i > start)
                parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::string host = parts.empty() ? "127.0.0.1" : parts[0];
    LONG port = parts.size() > 1 ? (LONG)atoi(parts[1].c_str()) : 0;
    if (host.size() > kMaxHost)
    {
        SetErrorInfo("非法连接字符串!", -2003);
        return false;
    }
    SetAddress(host.c_str(), port, protocol);
    return true;
}

bool CStdFixComm::Connect(const char* connection, const char*)
{
    SetErrorInfo("", 1);
    // Stop the receive thread before the socket goes, so that it does not
    // take the closing for a broken link and reconnect.
    Stop(false);
    CloseSocket();
    // A caller still reading the closed socket lets go at once (its read
    // ends on the shut-down socket); none may read while the new one opens.
    if (!StopReceiveThread(kThreadStopMs) || !JoinReconnectThread(kThreadStopMs) ||
        !WaitForCallerReaderGone(kThreadStopMs))
    {
        // A thread of the last link is still inside a callback: a second
        // reader on the same object would read the new link's packets.
        SetErrorInfo("上次连接的线程尚未结束,请稍后再连接!", -2001);
        return false;
    }

    ClearServers();
    // An empty text selects nothing: the current server is forgotten, or
    // the last connection's server would be taken again.
    {
        CSyncLock::Scope lock(m_textLock);
        m_serverText.clear();
    }
    SelectServer(connection ? connection : "");
    if (!ParseAddress())
    {
        Trace("客户端与服务器连接时地址解析失败", GetHost().c_str(), m_port, this);
        return false;
    }
    SetNonBlocking();
    const std::string host = GetHost();
    Trace("客户端开始与服务器连接", host.c_str(), m_port, this);
    bool opened;
    {
        CSyncLock::Scope lock(ConnectLock());
        m_lastReconnect = ProcessClockMs();
        opened = OpenSocket(host.c_str(), m_port, m_protocol);
    }
    if (!opened)
    {
        Trace("客户端与服务器连接失败", host.c_str(), m_port, this);
        return false;
    }
    if (m_tlsOn && !InitSsl())
    {
        // The set-up's text stays the last error.
        std::string text = GetLastErrorTextOfSocket();
        LONG code = GetLastErrorCode();
        CloseSocket();
        FreeTlsContext();
        SetErrorInfo(text.c_str(), code);
        Trace("客户端与服务器连接时初始化SSL失败", host.c_str(), m_port, this);
        return false;
    }
    m_socketOpened = 1;
    {
        CSyncLock::Scope lock(m_textLock);
        m_connectionText = connection ? connection : "";
    }
    DWORD local = 0;
    if (NetLocalAddress(m_socket, &local))
        SetOwnStation(FormatStation(local), true);
    SetBlocking();
    BYTE autoReconnect = m_autoReconnect.exchange(0);
    if (IsBroken())
    {
        Trace("客户端与服务器异常连接中断", host.c_str(), m_port, this);
        m_autoReconnect = autoReconnect;
        return false;
    }
    try
    {
        Start();
    }
    catch (const CQoException&)
    {
        CloseSocket();
        SetErrorInfo("无法启动接收线程!", -2001);
        m_autoReconnect = autoReconnect;
        return false;
    }
    Trace("客户端与服务器成功连接", host.c_str(), m_port, this);
    m_silentTimeouts = 0;
    m_handshakeInProgress = 1;
    m_authenticated = 0;
    if (Authenticate())
    {
        m_autoReconnect = autoReconnect;
        Trace("客户端与服务器通信认证完成", host.c_str(), m_port, this);
        m_authenticated = 1;
        m_handshakeInProgress = 0;
        return true;
    }
    // Close keeps the refusal's text as the last error.
    std::string text = GetLastErrorTextOfSocket();
    LONG code = GetLastErrorCode();
    Close();
    SetErrorInfo(text.c_str(), code);
    Trace("客户端与服务器认证失败", host.c_str(), m_port, this);
    m_handshakeInProgress = 0;
    m_autoReconnect = autoReconnect;
    return false;
}

bool CStdFixComm::Authenticate()
{
    if (m_tlsOn)
        return SslLogin();
    if (m_session->encryptionMode == 2)
        return SecureSessionHandshake();
    if (!m_clientCertificate.empty())
        return CertificateHandshake();
    return HandshakeRsa1024();
}

bool CStdFixComm::FailUnanswered(CFixCall* call)
{
    switch (call->GetErrorCode())
    {
    case FIXCALL_TIMEOUT:
        SetErrorInfo("通信认证超时,服务器没有应答!", kErrNoAnswer);
        break;
    case FIXCALL_SEND_FAILED:
    case FIXCALL_NOT_SENDABLE:
    case FIXCALL_INTERRUPTED:
        SetErrorInfo("通信认证时连接中断!", kErrLinkClosed);
        break;
    default:
    {
        CString text = call->GetErrorText();
        SetErrorInfo(text.IsEmpty() ? "通信认证失败,服务器没有应答数据!" : (const char*)text,
                     kErrRefused);
        break;
    }
    }
    return false;
}

bool CStdFixComm::HandshakeRsa1024()
{
    m_session->handshakeDone = 0;

    // First exchange: the server's public key and a challenge. The key is
    // checked before the handshake lock is taken: a check callback that
    // takes its time (it may ask the user) holds no lock of the link, and
    // the destructor can leave a re-authentication thread inside it.
    CRsaPublicKey serverKey;
    std::string challenge;
    CString modulus, exponent;
    {
        CFixCall* call = NewRequest();
        if (!call)
        {
            SetErrorInfo("没有可用的请求对象!", kErrRefused);
            return false;
        }
        call->SetFunction(9);
        call->SetString(235, "RSA1024");
        call->SetString(230, m_headerField1.c_str());
        call->SetHandshakeFlag(TRUE);
        call->SetMaySendBeforeAuth(TRUE);
        if (!call->SendAndGetNext())
        {
            FailUnanswered(call);
            call->Release();
            return false;
        }
        if (Refused(call))
        {
            SetErrorInfo(RefusalText(call), kErrRefused);
            call->Release();
            return false;
        }
        modulus = call->GetString(242);
        exponent = call->GetString(243);
        challenge = (const char*)call->GetString(389);
        call->Release();
    }
    bool abandoned = false;
    const bool trusted = CheckServerKey(modulus, exponent, abandoned);
    if (abandoned)
        return false; // the connection is gone: nothing of it may be touched
    if (!trusted)
    {
        SetErrorInfo("服务器公钥校验失败!", kErrServerKey);
        return false;
    }
    if (!serverKey.SetPublicKey(modulus, exponent))
    {
        SetErrorInfo("服务器公钥无效!", kErrServerKey);
        return false;
    }

    CSyncLock::Scope handshake(m_session->handshakeLock);

    // A fresh session cipher and key. The receive side switches to it now;
    // the cipher it replaces lives on while the receive thread still
    // deciphers a packet with it.
    std::shared_ptr<CSymmetricAlgorithm> cipher(GetCryptoRegistry().CreateSymmetric("Std"));
    if (!cipher || !cipher->GenerateKey())
    {
        // Without a cipher the session would go out in the clear.
        SetErrorInfo("创建会话密钥失败!", kErrRefused);
        return false;
    }
    std::string cipherId = cipher->GetId();
    std::string key = cipher->GetKeyText();
    InstallSessionCipher(cipher, false);

    bool noUser = m_commUser.empty();
    std::string record = (noUser ? m_defaultUser : m_commUser) + "," +
                         (noUser ? m_defaultPassword : m_commPassword) + "," + key + ",0," +
                         cipherId + "," + m_cipherName + "," + m_programName + "," + m_version +
                         "," + m_programName + ",";
    if (record.size() > kMaxHandshakeRecord)
    {
        OPENSSL_cleanse(record.data(), record.size());
        SetErrorInfo("认证数据过长!", kErrRefused);
        return false;
    }
    char cipherText[2048] = {};
    int hexLength;
    {
        CSyncLock::Scope rsa(RsaLock());
        hexLength = serverKey.PublicEncrypt(record.c_str(), cipherText, sizeof cipherText);
    }
    // The record carries the password: no copy of it stays behind.
    OPENSSL_cleanse(record.data(), record.size());
    if (hexLength <= 0 || cipherText[0] == 0)
    {
        // A key that cannot carry the record (too short, or refused): sending
        // an empty record would only wait for the server's refusal.
        SetErrorInfo("认证数据加密失败!", kErrServerKey);
        return false;
    }

    // Second exchange: the enciphered record and the challenge's digest.
    {
        CFixCall* call = NewRequest();
        if (!call)
        {
            SetErrorInfo("没有可用的请求对象!", kErrRefused);
            return false;
        }
        call->SetFunction(8);
        call->SetString(245, cipherText);
        if (!challenge.empty())
            call->SetString(390, Md5HexUpper(challenge + challenge).c_str());
        call->SetHandshakeFlag(TRUE);
        call->SetMaySendBeforeAuth(TRUE);
        bool ok = call->SendAndGetNext();
        if (ok)
        {
            if (Refused(call))
            {
                SetErrorInfo(RefusalText(call), kErrRefused);
                call->Release();
                return false;
            }
            m_session->sessionText = (const char*)call->GetString(203);
            if (call->HasField(212))
                SetSessionStation((const char*)call->GetString(212));
        }
        else
            FailUnanswered(call);
        call->Release();
        {
            CSyncLock::Scope lock(m_textLock);
            if (m_session->station.empty())
                m_session->station = m_ownStation;
        }
        if (!ok)
            return false;
    }

    if (!key.empty())
    {
        SetSessionKeyText(key);
        InstallSessionCipher(cipher, true);
    }
    m_session->handshakeDone = 1;
    return true;
}

bool CStdFixComm::Close()
{
    const std::string host = GetHost();
    if (!host.empty() && m_port > 0 && m_socket != INVALID_SOCKET)
    {
        char text[256];
        snprintf(text, sizeof text,
                 "关闭客户端与服务器连接(%s@%d)(ThrId=%u)(Ptr=%lu)(socket=%d)(status=%s).",
                 host.c_str(), (int)m_port, (unsigned)GetCurrentThreadId(),
                 (unsigned long)(uintptr_t)this, (int)m_socket, m_session->receiveStep.load());
        TraceLogWrite("Message", "", text, (int)strlen(text));
    }
    const DWORD start = GetTickCount();
    BYTE autoReconnect = m_autoReconnect.exchange(0);
    Stop(false);
    if (IsRunning())
    {
        // Closing the socket ends the thread's blocked read.
        CloseSocket();
        bool ended = false;
        for (DWORD waited = 0; waited < kThreadStopMs; waited += 10)
        {
            if ((ended = m_session->receiveStopped.load() || !IsRunning()))
                break;
            Sleep(10);
        }
        // A thread is never killed. One that has ended is joined; one that
        // has not (a push callback that hangs) keeps its stop flag and ends
        // when it comes back to it: Close does not wait for it beyond the
        // bound, the next Connect and the destructor see to it.
        if (ended)
            StopReceiveThread(kThreadStopMs);
    }
    else
    {
        CloseSocket();
        StopReceiveThread(kThreadStopMs);
    }
    FreeTlsSession();
    FreeTlsContext();
    // A re-authentication in progress fails at once on the closed link; one
    // held up in a callback is left to the next Connect and the destructor.
    // Both threads share the one bound.
    const DWORD spent = GetTickCount() - start;
    JoinReconnectThread(spent < kThreadStopMs ? kThreadStopMs - spent : 0);
    // A caller reading the link sees it shut down and lets go of it (the
    // remaining bound); it or a receive thread still running closes the
    // retired socket.
    const DWORD used = GetTickCount() - start;
    WaitForCallerReaderGone(used < kThreadStopMs ? kThreadStopMs - used : 0);
    if (!IsRunning())
        CloseRetiredSockets();
    Sleep(200);
    m_autoReconnect = autoReconnect;
    return true;
}
} // namespace OrloComm
