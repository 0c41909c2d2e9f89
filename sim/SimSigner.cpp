/*
 * Signs and checks byte strings with OpenSSL's EVP digest calls, reading the PEM key from disk
 * again on each call, so no state is kept between calls. Both directions share one key reader and
 * must name the same digest, or a signature made here would not verify.
 */
#include "sim/SimSigner.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace sim
{
namespace
{
struct KeyFree
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Null covers both a file that cannot be opened and one whose PEM does not parse, so callers test
// one thing.
std::unique_ptr<EVP_PKEY, KeyFree> ReadKey(const std::string& file, bool isPrivate)
{
    FILE* f = fopen(file.c_str(), "rb");
    if (!f)
        return nullptr;
    EVP_PKEY* k = isPrivate ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr)
                            : PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
    fclose(f);
    return std::unique_ptr<EVP_PKEY, KeyFree>(k);
}
} // namespace

bool SignDetached(const std::string& keyFile, std::string_view data, std::string& signature,
                  std::string& error)
{
    auto key = ReadKey(keyFile, true);
    if (!key)
    {
        error = keyFile + ": no private key";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    size_t len = 0;
    // With a null output buffer the call only reports the largest signature size, 256 bytes for a
    // 2048-bit RSA key.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
    {
        error = keyFile + ": cannot sign";
        return false;
    }
    signature.assign(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    {
        error = keyFile + ": cannot sign";
        return false;
    }
    // The second call stores the length really written, which for some key types is below the
    // reported maximum.
    signature.resize(len);
    return true;
}

bool VerifyDetached(const std::string& publicKeyFile, std::string_view data,
                    std::string_view signature)
{
    auto key = ReadKey(publicKeyFile, false);
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // EVP_DigestVerify can also return 0 or a negative value, so only 1 counts as a match.
    return key && ctx &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}
} // namespace sim
