/*
 * Builds RSA keys, reads their numbers back and runs single blocks through them with OpenSSL's EVP
 * interface. FromHex and Generate hand out keys that the caller must free; the other functions
 * only borrow them. Both block directions go through RunBlock, and EncryptText adds the splitting
 * of long texts on top. No lock is taken here, so callers that share a key have to order its
 * making, use and freeing themselves.
 */
#include "comm/RsaKey.h"

#include <cstring>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "comm/HexText.h"

namespace OrloComm
{
namespace RsaKey
{
namespace
{
// 72 characters and the terminating zero, fed before every key creation.
const char kSeedText[73] =
    "Session keys of this client are made from fresh randomness on each call.";
static_assert(sizeof kSeedText == 73, "the seed is 72 characters and a zero");

struct BnFree
{
    void operator()(BIGNUM* b) const { BN_free(b); }
};

BIGNUM* BnFromHex(const std::string& hex)
{
    std::string bytes = HexToBytes(hex.data(), hex.size());
    return BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), (int)bytes.size(),
                     nullptr);
}

std::string BnBytes(EVP_PKEY* key, const char* name)
{
    // Starting from null makes OpenSSL allocate the number, which is why it is freed below.
    BIGNUM* bn = nullptr;
    if (!key || EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        return std::string();
    // BN_num_bytes counts no leading zeros: the exponent 17 gives the single byte 0x11.
    std::string bytes((size_t)BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return bytes;
}
} // namespace

void SeedRandom()
{
    // The text is mixed into the generator's state and does not replace it, so a fixed seed does
    // not make keys repeat.
    RAND_seed(kSeedText, (int)sizeof kSeedText);
}

EVP_PKEY* FromHex(const std::string& modulusHex, const std::string& exponentHex)
{
    for (const std::string* t : {&modulusHex, &exponentHex})
        if (t->size() % 2 != 0 || t->size() > kMaxKeyHex)
            return nullptr;
    // The builder keeps only pointers to both numbers until OSSL_PARAM_BLD_to_param has run, so
    // they must not be freed before that.
    BIGNUM* n = BnFromHex(modulusHex);
    BIGNUM* e = BnFromHex(exponentHex);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    EVP_PKEY* key = nullptr;
    // The chain stops at the first failure and leaves the later pointers null, which the free
    // calls accept. Zero is tested here because a text such as "00" passes the length test.
    if (n && e && build && !BN_is_zero(n) && !BN_is_zero(e) &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) == 1 &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) == 1 &&
        (params = OSSL_PARAM_BLD_to_param(build)) != nullptr &&
        (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) != nullptr &&
        EVP_PKEY_fromdata_init(ctx) == 1)
    {
        if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
            key = nullptr;
    }
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    // Failed steps leave entries in this thread's OpenSSL error queue, where a later, unrelated
    // call could find them.
    if (!key)
        ERR_clear_error();
    return key;
}

EVP_PKEY* Generate()
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    BIGNUM* e = BN_new();
    EVP_PKEY* key = nullptr;
    // The size and exponent are settings of the key generation that EVP_PKEY_keygen_init begins,
    // so they have to follow it.
    if (ctx && e && BN_set_word(e, 17) == 1 && EVP_PKEY_keygen_init(ctx) == 1 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024) == 1 &&
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e) == 1)
    {
        if (EVP_PKEY_generate(ctx, &key) != 1)
            key = nullptr;
    }
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

std::string ModulusBytes(EVP_PKEY* key)
{
    return BnBytes(key, OSSL_PKEY_PARAM_RSA_N);
}
std::string ExponentBytes(EVP_PKEY* key)
{
    return BnBytes(key, OSSL_PKEY_PARAM_RSA_E);
}

namespace
{
// One PKCS#1 v1.5 block through the key, either way; the two directions of
// OpenSSL's interface take the same arguments.
typedef int (*PkeyInit)(EVP_PKEY_CTX*);
typedef int (*PkeyRun)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

bool RunBlock(EVP_PKEY* key, PkeyInit init, PkeyRun run, const unsigned char* data, size_t n,
              std::string& out)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    bool ok = false;
    size_t size = 0;
    if (ctx && init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        run(ctx, nullptr, &size, data, n) == 1)
    {
        // The call without an output gives an upper bound, and the second sets size to the bytes
        // really written. Deciphering a 16-character text with a 1024-bit key can reserve 128
        // bytes and then shrink to 16.
        out.assign(size, '\0');
        if (run(ctx, reinterpret_cast<unsigned char*>(out.data()), &size, data, n) == 1)
        {
            out.resize(size);
            ok = true;
        }
    }
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
    {
        // A refused block is an expected outcome: leave no error behind.
        ERR_clear_error();
        out.clear();
    }
    return ok;
}
} // namespace

bool EncryptBlock(EVP_PKEY* key, const unsigned char* data, size_t n, std::string& out)
{
    return RunBlock(key, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, data, n, out);
}

bool EncryptText(EVP_PKEY* key, const char* text, std::string& hex)
{
    hex.clear();
    size_t n = strlen(text);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string block;
    // Padding takes at least 11 bytes, so a 1024-bit key holds up to 117 characters: a text of 110
    // goes whole, although it is longer than kPieceLength.
    if (EncryptBlock(key, bytes, n, block))
    {
        hex = BytesToLowerHex(reinterpret_cast<const unsigned char*>(block.data()), block.size());
        return true;
    }
    if (n <= kPieceLength)
        return false;
    // A text of 250 characters is cut into 100, 100 and 50; with a 1024-bit key these give 256
    // hexadecimal characters each, 768 in all.
    for (size_t at = 0; at < n; at += kPieceLength)
    {
        size_t piece = n - at < kPieceLength ? n - at : kPieceLength;
        if (EncryptBlock(key, bytes + at, piece, block))
            hex +=
                BytesToLowerHex(reinterpret_cast<const unsigned char*>(block.data()), block.size());
    }
    return true;
}

bool DecryptBlock(EVP_PKEY* key, const unsigned char* data, size_t n, std::string& out)
{
    return RunBlock(key, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, data, n, out);
}
} // namespace RsaKey
} // namespace OrloComm
