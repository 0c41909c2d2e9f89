/*
 * Checks password enciphering against OpenSSL as an independent reference, together with the
 * AES-CBC and base64 routines next to it. The password text is base64 over 16 key bytes followed
 * by the cipher blocks, and the helpers undo exactly that with OpenSSL calls. The AES tests run a
 * round trip with guard bytes behind the buffers, then feed in blocks whose padding is wrong. The
 * base64 test pins the smallest output buffer that is accepted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "comm/PasswordCipher.h"

using namespace OrloComm;

namespace
{
std::vector<BYTE> DecodeBase64(const std::string& text)
{
    std::vector<BYTE> out(text.size());
    int n = EVP_DecodeBlock(out.data(), (const unsigned char*)text.data(), (int)text.size());
    if (n < 0)
        return {};
    // EVP_DecodeBlock returns three bytes for every four characters and counts each '=' as a zero
    // byte, so the pads are taken off afterwards. 44 characters give 33 bytes, and one pad leaves
    // 32.
    size_t pads = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        ++pads;
    out.resize((size_t)n - pads);
    return out;
}

// Deciphers the text of EncryptPassword with OpenSSL alone (its own PKCS#7
// check): what the server does with it.
bool OpenSslDecode(const std::string& text, std::string& password)
{
    std::vector<BYTE> raw = DecodeBase64(text);
    // The shortest valid text holds 16 key bytes and one cipher block, because PKCS#7 adds a full
    // block even to an empty password.
    if (raw.size() < 32)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<BYTE> out(raw.size());
    int n = 0, tail = 0;
    // The first 16 bytes serve as both key and IV; the cipher text starts at offset 16.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, raw.data(), raw.data()) == 1 &&
              EVP_DecryptUpdate(ctx, out.data(), &n, raw.data() + 16, (int)raw.size() - 16) == 1 &&
              EVP_DecryptFinal_ex(ctx, out.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // When the padding check fails, the password is set to empty, so partly deciphered bytes do
    // not reach the caller.
    password.assign((const char*)out.data(), ok ? (size_t)(n + tail) : 0);
    return ok;
}
} // namespace

TEST(EncryptPassword, DecodesWithOpenSslToThePassword)
{
    struct Case
    {
        const char* text;
        // Base64 length of key plus padded password. 15 bytes: 16 + 16 = 32, giving 44 characters;
        // 16 bytes: 16 + 32 = 48, giving 64; 33 bytes: 16 + 48 = 64, giving 88.
        size_t encodedLength;
    } cases[] = {
        {"", 44}, // 16 key bytes + one padding block
        {"1", 44},
        {"123456", 44},
        {"0123456789abcde", 44},  // 15 bytes: one block
        {"0123456789abcdef", 64}, // 16 bytes: a whole padding block more
        {"交易密码123", 44},      // GBK bytes travel as they are
        {"a|b\\c=d\x01"
         "e 32 chars long..........",
         88}, // 33 bytes: three blocks
    };
    for (const Case& c : cases)
    {
        std::string encoded = EncryptPassword(c.text);
        EXPECT_EQ(encoded.size(), c.encodedLength) << c.text;
        EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
        std::string password;
        ASSERT_TRUE(OpenSslDecode(encoded, password)) << c.text;
        EXPECT_EQ(password, c.text);
    }
}

TEST(EncryptPassword, FreshKeyEveryCallNeverByte255)
{
    std::string first = EncryptPassword("secret");
    int seen255 = 0;
    // 2000 texts show 32000 key bytes. If 255 were as likely as other values it would turn up
    // about 125 times, so a count of zero means that it is left out.
    for (int i = 0; i < 2000; ++i)
    {
        std::string encoded = EncryptPassword("secret");
        EXPECT_NE(encoded, first);
        std::vector<BYTE> raw = DecodeBase64(encoded);
        ASSERT_EQ(raw.size(), 32u);
        for (int k = 0; k < 16; ++k)
            seen255 += raw[k] == 255;
    }
    EXPECT_EQ(seen255, 0);
}

TEST(AesCbcCrypt, RoundTripAndPaddingChecks)
{
    const BYTE key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int length : {0, 1, 15, 16, 17, 31, 32, 100})
    {
        std::vector<BYTE> plain(length);
        for (int i = 0; i < length; ++i)
            plain[i] = (BYTE)(i * 7);
        // The output is the length rounded down to a block plus one block: 15 gives 16, 16 gives
        // 32. The extra 0xCC byte reveals a write beyond it.
        std::vector<BYTE> cipher(length / 16 * 16 + 16 + 1, 0xCC);
        BYTE iv[16] = {};
        int n = 0;
        ASSERT_TRUE(AesCbcCrypt(plain.data(), cipher.data(), length, key, iv, 1, &n));
        ASSERT_EQ(n, length / 16 * 16 + 16);
        EXPECT_EQ(cipher[n], 0xCC) << "wrote past the output";
        std::vector<BYTE> back(n + 1, 0xCC);
        // A second zero IV makes deciphering start from the same value, whatever the first call
        // did to its own array.
        BYTE iv2[16] = {};
        int m = -1;
        ASSERT_TRUE(AesCbcCrypt(cipher.data(), back.data(), n, key, iv2, 0, &m));
        ASSERT_EQ(m, length);
        if (length > 0)
        {
            EXPECT_EQ(0, memcmp(back.data(), plain.data(), (size_t)length));
        }
        // Deciphering clears the pad bytes: for length 15, back[15] must be 0 and not the pad
        // value 1.
        for (int i = m; i < n; ++i)
            EXPECT_EQ(back[i], 0) << "padding not zeroed";
        EXPECT_EQ(back[n], 0xCC);
    }
}

TEST(AesCbcCrypt, RefusesABadPadOrLength)
{
    const BYTE key[16] = {9};
    // Blocks whose plain text ends in each bad pad value.
    for (int pad : {0, 17, 200, 255, -2})
    {
        BYTE plain[32];
        memset(plain, 'x', sizeof plain);
        if (pad >= 0)
            plain[31] = (BYTE)pad;
        else
            plain[31] = 3, plain[30] = 3, plain[29] = 4; // pad bytes that differ
        // Encipher the raw blocks without padding through OpenSSL.
        BYTE cipher[32];
        int n = 0;
        BYTE iv[16] = {};
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
        // With padding on, OpenSSL would append a valid block of its own. With it off, 32 bytes
        // stay 32 and the bad ending is what gets deciphered.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, cipher, &n, plain, 32);
        EVP_CIPHER_CTX_free(ctx);
        BYTE out[32];
        // Starting from 99 proves that a refusal sets the length to 0 and does not just leave it
        // alone.
        int m = 99;
        BYTE iv2[16] = {};
        EXPECT_FALSE(AesCbcCrypt(cipher, out, 32, key, iv2, 0, &m)) << pad;
        EXPECT_EQ(m, 0);
    }
    BYTE buffer[32] = {}, out[32];
    BYTE iv[16] = {};
    int m = 0;
    // Cipher text must be a positive multiple of 16: 0 has no block to hold a pad, and 17 ends
    // inside one.
    EXPECT_FALSE(AesCbcCrypt(buffer, out, 0, key, iv, 0, &m));
    EXPECT_FALSE(AesCbcCrypt(buffer, out, 17, key, iv, 0, &m));
}

TEST(Base64Encode, NeedsRoomForEveryGroupAndTheTerminator)
{
    const BYTE bytes[] = {'M', 'a', 'n', 'M', 'a'};
    char out[16];
    memset(out, '#', sizeof out);
    // Five bytes make two groups, so 8 characters plus the terminator need 9. With room for 8 the
    // call fails before it writes anything.
    EXPECT_FALSE(Base64Encode(bytes, 5, out, 8));
    EXPECT_EQ(out[0], '#');
    ASSERT_TRUE(Base64Encode(bytes, 5, out, 9));
    EXPECT_STREQ(out, "TWFuTWE=");
    ASSERT_TRUE(Base64Encode(bytes, 0, out, 1));
    EXPECT_STREQ(out, "");
}
