/*
 * Wraps OpenSSL for the simulator's handshake and session traffic, with hexadecimal text as the
 * outward form of keys, ciphertext and digests. An RsaKeyPair comes from Generate or LoadPem and
 * owns one OpenSSL key, which its const methods use and its destructor frees. The helpers at the
 * top convert between bytes, big numbers and hex for the methods and free functions below.
 * Failures come back as a null pointer, false or an empty string, not as exceptions of this code.
 */
#include "sim/SimCrypto.h"

#include <cstdio>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <vector>

namespace sim
{
namespace
{
// BN_bn2hex writes upper-case digits, which are lowered here. An odd count gets a leading zero so
// that two digits stand for one byte, as when zero, written "0", becomes "00". A failed conversion
// gives an empty string.
std::string BnHex(const BIGNUM* bn)
{
    char* hex = BN_bn2hex(bn);
    std::string out = hex ? hex : "";
    OPENSSL_free(hex);
    for (char& c : out)
        if (c >= 'A' && c <= 'F')
            c = char(c - 'A' + 'a');
    if (out.size() % 2)
        out.insert(out.begin(), '0');
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes digits of either case, high digit first: "7F" is 7 * 16 + 15 = 127. After a bad digit the
// output keeps the bytes decoded up to there, so use it only when the result is true.
bool Unhex(std::string_view hex, std::vector<unsigned char>& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back((unsigned char)(hi * 16 + lo));
    }
    return true;
}

std::string ToHex(const unsigned char* p, size_t n, bool upper)
{
    static const char* lowerDigits = "0123456789abcdef";
    static const char* upperDigits = "0123456789ABCDEF";
    const char* d = upper ? upperDigits : lowerDigits;
    std::string out;
    for (size_t i = 0; i < n; ++i)
    {
        out += d[p[i] >> 4];
        out += d[p[i] & 15];
    }
    return out;
}
} // namespace

std::unique_ptr<RsaKeyPair> RsaKeyPair::Generate()
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    BIGNUM* e = BN_new();
    BN_set_word(e, 17);
    bool ok = ctx && EVP_PKEY_keygen_init(ctx) > 0 &&
              EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024) > 0 &&
              EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e) > 0 && EVP_PKEY_keygen(ctx, &key) > 0;
    // The set1 call copies the exponent into the context, so this number is freed here whether or
    // not the generation worked.
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
    {
        EVP_PKEY_free(key);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. From here the object owns
    // the key.
    return std::unique_ptr<RsaKeyPair>(new RsaKeyPair(key));
}

std::unique_ptr<RsaKeyPair> RsaKeyPair::LoadPem(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!key)
        return nullptr;
    return std::unique_ptr<RsaKeyPair>(new RsaKeyPair(key));
}

RsaKeyPair::~RsaKeyPair()
{
    EVP_PKEY_free(m_key);
}

bool RsaKeyPair::SavePem(const std::string& path) const
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = PEM_write_PrivateKey(f, m_key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose stands first so that the file is closed even after a failed write; its result matters
    // because buffered data may reach the disk only then.
    return fclose(f) == 0 && ok;
}

std::string RsaKeyPair::ModulusHex() const
{
    BIGNUM* n = nullptr;
    // Given a null pointer, OpenSSL allocates the number and leaves it to the caller to free. On
    // failure it stays null and the result is empty.
    EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_N, &n);
    std::string out = n ? BnHex(n) : "";
    BN_free(n);
    return out;
}

std::string RsaKeyPair::ExponentHex() const
{
    BIGNUM* e = nullptr;
    EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_E, &e);
    std::string out = e ? BnHex(e) : "";
    BN_free(e);
    return out;
}

bool RsaKeyPair::DecryptHex(std::string_view hex, std::string& plain) const
{
    plain.clear();
    // A 1024-bit modulus makes 128-byte blocks, so 512 digits are two blocks and 300 digits are
    // refused.
    if (hex.empty() || hex.size() % 256)
        return false;
    for (size_t at = 0; at < hex.size(); at += 256)
    {
        std::vector<unsigned char> block;
        if (!Unhex(hex.substr(at, 256), block))
            return false;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(m_key, nullptr);
        unsigned char out[256];
        size_t outLen = sizeof out;
        bool ok = ctx && EVP_PKEY_decrypt_init(ctx) > 0 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
                  EVP_PKEY_decrypt(ctx, out, &outLen, block.data(), block.size()) > 0;
        EVP_PKEY_CTX_free(ctx);
        if (!ok)
            return false;
        // outLen now holds the length without the padding. A later block may still fail, leaving
        // the earlier text in plain.
        plain.append(reinterpret_cast<char*>(out), outLen);
    }
    return true;
}

// Encrypts a single block and returns an empty string on failure, as for a text too long for the
// padding. The padding is random, so the same text gives a different result each time.
std::string RsaKeyPair::EncryptHex(std::string_view text) const
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(m_key, nullptr);
    unsigned char out[256];
    size_t outLen = sizeof out;
    bool ok =
        ctx && EVP_PKEY_encrypt_init(ctx) > 0 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_encrypt(ctx, out, &outLen, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    return ok ? ToHex(out, outLen, false) : std::string();
}

// The key position counts from `from`, not from the start of the data: with from = 4, bytes 4 and
// 12 both use key8[0]. Bytes before `from` stay as they are, as does everything when the key is
// short or starts with a zero byte.
void XorStd(std::string& data, size_t from, std::string_view key8)
{
    if (key8.size() < 8 || key8[0] == 0)
        return;
    for (size_t i = from; i < data.size(); ++i)
        data[i] = char(data[i] ^ key8[(i - from) % 8]);
}

std::string Md5HexUpper(std::string_view text)
{
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    return ToHex(digest, 16, true);
}

std::string RandomHex(size_t n)
{
    std::vector<unsigned char> bytes(n);
    if (n)
        RAND_bytes(bytes.data(), (int)n);
    return ToHex(bytes.data(), n, false);
}
} // namespace sim
