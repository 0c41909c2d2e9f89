// Packet cipher throughput against the same primitive called directly: each
// round enciphers and deciphers one packet in place, through the cipher
// object ("Std", "BF", "rc4") and through the bare primitive on the same
// bytes (OpenSSL's Blowfish CBC with a prepared key schedule, RC4 with a
// fresh key set-up per pass, a word-wise XOR loop for "Std"). Times are
// processor time, so that other load on the machine does not tilt them.
// Prints
//   ratio cipher_<name> <cipher / bare throughput> goal >= 0.8
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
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

CIOBuffer* MakePacket(CIOBuffer::Allocator& allocator)
{
    CIOBuffer* b = allocator.Allocate();
    BYTE header[12] = {};
    b->AddData(header, 12);
    std::vector<BYTE> body(kBody);
    for (DWORD i = 0; i < kBody; ++i)
        body[i] = (BYTE)(i * 31 + 7);
    b->AddData(body.data(), kBody);
    return b;
}

void RunCipher(benchmark::State& state, CSymmetricAlgorithm& cipher)
{
    CIOBuffer::Allocator allocator(4096, 2);
    CIOBuffer* p = MakePacket(allocator);
    for (auto _ : state)
    {
        if (!cipher.Encrypt(p) || !cipher.Decrypt(p))
            state.SkipWithError("cipher refused the packet");
        benchmark::DoNotOptimize(p->GetData());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBody * 2);
    p->Release();
}

void CipherStd(benchmark::State& state)
{
    CXorAlgorithm c;
    c.SetKey(kKey8);
    RunCipher(state, c);
}
void CipherBF(benchmark::State& state)
{
    CBlowfishAlgorithm c;
    c.SetKey(kKey16);
    RunCipher(state, c);
}
void CipherRc4(benchmark::State& state)
{
    CRc4Algorithm c;
    c.SetKey(kKey16);
    RunCipher(state, c);
}

void BareXor(benchmark::State& state)
{
    std::vector<BYTE> body(kBody, 7);
    for (auto _ : state)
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
    state.SetBytesProcessed((int64_t)state.iterations() * kBody * 2);
}

void BareBF(benchmark::State& state)
{
    BF_KEY key;
    BF_set_key(&key, 8, (const unsigned char*)kKey16.data());
    std::vector<BYTE> body(kBody, 7);
    for (auto _ : state)
    {
        unsigned char iv[8];
        memcpy(iv, kKey16.data() + 8, 8);
        BF_cbc_encrypt(body.data(), body.data(), kBody, &key, iv, BF_ENCRYPT);
        memcpy(iv, kKey16.data() + 8, 8);
        BF_cbc_encrypt(body.data(), body.data(), kBody, &key, iv, BF_DECRYPT);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBody * 2);
}

void BareRc4(benchmark::State& state)
{
    std::vector<BYTE> body(kBody, 7);
    for (auto _ : state)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            RC4_KEY key;
            RC4_set_key(&key, 16, (const unsigned char*)kKey16.data());
            RC4(&key, kBody, body.data(), body.data());
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBody * 2);
}
} // namespace

int main(int argc, char** argv)
{
    const std::pair<const char*,
                    std::pair<void (*)(benchmark::State&), void (*)(benchmark::State&)>>
        pairs[] = {{"Std", {CipherStd, BareXor}},
                   {"BF", {CipherBF, BareBF}},
                   {"rc4", {CipherRc4, BareRc4}}};
    for (const auto& p : pairs)
    {
        benchmark::RegisterBenchmark((std::string("cipher_") + p.first).c_str(), p.second.first);
        benchmark::RegisterBenchmark((std::string("bare_") + p.first).c_str(), p.second.second);
    }
    std::map<std::string, double> times = bench::RunBenchmarks(&argc, argv);
    for (const auto& p : pairs)
    {
        double cipher = times[std::string("cipher_") + p.first];
        double bare = times[std::string("bare_") + p.first];
        if (cipher > 0 && bare > 0)
            printf("ratio cipher_%s %.3f goal >= 0.8\n", p.first, bare / cipher);
    }
    return 0;
}
