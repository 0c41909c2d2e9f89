/*
 * Loads certificates and PKCS#12 files through OpenSSL, checks their dates, and signs, enciphers
 * and deciphers with their RSA keys. The loaders report failure by returning false with a text in
 * error, and those that read files refuse a certificate outside its validity period. Both PKCS#12
 * loaders go through ParsePkcs12 and then either install the result in an SSL context or hand the
 * parts to the caller. Objects given out on success belong to the caller; on failure the loaders
 * free what they made.
 */
#include "comm/Certificates.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include "comm/CryptoRegistry.h"
#include "comm/Diagnostics.h"

namespace OrloComm
{
// GetCertificateKind answers 4 for a certificate whose comment extension is exactly this word.
const char kIssuerWord[] = "brindlec";

namespace
{
// PKCS#1 v1.5 padding needs at least 11 bytes of each block, so a piece of 110 fits a 1024-bit
// key, whose 128-byte block holds up to 117.
constexpr int kRsaPiece = 110;
constexpr time_t kWarnSeconds = 2592000; // 30 days

// Takes at most three %s places, filled in the order of the arguments; unused arguments are
// ignored. Texts longer than 1023 bytes are cut off.
std::string Format(const char* format, const std::string& a, const std::string& b = "",
                   const std::string& c = "")
{
    char text[1024];
    snprintf(text, sizeof text, format, a.c_str(), b.c_str(), c.c_str());
    return text;
}

// The date in the machine's own time zone, for messages only; the validity check compares the time
// values themselves.
std::string LocalDate(time_t t)
{
    struct tm tm;
    char text[32] = "";
    if (localtime_r(&t, &tm))
        strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// The value of n decimal digits, or -1 at the first other character. The caller must make sure
// that n bytes are there.
int Digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
    {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A null key is refused here as well, so callers need no test of their own. An RSA-PSS key has
// another id and does not count as RSA.
bool KeyIsRsa(EVP_PKEY* key)
{
    return key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
}

// One PKCS#1 v1.5 operation on a piece of data.
bool RsaPiece(EVP_PKEY* key, bool encrypt, const BYTE* in, size_t n, std::string& out)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    if (!ctx)
        return false;
    bool ok = (encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
    // The first call, without an output buffer, only gives the largest possible size. The second
    // sets the real one, which is smaller when deciphering, so only that many bytes are appended.
    size_t size = 0;
    if (ok)
        ok = (encrypt ? EVP_PKEY_encrypt(ctx, nullptr, &size, in, n)
                      : EVP_PKEY_decrypt(ctx, nullptr, &size, in, n)) == 1;
    if (ok)
    {
        std::string piece(size, '\0');
        ok = (encrypt ? EVP_PKEY_encrypt(ctx, (BYTE*)piece.data(), &size, in, n)
                      : EVP_PKEY_decrypt(ctx, (BYTE*)piece.data(), &size, in, n)) == 1;
        if (ok)
            out.append(piece.data(), size);
    }
    EVP_PKEY_CTX_free(ctx);
    return ok;
}
} // namespace

std::string GetSslErrorText()
{
    // Peeking leaves the error in OpenSSL's queue, so a second call gives the same text. With no
    // error queued the result is "()".
    unsigned long e = ERR_peek_last_error();
    const char* lib = ERR_lib_error_string(e);
    const char* reason = ERR_reason_error_string(e);
    return Format("%s(%s)", lib ? lib : "", reason ? reason : "");
}

CSymmetricAlgorithm* CreateSymmetricByName(const char* name, std::string& error)
{
    // A null name is looked up as an empty one; error is written only when no cipher comes back.
    CSymmetricAlgorithm* cipher = GetCryptoRegistry().CreateSymmetric(name ? name : "");
    if (!cipher)
        error = GetCryptoRegistry().GetLastErrorText();
    return cipher;
}

// Makes an RSA signature over the SHA-1 digest of the data.
bool SignSha1(EVP_PKEY* key, const BYTE* data, int length, std::string& signature,
              std::string& error)
{
    if (!KeyIsRsa(key))
    {
        error = "签名失败!无法获取rsa私钥";
        return false;
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t size = 0;
    // This call has no output buffer and only asks for the size; the signing is done by the second
    // call below.
    bool ok = md && EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, key) == 1 &&
              EVP_DigestSign(md, nullptr, &size, data, (size_t)length) == 1;
    if (ok)
    {
        signature.assign(size, '\0');
        ok = EVP_DigestSign(md, (BYTE*)signature.data(), &size, data, (size_t)length) == 1;
        // The size may have shrunk to the real length; a failed signing leaves an empty text, not
        // a buffer of zeros.
        signature.resize(ok ? size : 0);
    }
    EVP_MD_CTX_free(md);
    if (!ok)
        error = "签名失败!";
    return ok;
}

bool PublicKeyEncrypt(EVP_PKEY* key, const BYTE* data, int length, std::string& out,
                      std::string& error)
{
    out.clear();
    if (!KeyIsRsa(key) || length < 0)
    {
        error = Format("加密数据失败.无法读取RSA信息.%s", GetSslErrorText());
        return false;
    }
    // Each piece becomes one block as long as the key's modulus: 250 bytes go as 110, 110 and 30,
    // which a 2048-bit key turns into 768 bytes. No data gives an empty result and true.
    for (int at = 0; at < length; at += kRsaPiece)
        if (!RsaPiece(key, true, data + at, (size_t)std::min(kRsaPiece, length - at), out))
        {
            error = Format("公钥加密数据失败.%s", GetSslErrorText());
            // Blocks already made are dropped, so a caller never sees part of a result.
            out.clear();
            return false;
        }
    return true;
}

bool PrivateKeyDecrypt(EVP_PKEY* key, const BYTE* data, int length, std::string& out,
                       std::string& error)
{
    out.clear();
    // The modulus size is also the length of one enciphered block; 0 stands for a key that is
    // missing or not RSA.
    int block = KeyIsRsa(key) ? EVP_PKEY_get_size(key) : 0;
    if (block <= 0)
    {
        error = Format("加密数据失败.无法读取RSA信息.%s", GetSslErrorText());
        return false;
    }
    // The blocks come from the peer: a partial block is refused rather than
    // read past.
    if (length <= 0 || length % block != 0)
    {
        error = Format("私钥解密数据失败.%s", "(数据长度错误)");
        return false;
    }
    for (int at = 0; at < length; at += block)
        if (!RsaPiece(key, false, data + at, (size_t)block, out))
        {
            error = Format("私钥解密数据失败.%s", GetSslErrorText());
            // Clearing a string does not overwrite its bytes, so the plain text of the earlier
            // blocks is wiped first.
            OPENSSL_cleanse(out.data(), out.size());
            out.clear();
            return false;
        }
    return true;
}

// Reads both ASN.1 time forms into seconds since 1970 UTC, or gives -1 when the text cannot be
// read. The year is taken off first; from the month on both forms are alike.
time_t ParseUtcTime(const ASN1_TIME* time)
{
    if (!time || !time->data)
        return -1;
    const char* p = (const char*)time->data;
    int n = time->length;
    int year;
    if (ASN1_STRING_type(time) == V_ASN1_GENERALIZEDTIME)
    {
        // Four digits of year and ten more down to the seconds; a time without seconds is refused.
        if (n < 14 || (year = Digits(p, 4)) < 0)
            return -1;
        p += 4, n -= 4;
    }
    else
    {
        if (n < 12 || (year = Digits(p, 2)) < 0)
            return -1;
        // Two-digit years follow the X.509 rule: 49 is 2049, 50 is 1950.
        year += year < 50 ? 2000 : 1900;
        p += 2, n -= 2;
    }
    int month = Digits(p, 2), day = Digits(p + 2, 2), hour = Digits(p + 4, 2),
        minute = Digits(p + 6, 2), second = Digits(p + 8, 2);
    // The lower bounds also catch the -1 of Digits. Second 60 lets a leap second through, and
    // timegm below carries a day past the month's end over, 31 April to 1 May.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return -1;
    p += 10, n -= 10;
    // Fractions of a second (GeneralizedTime) count for nothing.
    if (n > 0 && *p == '.')
        for (++p, --n; n > 0 && *p >= '0' && *p <= '9'; ++p, --n)
        {
        }
    long offset = 0;
    if (n >= 5 && (*p == '+' || *p == '-'))
    {
        int oh = Digits(p + 1, 2), om = Digits(p + 3, 2);
        if (oh < 0 || om < 0)
            return -1;
        // A zone ahead of UTC is subtracted at the end: 08:00 with +0800 gives an offset of 28800
        // and so 00:00 UTC.
        offset = (*p == '+' ? 1 : -1) * (oh * 3600L + om * 60L);
    }
    else if (n < 1 || *p != 'Z')
        return -1;
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm takes the fields as UTC, whereas mktime would apply the machine's time zone.
    return timegm(&tm) - offset;
}

bool CheckCertificateValidity(X509* certificate, const char* name, std::string& error)
{
    const std::string who = name ? name : "";
    time_t from = ParseUtcTime(X509_get0_notBefore(certificate));
    time_t to = ParseUtcTime(X509_get0_notAfter(certificate));
    std::string fromText = LocalDate(from), toText = LocalDate(to);
    time_t now = ::time(nullptr);
    // An unreadable start arrives as -1 and refuses the certificate, as does an unreadable end
    // below.
    if (from < 0 || now < from)
    {
        error = Format("证书未到使用开始期,证书有效期从%s到%s.(%s)", fromText, toText, who);
        return false;
    }
    if (to < 0 || now > to)
    {
        error = Format("证书已经过期,证书有效期到%s.(%s)", toText, who);
        return false;
    }
    // A certificate near its end is still accepted; this only reports it.
    if (to - now < kWarnSeconds)
    {
        // The third place shows the days left.
        char days[32];
        // Whole days, rounded down: 200000 seconds left show as 2, less than a day as 0.
        snprintf(days, sizeof days, "%ld天", (long)((to - now) / 86400));
        ReportError(
            Format("证书有效期不足30天,将在%s过期!请及时更换证书!(%s)(%s)", toText, who, days), 1,
            "", "");
    }
    return true;
}

bool LoadCertificateFromMemory(const BYTE* bytes, int length, int* encoding, X509** certificate,
                               std::string& error)
{
    *certificate = nullptr;
    if (!bytes || length <= 0)
    {
        error = Format("读取证书失败.%s", "(无数据)");
        return false;
    }
    // The BIO reads the caller's bytes where they are, so they must stay in place until it is
    // freed; the parsed certificate does not depend on them.
    BIO* bio = BIO_new_mem_buf(bytes, length);
    if (!bio)
    {
        error = Format("读取证书失败.%s", GetSslErrorText());
        return false;
    }
    // 1 allows DER only and 2 PEM only; any other value, or a null pointer, tries DER and then
    // PEM.
    int want = encoding ? *encoding : 0;
    X509* x = nullptr;
    int found = 0;
    if (want != 2 && (x = d2i_X509_bio(bio, nullptr)) != nullptr)
        found = 1;
    if (!x && want != 1)
    {
        // The DER attempt may have moved the read position, so PEM starts again from the first
        // byte. Clearing the queue keeps the DER error out of the message if PEM fails too.
        BIO_reset(bio);
        ERR_clear_error();
        if ((x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) != nullptr)
            found = 2;
    }
    BIO_free(bio);
    if (!x)
    {
        error = Format("证书信息转换失败.(%s)", GetSslErrorText());
        return false;
    }
    // A caller who left the form open learns which one matched; a fixed choice is not written to.
    if (encoding && want != 1 && want != 2)
        *encoding = found;
    *certificate = x;
    return true;
}

bool LoadCertificateFile(const char* path, X509** certificate, EVP_PKEY** publicKey,
                         std::string& error)
{
    *certificate = nullptr;
    *publicKey = nullptr;
    const std::string file = path ? path : "";
    BIO* bio = BIO_new_file(file.c_str(), "rb");
    if (!bio)
    {
        error = Format("读取证书文件失败(%s)(file:%s)", GetSslErrorText(), file);
        return false;
    }
    X509* x = d2i_X509_bio(bio, nullptr);
    if (!x)
    {
        BIO_reset(bio);
        ERR_clear_error();
        x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    }
    BIO_free(bio);
    if (!x)
    {
        error = Format("读取证书文件失败(无法读取出证书信息)(file:%s)", file);
        return false;
    }
    // Checked before the outputs are set, so an expired certificate leaves both pointers null.
    if (!CheckCertificateValidity(x, file.c_str(), error))
    {
        X509_free(x);
        return false;
    }
    // Gives a reference of its own, so the caller must free the key as well as the certificate.
    EVP_PKEY* key = X509_get_pubkey(x);
    if (!key)
    {
        error = Format("分析证书信息失败(%s)(file:%s)", GetSslErrorText(), file);
        X509_free(x);
        return false;
    }
    *certificate = x;
    *publicKey = key;
    return true;
}

namespace
{
// Opens and parses a PKCS#12 file; texts as LoadPkcs12 gives them.
bool ParsePkcs12(const char* file, const char* password, EVP_PKEY** key, X509** certificate,
                 STACK_OF(X509) * *ca, std::string& error)
{
    const std::string name = file ? file : "";
    BIO* bio = BIO_new_file(name.c_str(), "rb");
    if (!bio)
    {
        error = Format("读取证书文件失败.(%s)(%s)", GetSslErrorText(), name);
        return false;
    }
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12)
    {
        error = Format("读取证书文件p12信息失败(%s)", GetSslErrorText());
        return false;
    }
    bool ok = PKCS12_parse(p12, password ? password : "", key, certificate, ca) == 1;
    PKCS12_free(p12);
    // Parsing succeeds even for a file that lacks the key or the certificate; here both are
    // required. What was found is freed and set to null, so the caller can free its pointers again
    // without harm.
    if (!ok || !*key || !*certificate)
    {
        error = Format("读取证书文件失败.分析错误(%s)", GetSslErrorText());
        EVP_PKEY_free(*key);
        X509_free(*certificate);
        *key = nullptr;
        *certificate = nullptr;
        return false;
    }
    // From here on a failure leaves key and certificate set, and the caller frees them.
    if (X509_check_private_key(*certificate, *key) != 1)
    {
        error = Format("读取证书文件失.分析证书信息失败(%s)", GetSslErrorText());
        return false;
    }
    return CheckCertificateValidity(*certificate, name.c_str(), error);
}
} // namespace

bool LoadPkcs12(SSL_CTX* context, const char* file, const char* password, X509** certificate,
                std::string& error)
{
    *certificate = nullptr;
    EVP_PKEY* key = nullptr;
    X509* x = nullptr;
    STACK_OF(X509)* ca = nullptr;
    bool ok = ParsePkcs12(file, password, &key, &x, &ca, error);
    // The context takes its own references to both, which is why the key is freed below even on
    // success.
    if (ok &&
        (SSL_CTX_use_certificate(context, x) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1 ||
         SSL_CTX_check_private_key(context) != 1))
    {
        error = "证书与私钥不匹配";
        ok = false;
    }
    // The file's CA certificates complete the chain the client presents;
    // they are no trust anchors for the server's certificate (the file
    // comes with the client, not from whoever the client must trust).
    if (ok && ca)
        for (int i = 0; i < sk_X509_num(ca); ++i)
            SSL_CTX_add1_chain_cert(context, sk_X509_value(ca, i));
    // Adding to the chain took a reference to each certificate, so the whole list can go; a null
    // list is allowed.
    sk_X509_pop_free(ca, X509_free);
    EVP_PKEY_free(key);
    if (ok)
        *certificate = x;
    else
        X509_free(x);
    return ok;
}

bool ReadPkcs12File(const char* file, const char* password, EVP_PKEY** publicKey,
                    EVP_PKEY** privateKey, X509** certificate, STACK_OF(X509) * *caList,
                    std::string& error)
{
    *publicKey = nullptr;
    *privateKey = nullptr;
    *certificate = nullptr;
    EVP_PKEY* key = nullptr;
    X509* x = nullptr;
    STACK_OF(X509)* ca = nullptr;
    bool ok = ParsePkcs12(file, password, &key, &x, &ca, error);
    // Taken only from an accepted certificate, so the pointer is null on every earlier failure.
    EVP_PKEY* pub = ok ? X509_get_pubkey(x) : nullptr;
    if (ok && !pub)
    {
        error = Format("分析证书信息失败(%s)(%s)", GetSslErrorText(), file ? file : "");
        ok = false;
    }
    if (ok)
    {
        // The caller passes a null list to have one made, or its own list to have the certificates
        // added at the end. On failure it is not touched.
        if (!*caList)
            *caList = sk_X509_new_null();
        // Moves each certificate over in file order without a new reference. The old list ends up
        // empty, so freeing it below does not free certificates the caller now holds.
        while (ca && sk_X509_num(ca) > 0)
            sk_X509_push(*caList, sk_X509_shift(ca));
        *publicKey = pub;
        *privateKey = key;
        *certificate = x;
    }
    else
    {
        EVP_PKEY_free(pub);
        EVP_PKEY_free(key);
        X509_free(x);
    }
    sk_X509_pop_free(ca, X509_free);
    return ok;
}

std::string GetCertificateExtensionText(X509* certificate, int nid)
{
    // The search starts at -1, the beginning, so the first extension of this kind counts. A
    // missing one and a failure both give an empty text.
    int at = X509_get_ext_by_NID(certificate, nid, -1);
    if (at < 0)
        return "";
    X509_EXTENSION* ext = X509_get_ext(certificate, at);
    BIO* bio = BIO_new(BIO_s_mem());
    if (!ext || !bio)
    {
        BIO_free(bio);
        return "";
    }
    // An extension OpenSSL has no printer for is written out as its raw data instead.
    if (!X509V3_EXT_print(bio, ext, 0, 0))
        ASN1_STRING_print(bio, X509_EXTENSION_get_data(ext));
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO and have no terminating zero, so they are copied by length
    // before it is freed.
    std::string text(data ? data : "", n > 0 ? (size_t)n : 0);
    BIO_free(bio);
    return text;
}

std::string GetCertificateCommonName(X509* certificate)
{
    char text[256] = "";
    // The name read is the issuer's, not the subject's. It is cut at 255 characters and empty when
    // there is none.
    X509_NAME* issuer = X509_get_issuer_name(certificate);
    if (issuer)
        X509_NAME_get_text_by_NID(issuer, NID_commonName, text, sizeof text);
    return text;
}

int GetCertificateKind(X509* certificate)
{
    // A CA certificate is kind 0 whatever its comment says. The text is searched, not compared,
    // because a path length may follow, as in "CA:TRUE, pathlen:0".
    if (GetCertificateExtensionText(certificate, NID_basic_constraints).find("CA:TRUE") !=
        std::string::npos)
        return 0;
    std::string comment = GetCertificateExtensionText(certificate, NID_netscape_comment);
    // The comment must be exactly one of these digits, so "2" gives 2 but "2 " falls through to
    // -1.
    if (comment == "1" || comment == "2" || comment == "3")
        return comment[0] - '0';
    if (comment == kIssuerWord)
        return 4;
    return -1;
}
} // namespace OrloComm
