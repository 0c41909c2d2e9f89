// The TLS-mode login, the certificate handshake, the secure-session
// handshake and the one-shot server-list query.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "comm/AsymmetricAlgorithm.h"
#include "comm/Base64Encoder.h"
#include "comm/Certificates.h"
#include "comm/CryptoRegistry.h"
#include "comm/FixCall.h"
#include "comm/PasswordCipher.h"
#include "comm/QoException.h"
#include "comm/RandomKeyText.h"
#include "comm/StdFixComm.h"
#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
namespace
{
// Fixed words agreed with the server side.
const char kClientTagA[] = "orlocom";
const char kClientTagB[] = "3801";
const char kClientTagC[] = "fixq";
const char kCryptoLibrary[] = "VIVEV.dll";

enum : LONG
{
    kErrHandshake = -2016, // refused or failed; the text says why
};

// Releases the request on every way out.
struct CallHolder
{
    // May be null, since NewRequest can fail: the users of the holder test it right after building
    // it, and the destructor passes over it.
    CFixCall* call;
    ~CallHolder()
    {
        if (call)
            call->Release();
    }
};

// Encodes into a buffer of the size EncodedSize gives, then cuts the text at its terminating zero,
// so that no padding of the buffer gets into the field. On failure ok is false and the result is
// empty; callers test ok, not the text.
std::string Base64Of(const std::string& bytes, bool& ok)
{
    std::string out(CBase64Encoder::EncodedSize((int)bytes.size(), false), '\0');
    ok = Base64Encode((const BYTE*)bytes.data(), (int)bytes.size(), out.data(), (int)out.size());
    out.resize(ok ? strlen(out.c_str()) : 0);
    return out;
}

// The reading side of AppendBarField, for answers of the server. The number of parts depends on
// the answer, so a caller checks size() before it takes a part by its index.
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> out;
    SplitFields(text.c_str(), '|', out, (int)text.size());
    return out;
}

// Owns the keys and certificates of one CertificateHandshake. All members start as null and
// OpenSSL's free functions accept null, so an early return at any step frees just what was loaded
// by then.
struct CertificateSet
{
    EVP_PKEY* publicKey = nullptr;
    EVP_PKEY* privateKey = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509) * caList = nullptr;
    X509* server = nullptr;
    EVP_PKEY* serverKey = nullptr;
    ~CertificateSet()
    {
        EVP_PKEY_free(publicKey);
        EVP_PKEY_free(privateKey);
        X509_free(certificate);
        // Frees the certificates in the list together with the list, so none of them may be freed
        // on its own.
        sk_X509_pop_free(caList, X509_free);
        X509_free(server);
        EVP_PKEY_free(serverKey);
    }
};
} // namespace

// Puts the bar after the field, not between fields: the last field ends with one too, and an empty
// field keeps its place. "a" followed by an empty field gives "a||". Nothing is escaped, so a bar
// inside a field counts as a separator.
std::string AppendBarField(const std::string& text, const std::string& field)
{
    return text + field + "|";
}

namespace
{
// The twelve fields shared by the TLS-mode login and the certificate
// handshake; field 5 and field 10 differ.
std::string LoginRecord(const std::string& program, const std::string& version,
                        const std::string& proposal, const std::string& cipherName,
                        const std::string& user, const std::string& password,
                        const std::string& station, const std::string& field10)
{
    // The fields carry no names, only their place counts: the order here is part of the protocol,
    // and an empty value must still be appended. For a program "P" the record starts with
    // "orlocom|orlocom|P|".
    std::string r;
    r = AppendBarField(r, kClientTagA);
    r = AppendBarField(r, kClientTagA);
    r = AppendBarField(r, program);
    r = AppendBarField(r, version);
    r = AppendBarField(r, proposal);
    r = AppendBarField(r, cipherName);
    r = AppendBarField(r, user);
    r = AppendBarField(r, password);
    r = AppendBarField(r, station);
    r = AppendBarField(r, field10);
    r = AppendBarField(r, kClientTagB);
    r = AppendBarField(r, kClientTagC);
    return r;
}
} // namespace

// The login when TLS is on; Connect has run InitSsl before it gets here. One exchange is enough,
// and unlike the other handshakes it installs no session cipher, as the TLS session already covers
// the traffic.
bool CStdFixComm::SslLogin()
{
    // Cleared before anything can fail, so that each early return leaves the session marked as not
    // logged in.
    m_session->handshakeDone = 0;
    CSyncLock::Scope handshake(m_session->handshakeLock);
    // User and password are replaced as a pair, never one alone. The defaults stay in the members
    // afterwards, whereas HandshakeRsa1024 only picks them for its record.
    if (m_commUser.empty())
    {
        m_commUser = m_defaultUser;
        m_commPassword = m_defaultPassword;
    }
    std::string record =
        LoginRecord(m_programName, m_version, m_session->cipherProposal, m_cipherName, m_commUser,
                    m_commPassword, m_session->station, kIssuerWord);
    CallHolder h{NewRequest()};
    if (!h.call)
        return false;
    h.call->SetFunction(27);
    // Plain text inside the TLS session.
    h.call->SetString(245, record.c_str());
    // The record holds the password and is not read again after this point, so it is wiped before
    // the wait for the answer begins.
    OPENSSL_cleanse(record.data(), record.size());
    h.call->SetHandshakeFlag(TRUE);
    h.call->SetMaySendBeforeAuth(TRUE);
    // Reads the answer to its end. A row whose tag 240 is below 1 ends the login at once, with the
    // row's tag 241 as the error text.
    while (h.call->SendAndGetNext())
        if (h.call->GetLong(240) < 1)
        {
            SetErrorInfo(h.call->GetString(241), kErrHandshake);
            return false;
        }
    // An error without a single record means that no answer came: FailUnanswered then tells a
    // timeout from a broken link. An error after a record, or a return code below 1, is reported
    // as a failed login instead.
    if (h.call->GetErrorCode() < 0 && h.call->GetRecordCount() == 0)
        return FailUnanswered(h.call);
    if (h.call->GetErrorCode() < 0 || h.call->GetReturnCode() < 1)
    {
        SetErrorInfo("认证失败", kErrHandshake);
        return false;
    }
    m_session->handshakeDone = 1;
    return true;
}

// Two exchanges. The first sends a signed challenge with the client certificate and brings back
// the server's certificate; the second sends the login record enciphered for that certificate's
// key and brings back the name and key of the session cipher. The handshake lock is held
// throughout, and certificates, requests and lock are released by destructors on every return.
bool CStdFixComm::CertificateHandshake()
{
    m_session->handshakeDone = 0;
    CSyncLock::Scope handshake(m_session->handshakeLock);
    // Sets the error text and returns false, so that a failing step can leave the method in one
    // statement.
    auto fail = [this](const std::string& text)
    {
        SetErrorInfo(text.c_str(), kErrHandshake);
        return false;
    };
    CertificateSet set;
    std::string error;
    if (!ReadPkcs12File(m_clientCertificate.c_str(), m_session->tlsKeyPassword.c_str(),
                        &set.publicKey, &set.privateKey, &set.certificate, &set.caList, error))
        return fail(error);
    // Joins the certificates that came with the client's own file, so the check of the server's
    // signature below tries it as well. Only the certificate is wanted here; the key loaded along
    // with it is freed at once.
    if (!m_trustedCertificate.empty())
    {
        X509* ca = nullptr;
        EVP_PKEY* key = nullptr;
        if (!LoadCertificateFile(m_trustedCertificate.c_str(), &ca, &key, error))
            return fail(error);
        EVP_PKEY_free(key);
        sk_X509_push(set.caList, ca);
    }
    // Checked before the first request, so an unsuitable client certificate fails without any
    // traffic.
    if (GetCertificateKind(set.certificate) != 2)
        return fail("证书类型不适合客户端接入!");

    // First exchange: a signed challenge and the client certificate.
    char challenge[64];
    // Kept in a variable because it is used twice: as part of the signed challenge, and later as
    // the client's side of the clock comparison. A second call to time() would include the wait
    // for the answer.
    const long challengeTime = (long)time(nullptr);
    snprintf(challenge, sizeof challenge, "%s|%li", MakeRandomKeyText(16).c_str(), challengeTime);
    std::string signature;
    if (!SignSha1(set.privateKey, (const BYTE*)challenge, (int)strlen(challenge), signature, error))
        return fail(error);
    bool ok = false;
    std::string signature64 = Base64Of(signature, ok);
    if (!ok)
        return fail("签名base64转换失败!");
    std::string pem;
    {
        BIO* bio = BIO_new(BIO_s_mem());
        char* data = nullptr;
        if (bio && PEM_write_bio_X509(bio, set.certificate))
        {
            // The memory behind data belongs to the BIO, so the text must be copied out before
            // BIO_free.
            long n = BIO_get_mem_data(bio, &data);
            pem.assign(data, n > 0 ? (size_t)n : 0);
        }
        BIO_free(bio);
    }
    {
        CallHolder h{NewRequest()};
        if (!h.call)
            return false;
        h.call->SetFunction(25);
        h.call->SetLong(392, 2);
        h.call->SetString(394, challenge);
        h.call->SetString(393, signature64.c_str());
        h.call->SetRaw(pem.data(), (LONG)pem.size());
        h.call->SetHandshakeFlag(TRUE);
        h.call->SetMaySendBeforeAuth(TRUE);
        while (h.call->SendAndGetNext())
        {
            if (h.call->GetLong(240) < 1)
                return fail((const char*)h.call->GetString(241));
            // GetRaw may give null; the length passed on is then 0, whatever the variable holds.
            int length = 0;
            const char* raw = h.call->GetRaw(-1, &length);
            std::string plain;
            if (!PrivateKeyDecrypt(set.privateKey, (const BYTE*)raw, raw ? length : 0, plain,
                                   error))
                return fail(error);
            // The plain text is a bar-separated head, a semicolon and the server's certificate.
            // Only the first semicolon separates, so the certificate part may contain more. In
            // "1000|x|20;CERT" the server's time is 1000, the allowance 20 and the body "CERT".
            size_t semicolon = plain.find(';');
            if (semicolon == std::string::npos)
                return fail("通信认证失败,数据非法!");
            std::vector<std::string> f = Fields(plain.substr(0, semicolon));
            long serverTime = f.size() > 0 ? atol(f[0].c_str()) : 0;
            // Zero or a missing third field turns the clock check off. With a challenge time of
            // 1000 and an allowance of 20, server times from 980 to 1020 pass, while 979 and 1021
            // are refused.
            long allowed = f.size() > 2 ? atol(f[2].c_str()) : 0;
            // Refused in both directions: a client clock ahead of the
            // server's by more than the allowance is as wrong as one behind.
            if (allowed > 0 && labs(serverTime - challengeTime) > allowed)
                return fail("通信认证时,时间差校验错误!");
            // An earlier row may have left a certificate here. The pointer is reset after the
            // free, or a failed load would let the destructor free it a second time.
            X509_free(set.server);
            set.server = nullptr;
            int encoding = 0;
            std::string body = plain.substr(semicolon + 1);
            if (!LoadCertificateFromMemory((const BYTE*)body.data(), (int)body.size(), &encoding,
                                           &set.server, error))
                return fail("读取服务器证书失败!");
            std::string cn = GetCertificateCommonName(set.server);
            // Only a server certificate may stand for the server.
            int kind = GetCertificateKind(set.server);
            if (kind != 3 && kind != 4)
                return fail("服务器证书类型不正确!");
            if (!CheckCertificateValidity(set.server, cn.c_str(), error))
                return fail(error);
            if (m_session->tlsVerify)
            {
                bool verified = false;
                for (int i = 0; !verified && i < sk_X509_num(set.caList); ++i)
                {
                    X509* ca = sk_X509_value(set.caList, i);
                    verified = GetCertificateCommonName(ca) == cn &&
                               X509_verify(set.server, X509_get0_pubkey(ca)) == 1;
                }
                if (!verified)
                    return fail("服务器证书签名验证失败");
            }
        }
        if (h.call->GetErrorCode() < 0 && h.call->GetRecordCount() == 0)
            return FailUnanswered(h.call);
        if (h.call->GetErrorCode() < 0 || h.call->GetReturnCode() < 1)
            return fail("身份认证失败");
        // The loop can end without having seen a row. The second exchange needs the key from this
        // certificate, so it cannot go on without one.
        if (!set.server)
            return fail("身份认证失败.没有获取到服务器证书.");
    }
    // X509_get_pubkey hands out a reference of its own, which is why the set frees the key
    // separately from the certificate.
    set.serverKey = X509_get_pubkey(set.server);

    // Second exchange: the login record under the server's key.
    if (m_commUser.empty())
    {
        m_commUser = m_defaultUser;
        m_commPassword = m_defaultPassword;
    }
    // Also remains in the session, where a later SslLogin would send it as field 5. Field 10 is a
    // fresh random text here, in place of SslLogin's fixed word.
    m_session->cipherProposal = "rc4";
    std::string record = LoginRecord(m_programName, m_version, "rc4", m_cipherName, m_commUser,
                                     m_commPassword, m_session->station, MakeRandomKeyText(16));
    std::string cipherText;
    // The result is kept in ok and tested only after the wipe, so the plain record with the
    // password is cleared on failure too.
    ok = PublicKeyEncrypt(set.serverKey, (const BYTE*)record.data(), (int)record.size(), cipherText,
                          error);
    OPENSSL_cleanse(record.data(), record.size());
    if (!ok)
        return fail(error);
    // Signs the enciphered bytes, exactly those that go out as raw data, and not the plain record.
    if (!SignSha1(set.privateKey, (const BYTE*)cipherText.data(), (int)cipherText.size(), signature,
                  error))
        return fail(error);
    signature64 = Base64Of(signature, ok);
    if (!ok)
        return fail("握手认证2签名base64转换错误");
    CallHolder h{NewRequest()};
    if (!h.call)
        return false;
    h.call->SetFunction(26);
    h.call->SetRaw(cipherText.data(), (LONG)cipherText.size());
    h.call->SetString(393, signature64.c_str());
    h.call->SetHandshakeFlag(TRUE);
    h.call->SetMaySendBeforeAuth(TRUE);
    // Handles one row at most: each path through the body returns. The code after the loop is
    // therefore reached only when no row came.
    while (h.call->SendAndGetNext())
    {
        if (h.call->GetLong(240) < 1)
            return fail((const char*)h.call->GetString(241));
        int length = 0;
        const char* raw = h.call->GetRaw(-1, &length);
        std::string plain;
        if (!PrivateKeyDecrypt(set.privateKey, (const BYTE*)raw, raw ? length : 0, plain, error))
            return fail(error);
        std::vector<std::string> f = Fields(plain);
        // Clears the plain text only; the parts split from it are copies, so the session key in
        // f[5] needs its own wipe further down.
        OPENSSL_cleanse(plain.data(), plain.size());
        if (f.size() < 7)
            return fail("握手认证2应答数据不全");
        // The cipher replaced lives on while the receive thread still
        // deciphers with it.
        InstallSessionCipher(nullptr, false);
        std::shared_ptr<CSymmetricAlgorithm> cipher(CreateSymmetricByName(f[4].c_str(), error));
        if (!cipher)
            return fail(error);
        // The key is set before the cipher is installed, so the receive side never gets a cipher
        // without a key.
        if (!cipher->SetKey(f[5]))
            return fail(cipher->GetErrorText());
        SetSessionKeyText(f[5]);
        OPENSSL_cleanse(f[5].data(), f[5].size());
        InstallSessionCipher(cipher, true);
        m_session->handshakeDone = 1;
        return true;
    }
    // A negative code is a timeout, a broken link or another error of the call; otherwise the
    // answer simply ended without a row.
    if (h.call->GetErrorCode() < 0)
        return FailUnanswered(h.call);
    return fail("身份认证失败");
}

// Chosen by Authenticate for encryption mode 2. The first exchange sends a freshly made public key
// and gets the session key back enciphered for it; the second sends user and password once the
// session cipher is installed. Of the three key objects, a is the fresh pair, b signs the request
// and c checks the server's signature.
bool CStdFixComm::SecureSessionHandshake()
{
    m_session->handshakeDone = 0;
    CSyncLock::Scope handshake(m_session->handshakeLock);
    auto fail = [this](const std::string& text)
    {
        SetErrorInfo(text.c_str(), kErrHandshake);
        return false;
    };
    CCryptoRegistry& registry = GetCryptoRegistry();
    if (!registry.LoadCryptoLibrary(kCryptoLibrary))
        return fail(registry.GetLastErrorText());
    std::unique_ptr<CAsymmetricAlgorithm> a(registry.CreateAsymmetric("SWRSA", nullptr));
    std::unique_ptr<CAsymmetricAlgorithm> b(registry.CreateAsymmetric("SWRSA", nullptr));
    std::unique_ptr<CAsymmetricAlgorithm> c(registry.CreateAsymmetric("SWRSA", nullptr));
    if (!a || !b || !c)
        return fail(registry.GetLastErrorText());
    if (!a->GenerateKeyPair())
        return fail(a->GetErrorText());
    if (!b->SetPrivateKey(""))
        return fail(b->GetErrorText());
    if (!c->SetPublicKey(""))
        return fail(c->GetErrorText());
    const std::string publicKey = a->GetKeyText();
    std::string signature;
    // The signature covers user and key together: for user "u1" and key "K" the signed text is
    // "u1;K". Both parts also travel in the request, as tags 4 and 1, so they must be sent exactly
    // as signed.
    if (!b->Sign(m_commUser + ";" + publicKey, signature))
        return fail(b->GetErrorText());
    std::string sessionKey;
    {
        CallHolder h{NewRequest()};
        if (!h.call)
            return false;
        h.call->SetFunction(100);
        h.call->SetString(1, publicKey.c_str());
        h.call->SetString(2, signature.c_str());
        h.call->SetString(4, m_commUser.c_str());
        h.call->SetHandshakeFlag(TRUE);
        h.call->SetMaySendBeforeAuth(TRUE);
        // A false result alone is not yet a failure. Only an error without any record counts as
        // unanswered; in the other cases the return code below decides.
        if (!h.call->SendAndGetNext() && h.call->GetErrorCode() < 0 &&
            h.call->GetRecordCount() == 0)
            return FailUnanswered(h.call);
        if (h.call->GetReturnCode() < 1)
            return fail(h.call->HasField(508) ? (const char*)h.call->GetString(508)
                                              : (const char*)h.call->GetErrorText());
        // Has to come before the check that follows, because the server's signature in tag 2 is
        // made over the deciphered session key, not over tag 3 as received.
        if (!a->PrivateDecrypt((const char*)h.call->GetString(3), sessionKey))
            return fail(a->GetErrorText());
        if (!c->Verify(sessionKey, (const char*)h.call->GetString(2)))
            return fail(c->GetErrorText().empty() ? "安全会话签名验证失败" : c->GetErrorText());
    }
    std::shared_ptr<CSymmetricAlgorithm> cipher(registry.CreateSymmetric("SW_ALG34"));
    if (!cipher)
        return fail("加载安全会话算法失败");
    // The cipher replaced lives on while the receive thread still deciphers
    // with it.
    InstallSessionCipher(nullptr, false);
    // Set before the cipher is installed, as in the certificate handshake; a key the cipher
    // refuses ends the handshake here.
    if (!cipher->SetKey(sessionKey))
        return fail(cipher->GetErrorText());
    SetSessionKeyText(sessionKey);
    OPENSSL_cleanse(sessionKey.data(), sessionKey.size());
    InstallSessionCipher(cipher, true);

    // The second exchange carries the password, so it starts only after the server's signature has
    // been checked and the new cipher installed.
    CallHolder h{NewRequest()};
    if (!h.call)
        return false;
    h.call->SetFunction(101);
    h.call->SetString(4, m_commUser.c_str());
    h.call->SetString(5, m_commPassword.c_str());
    h.call->SetString(6, a->GetKeyInfo().c_str());
    h.call->SetHandshakeFlag(TRUE);
    h.call->SetMaySendBeforeAuth(TRUE);
    if (!h.call->SendAndGetNext() && h.call->GetErrorCode() < 0 && h.call->GetRecordCount() == 0)
        return FailUnanswered(h.call);
    if (h.call->GetReturnCode() < 1)
        return fail(h.call->HasField(508) ? (const char*)h.call->GetString(508)
                                          : (const char*)h.call->GetErrorText());
    // Set only now, although the cipher has been in place since the first exchange: a refused
    // login leaves the new cipher installed but the handshake marked as not done.
    m_session->handshakeDone = 1;
    return true;
}

// Opens a link, asks with function 20 without logging in first, and closes the link again. The two
// lists run in parallel: numbers[i] belongs to addresses[i]. Both are empty whenever the result is
// false; a true result with empty lists means that the server named none.
bool CStdFixComm::QueryServerList(const char* connection, std::vector<std::string>& addresses,
                                  std::vector<LONG>& numbers)
{
    // Emptied before the first check, so a refused query does not leave the caller with the
    // results of an earlier one.
    addresses.clear();
    numbers.clear();
    // The query runs a one-shot link of its own on this object: on an
    // object that holds a link it would close that link and start a second
    // receive thread. It is refused, and the link is left as it is.
    if (m_socket != INVALID_SOCKET || IsRunning() || m_reconnectThread.load())
    {
        SetErrorInfo("通信对象已经连接,不能查询服务器列表!", kErrHandshake);
        return false;
    }
    SelectServer(connection ? connection : "");
    if (!ParseAddress())
        return false;
    const std::string host = GetHost();
    if (!OpenSocket(host.c_str(), m_port, m_protocol))
        return false;
    if (m_tlsOn && !InitSsl())
    {
        // Saved because Close may replace the last error; the text is put back after it.
        std::string text = GetLastErrorTextOfSocket();
        Close();
        SetErrorInfo(text.c_str(), kErrTls);
        return false;
    }
    SetBlocking();
    // Held at 0 only while the receive thread is being started, and restored whether or not the
    // start succeeds.
    BYTE autoReconnect = m_autoReconnect.exchange(0);
    try
    {
        Start();
    }
    catch (const CQoException&)
    {
        CloseSocket();
        m_autoReconnect = autoReconnect;
        SetErrorInfo("无法启动接收线程!", kErrHandshake);
        return false;
    }
    m_autoReconnect = autoReconnect;
    bool ok = true;
    // Failures inside the block are only noted here. The request is thus released before Close,
    // and the error is set after Close, which could otherwise overwrite it.
    std::string errorText;
    {
        CallHolder h{NewRequest()};
        if (!h.call)
            ok = false;
        else
        {
            h.call->SetFunction(20);
            h.call->SetHandshakeFlag(TRUE);
            h.call->SetMaySendBeforeAuth(TRUE);
            while (h.call->SendAndGetNext())
            {
                // A row with a return code below 1 is the server's refusal.
                if (h.call->HasField(507) && h.call->GetLong(507) < 1)
                {
                    // With ok already false, the check after the loop is passed over and cannot
                    // replace the server's text with the call's own.
                    ok = false;
                    errorText = (const char*)h.call->GetString(508);
                    break;
                }
                // A row without an address (the end of an empty answer)
                // names no server.
                if (!h.call->HasField(204))
                    continue;
                addresses.push_back((const char*)h.call->GetString(204));
                numbers.push_back(h.call->GetLong(391));
            }
            // An error after some rows fails the whole query; a partial list is not handed out.
            if (ok && h.call->GetErrorCode() < 0)
            {
                ok = false;
                errorText = (const char*)h.call->GetErrorText();
            }
        }
    }
    // Reached on success and failure alike once the receive thread has been started. It ends the
    // thread and closes the socket, which the test at the top requires before another query, and
    // it sleeps, so the call takes at least 200 ms.
    Close();
    if (!ok)
    {
        addresses.clear();
        numbers.clear();
        SetErrorInfo(errorText.c_str(), kErrHandshake);
    }
    return ok;
}
} // namespace OrloComm
