/*
 * Signs and verifies byte blocks with OpenSSL, using keys given as PEM text. ReadKey parses the
 * PEM and DigestFor picks the digest for both directions, so a signature made by SignDetached is
 * checked under the same scheme. The publisher functions add only where the public key comes from.
 * The unique_ptr deleters free each OpenSSL object on every return path.
 */
#include "platform/core/CodeSignature.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "platform/core/File.h"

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
struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key ReadKey(const std::string& pem, bool privateKey)
{
    // The 64 KB cap also keeps the cast of the size to int below in range.
    if (pem.empty() || pem.size() > (1u << 16))
        return Key();
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), (int)pem.size()));
    if (!bio)
        return Key();
    // No pass phrase callback: an encrypted key is refused, never prompted for.
    static pem_password_cb* const noPrompt = [](char*, int, int, void*) { return -1; };
    // The two PEM readers accept different block types, so a private key passed for verification,
    // or a public key passed for signing, yields null.
    EVP_PKEY* k = privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPrompt, nullptr)
                             : PEM_read_bio_PUBKEY(bio.get(), nullptr, noPrompt, nullptr);
    return Key(k);
}

// Ed25519 signs the message itself; other keys its SHA-256 digest.
const EVP_MD* DigestFor(EVP_PKEY* k)
{
    // OpenSSL requires a null digest for Ed25519, which does its own hashing; naming SHA-256 there
    // would make the init call fail.
    return EVP_PKEY_get_id(k) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
}
} // namespace

bool VerifyDetachedSignature(const void* data, size_t n, const void* sig, size_t sigLen,
                             const std::string& publicKeyPem)
{
    if ((!data && n) || !sig || sigLen == 0 || sigLen > 4096)
        return false;
    Key key = ReadKey(publicKeyPem, false);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // Stands in for the data pointer when n is 0, so OpenSSL gets a valid address for an empty
    // message even if the caller passed null.
    static const unsigned char empty = 0;
    // Each result is compared with 1 because OpenSSL also reports errors as negative values, which
    // would count as true in a plain test.
    return ctx &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, DigestFor(key.get()), nullptr, key.get()) ==
               1 &&
           EVP_DigestVerify(ctx.get(), static_cast<const unsigned char*>(sig), sigLen,
                            n ? static_cast<const unsigned char*>(data) : &empty, n) == 1;
}

bool ReadPublisherKey(std::string* pem)
{
    std::string folder = GetProgramFolder();
    // The name is appended directly, so the folder text must already end in its separator. The
    // size limit equals the one in ReadKey.
    return !folder.empty() && ReadWholeFile(folder + "publisher.pem", pem, 64 * 1024) &&
           !pem->empty();
}

// Reads the key file on each call, so a replaced key takes effect without a restart.
bool VerifyPublisherSignature(const void* data, size_t n, const void* sig, size_t sigLen)
{
    std::string pem;
    return ReadPublisherKey(&pem) && VerifyDetachedSignature(data, n, sig, sigLen, pem);
}

bool SignDetached(const void* data, size_t n, const std::string& privateKeyPem, std::string* sig)
{
    if (!sig || (!data && n))
        return false;
    Key key = ReadKey(privateKeyPem, true);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    static const unsigned char empty = 0;
    const unsigned char* bytes = n ? static_cast<const unsigned char*>(data) : &empty;
    size_t len = 0;
    // The first EVP_DigestSign has no output buffer and only reports the largest signature size;
    // the second signs and sets len to the size really used, hence the resize. *sig is assigned
    // last and stays untouched on failure.
    if (!ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, DigestFor(key.get()), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, bytes, n) != 1)
        return false;
    std::string out(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &len, bytes, n) != 1)
        return false;
    out.resize(len);
    *sig = std::move(out);
    return true;
}

bool GenerateSigningKeyPair(std::string* privateKeyPem, std::string* publicKeyPem)
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key || !privateKeyPem || !publicKeyPem)
        return false;
    auto write = [&](bool priv, std::string* out)
    {
        std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
        // The private key is written without a cipher, as ReadKey refuses encrypted ones.
        if (!bio || (priv ? PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0,
                                                     nullptr, nullptr)
                          : PEM_write_bio_PUBKEY(bio.get(), key.get())) != 1)
            return false;
        char* p = nullptr;
        long len = BIO_get_mem_data(bio.get(), &p);
        // p points into memory the BIO owns, so the text is copied before the BIO is freed on
        // return.
        out->assign(p, (size_t)len);
        return true;
    };
    return write(true, privateKeyPem) && write(false, publicKeyPem);
}
