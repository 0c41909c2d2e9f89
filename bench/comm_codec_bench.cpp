// The packet codec against QuickFIX and a plain byte scan, in one run:
// building a request of 20 items, and reading 20 tags from an answer of 20
// items. QuickFIX does the same on a tag=value message with the same fields
// (set the fields and render the message; parse it and get the fields). The
// read of the answer alone is measured against one memchr pass over the same
// answer, finding every SOH. Each ratio takes its two sides in turn in short
// batches. Prints
//   ratio codec_vs_quickfix <codec / QuickFIX throughput> goal >= 15
//   ratio codec_read_vs_scan <read / scan time> goal <= 3
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RunBenchmarks.h"
#include "bench/comm_codec_fields.h"
#include "comm/FixCall.h"
#include "comm/FixCallHost.h"
#include "comm/FixPacket.h"
#include "comm/IOBuffer.h"
#include "comm/ObjectPool.h"

using namespace OrloComm;

namespace
{
using codecbench::Field;
using codecbench::Fields;

class NullHost : public CFixCallHost
{
public:
    LONG NextPacketId() override { return ++m_ids; }
    BOOL AddPending(CFixCall*) override { return TRUE; }
    BOOL RemovePending(CFixCall*) override { return TRUE; }
    LONG SendReq(char*, int length, BOOL) override { return length; }
    BOOL IsReceiveStopping() override { return FALSE; }
    CIOBuffer* AllocatePacketBuffer() override { return nullptr; }

private:
    LONG m_ids = 0;
};

// One request built the way the system builds it.
void BuildRequest(CFixCall* call)
{
    call->SetFunction(101007);
    for (const Field& f : Fields())
        switch (f.kind)
        {
        case Field::Text:
            call->SetString(f.tag, f.text);
            break;
        case Field::Long:
            call->SetLong(f.tag, f.number);
            break;
        case Field::Real:
            call->SetDouble(f.tag, f.real);
            break;
        }
}

// The answer body: the same 20 fields as items.
std::string AnswerBody()
{
    char packet[FIX_MAX_PACKET];
    int used = 0;
    for (const Field& f : Fields())
        switch (f.kind)
        {
        case Field::Text:
            used =
                AppendFixString(packet, used, FIX_ITEM_LIMIT, f.tag, f.text, (int)strlen(f.text));
            break;
        case Field::Long:
            used = AppendFixLong(packet, used, FIX_ITEM_LIMIT, f.tag, f.number);
            break;
        case Field::Real:
            used = AppendFixDouble(packet, used, FIX_ITEM_LIMIT, f.tag, f.real);
            break;
        }
    return std::string(packet, (size_t)used);
}

struct Codec
{
    CObjectPool pool{10};
    NullHost host;
    std::string answer = AnswerBody();

    // A request with the header a logged-in station sends.
    CFixCall* NewCall()
    {
        CFixCall* call = pool.Get();
        call->SetConnection(&host);
        call->SetHeaderField1("3");
        call->SetOperatorCode("00009999");
        call->SetOrderMethod("8");
        call->SetStation("192.168.0.10");
        call->SetSubField5("1");
        call->SetBranch("1");
        call->SetSubField8(1);
        return call;
    }
};

// Builds the request: the build side of the codec.
bool Build(CFixCall* call, long n)
{
    for (long i = 0; i < n; ++i)
    {
        BuildRequest(call);
        benchmark::DoNotOptimize(call->GetPacket());
    }
    return true;
}

// Reads the answer as the request object reads its current record: one walk
// indexes the items, every field is then found in place.
bool Read(CFixFieldIndex& index, const std::string& answer, long n)
{
    for (long i = 0; i < n; ++i)
    {
        index.Build(answer.data(), (int)answer.size());
        size_t sum = 0;
        for (const Field& f : Fields())
        {
            int length;
            const char* v = index.Find(f.tag, &length);
            sum += (size_t)length + (v != nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    return true;
}

// One memchr pass over `bytes`, finding every SOH.
bool Scan(const std::string& bytes, long n)
{
    for (long i = 0; i < n; ++i)
    {
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        size_t items = 0;
        while (const char* soh = (const char*)memchr(p, FIX_SOH, (size_t)(end - p)))
        {
            ++items;
            p = soh + 1;
        }
        benchmark::DoNotOptimize(items);
    }
    return true;
}

bool QuickFix(long n)
{
    for (long i = 0; i < n; ++i)
        benchmark::DoNotOptimize(codecbench::QuickFixRoundTrip());
    return true;
}

// The sides of every comparison, set up once for the table and the ratios.
struct Sides
{
    Codec codec;
    CFixCall* call = codec.NewCall();
    CFixFieldIndex index;
    Sides() { codecbench::QuickFixSetUp(); }
    ~Sides() { call->Release(); }
    bool RunCodec(long n) { return Build(call, n) && Read(index, codec.answer, n); }
};

Sides* g_sides = nullptr;

void RunSide(benchmark::State& state, const bench::Work& work)
{
    for (auto _ : state)
        work(1);
}
} // namespace

int main(int argc, char** argv)
{
    Sides sides;
    g_sides = &sides;
    const bench::Work codec = [](long n) { return g_sides->RunCodec(n); };
    const bench::Work quickfix = [](long n) { return QuickFix(n); };
    const bench::Work read = [](long n) { return Read(g_sides->index, g_sides->codec.answer, n); };
    const bench::Work scanAnswer = [](long n) { return Scan(g_sides->codec.answer, n); };
    benchmark::RegisterBenchmark("BM_Codec", [&](benchmark::State& s) { RunSide(s, codec); });
    benchmark::RegisterBenchmark("BM_QuickFix", [&](benchmark::State& s) { RunSide(s, quickfix); });
    benchmark::RegisterBenchmark("BM_Read", [&](benchmark::State& s) { RunSide(s, read); });
    benchmark::RegisterBenchmark("BM_ScanAnswer",
                                 [&](benchmark::State& s) { RunSide(s, scanAnswer); });
    bench::RunBenchmarks(&argc, argv);
    // Throughput against QuickFIX (its time over the codec's), building a
    // request and reading an answer; the read of the answer alone against
    // one memchr pass over the same answer.
    bench::PrintInterleavedRatio("codec_vs_quickfix", quickfix, codec, 15, {}, ">=");
    bench::PrintInterleavedRatio("codec_read_vs_scan", read, scanAnswer, 3);
    return 0;
}
