// The TLS client transport of the socket layer and its set-up on a
// connected socket (CStdFixComm::InitSsl).
#include <cstdio>
#include <cstring>

#include <csignal>
#include <sys/socket.h>
#include <sys/time.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "comm/Certificates.h"
#include "comm/Diagnostics.h"
#include "comm/StdFixComm.h"

namespace OrloComm
{
namespace
{
// How long one wait for the socket lasts before the session is looked at
// again (it may have been freed by a close meanwhile).
constexpr long kTlsWaitMicroseconds = 100000;

// Receive and send time-outs of a blocking socket (0: none).
void SetSocketTimeouts(SOCKET s, DWORD ms)
{
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt((int)s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt((int)s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool WantRetry(int e)
{
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_X509_LOOKUP;
}
} // namespace

std::string CQoComm::GetCipherDescription()
{
    CSyncLock::Scope lock(m_stateLock);
    return m_cipherDescription;
}

int CQoComm::TlsRead(void* buffer, int n, bool wait)
{
    for (;;)
    {
        int r, e, fd;
        {
            CSyncLock::Scope lock(m_tlsLock);
            SSL* ssl = static_cast<SSL*>(m_ssl.load());
            if (!ssl)
                return -1;
            ERR_clear_error();
            r = SSL_read(ssl, buffer, n);
            e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, r);
            fd = SSL_get_fd(ssl);
        }
        if (r > 0)
            return r;
        if (!WantRetry(e))
            return -1;
        if (!wait)
            return 0;
        int ready = e == SSL_ERROR_WANT_WRITE ? NetWaitWritable(fd, kTlsWaitMicroseconds)
                                              : NetWaitReadable(fd, kTlsWaitMicroseconds);
        if (ready < 0)
            return -1;
    }
}

int CQoComm::TlsWrite(const BYTE* data, int n)
{
    int sent = 0;
    ULONGLONG deadline = GetTickCount64() + (ULONGLONG)m_timeout * 1000;
    while (sent < n)
    {
        int r, e, fd;
        {
            CSyncLock::Scope lock(m_tlsLock);
            SSL* ssl = static_cast<SSL*>(m_ssl.load());
            if (!ssl)
                return -1;
            ERR_clear_error();
            r = SSL_write(ssl, data + sent, n - sent);
            e = r > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, r);
            fd = SSL_get_fd(ssl);
        }
        if (r > 0)
        {
            sent += r;
            continue;
        }
        if (WantRetry(e))
        {
            // A peer that stops reading must not hold the send lock for ever.
            if (GetTickCount64() >= deadline)
                return -1;
            int ready = e == SSL_ERROR_WANT_READ ? NetWaitReadable(fd, kTlsWaitMicroseconds)
                                                 : NetWaitWritable(fd, kTlsWaitMicroseconds);
            if (ready < 0)
                return -1;
            continue;
        }
        const char* format = e == SSL_ERROR_SSL ? "SSLWrite数据失败SSL_ERROR_SSL!(%s): %s\n"
                             : e == SSL_ERROR_SYSCALL
                                 ? "SSLWrite数据失败 SSL_ERROR_SYSCALL!(%s): %s\n"
                                 : "SSLWrite数据失败! SSL_ERROR_ZERO_RETURN (%s): %s\n";
        if (!IsReportSuppressed())
        {
            char text[512];
            snprintf(text, sizeof text, format, GetHost().c_str(), GetSslErrorText().c_str());
            ReportError(text, 11, "", "");
        }
        return -1;
    }
    return sent;
}

void CQoComm::FreeTlsSession()
{
    CSyncLock::Scope lock(m_tlsLock);
    SSL* ssl = static_cast<SSL*>(m_ssl.exchange(nullptr));
    if (ssl)
    {
        // One close_notify, no wait for the peer's: the socket goes next.
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
}

void CQoComm::FreeTlsContext()
{
    SSL_CTX* context = static_cast<SSL_CTX*>(m_sslContext.exchange(nullptr));
    SSL_CTX_free(context);
}

bool CStdFixComm::InitSsl()
{
    auto fail = [this](const std::string& text)
    {
        SetErrorInfo(text.c_str(), kErrTls);
        ERR_clear_error();
        return false;
    };
    // OpenSSL writes with write(), not with MSG_NOSIGNAL: a peer that has
    // gone would end the process with SIGPIPE. Ignored unless the program
    // handles it itself.
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    FreeTlsSession();
    FreeTlsContext();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return fail("初始化SSL连接失败!(" + GetSslErrorText() + ")");
    m_sslContext = context;
    // Method flag 0 is the second client method: TLS up to version 1.2.
    // A cipher list only governs TLS 1.2 and below (TLS 1.3 has its own
    // fixed suites), so a set list also caps the version: the list is what
    // the session uses.
    if (m_session->tlsMethod == 0 || !m_cipherList.empty())
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    if (!m_cipherList.empty() && SSL_CTX_set_cipher_list(context, m_cipherList.c_str()) != 1)
        // OpenSSL refuses a list it has no suite for. Debian's OpenSSL 3
        // has none for RC4-MD5, the list of mode 3: its TLS is built
        // without the weak RC4 suites, so not even security level 0 brings
        // it back. An empty list would leave nothing to agree on.
        return fail("初始化SSL连接失败!(" + GetSslErrorText() + ")(" + m_cipherList + ")");
    SSL_CTX_set_verify(context, m_session->tlsVerify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);

    std::string error;
    X509* certificate = nullptr;
    if (!LoadPkcs12(context, m_clientCertificate.c_str(), m_session->tlsKeyPassword.c_str(),
                    &certificate, error))
        return fail("初始化SSL连接失败!(" + error + ")");
    int kind = GetCertificateKind(certificate);
    X509_free(certificate);
    if (kind != 2)
        return fail("证书类型不正确");

    if (!m_trustedCertificate.empty())
    {
        X509* ca = nullptr;
        EVP_PKEY* key = nullptr;
        if (!LoadCertificateFile(m_trustedCertificate.c_str(), &ca, &key, error))
            return fail("初始化SSL连接失败!(" + error + ")");
        EVP_PKEY_free(key);
        if (GetCertificateKind(ca) != 0)
        {
            X509_free(ca);
            return fail("客户端信任证书的证书类型不正确!(file:" + m_trustedCertificate + ")");
        }
        X509_STORE_add_cert(SSL_CTX_get_cert_store(context), ca);
        X509_free(ca);
    }
    // The trusted file alone is trusted, unless the system's store is asked
    // for too.
    if (m_tlsSystemTrust && SSL_CTX_set_default_verify_paths(context) != 1)
        return fail("初始化SSL连接失败!(设置SSL认证路径失败)");

    SSL* ssl = SSL_new(context);
    if (!ssl || SSL_set_fd(ssl, (int)m_socket.load()) != 1)
    {
        SSL_free(ssl);
        return fail("初始化SSL连接失败!(" + GetSslErrorText() + ")");
    }
    if (m_session->tlsVerify)
    {
        // The certificate must name the server connected to: its IP address
        // (as an address entry), or its host name.
        const std::string host = GetHost();
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1 &&
            (SSL_set1_host(ssl, host.c_str()) != 1 ||
             SSL_set_tlsext_host_name(ssl, host.c_str()) != 1))
        {
            SSL_free(ssl);
            return fail("初始化SSL连接失败!(服务器名称无效:" + host + ")");
        }
    }
    SSL_set_connect_state(ssl);
    // The handshake runs on the blocking socket, bounded by the socket
    // layer's time-out through the receive and send time-outs.
    NetSetNonBlocking(m_socket, false);
    SetSocketTimeouts(m_socket, (DWORD)m_timeout * 1000);
    int r = SSL_connect(ssl);
    long verify = SSL_get_verify_result(ssl);
    SetSocketTimeouts(m_socket, 0);
    if (r != 1)
    {
        char text[512];
        snprintf(text, sizeof text, "SSL验证失败(%s)(%li)", GetSslErrorText().c_str(), verify);
        SSL_free(ssl);
        return fail(text);
    }
    if (!NetSetNonBlocking(m_socket, true))
    {
        SSL_free(ssl);
        return fail("设置SSL非阻塞方式失败!");
    }
    X509* server = SSL_get1_peer_certificate(ssl);
    if (server)
    {
        const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
        char text[256];
        snprintf(text, sizeof text, "%s(%li位)", SSL_CIPHER_get_name(cipher),
                 (long)SSL_CIPHER_get_bits(cipher, nullptr));
        CSyncLock::Scope lock(m_stateLock);
        m_cipherDescription = text;
        X509_free(server);
    }
    m_ssl = ssl;
    return true;
}
} // namespace OrloComm
