// The packet codec against QuickFIX and a plain byte scan, in one run:
// building a request of 20 items, and reading 20 tags from an answer of 20
// items. QuickFIX does the same on a tag=value message with the same fields
// (set the fields and render the message; parse it and get the fields); the
// scan is one memchr pass over the same bytes (request and answer), finding
// every SOH.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
            used = AppendFixString(packet, used, FIX_ITEM_LIMIT, f.tag, f.text, (int)strlen(f.text));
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

void BM_Codec(benchmark::State& state)
{
    Codec c;
    CFixCall* call = c.NewCall();
    const char* body = c.answer.data();
    const int length = (int)c.answer.size();
    CFixFieldIndex index;
    for (auto _ : state)
    {
        BuildRequest(call);
        benchmark::DoNotOptimize(call->GetPacket());
        // Reading as the request object reads its current record: one walk
        // indexes the items, every field is then found in place.
        index.Build(body, length);
        size_t sum = 0;
        for (const Field& f : Fields())
        {
            int n;
            const char* v = index.Find(f.tag, &n);
            sum += (size_t)n + (v != nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    call->Release();
}

void BM_QuickFix(benchmark::State& state)
{
    codecbench::QuickFixSetUp();
    for (auto _ : state)
        benchmark::DoNotOptimize(codecbench::QuickFixRoundTrip());
}

void BM_Scan(benchmark::State& state)
{
    Codec c;
    CFixCall* call = c.NewCall();
    BuildRequest(call);
    const std::string request(call->GetPacket(), (size_t)call->GetPacketLength());
    call->Release();
    const std::string bytes = request + c.answer;
    for (auto _ : state)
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
}

// Medians of several runs: the machine the figures come from is shared.
BENCHMARK(BM_Codec)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuickFix)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Scan)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // No colours: the ratio lines that follow must start the line plainly.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate &&
                r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double codec = reporter.times["BM_Codec"];
    double quickfix = reporter.times["BM_QuickFix"];
    double scan = reporter.times["BM_Scan"];
    if (codec > 0 && quickfix > 0 && scan > 0)
    {
        // Throughput ratio against QuickFIX; time ratio against the scan.
        printf("ratio codec_vs_quickfix %.2f goal >= 10\n", quickfix / codec);
        printf("ratio codec_vs_scan %.2f goal <= 4\n", codec / scan);
    }
    benchmark::Shutdown();
    return 0;
}
