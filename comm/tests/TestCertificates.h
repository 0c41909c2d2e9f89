// Keys and certificates made at test time (never committed): a CA, server
// and client certificates with the comment extension that marks their kind,
// written as PEM, DER and PKCS#12 files into a temporary folder.
#pragma once

#include <cstdio>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testcert
{
// The caller owns the key and releases it with EVP_PKEY_free; null when generation fails.
inline EVP_PKEY* MakeKey(int bits = 2048)
{
    return EVP_RSA_gen((unsigned)bits);
}

// The defaults describe a non-CA certificate valid from an hour ago for a year. A negative
// toSeconds gives an expired one, a positive fromSeconds one that is not valid yet.
struct Options
{
    std::string cn = "sim";
    std::string comment; // the kind: "1".."3", the issuer word, or none
    bool ca = false;
    long fromSeconds = -3600;      // notBefore relative to now
    long toSeconds = 365L * 86400; // notAfter relative to now
};

// A certificate for key, signed by issuer/issuerKey (self-signed when null).
inline X509* MakeCertificate(EVP_PKEY* key, const Options& o, X509* issuer = nullptr,
                             EVP_PKEY* issuerKey = nullptr)
{
    // Shared by all calls, so certificates from one issuer get different serial numbers. The
    // increment is unguarded: make certificates on one thread at a time.
    static long serial = 1;
    X509* x = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows the extensions added
    // below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), o.fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(x), o.toSeconds);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)o.cn.c_str(), -1, -1,
                               0);
    // The name is copied here, so in the self-signed case the subject must already be filled in.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    auto add = [&](int nid, const std::string& value)
    {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        // Position -1 appends. The certificate takes its own copy, which is why e is freed right
        // after.
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    };
    add(NID_basic_constraints, o.ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (!o.comment.empty())
        add(NID_netscape_comment, o.comment);
    // Lets the client's address check in InitSsl succeed for a server reached over loopback.
    if (!o.ca)
        add(NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers every field and extension set above; a later
    // change would invalidate it.
    X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256());
    return x;
}

inline bool WritePem(const std::string& file, X509* x)
{
    FILE* f = fopen(file.c_str(), "wb");
    bool ok = f && PEM_write_X509(f, x);
    if (f)
        fclose(f);
    return ok;
}

inline bool WriteDer(const std::string& file, X509* x)
{
    FILE* f = fopen(file.c_str(), "wb");
    bool ok = f && i2d_X509_fp(f, x);
    if (f)
        fclose(f);
    return ok;
}

inline bool WriteKeyPem(const std::string& file, EVP_PKEY* key)
{
    FILE* f = fopen(file.c_str(), "wb");
    // With no cipher given the key is written unencrypted, so reading it needs no password.
    bool ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (f)
        fclose(f);
    return ok;
}

inline bool WritePkcs12(const std::string& file, const char* password, EVP_PKEY* key, X509* x,
                        X509* ca = nullptr)
{
    STACK_OF(X509)* cas = sk_X509_new_null();
    if (ca)
        sk_X509_push(cas, ca);
    PKCS12* p12 = PKCS12_create(password, "client", key, x, cas, 0, 0, 0, 0, 0);
    // Frees only the stack, not the certificate in it: ca still belongs to the caller.
    sk_X509_free(cas);
    FILE* f = fopen(file.c_str(), "wb");
    bool ok = p12 && f && i2d_PKCS12_fp(f, p12);
    if (f)
        fclose(f);
    PKCS12_free(p12);
    return ok;
}

inline std::string PemText(X509* x)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory, so the text must be copied before BIO_free.
    std::string text(data, (size_t)n);
    BIO_free(bio);
    return text;
}
} // namespace testcert
