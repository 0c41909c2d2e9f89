// The certificate, PKCS#12 and RSA functions on certificates and keys made
// at run time.
#include <gtest/gtest.h>

#include <cstring>

#include <openssl/asn1.h>
#include <openssl/err.h>

#include "comm/Certificates.h"
#include "comm/Diagnostics.h"
#include "comm/tests/TestCertificates.h"
#include "tests/support/TestSupport.h"

using namespace OrloComm;
using testsupport::TempDir;

namespace
{
std::vector<std::string> g_reports;
// Keeps just the first text of a report, which is the one the warning check compares; a report
// without texts is passed over.
BYTE Collect(const QO_REPORT* r)
{
    if (r->texts && !r->texts->empty())
        g_reports.push_back((*r->texts)[0]);
    return 1;
}

struct KeyHolder
{
    EVP_PKEY* key = testcert::MakeKey(1024);
    ~KeyHolder() { EVP_PKEY_free(key); }
};

KeyHolder& SharedKey()
{
    // Made once, on first use, which spares the tests repeated key generation. The holder frees
    // the key at exit, so callers must not. Its 1024 bits give the 128-byte blocks counted in the
    // RSA test.
    static KeyHolder k;
    return k;
}

X509* Make(const testcert::Options& o)
{
    return testcert::MakeCertificate(SharedKey().key, o);
}

// Wraps raw text in an ASN1_TIME without checking it: ASN1_STRING_set copies the bytes as they
// are, so malformed dates reach ParseUtcTime. The type is then set by hand, since it decides
// between two-digit and four-digit years.
time_t Utc(const char* text, int type = V_ASN1_UTCTIME)
{
    ASN1_TIME* t = ASN1_TIME_new();
    ASN1_STRING_set(t, text, (int)strlen(text));
    t->type = type;
    time_t v = ParseUtcTime(t);
    ASN1_TIME_free(t);
    return v;
}
} // namespace

TEST(Certificates, ParseUtcTime)
{
    EXPECT_EQ(Utc("700101000000Z"), 0);
    // Two-digit years up to 49 count from 2000, and those from 50 on count from 1900.
    EXPECT_EQ(Utc("490101000000Z"), 2493072000); // 2049
    EXPECT_EQ(Utc("500101000000Z"), -631152000); // 1950
    EXPECT_EQ(Utc("700101010000+0100"), 0);      // an hour east of UTC
    // 23:00 on 31 December 1969, one hour behind UTC, is midnight on 1 January 1970.
    EXPECT_EQ(Utc("691231230000-0100"), 0);
    EXPECT_EQ(Utc("20500101000000Z", V_ASN1_GENERALIZEDTIME), 2524608000);
    // In turn: no text, missing seconds, month 13, a letter in the seconds, and no zone.
    for (const char* bad : {"", "7001010000Z", "701301000000Z", "70010100000aZ", "700101000000"})
        EXPECT_EQ(Utc(bad), -1) << bad;
}

TEST(Certificates, KindsFromTheirExtensions)
{
    // Kind 0 comes from the CA flag, kinds 1 to 4 from the comment text. The other texts tried,
    // the empty one included, give -1.
    struct Case
    {
        bool ca;
        const char* comment;
        int kind;
    } cases[] = {{true, "", 0},    {false, "1", 1},         {false, "2", 2},
                 {false, "3", 3},  {false, kIssuerWord, 4}, {false, "", -1},
                 {false, "4", -1}, {false, "brindlecX", -1}};
    for (const Case& c : cases)
    {
        testcert::Options o;
        o.ca = c.ca;
        o.comment = c.comment;
        o.cn = "me";
        X509* x = Make(o);
        EXPECT_EQ(GetCertificateKind(x), c.kind) << c.comment;
        EXPECT_EQ(GetCertificateCommonName(x), "me");
        X509_free(x);
    }
}

TEST(Certificates, ValidityBothWaysAndTheThirtyDayWarning)
{
    SetReportCallback(Collect);
    struct Case
    {
        // Offsets in seconds from the present, negative for the past. Ten days left is valid but
        // warns, while 365 days stays quiet. An expired or not yet valid certificate gives an
        // error text and no report.
        long from, to;
        bool ok;
        const char* prefix;
        bool warns;
    } cases[] = {
        {-3600, 365L * 86400, true, "", false},
        {-3600, 10L * 86400, true, "", true},
        {-400L * 86400, -60, false, "证书已经过期,证书有效期到", false},
        {3600, 365L * 86400, false, "证书未到使用开始期,证书有效期从", false},
    };
    for (const Case& c : cases)
    {
        g_reports.clear();
        testcert::Options o;
        o.fromSeconds = c.from;
        o.toSeconds = c.to;
        X509* x = Make(o);
        std::string error;
        EXPECT_EQ(CheckCertificateValidity(x, "name", error), c.ok) << error;
        if (!c.ok)
        {
            EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
            EXPECT_NE(error.find("(name)"), std::string::npos) << error;
        }
        // Asserted rather than expected, because the check below reads g_reports[0].
        ASSERT_EQ(g_reports.size(), c.warns ? 1u : 0u);
        if (c.warns)
        {
            EXPECT_EQ(g_reports[0].rfind("证书有效期不足30天", 0), 0u);
        }
        X509_free(x);
    }
    SetReportCallback(nullptr);
}

TEST(Certificates, LoadFromMemoryAndFilesInBothEncodings)
{
    testcert::Options o;
    X509* x = Make(o);
    std::string pem = testcert::PemText(x);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself; it is freed with OPENSSL_free at
    // the end.
    int derLength = i2d_X509(x, &der);
    struct Case
    {
        const BYTE* bytes;
        int length;
        // encoding goes in as 0 for either form, 1 for DER or 2 for PEM, and after is the value
        // expected back. Detection turns 0 into the form found, while half a DER certificate
        // leaves it at 0.
        int encoding, ok, after;
    } cases[] = {
        {(const BYTE*)pem.data(), (int)pem.size(), 0, 1, 2},
        {der, derLength, 0, 1, 1},
        {(const BYTE*)pem.data(), (int)pem.size(), 2, 1, 2},
        {(const BYTE*)pem.data(), (int)pem.size(), 1, 0, 1}, // DER only
        {der, derLength, 2, 0, 2},                           // PEM only
        {der, derLength / 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int encoding = c.encoding;
        X509* back = nullptr;
        std::string error;
        EXPECT_EQ(LoadCertificateFromMemory(c.bytes, c.length, &encoding, &back, error), c.ok != 0);
        EXPECT_EQ(encoding, c.after);
        if (c.ok)
        {
            EXPECT_EQ(X509_cmp(back, x), 0);
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
        X509_free(back);
    }
    TempDir dir;
    testcert::WritePem(dir.file("c.pem"), x);
    testcert::WriteDer(dir.file("c.der"), x);
    for (const char* name : {"c.pem", "c.der"})
    {
        X509* back = nullptr;
        EVP_PKEY* key = nullptr;
        std::string error;
        ASSERT_TRUE(LoadCertificateFile(dir.file(name).c_str(), &back, &key, error)) << error;
        EXPECT_EQ(EVP_PKEY_eq(key, SharedKey().key), 1);
        X509_free(back);
        EVP_PKEY_free(key);
    }
    X509* back = nullptr;
    EVP_PKEY* key = nullptr;
    std::string error;
    EXPECT_FALSE(LoadCertificateFile(dir.file("none").c_str(), &back, &key, error));
    EXPECT_EQ(error.rfind("读取证书文件失败(", 0), 0u);
    OPENSSL_free(der);
    X509_free(x);
}

TEST(Certificates, Pkcs12WithCaList)
{
    TempDir dir;
    // 2048 bits: the TLS context refuses smaller keys at its default level.
    EVP_PKEY* key = testcert::MakeKey(2048);
    testcert::Options o;
    o.ca = true;
    X509* ca = testcert::MakeCertificate(key, o);
    // Resets the options, or ca = true would carry over to the second certificate, which must come
    // out as kind 2.
    o = {};
    o.comment = "2";
    X509* x = testcert::MakeCertificate(key, o);
    ASSERT_TRUE(testcert::WritePkcs12(dir.file("c.p12"), "pw", key, x, ca));
    EVP_PKEY *pub = nullptr, *priv = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* list = nullptr;
    std::string error;
    ASSERT_TRUE(ReadPkcs12File(dir.file("c.p12").c_str(), "pw", &pub, &priv, &cert, &list, error))
        << error;
    EXPECT_EQ(GetCertificateKind(cert), 2);
    ASSERT_EQ(sk_X509_num(list), 1);
    EXPECT_EQ(GetCertificateKind(sk_X509_value(list, 0)), 0);
    EVP_PKEY_free(pub);
    EVP_PKEY_free(priv);
    X509_free(cert);
    // Frees the certificates along with the stack; sk_X509_free would free the stack alone.
    sk_X509_pop_free(list, X509_free);
    EXPECT_FALSE(
        ReadPkcs12File(dir.file("c.p12").c_str(), "bad", &pub, &priv, &cert, &list, error));
    EXPECT_EQ(error.rfind("读取证书文件失败.分析错误", 0), 0u) << error;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    EXPECT_TRUE(LoadPkcs12(ctx, dir.file("c.p12").c_str(), "pw", &cert, error)) << error;
    X509_free(cert);
    EXPECT_FALSE(LoadPkcs12(ctx, dir.file("missing.p12").c_str(), "pw", &cert, error));
    EXPECT_EQ(error.rfind("读取证书文件失败.(", 0), 0u) << error;
    SSL_CTX_free(ctx);
    X509_free(x);
    X509_free(ca);
    EVP_PKEY_free(key);
}

TEST(Certificates, RsaPiecesSignaturesAndBadInput)
{
    EVP_PKEY* key = SharedKey().key;
    // One byte, exactly one piece, one byte over, and several pieces.
    for (int length : {1, 110, 111, 300})
    {
        std::string data(length, 'a');
        // Byte 0 is zero, so data treated as a C string would be cut short.
        for (int i = 0; i < length; ++i)
            data[i] = (char)(i * 13);
        std::string cipher, plain, error;
        ASSERT_TRUE(PublicKeyEncrypt(key, (const BYTE*)data.data(), length, cipher, error));
        // Plaintext is cut into pieces of up to 110 bytes, and each becomes one 128-byte block.
        // Rounding up gives 1 block for 110 bytes, 2 for 111 and, for 300, 409 / 110 = 3 blocks or
        // 384 bytes.
        EXPECT_EQ(cipher.size(), (size_t)(length + 109) / 110 * 128);
        ASSERT_TRUE(
            PrivateKeyDecrypt(key, (const BYTE*)cipher.data(), (int)cipher.size(), plain, error));
        EXPECT_EQ(plain, data);
        // A partial block is refused, not read past.
        EXPECT_FALSE(PrivateKeyDecrypt(key, (const BYTE*)cipher.data(), (int)cipher.size() - 1,
                                       plain, error));
        EXPECT_EQ(error.rfind("私钥解密数据失败.", 0), 0u);
    }
    // A full block, so its length is acceptable and the refusal has to come from the decryption.
    std::string garbage(128, '\x55'), plain, error;
    EXPECT_FALSE(PrivateKeyDecrypt(key, (const BYTE*)garbage.data(), 128, plain, error));
    std::string signature;
    ASSERT_TRUE(SignSha1(key, (const BYTE*)"text", 4, signature, error));
    EXPECT_EQ(signature.size(), 128u);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // Verifies with OpenSSL directly, so the signature is checked independently of SignSha1's own
    // code.
    EXPECT_EQ(EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, key), 1);
    EXPECT_EQ(EVP_DigestVerify(md, (const BYTE*)signature.data(), signature.size(),
                               (const BYTE*)"text", 4),
              1);
    EVP_MD_CTX_free(md);
    EXPECT_FALSE(SignSha1(nullptr, (const BYTE*)"text", 4, signature, error));
    EXPECT_EQ(error, "签名失败!无法获取rsa私钥");
    // The refused calls can leave entries in OpenSSL's error queue for this thread; clearing it
    // keeps them from later tests.
    ERR_clear_error();
}
