/*
 * Exercises detached signatures end to end: keys are made as PEM text, SignDetached signs a buffer
 * with the private key, and VerifyDetachedSignature checks it with the public one. After each
 * accepted signature the file, the signature or the key is altered, and the check must then fail.
 * The last test covers the installed publisher key and has to pass whether or not one is present.
 */
#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <string>

#include "platform/core/CodeSignature.h"

namespace
{
std::string RsaPrivateKey()
{
    // The bit count goes through a variadic parameter that is read as size_t, so the cast is
    // required; a plain int could be read with the wrong width.
    EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", (size_t)2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* p;
    long n = BIO_get_mem_data(bio, &p);
    // BIO_get_mem_data returns a pointer into the BIO's own buffer, so the text must be copied
    // before BIO_free.
    std::string pem(p, (size_t)n);
    BIO_free(bio);
    EVP_PKEY_free(k);
    return pem;
}

// Derives the matching public PEM by loading the private key and writing out only its public half,
// so the two texts form a pair.
std::string PublicOf(const std::string& privatePem)
{
    BIO* in = BIO_new_mem_buf(privatePem.data(), (int)privatePem.size());
    EVP_PKEY* k = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, k);
    char* p;
    long n = BIO_get_mem_data(out, &p);
    std::string pem(p, (size_t)n);
    BIO_free(in);
    BIO_free(out);
    EVP_PKEY_free(k);
    return pem;
}
} // namespace

TEST(CodeSignature, SignedFileAcceptedAndEveryChangeRefused)
{
    std::string priv, pub;
    ASSERT_TRUE(GenerateSigningKeyPair(&priv, &pub));
    std::string rsaPriv = RsaPrivateKey();
    std::string rsaPub = PublicOf(rsaPriv);
    // The literal is split because a hex escape takes every hex digit that follows: joined, \x7f
    // would swallow the E of ELF.
    std::string file = "\x7f"
                       "ELF program bytes of BRINDLECOVE.EXE";
    file += std::string(3000, '\x90');
    // The same checks run for a pair from GenerateSigningKeyPair and for an RSA pair made directly
    // with OpenSSL.
    for (auto [signer, checker] : {std::pair{priv, pub}, std::pair{rsaPriv, rsaPub}})
    {
        std::string sig;
        ASSERT_TRUE(SignDetached(file.data(), file.size(), signer, &sig));
        EXPECT_TRUE(
            VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size(), checker));
        // A changed byte anywhere in the file or the signature.
        for (size_t at : {(size_t)0, (size_t)1, file.size() / 2, file.size() - 1})
        {
            std::string bad = file;
            // XOR with a nonzero mask changes the byte whatever its value, so the altered copy
            // cannot equal the original.
            bad[at] ^= 0x20;
            EXPECT_FALSE(
                VerifyDetachedSignature(bad.data(), bad.size(), sig.data(), sig.size(), checker))
                << at;
        }
        for (size_t at : {(size_t)0, sig.size() / 2, sig.size() - 1})
        {
            std::string bad = sig;
            bad[at] ^= 0x01;
            EXPECT_FALSE(
                VerifyDetachedSignature(file.data(), file.size(), bad.data(), bad.size(), checker))
                << at;
        }
        // Cut or lengthened file, cut signature, no signature.
        EXPECT_FALSE(
            VerifyDetachedSignature(file.data(), file.size() - 1, sig.data(), sig.size(), checker));
        std::string longer = file + "x";
        EXPECT_FALSE(
            VerifyDetachedSignature(longer.data(), longer.size(), sig.data(), sig.size(), checker));
        EXPECT_FALSE(
            VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size() - 1, checker));
        // A valid pointer with length 0 and a null pointer are separate cases; both must be
        // refused.
        EXPECT_FALSE(VerifyDetachedSignature(file.data(), file.size(), sig.data(), 0, checker));
        EXPECT_FALSE(VerifyDetachedSignature(file.data(), file.size(), nullptr, 0, checker));
    }
    // Another publisher's key, a private key in place of the public one,
    // a damaged key text.
    std::string sig;
    ASSERT_TRUE(SignDetached(file.data(), file.size(), priv, &sig));
    std::string otherPriv, otherPub;
    ASSERT_TRUE(GenerateSigningKeyPair(&otherPriv, &otherPub));
    EXPECT_FALSE(
        VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size(), otherPub));
    EXPECT_FALSE(VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size(), rsaPub));
    EXPECT_FALSE(VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size(), priv));
    std::string damaged = pub;
    // The flipped bit lands in the middle of the PEM text, inside the encoded key rather than in
    // its BEGIN or END line.
    damaged[damaged.size() / 2] ^= 0x04;
    EXPECT_FALSE(
        VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size(), damaged));
    EXPECT_FALSE(VerifyDetachedSignature(file.data(), file.size(), sig.data(), sig.size(), ""));
    // Signing needs a private key.
    EXPECT_FALSE(SignDetached(file.data(), file.size(), pub, &sig));
    EXPECT_FALSE(SignDetached(file.data(), file.size(), "not a key", &sig));
    // An empty file can be signed too.
    ASSERT_TRUE(SignDetached("", 0, priv, &sig));
    // The signature just made over zero bytes must verify, so empty input is a valid message and
    // not an error.
    EXPECT_TRUE(VerifyDetachedSignature("", 0, sig.data(), sig.size(), pub));
}

TEST(CodeSignature, PublisherKeyIsReadFromTheProgramFolder)
{
    std::string pem;
    // The result is kept rather than asserted, because a machine without an installed key is a
    // valid setup; in that case the output string must stay empty.
    bool have = ReadPublisherKey(&pem);
    std::string priv, pub, sig;
    ASSERT_TRUE(GenerateSigningKeyPair(&priv, &pub));
    ASSERT_TRUE(SignDetached("abc", 3, priv, &sig));
    // A fresh key is never the installed publisher's.
    EXPECT_FALSE(VerifyPublisherSignature("abc", 3, sig.data(), sig.size()));
    if (!have)
    {
        EXPECT_TRUE(pem.empty());
    }
}
