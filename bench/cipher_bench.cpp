// Packet cipher throughput against the same primitive called directly: each
// round enciphers and deciphers one packet in place, through the cipher
// object ("Std", "BF", "rc4") and through the bare primitive on the same
// bytes (OpenSSL's Blowfish CBC with a prepared key schedule, RC4 with a
// fresh key set-up per pass, a word-wise XOR loop for "Std"). Times are
// processor time, so that other load on the machine does not tilt them; the
// ratios take both sides in turn in short batches.
// Prints
//   ratio cipher_<name> <cipher / bare throughput> goal >= 0.8
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The bare primitives are OpenSSL's low-level calls, marked deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/rc4.h>

#include "bench/RunBenchmarks.h"
#include "comm/BlowfishAlgorithm.h"
#include "comm/Rc4Algorithm.h"
#include "comm/XorAlgorithm.h"

using namespace OrloComm;

namespace
{
const std::string kKey8 = "k3Y#9aQz";
const std::string kKey16 = "Bf8Keys!iv-Text_";
// A full-sized answer packet: a 4096-byte connection buffer leaves room for
// the "BF" padding and trailer with a body of 4072 bytes.
constexpr DWORD kBody = 4072;

// One side of a comparison: does `n` rounds, false when the cipher refused.
using Rounds = std::function<bool(long n)>;

// The cipher object's side: a packet in a connection buffer.
class CipherSide
{
public:
    explicit CipherSide(CSymmetricAlgorithm& cipher) : m_cipher(cipher)
    {
        m_packet = m_allocator.Allocate();
        BYTE header[12] = {};
        m_packet->AddData(header, 12);
        std::vector<BYTE> body(kBody);
        for (DWORD i = 0; i < kBody; ++i)
            body[i] = (BYTE)(i * 31 + 7);
        m_packet->AddData(body.data(), kBody);
    }
    ~CipherSide() { m_packet->Release(); }
    bool Run(long n)
    {
        for (long i = 0; i < n; ++i)
        {
            if (!m_cipher.Encrypt(m_packet) || !m_cipher.Decrypt(m_packet))
                return false;
            benchmark::DoNotOptimize(m_packet->GetData());
        }
        return true;
    }

private:
    CSymmetricAlgorithm& m_cipher;
    CIOBuffer::Allocator m_allocator{4096, 2};
    CIOBuffer* m_packet = nullptr;
};

bool BareXor(std::vector<BYTE>& body, long n)
{
    for (long r = 0; r < n; ++r)
    {
        // The key repeats every 8 bytes: one 64-bit word of key a step.
        uint64_t word;
        memcpy(&word, kKey8.data(), 8);
        for (int pass = 0; pass < 2; ++pass)
            for (DWORD i = 0; i + 8 <= kBody; i += 8)
            {
                uint64_t v;
                memcpy(&v, body.data() + i, 8);
                v ^= word;
                memcpy(body.data() + i, &v, 8);
            }
        benchmark::DoNotOptimize(body.data());
    }
    return true;
}

bool BareBF(const BF_KEY& key, std::vector<BYTE>& body, long n)
{
    for (long r = 0; r < n; ++r)
    {
        unsigned char iv[8];
        memcpy(iv, kKey16.data() + 8, 8);
        BF_cbc_encrypt(body.data(), body.data(), kBody, &key, iv, BF_ENCRYPT);
        memcpy(iv, kKey16.data() + 8, 8);
        BF_cbc_encrypt(body.data(), body.data(), kBody, &key, iv, BF_DECRYPT);
        benchmark::DoNotOptimize(body.data());
    }
    return true;
}

bool BareRc4(std::vector<BYTE>& body, long n)
{
    for (long r = 0; r < n; ++r)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            RC4_KEY key;
            RC4_set_key(&key, 16, (const unsigned char*)kKey16.data());
            RC4(&key, kBody, body.data(), body.data());
        }
        benchmark::DoNotOptimize(body.data());
    }
    return true;
}

// Every cipher with its bare primitive, set up once for the table and the
// ratios alike.
struct Ciphers
{
    CXorAlgorithm xorCipher;
    CBlowfishAlgorithm bf;
    CRc4Algorithm rc4;
    BF_KEY bfKey;
    std::vector<BYTE> xorBody = std::vector<BYTE>(kBody, 7);
    std::vector<BYTE> bfBody = std::vector<BYTE>(kBody, 7);
    std::vector<BYTE> rc4Body = std::vector<BYTE>(kBody, 7);
    Ciphers()
    {
        xorCipher.SetKey(kKey8);
        bf.SetKey(kKey16);
        rc4.SetKey(kKey16);
        BF_set_key(&bfKey, 8, (const unsigned char*)kKey16.data());
    }
    CipherSide xorSide{xorCipher}, bfSide{bf}, rc4Side{rc4};
};

void RunRounds(benchmark::State& state, const Rounds& rounds)
{
    for (auto _ : state)
        if (!rounds(1))
        {
            state.SkipWithError("cipher refused the packet");
            break;
        }
    state.SetBytesProcessed((int64_t)state.iterations() * kBody * 2);
}
} // namespace

int main(int argc, char** argv)
{
    Ciphers c;
    struct Pair
    {
        const char* name;
        Rounds cipher, bare;
    };
    const Pair pairs[] = {
        {"Std", [&](long n) { return c.xorSide.Run(n); },
         [&](long n) { return BareXor(c.xorBody, n); }},
        {"BF", [&](long n) { return c.bfSide.Run(n); },
         [&](long n) { return BareBF(c.bfKey, c.bfBody, n); }},
        {"rc4", [&](long n) { return c.rc4Side.Run(n); },
         [&](long n) { return BareRc4(c.rc4Body, n); }},
    };
    for (const Pair& p : pairs)
    {
        benchmark::RegisterBenchmark((std::string("cipher_") + p.name).c_str(),
                                     [&p](benchmark::State& s) { RunRounds(s, p.cipher); });
        benchmark::RegisterBenchmark((std::string("bare_") + p.name).c_str(),
                                     [&p](benchmark::State& s) { RunRounds(s, p.bare); });
    }
    bench::RunBenchmarks(&argc, argv);
    // Throughput of the cipher against the bare primitive: the bare side's
    // time over the cipher's.
    for (const Pair& p : pairs)
        bench::PrintInterleavedRatio((std::string("cipher_") + p.name).c_str(), p.bare, p.cipher,
                                     0.8, {}, ">=");
    return 0;
}
