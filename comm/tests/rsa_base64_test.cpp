#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "comm/Base64Encoder.h"
#include "comm/HexText.h"
#include "comm/RsaAlgorithm.h"
#include "comm/RsaPublicKey.h"

using namespace OrloComm;

namespace
{
// A key pair made with OpenSSL directly (1024 bits, e = 17), shared by the
// tests of this file.
class OpenSslKey
{
public:
    OpenSslKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        BIGNUM* e = BN_new();
        BN_set_word(e, 17);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e);
        EVP_PKEY_generate(ctx, &m_key);
        BN_free(e);
        EVP_PKEY_CTX_free(ctx);
        m_modulus = Hex(OSSL_PKEY_PARAM_RSA_N);
        m_exponent = Hex(OSSL_PKEY_PARAM_RSA_E);
    }
    ~OpenSslKey() { EVP_PKEY_free(m_key); }
    const std::string& Modulus() const { return m_modulus; }
    const std::string& Exponent() const { return m_exponent; }

    // Deciphers one block with OpenSSL; false when it fails.
    bool Decrypt(const std::string& cipher, std::string& plain) const
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, m_key, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        size_t n = 256;
        plain.assign(n, '\0');
        bool ok = EVP_PKEY_decrypt(ctx, (unsigned char*)plain.data(), &n,
                                   (const unsigned char*)cipher.data(), cipher.size()) == 1;
        plain.resize(ok ? n : 0);
        EVP_PKEY_CTX_free(ctx);
        return ok;
    }
    // Deciphers a hexadecimal text of 256-character blocks, joined.
    std::string DecryptHex(const std::string& hex) const
    {
        std::string out, part;
        for (size_t at = 0; at + 256 <= hex.size(); at += 256)
        {
            EXPECT_TRUE(Decrypt(HexToBytes(hex.data() + at, 256), part));
            out += part;
        }
        return out;
    }

private:
    std::string Hex(const char* name)
    {
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(m_key, name, &bn);
        std::vector<unsigned char> b((size_t)BN_num_bytes(bn));
        BN_bn2bin(bn, b.data());
        BN_free(bn);
        return BytesToLowerHex(b.data(), b.size());
    }
    EVP_PKEY* m_key = nullptr;
    std::string m_modulus, m_exponent;
};

const OpenSslKey& Key()
{
    static OpenSslKey key;
    return key;
}

std::string Text(size_t n)
{
    std::string t(n, 'x');
    for (size_t i = 0; i < n; ++i)
        t[i] = (char)('a' + i % 26);
    return t;
}

bool IsLowerHex(const char* s)
{
    return strspn(s, "0123456789abcdef") == strlen(s);
}
} // namespace

TEST(HexText, HexToInt)
{
    EXPECT_EQ(HexToInt("1f"), 31);
    EXPECT_EQ(HexToInt("1F"), 31);
    EXPECT_EQ(HexToInt("g1"), 1);
    EXPECT_EQ(HexToInt(""), 0);
    EXPECT_EQ(HexToInt("100"), 256);
}

// The handshake's case: a public key from the server's two hexadecimal
// texts; OpenSSL deciphers what CRsaPublicKey enciphered to the same bytes.
TEST(RsaPublicKey, EncryptsForAKeyMadeByOpenSsl)
{
    ASSERT_EQ(Key().Exponent(), "11");
    CRsaPublicKey key;
    ASSERT_TRUE(key.SetPublicKey(Key().Modulus().c_str(), Key().Exponent().c_str()));
    struct Case
    {
        size_t length;
        int hexChars;
    };
    // 117 characters fit one block; 118 go as 100 + 18; 2047 as 21 pieces
    // only when the output has room.
    const Case cases[] = {{0, 256}, {8, 256}, {117, 256}, {118, 512}, {250, 768}};
    for (const Case& c : cases)
    {
        std::vector<char> out(2048 + 16, '\x7f');
        std::string text = Text(c.length);
        EXPECT_EQ(key.PublicEncrypt(text.c_str(), out.data(), 2048), c.hexChars) << c.length;
        EXPECT_EQ(strlen(out.data()), (size_t)c.hexChars);
        EXPECT_TRUE(IsLowerHex(out.data()));
        EXPECT_EQ(Key().DecryptHex(out.data()), text) << c.length;
        EXPECT_EQ(out[2048], '\x7f');
    }
}

// A long text whose pieces need more than the caller's 2048 bytes is refused
// with an empty output instead of running past the buffer.
TEST(RsaPublicKey, LongTextNeverOverflowsTheOutput)
{
    CRsaPublicKey key;
    ASSERT_TRUE(key.SetPublicKey(Key().Modulus().c_str(), Key().Exponent().c_str()));
    std::vector<char> out(2048 + 64, '\x7f');
    std::string text = Text(2047); // 21 pieces, 5376 characters
    EXPECT_EQ(key.PublicEncrypt(text.c_str(), out.data(), 2048), -1);
    EXPECT_EQ(out[0], 0);
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_EQ(out[i], '\x7f') << i;
    // 700 characters: 7 pieces, 1792 characters, fits.
    EXPECT_EQ(key.PublicEncrypt(Text(700).c_str(), out.data(), 2048), 1792);
    EXPECT_EQ(Key().DecryptHex(out.data()), Text(700));
    // Exactly one character short of room for the terminator.
    EXPECT_EQ(key.PublicEncrypt(Text(700).c_str(), out.data(), 1792), -1);
}

TEST(RsaPublicKey, BadKeysLeaveNoKey)
{
    const std::string m = Key().Modulus();
    struct Case
    {
        const char* what;
        std::string modulus, exponent;
    };
    const Case cases[] = {
        {"odd modulus (255 characters)", m.substr(0, 255), "11"},
        {"modulus over 512 characters", std::string(514, 'a'), "11"},
        {"odd exponent", m, "011"},
        {"zero modulus", "", "11"},
    };
    for (const Case& c : cases)
    {
        CRsaPublicKey key;
        EXPECT_FALSE(key.SetPublicKey(c.modulus.c_str(), c.exponent.c_str())) << c.what;
        char out[16];
        memset(out, '\x7f', sizeof out);
        EXPECT_EQ(key.PublicEncrypt("abc", out, sizeof out), -1) << c.what;
        EXPECT_EQ(out[0], '\x7f') << c.what; // untouched without a key
    }
    // A good key replaced by a bad one is gone.
    CRsaPublicKey key;
    ASSERT_TRUE(key.SetPublicKey(m.c_str(), "11"));
    EXPECT_FALSE(key.SetPublicKey(m.substr(1).c_str(), "11"));
    char out[600];
    EXPECT_EQ(key.PublicEncrypt("abc", out, sizeof out), -1);
}

TEST(RsaAlgorithm, GeneratedKeyRoundTripsAndIsReadableByOpenSsl)
{
    CRsaAlgorithm rsa;
    ASSERT_TRUE(rsa.GenerateKeyPair());
    EXPECT_EQ(rsa.GetKeyText().size(), 256u);
    EXPECT_EQ(rsa.GetExponentText(), "11");
    EXPECT_TRUE(IsLowerHex(rsa.GetKeyText().c_str()));
    std::string sig;
    EXPECT_FALSE(rsa.Sign("a", sig));
    EXPECT_FALSE(rsa.Verify("a", sig));
    EXPECT_TRUE(rsa.SetPrivateKey("x"));
    EXPECT_EQ(rsa.GetKeyInfo(), "");
    EXPECT_EQ(rsa.GetId(), "Std");

    for (size_t n : {0u, 16u, 117u, 118u, 450u})
    {
        std::string hex, back;
        ASSERT_TRUE(rsa.PublicEncrypt(Text(n).c_str(), hex));
        ASSERT_EQ(hex.size() % 256, 0u);
        ASSERT_TRUE(rsa.PrivateDecrypt(hex, back)) << n;
        EXPECT_EQ(back, Text(n));
    }
    // A public key made from the generated texts enciphers for it too.
    CRsaPublicKey pub;
    ASSERT_TRUE(pub.SetPublicKey(rsa.GetKeyText().c_str(), rsa.GetExponentText().c_str()));
    char out[2048] = {};
    ASSERT_EQ(pub.PublicEncrypt("session!", out, sizeof out), 256);
    std::string back;
    ASSERT_TRUE(rsa.PrivateDecrypt(out, back));
    EXPECT_EQ(back, "session!");
}

// Decryption that fails is reported as false, never as an empty success.
TEST(RsaAlgorithm, PrivateDecryptFailsOnBadInput)
{
    CRsaAlgorithm rsa;
    std::string out = "kept";
    EXPECT_FALSE(rsa.PrivateDecrypt("00", out)); // no key
    ASSERT_TRUE(rsa.GenerateKeyPair());
    std::string hex;
    ASSERT_TRUE(rsa.PublicEncrypt(Text(300).c_str(), hex)); // three blocks
    std::string corrupt = hex;
    corrupt[300] = corrupt[300] == '0' ? '1' : '0'; // damage the second block
    const std::string cases[] = {
        "abc",                 // odd length
        std::string(256, '0'), // one block of zeros
        hex.substr(0, 200),    // short of a block
        hex.substr(0, 500),    // more than a block, not a multiple
        corrupt,               // one block does not decipher
    };
    for (const std::string& c : cases)
        EXPECT_FALSE(rsa.PrivateDecrypt(c, out)) << c.size();
    EXPECT_EQ(out, "kept");

    // A key with only its public half cannot decipher.
    CRsaAlgorithm pubOnly;
    ASSERT_TRUE(pubOnly.GenerateKeyPair());
    ASSERT_TRUE(pubOnly.SetPublicKey(rsa.GetKeyText()));
    std::string mine;
    ASSERT_TRUE(pubOnly.PublicEncrypt("abc", mine));
    EXPECT_FALSE(pubOnly.PrivateDecrypt(mine, out));
    ASSERT_TRUE(rsa.PrivateDecrypt(mine, out));
    EXPECT_EQ(out, "abc");
    EXPECT_FALSE(pubOnly.SetPublicKey(rsa.GetKeyText().substr(1)));
    EXPECT_FALSE(pubOnly.PublicEncrypt("abc", mine));
}

TEST(Base64, GroupsPaddingAndLineBreaks)
{
    struct Case
    {
        size_t n;
        bool breaks;
        std::string expect;
    };
    std::vector<BYTE> in(200);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (BYTE)(i * 7);
    CBase64Encoder enc;
    std::string line72 = enc.EncodeText(in.data(), 54, false);
    ASSERT_EQ(line72.size(), 72u);
    const Case cases[] = {
        {3, true, "AAcO"},
        {2, true, "AAc="},
        {1, true, "AA=="},
        {0, true, ""},
        {54, true, line72 + "\r\n"},
        {57, true, line72 + "\r\n" + enc.EncodeText(in.data() + 54, 3, false)},
        {54, false, line72},
    };
    for (const Case& c : cases)
    {
        std::vector<char> out(CBase64Encoder::EncodedSize((int)c.n, c.breaks) + 4, '\x7f');
        EXPECT_EQ(enc.Encode(in.data(), (int)c.n, out.data(), c.breaks), 1);
        EXPECT_EQ(std::string(out.data()), c.expect) << c.n;
        EXPECT_EQ(strlen(out.data()) + 1, CBase64Encoder::EncodedSize((int)c.n, c.breaks));
        EXPECT_EQ(out[CBase64Encoder::EncodedSize((int)c.n, c.breaks)], '\x7f');
    }
    // Every line holds 72 characters; none follows a final partial group.
    std::string text = enc.EncodeText(in.data(), 200, true);
    size_t at = 0, lines = 0;
    for (size_t br; (br = text.find("\r\n", at)) != std::string::npos; at = br + 2, ++lines)
        EXPECT_EQ(br - at, 72u);
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(text.size() - at, 268u - 216u);
    EXPECT_EQ(enc.EncodeText("Man", 3, true), "TWFu");
    EXPECT_EQ(enc.EncodeText("user:pass", 9, false), "dXNlcjpwYXNz");
}

// Credentials of any length, as they go into a proxy's header line: one
// line, no CR or LF anywhere.
TEST(Base64, HeaderLineHasNoLineBreak)
{
    CBase64Encoder enc;
    std::string credentials(300, 'u');
    std::string line = enc.EncodeText(credentials.data(), credentials.size(), false);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.size(), 400u);
}
