// The server side of the TLS-mode login and of the server-list query, and
// the TLS set-up of the loopback server.
#include <csignal>

#include <cstdio>
#include <ctime>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>

#include <memory>

#include "sim/SimServer.h"

namespace sim
{
namespace
{
// The words the client sends in its login record (agreed with it).
const char kClientTagA[] = "orlocom";
const char kClientTagB[] = "3801";
const char kClientTagC[] = "fixq";
const char kIssuerWord[] = "brindlec";

// A field counts only once its closing bar is seen: "a|b|" gives two fields, "a|b" gives just "a".
// The checks for 12 fields below therefore need 12 bars in the record.
std::vector<std::string> SplitBars(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '|')
        {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}
// PKCS#1 v1.5 with the key in pieces (110 bytes in, one key-sized block out
// each) or back; false on any failure.
bool RsaPieces(EVP_PKEY* key, bool encrypt, const std::string& in, std::string& out)
{
    out.clear();
    size_t block = (size_t)EVP_PKEY_get_size(key);
    // This padding takes at least 11 bytes of each block, so a 1024-bit key (128-byte blocks)
    // holds at most 117 and 110 fits. A text of 250 bytes goes out as 110 + 110 + 30, that is
    // three blocks or 384 bytes. Decryption steps by whole blocks.
    size_t step = encrypt ? 110 : block;
    // Empty input counts as a failure in both directions, and ciphertext must be a whole number of
    // blocks, so the reads below stay inside the input.
    if (in.empty() || (!encrypt && in.size() % block != 0))
        return false;
    for (size_t at = 0; at < in.size(); at += step)
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        // The value of size is the room in piece on the way in and the bytes really written on the
        // way out, which is why the append uses it and not the block length.
        size_t n = std::min(step, in.size() - at), size = block;
        std::string piece(block, '\0');
        bool ok = ctx && (encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                  (encrypt ? EVP_PKEY_encrypt(ctx, (unsigned char*)piece.data(), &size,
                                              (const unsigned char*)in.data() + at, n)
                           : EVP_PKEY_decrypt(ctx, (unsigned char*)piece.data(), &size,
                                              (const unsigned char*)in.data() + at, n)) == 1;
        // Released before the result is looked at, so a failed piece leaks nothing.
        EVP_PKEY_CTX_free(ctx);
        if (!ok)
            return false;
        out.append(piece.data(), size);
    }
    return true;
}

// Returns null if the text holds no readable certificate. X509_get_pubkey hands out its own
// reference, so the key outlives the X509_free here and the caller must free it.
EVP_PKEY* PublicKeyOfPem(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), (int)pem.size());
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY* key = x ? X509_get_pubkey(x) : nullptr;
    X509_free(x);
    return key;
}

// Null on unreadable text; otherwise the caller owns the key and must free it.
EVP_PKEY* PrivateKeyOfPem(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), (int)pem.size());
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// EVP_DecodeBlock counts padding as decoded zero bytes, so the trailing '=' signs are counted and
// cut off. "QUI=" decodes to n = 3 with one pad, leaving the two bytes "AB". Undecodable text
// gives an empty string.
std::string DecodeBase64(const std::string& text)
{
    std::string out(text.size(), '\0');
    int n = EVP_DecodeBlock((unsigned char*)out.data(), (const unsigned char*)text.data(),
                            (int)text.size());
    if (n < 0)
        return "";
    size_t pads = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        ++pads;
    out.resize((size_t)n - pads);
    return out;
}

// The SHA-1 RSA signature (base64) of data checks against key.
bool VerifySha1(EVP_PKEY* key, const std::string& data, const std::string& signature64)
{
    // Text that isn't base64 becomes an empty signature here, which then fails the check like a
    // wrong one.
    std::string signature = DecodeBase64(signature64);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    bool ok = md && EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, key) == 1 &&
              EVP_DigestVerify(md, (const unsigned char*)signature.data(), signature.size(),
                               (const unsigned char*)data.data(), data.size()) == 1;
    EVP_MD_CTX_free(md);
    return ok;
}
// The secure session's algorithms, as the outside library of the tests
// makes them.
const char kOwnKey[] = "vivev-own-key";

// Hashes key, a semicolon and text byte by byte, xor first and multiplication second, wrapping at
// 64 bits. Both ends must use the same constants and joining, or the comparison in function 100
// fails. The result has 16 hex digits, and out has one more place for the terminator.
std::string Fnv(const std::string& key, const std::string& text)
{
    unsigned long long h = 1469598103934665603ULL;
    for (char c : key + ";" + text)
        h = (h ^ (unsigned char)c) * 1099511628211ULL;
    char out[17];
    snprintf(out, sizeof out, "%016llx", h);
    return out;
}

// The key must not be empty because of the modulo; function 100 refuses an empty one before
// calling. Each byte becomes two hex digits: "a" (0x61) under "1" (0x31) gives "50".
std::string XorHex(const std::string& text, const std::string& key)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Without the cast a byte above 0x7f could be sign-extended and print as more than two
        // digits.
        snprintf(two, sizeof two, "%02x", (unsigned char)(text[i] ^ key[i % key.size()]));
        out += two;
    }
    return out;
}
} // namespace

// Works in place and undoes itself when run again with the same key. The key position restarts at
// 0 on each call, and an empty key leaves the body unchanged.
void XorCycle(std::string& body, const std::string& key)
{
    for (size_t i = 0; i < body.size() && !key.empty(); ++i)
        body[i] ^= key[i % key.size()];
}

void SimServer::SetCertificateSide(const CertificateSide& side)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_certificateSide = side;
}

// Hands out a copy, so a handshake works with one consistent set of settings even if a test
// changes them meanwhile.
SimServer::CertificateSide SimServer::GetCertificateSide()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_certificateSide;
}

// The new context is built completely before the old one is released, so a false return leaves the
// previous set-up in force. A non-empty caFile makes a client certificate mandatory.
bool SimServer::SetTls(const std::string& certFile, const std::string& keyFile,
                       const std::string& caFile)
{
    signal(SIGPIPE, SIG_IGN); // OpenSSL writes to links the client dropped
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // The certificate is loaded first so that OpenSSL can reject a private key that doesn't belong
    // to it.
    if (!ctx || SSL_CTX_use_certificate_file(ctx, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    {
        SSL_CTX_free(ctx);
        return false;
    }
    if (!caFile.empty())
    {
        SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    // Contexts are reference counted, so connections made from the old one keep it alive until
    // they end.
    SSL_CTX_free((SSL_CTX*)m_tlsContext);
    m_tlsContext = ctx;
    return true;
}

// List and error change under one lock, so ServerList can't return rows from one call with the
// error from another.
void SimServer::SetServerList(const std::vector<std::pair<std::string, int>>& rows,
                              const std::string& error)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_serverList = rows;
    m_serverListError = error;
}

std::vector<std::pair<std::string, int>> SimServer::ServerList(std::string& error)
{
    std::lock_guard<std::mutex> g(m_mutex);
    error = m_serverListError;
    return m_serverList;
}

std::vector<std::string> SimServer::LastLogin()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lastLogin;
}

// Called before the fields are checked, so LastLogin also shows the records of refused logins.
void SimServer::RecordLogin(const std::vector<std::string>& fields)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_lastLogin = fields;
}

// Answers functions 20, 27, 100, 101, 25 and 26 and returns true, even when the answer is a
// refusal. False means the function isn't one of these and nothing was sent. A session becomes
// authenticated through 27 alone, through 100 then 101, or through 25 then 26.
bool Session::HandleFurtherHandshake(const Request& r)
{
    Reply reply;
    if (r.function == "20")
    {
        std::string error;
        auto rows = m_server.ServerList(error);
        if (!error.empty())
            reply.Error(-1, error);
        for (size_t i = 0; error.empty() && i < rows.size(); ++i)
            reply.Row(Items().Add(507, 1).Add(204, rows[i].first).Add(391, rows[i].second));
        // An empty list without an error still gets one bare success row, so the answer is never
        // without content.
        if (error.empty() && rows.empty())
            reply.Row(Items().Add(507, 1));
        SendAnswer(r, reply);
        return true;
    }
    if (r.function == "27")
    {
        std::vector<std::string> f = SplitBars(r.items.Get(245));
        m_server.RecordLogin(f);
        Faults faults = m_server.GetFaults();
        std::string refusal;
        // The order matters: fields 6 and 7 are read only after the count of 12 is confirmed, and
        // the refusal set through the faults shows only if the login would otherwise succeed.
        if (!m_ssl)
            refusal = "未使用SSL连接";
        else if (f.size() != 12 || f[0] != kClientTagA || f[1] != kClientTagA ||
                 f[9] != kIssuerWord || f[10] != kClientTagB || f[11] != kClientTagC)
            refusal = "认证数据错误";
        else if (!m_server.CheckCredentials(f[6], f[7]))
            refusal = "通信认证失败";
        else if (!faults.refuseLogin.empty())
            refusal = faults.refuseLogin;
        if (!refusal.empty())
            reply.Row(Items().Add(507, -1).Add(240, -1).Add(241, refusal));
        else
            reply.Row(Items().Add(507, 1).Add(240, 1).Add(203, "SIM-TLS"));
        SendAnswer(r, reply);
        if (refusal.empty())
        {
            m_authenticated = true; // the TLS session itself protects the link
            ++m_server.m_handshakes;
        }
        return true;
    }
    if (r.function == "100")
    {
        const std::string user = r.items.Get(4), publicKey = r.items.Get(1);
        // The signature covers user and public key joined by a semicolon. Refusing an empty public
        // key here also keeps XorHex from dividing by zero.
        if (publicKey.empty() || r.items.Get(2) != Fnv(kOwnKey, user + ";" + publicKey))
        {
            reply.Error(-1, "安全会话签名错误");
            SendAnswer(r, reply);
            return true;
        }
        std::string key = RandomHex(8);
        // The new key travels xored with the client's public key, and tag 2 carries its hash so
        // that the client can check it.
        reply.Row(Items().Add(507, 1).Add(3, XorHex(key, publicKey)).Add(2, Fnv(kOwnKey, key)));
        SendAnswer(r, reply);
        // Function 101 comes enciphered under the new key.
        m_key = key;
        m_swCipher = true;
        return true;
    }
    if (r.function == "101")
    {
        Faults faults = m_server.GetFaults();
        // m_swCipher is set by function 100, so 101 without it is refused with the same text as a
        // wrong password.
        if (!m_swCipher || !m_server.CheckCredentials(r.items.Get(4), r.items.Get(5)))
            reply.Error(-1, "通信认证失败");
        else if (!faults.refuseLogin.empty())
            reply.Error(-1, faults.refuseLogin);
        else if (r.items.Get(6).rfind("swrsa:", 0) != 0)
            reply.Error(-1, "密钥信息错误");
        else
        {
            reply.Row(Items().Add(507, 1));
            m_authenticated = true;
            ++m_server.m_handshakes;
        }
        SendAnswer(r, reply);
        return true;
    }
    if (r.function == "25" || r.function == "26")
    {
        SimServer::CertificateSide side = m_server.GetCertificateSide();
        // Sends the refusal and returns true, so "return refuse(...)" both answers and ends the
        // handling.
        auto refuse = [&](const std::string& text)
        {
            reply.Row(Items().Add(507, -1).Add(240, -1).Add(241, text));
            SendAnswer(r, reply);
            return true;
        };
        // Function 25 stores the client's certificate in the session and 26 reads it back, so 25
        // has to come first on the same session.
        if (r.function == "25")
            m_clientPem = r.items.Get(96);
        EVP_PKEY* client = PublicKeyOfPem(m_clientPem);
        // The holder frees the key on every return below, refusals included.
        std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> clientHolder(client, EVP_PKEY_free);
        if (!client)
            return refuse("客户端证书错误");
        if (r.function == "25")
        {
            if (!VerifySha1(client, r.items.Get(394), r.items.Get(393)))
                return refuse("签名验证失败");
            // With the clock at 1000, an offset of 5 and an allowed difference of 60, the text is
            // "1005|x|60;" followed by the certificate. The offset and the omitted semicolon let a
            // test send a wrong time or a malformed answer.
            std::string text = std::to_string((long)time(nullptr) + side.clockOffset) + "|x|" +
                               std::to_string(side.allowedDifference) +
                               (side.omitSemicolon ? "" : ";") + side.certificatePem;
            std::string raw;
            if (!RsaPieces(client, true, text, raw))
                return refuse("加密失败");
            reply.Row(Items().Add(507, 1).Add(240, 1).AddRaw(raw));
            SendAnswer(r, reply);
            return true;
        }
        // Here the signature covers the encrypted record itself, so it is checked before any
        // decryption is tried.
        if (!VerifySha1(client, r.items.Get(96), r.items.Get(393)))
            return refuse("签名验证失败");
        EVP_PKEY* own = PrivateKeyOfPem(side.keyPem);
        std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> ownHolder(own, EVP_PKEY_free);
        std::string plain;
        if (!own || !RsaPieces(own, false, r.items.Get(96), plain))
            return refuse("认证数据错误");
        std::vector<std::string> f = SplitBars(plain);
        m_server.RecordLogin(f);
        // Unlike function 27, this wants "rc4" in field 4 and any 16 characters in field 9, where
        // 27 compares with a fixed word.
        if (f.size() != 12 || f[0] != kClientTagA || f[4] != "rc4" || f[9].size() != 16 ||
            f[10] != kClientTagB || f[11] != kClientTagC)
            return refuse("认证数据错误");
        if (!m_server.CheckCredentials(f[6], f[7]))
            return refuse("通信认证失败");
        std::string key = RandomHex(4);
        std::string answer;
        const std::string values[] = {"1", "2", "3", "4", side.cipherName, key, "7", "8"};
        // The number of fields can be cut for tests. With 7 the answer is "1|2|3|4|cipher|key|7|";
        // with 5 it ends after the cipher name and holds no key.
        for (int i = 0; i < side.answerFields && i < 8; ++i)
            answer += values[i] + "|";
        std::string raw;
        if (!RsaPieces(client, true, answer, raw))
            return refuse("加密失败");
        reply.Row(Items().Add(507, 1).Add(240, 1).AddRaw(raw));
        SendAnswer(r, reply);
        // An answer cut below 7 fields still reports success in its row, but the session stays
        // unauthenticated and doesn't take up the key. The switch comes after SendAnswer, as in
        // function 100.
        if (side.answerFields >= 7)
        {
            m_key = key;
            m_authenticated = true;
            ++m_server.m_handshakes;
        }
        return true;
    }
    return false;
}
} // namespace sim
