#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <atomic>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include "comm/BlowfishAlgorithm.h"
#include "comm/CipherScratch.h"
#include "comm/RandomKeyText.h"
#include "comm/Rc4Algorithm.h"
#include "comm/XorAlgorithm.h"

using namespace OrloComm;

namespace
{
constexpr int kPacketMax = 4096;
constexpr DWORD kBodyMax = kPacketMax - 12;
const std::string kKey8 = "k3Y#9aQz";
const std::string kKey16 = "Bf8Keys!iv-Text_";

// The body bytes of a test packet of length n.
std::string Body(DWORD n)
{
    std::string b(n, '\0');
    for (DWORD i = 0; i < n; ++i)
        b[i] = (char)(i * 37 + 11);
    return b;
}

// A packet: header with a pattern in the bytes no cipher may touch, length
// field 12 + body, then the body.
CIOBuffer* MakePacket(CIOBuffer::Allocator& allocator, const std::string& body)
{
    CIOBuffer* b = allocator.Allocate();
    BYTE header[12] = {0, 0, 5, 0, 0, 0, 0, 0x0E, 0x04, 0, 0, 0};
    DWORD total = 12 + (DWORD)body.size();
    header[0] = (BYTE)total;
    header[1] = (BYTE)(total >> 8);
    b->AddData(header, 12);
    b->AddData(body.data(), body.size());
    return b;
}

std::string Bytes(CIOBuffer* b)
{
    return std::string((char*)b->GetData(), b->GetUsedLength());
}
WORD LengthField(CIOBuffer* b)
{
    return (WORD)(b->GetData()[0] | b->GetData()[1] << 8);
}
bool Enciphered(CIOBuffer* b)
{
    return (b->GetData()[7] & 1) != 0;
}

// The header bytes that no cipher may change: 2-6, 7 without bit 0, 8-11.
void ExpectHeaderKept(CIOBuffer* b)
{
    const BYTE* h = b->GetData();
    EXPECT_EQ(h[2], 5);
    EXPECT_EQ(h[7] & 0xFE, 0x0E);
    EXPECT_EQ(h[8], 0x04);
    for (int i : {3, 4, 5, 6, 9, 10, 11})
        EXPECT_EQ(h[i], 0) << "header byte " << i;
}

// An independent view of the two OpenSSL ciphers: EVP in a library context
// of its own with the legacy provider, so the process's default context is
// left as the program has it.
class LegacyCiphers
{
public:
    LegacyCiphers()
    {
        m_ctx = OSSL_LIB_CTX_new();
        m_legacy = OSSL_PROVIDER_load(m_ctx, "legacy");
        m_default = OSSL_PROVIDER_load(m_ctx, "default");
    }
    ~LegacyCiphers()
    {
        OSSL_PROVIDER_unload(m_legacy);
        OSSL_PROVIDER_unload(m_default);
        OSSL_LIB_CTX_free(m_ctx);
    }
    bool Available() const { return m_legacy != nullptr; }
    // No padding: the input is a multiple of 8 for BF-CBC.
    std::string Run(const char* name, const std::string& key, const std::string& iv,
                    const std::string& in)
    {
        EVP_CIPHER* cipher = EVP_CIPHER_fetch(m_ctx, name, nullptr);
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        std::string out(in.size() + 16, '\0');
        int n = 0, m = 0;
        EXPECT_EQ(EVP_EncryptInit_ex2(c, cipher, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(c, (int)key.size()), 1);
        EXPECT_EQ(EVP_EncryptInit_ex2(c, nullptr, (const unsigned char*)key.data(),
                                      iv.empty() ? nullptr : (const unsigned char*)iv.data(),
                                      nullptr),
                  1);
        EVP_CIPHER_CTX_set_padding(c, 0);
        EVP_EncryptUpdate(c, (unsigned char*)out.data(), &n, (const unsigned char*)in.data(),
                          (int)in.size());
        EVP_EncryptFinal_ex(c, (unsigned char*)out.data() + n, &m);
        EVP_CIPHER_CTX_free(c);
        EVP_CIPHER_free(cipher);
        out.resize((size_t)(n + m));
        return out;
    }

private:
    OSSL_LIB_CTX* m_ctx;
    OSSL_PROVIDER* m_legacy;
    OSSL_PROVIDER* m_default;
};
} // namespace

TEST(Ciphers, KeyLengthsAndNoKey)
{
    struct Case
    {
        std::unique_ptr<CSymmetricAlgorithm> algorithm;
        size_t length;
        const char* id;
    };
    Case cases[] = {{std::make_unique<CXorAlgorithm>(), 8, "Std"},
                    {std::make_unique<CBlowfishAlgorithm>(), 16, "BF"},
                    {std::make_unique<CRc4Algorithm>(), 16, "rc4"}};
    CIOBuffer::Allocator allocator(kPacketMax, 0);
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.algorithm->GetId(), c.id);
        CIOBuffer* p = MakePacket(allocator, Body(20));
        std::string before = Bytes(p);
        EXPECT_FALSE(c.algorithm->Encrypt(p)); // no key yet
        EXPECT_FALSE(c.algorithm->Decrypt(p));
        EXPECT_EQ(Bytes(p), before);
        EXPECT_FALSE(c.algorithm->SetKey(std::string(c.length - 1, 'a')));
        EXPECT_FALSE(c.algorithm->SetKey(std::string(c.length + 1, 'a')));
        EXPECT_EQ(c.algorithm->GetKeyText(), "");
        EXPECT_TRUE(c.algorithm->SetKey(std::string(c.length, 'a')));
        EXPECT_TRUE(c.algorithm->GenerateKey());
        std::string key = c.algorithm->GetKeyText();
        EXPECT_EQ(key.size(), c.length);
        EXPECT_EQ(key.find_first_not_of(kKeyTextAlphabet), std::string::npos);
        EXPECT_EQ(c.algorithm->GetErrorText(), "");
        p->Release();
    }
    CXorAlgorithm x;
    EXPECT_EQ(x.GetDisplayName(), "通用加密算法");
}

// Every body length from 0 to the largest packet: "Std" keeps the length and
// XORs with the repeated key; the enciphered bit is set and stays set.
TEST(Ciphers, StdRoundTripsEveryLength)
{
    CIOBuffer::Allocator allocator(kPacketMax, 4);
    CXorAlgorithm std8;
    ASSERT_TRUE(std8.SetKey(kKey8));
    for (DWORD n = 0; n <= kBodyMax; ++n)
    {
        std::string body = Body(n);
        CIOBuffer* p = MakePacket(allocator, body);
        ASSERT_TRUE(std8.Encrypt(p));
        ASSERT_EQ(p->GetUsedLength(), 12 + n);
        ASSERT_EQ(LengthField(p), 12 + n);
        ASSERT_TRUE(Enciphered(p));
        for (DWORD i = 0; i < n; ++i)
            ASSERT_EQ(p->GetData()[12 + i], (BYTE)(body[i] ^ kKey8[i % 8])) << n << " " << i;
        ASSERT_TRUE(std8.Decrypt(p));
        ASSERT_TRUE(Enciphered(p));
        ASSERT_EQ(Bytes(p).substr(12), body);
        ExpectHeaderKept(p);
        p->Release();
    }
}

// "BF": L + pad ciphertext bytes (CBC, zero pad, IV from the key's second
// half) then L as 2 bytes; the length field follows. A body that no longer
// leaves more than pad + 4 free bytes is refused and left as it was.
TEST(Ciphers, BlowfishRoundTripsEveryLengthWithItsLayout)
{
    LegacyCiphers legacy;
    ASSERT_TRUE(legacy.Available());
    CIOBuffer::Allocator allocator(kPacketMax, 4);
    CBlowfishAlgorithm bf;
    ASSERT_TRUE(bf.SetKey(kKey16));
    int refused = 0;
    for (DWORD n = 0; n <= kBodyMax; ++n)
    {
        std::string body = Body(n);
        CIOBuffer* p = MakePacket(allocator, body);
        std::string before = Bytes(p);
        DWORD pad = (8 - n % 8) % 8;
        bool fits = kPacketMax - (12 + n) > pad + 4;
        ASSERT_EQ(bf.Encrypt(p), fits || n == 0) << n;
        if (n == 0 || !fits)
        {
            // Empty bodies go out plain; refused ones are untouched.
            ASSERT_EQ(Bytes(p), before);
            ASSERT_FALSE(Enciphered(p));
            refused += n != 0;
            p->Release();
            continue;
        }
        ASSERT_EQ(p->GetUsedLength(), 12 + n + pad + 2);
        ASSERT_EQ(LengthField(p), 12 + n + pad + 2);
        ASSERT_TRUE(Enciphered(p));
        ASSERT_EQ(p->GetData()[12 + n + pad], (BYTE)(n & 0xFF));
        ASSERT_EQ(p->GetData()[12 + n + pad + 1], (BYTE)(n >> 8));
        if (n < 64 || n % 509 == 0)
        {
            std::string expect = legacy.Run("BF-CBC", kKey16.substr(0, 8), kKey16.substr(8),
                                            body + std::string(pad, '\0'));
            ASSERT_EQ(Bytes(p).substr(12, n + pad), expect) << n;
        }
        ASSERT_TRUE(bf.Decrypt(p));
        ASSERT_EQ(p->GetUsedLength(), 12 + n);
        ASSERT_EQ(LengthField(p), 12 + n);
        ASSERT_TRUE(Enciphered(p));
        ASSERT_EQ(Bytes(p).substr(12), body);
        ExpectHeaderKept(p);
        p->Release();
    }
    EXPECT_GT(refused, 0); // the largest bodies do not fit the trailer
}

TEST(Ciphers, BlowfishExamples)
{
    CIOBuffer::Allocator allocator(64, 0);
    CBlowfishAlgorithm bf;
    ASSERT_TRUE(bf.SetKey(kKey16));
    // 5 bytes: 8 bytes of ciphertext and the trailer 05 00; length 22.
    CIOBuffer* p = MakePacket(allocator, "abcde");
    ASSERT_TRUE(bf.Encrypt(p));
    EXPECT_EQ(p->GetUsedLength(), 22u);
    EXPECT_EQ(LengthField(p), 22);
    EXPECT_EQ(Bytes(p).substr(20), std::string("\x05\x00", 2));
    ASSERT_TRUE(bf.Decrypt(p));
    EXPECT_EQ(LengthField(p), 17);
    EXPECT_EQ(Bytes(p).substr(12), "abcde");
    p->Release();
    // 16 bytes: no padding, trailer 10 00.
    p = MakePacket(allocator, Body(16));
    ASSERT_TRUE(bf.Encrypt(p));
    EXPECT_EQ(p->GetUsedLength(), 12u + 16 + 2);
    EXPECT_EQ(Bytes(p).substr(28), std::string("\x10\x00", 2));
    p->Release();
    // Exactly pad + 4 free bytes is not enough; pad + 5 is.
    CIOBuffer::Allocator tight(12 + 5 + 3 + 4, 0); // 5-byte body, pad 3
    p = MakePacket(tight, "abcde");
    std::string before = Bytes(p);
    EXPECT_FALSE(bf.Encrypt(p));
    EXPECT_EQ(Bytes(p), before);
    p->Release();
    CIOBuffer::Allocator enough(12 + 5 + 3 + 5, 0);
    p = MakePacket(enough, "abcde");
    EXPECT_TRUE(bf.Encrypt(p));
    p->Release();
}

// Received "BF" bodies that are too short or inconsistent are refused and
// left exactly as they came.
TEST(Ciphers, BlowfishRefusesInconsistentBodies)
{
    struct Case
    {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"no body", ""},
        {"trailer only", std::string("\x00\x00", 2)},
        {"ciphertext not a multiple of 8", Body(7) + std::string("\x05\x00", 2)},
        {"length past the ciphertext", Body(8) + std::string("\x09\x00", 2)},
        {"negative length", Body(8) + std::string("\x00\x80", 2)},
    };
    CIOBuffer::Allocator allocator(64, 0);
    CBlowfishAlgorithm bf;
    ASSERT_TRUE(bf.SetKey(kKey16));
    for (const Case& c : cases)
    {
        CIOBuffer* p = MakePacket(allocator, c.body);
        std::string before = Bytes(p);
        EXPECT_FALSE(bf.Decrypt(p)) << c.what;
        EXPECT_EQ(Bytes(p), before) << c.what;
        p->Release();
    }
    // A zero-length trailer over 8 bytes is consistent: an empty body.
    CIOBuffer* p = MakePacket(allocator, Body(8) + std::string("\x00\x00", 2));
    EXPECT_TRUE(bf.Decrypt(p));
    EXPECT_EQ(p->GetUsedLength(), 12u);
    p->Release();
}

TEST(Ciphers, BlowfishPacketFunctionsMatchTheAlgorithm)
{
    CIOBuffer::Allocator allocator(256, 0);
    CBlowfishAlgorithm bf;
    ASSERT_TRUE(bf.SetKey(kKey16));
    CIOBuffer* a = MakePacket(allocator, Body(77));
    CIOBuffer* b = MakePacket(allocator, Body(77));
    ASSERT_TRUE(bf.Encrypt(a));
    ASSERT_TRUE(BlowfishEncryptPacket(b, kKey16));
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_FALSE(BlowfishEncryptPacket(b, kKey16.substr(1)));
    ASSERT_TRUE(BlowfishDecryptPacket(b, kKey16));
    EXPECT_EQ(Bytes(b).substr(12), Body(77));
    a->Release();
    b->Release();
}

// "rc4": the key stream restarts for every packet; Encrypt sets the bit,
// Decrypt clears it; every length up to the largest packet.
TEST(Ciphers, Rc4RoundTripsEveryLength)
{
    LegacyCiphers legacy;
    ASSERT_TRUE(legacy.Available());
    CIOBuffer::Allocator allocator(kPacketMax, 4);
    CRc4Algorithm rc4;
    ASSERT_TRUE(rc4.SetKey(kKey16));
    for (DWORD n = 0; n <= kBodyMax; ++n)
    {
        std::string body = Body(n);
        CIOBuffer* p = MakePacket(allocator, body);
        ASSERT_TRUE(rc4.Encrypt(p));
        ASSERT_EQ(LengthField(p), 12 + n);
        ASSERT_TRUE(Enciphered(p));
        if (n < 64 || n % 509 == 0)
        {
            ASSERT_EQ(Bytes(p).substr(12), legacy.Run("RC4", kKey16, "", body)) << n;
        }
        ASSERT_TRUE(rc4.Decrypt(p));
        ASSERT_FALSE(Enciphered(p));
        ASSERT_EQ(Bytes(p).substr(12), body);
        ExpectHeaderKept(p);
        p->Release();
    }
    // Equal bodies give equal ciphertext: the stream starts afresh.
    CIOBuffer* a = MakePacket(allocator, Body(100));
    CIOBuffer* b = MakePacket(allocator, Body(100));
    ASSERT_TRUE(rc4.Encrypt(a));
    ASSERT_TRUE(rc4.Encrypt(b));
    EXPECT_EQ(Bytes(a), Bytes(b));
    a->Release();
    b->Release();
    // The scratch buffers all went back.
    EXPECT_EQ(CipherScratchAllocator().GetInUseCount(), 0);
}

TEST(Ciphers, Rc4RefusesBodiesLargerThanItsScratchBuffer)
{
    CIOBuffer::Allocator big(12 + kCipherScratchCapacity + 1, 0);
    CRc4Algorithm rc4;
    ASSERT_TRUE(rc4.SetKey(kKey16));
    CIOBuffer* p = MakePacket(big, Body(kCipherScratchCapacity + 1));
    std::string before = Bytes(p);
    EXPECT_FALSE(rc4.Encrypt(p));
    EXPECT_EQ(Bytes(p), before);
    p->Release();
    p = MakePacket(big, Body(kCipherScratchCapacity));
    EXPECT_TRUE(rc4.Encrypt(p));
    p->Release();
}

TEST(KeyText, StaysInsideItsLengthAndAlphabet)
{
    EXPECT_EQ(strlen(kKeyTextAlphabet), 64u);
    EXPECT_EQ(std::set<char>(kKeyTextAlphabet, kKeyTextAlphabet + 64).size(), 64u);
    std::set<char> seen;
    std::set<std::string> keys;
    for (int n : {0, 1, 8, 16, 63, 64, 65, 200})
    {
        std::vector<char> buffer((size_t)n + 8, '\x7f');
        ASSERT_TRUE(MakeRandomKeyText(buffer.data(), n));
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NE(strchr(kKeyTextAlphabet, buffer[(size_t)i]), nullptr);
            seen.insert(buffer[(size_t)i]);
        }
        for (size_t i = (size_t)n; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '\x7f') << "written past " << n;
    }
    for (int i = 0; i < 50; ++i)
        keys.insert(MakeRandomKeyText(16));
    EXPECT_EQ(keys.size(), 50u); // no repeats, even within one second
    EXPECT_GT(seen.size(), 50u);
}

TEST(KeyText, XorWithKeyUsesEightKeyBytes)
{
    BYTE data[20];
    for (int i = 0; i < 20; ++i)
        data[i] = (BYTE)i;
    EXPECT_EQ(XorWithKey(data, 20, "ABCDEFGHzz"), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(data[i], (BYTE)(i ^ "ABCDEFGH"[i % 8]));
    EXPECT_EQ(XorWithKey(data, 20, "\0BCDEFGH"), 0);
    EXPECT_EQ(data[0], (BYTE)('A'));
}

// A connection's session cipher enciphers on sending threads while the
// receive thread deciphers: one object, used from several threads at once.
TEST(Ciphers, OneObjectEnciphersAndDeciphersOnSeveralThreads)
{
    CXorAlgorithm std8;
    CBlowfishAlgorithm bf;
    CRc4Algorithm rc4;
    ASSERT_TRUE(std8.SetKey(kKey8) && bf.SetKey(kKey16) && rc4.SetKey(kKey16));
    CSymmetricAlgorithm* ciphers[] = {&std8, &bf, &rc4};
    CIOBuffer::Allocator allocator(kPacketMax, 64);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&, t]
            {
                CSymmetricAlgorithm* c = ciphers[t % 3];
                for (DWORD n = 0; n < 600; n += 7)
                {
                    std::string body = Body(n);
                    CIOBuffer* p = MakePacket(allocator, body);
                    if (!c->Encrypt(p) || (n > 0 && !c->Decrypt(p)) || Bytes(p).substr(12) != body)
                        ++failures;
                    p->Release();
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
