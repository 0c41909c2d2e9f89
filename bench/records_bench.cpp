// Record-set benchmarks, each against a baseline measured in the same run:
// - sorting 1 000 000 records on an I field, a C field and two keys against
//   std::stable_sort of a vector of pointers to equal structs with the same
//   comparison;
// - QuickFind/Find on a sorted set against std::lower_bound;
// - Locate of a text over 10 000, 100 000 and 1 000 000 records against a
//   strncmp loop over the same field of equal structs, the two measured in
//   turn (bench/RunBenchmarks.h);
// - the memory of 1 000 000 records against their raw image size, appended
//   one by one and appended after InitStorage.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/RunBenchmarks.h"
#include "records/MemRecord.h"

namespace
{
const int kRecords = 1000000;

// An order list as the pages show it: 128-byte records.
const char* kSpec = "WTBH[N10],GQDM[C10],GQMC[C32],WTJG[R12.3],WTSL[N10],SEQ[N10],"
                    "WTRQ[C10],WTSJ[C8],ZT[C20],JE[R16.2]";
enum
{
    F_WTBH,
    F_GQDM,
    F_GQMC,
    F_WTJG,
    F_WTSL,
    F_SEQ,
};

// The same record as a plain struct: same offsets, same size.
struct Rec
{
    DWORD style;
    LONG wtbh;
    char gqdm[12];
    char gqmc[36];
    double wtjg;
    LONG wtsl;
    LONG seq;
    char wtrq[12];
    char wtsj[12];
    char zt[24];
    double je;
};
static_assert(sizeof(Rec) == 128, "struct equal to the record image");

struct Data
{
    std::vector<Rec> recs;
    std::vector<Rec*> original;
    CMemRecord set;
};

Data& Shared()
{
    static Data* d = []
    {
        auto* data = new Data;
        std::mt19937 rng(20261221);
        data->recs.resize(kRecords);
        for (int i = 0; i < kRecords; ++i)
        {
            Rec& r = data->recs[(size_t)i];
            memset(&r, 0, sizeof r);
            r.wtbh = (LONG)(rng() & 0x7FFFFFFF);
            snprintf(r.gqdm, sizeof r.gqdm, "%06u", (unsigned)(rng() % 5000));
            snprintf(r.gqmc, sizeof r.gqmc, "product %u", (unsigned)(rng() % 5000));
            r.wtjg = (rng() % 100000) / 100.0;
            r.wtsl = (LONG)(rng() % 1000);
            r.seq = i;
            snprintf(r.wtrq, sizeof r.wtrq, "20261221");
            snprintf(r.wtsj, sizeof r.wtsj, "09:30:00");
            snprintf(r.zt, sizeof r.zt, "filled");
            r.je = r.wtjg * r.wtsl;
            data->original.push_back(&r);
        }
        data->set.Create(kSpec);
        if (data->set.GetDataSize() != (int)sizeof(Rec))
        {
            fprintf(stderr, "layout mismatch: %d\n", data->set.GetDataSize());
            abort();
        }
        for (const Rec& r : data->recs)
            data->set.Append(reinterpret_cast<const char*>(&r));
        return data;
    }();
    return *d;
}

inline int Cmp(LONG a, LONG b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
inline int CmpText(const char* a, const char* b, size_t w)
{
    const int c = strncmp(a, b, w);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class Less> void BaselineSort(benchmark::State& state, Less less)
{
    Data& d = Shared();
    std::vector<Rec*> ptrs;
    for (auto _ : state)
    {
        state.PauseTiming();
        ptrs = d.original;
        state.ResumeTiming();
        std::stable_sort(ptrs.begin(), ptrs.end(), less);
        benchmark::DoNotOptimize(ptrs.data());
    }
}

void SetSort(benchmark::State& state, int* keys, int n)
{
    Data& d = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        d.set.Sort(F_SEQ); // back to the appended order
        state.ResumeTiming();
        if (n == 1)
            d.set.Sort(keys[0]);
        else
            d.set.Sort(keys, n);
    }
}

void BM_SortI_Baseline(benchmark::State& s)
{
    BaselineSort(s, [](const Rec* a, const Rec* b) { return Cmp(a->wtbh, b->wtbh) < 0; });
}
void BM_SortI_Set(benchmark::State& s)
{
    int k[] = {F_WTBH};
    SetSort(s, k, 1);
}
void BM_SortC_Baseline(benchmark::State& s)
{
    BaselineSort(s, [](const Rec* a, const Rec* b) { return CmpText(a->gqdm, b->gqdm, 10) < 0; });
}
void BM_SortC_Set(benchmark::State& s)
{
    int k[] = {F_GQDM};
    SetSort(s, k, 1);
}
void BM_Sort2_Baseline(benchmark::State& s)
{
    BaselineSort(s,
                 [](const Rec* a, const Rec* b)
                 {
                     const int c = CmpText(a->gqdm, b->gqdm, 10);
                     if (c != 0)
                         return c < 0;
                     return Cmp(a->wtsl, b->wtsl) < 0;
                 });
}
void BM_Sort2_Set(benchmark::State& s)
{
    int k[] = {F_GQDM, F_WTSL};
    SetSort(s, k, 2);
}

// Search keys: existing values, as dictionary look-ups are.
std::vector<LONG>& Probes()
{
    static std::vector<LONG> probes = []
    {
        std::vector<LONG> v;
        std::mt19937 rng(5);
        Data& d = Shared();
        for (int i = 0; i < 4096; ++i)
            v.push_back(d.recs[rng() % kRecords].wtbh);
        return v;
    }();
    return probes;
}

void BM_Find_Baseline(benchmark::State& state)
{
    Data& d = Shared();
    std::vector<Rec*> ptrs = d.original;
    std::stable_sort(ptrs.begin(), ptrs.end(),
                     [](const Rec* a, const Rec* b) { return a->wtbh < b->wtbh; });
    std::vector<std::string> texts;
    for (LONG v : Probes())
        texts.push_back(std::to_string(v));
    size_t i = 0;
    for (auto _ : state)
    {
        // The same work as the set's: the text's value, then the search.
        const LONG key = (LONG)atol(texts[i++ & 4095].c_str());
        auto it = std::lower_bound(ptrs.begin(), ptrs.end(), key,
                                   [](const Rec* r, LONG k) { return r->wtbh < k; });
        benchmark::DoNotOptimize(it);
    }
}

void BM_Find_Set(benchmark::State& state)
{
    Data& d = Shared();
    d.set.Sort(F_WTBH);
    std::vector<std::string> texts;
    for (LONG v : Probes())
        texts.push_back(std::to_string(v));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.set.Find(F_WTBH, texts[i++ & 4095].c_str()));
}

void BM_QuickFind_Set(benchmark::State& state)
{
    Data& d = Shared();
    d.set.Sort(F_WTBH);
    std::vector<std::string> texts;
    for (LONG v : Probes())
        texts.push_back(std::to_string(v));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.set.QuickFind(texts[i++ & 4095].c_str()));
}

BENCHMARK(BM_SortI_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortI_Set)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortC_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortC_Set)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort2_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort2_Set)->Unit(benchmark::kMillisecond)->Iterations(5);
// Searches are short and touch memory at random: their times move with the
// machine's load, so each counts by the median of several runs, the three
// taken in turn.
BENCHMARK(BM_Find_Baseline)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Find_Set)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuickFind_Set)->Repetitions(9)->ReportAggregatesOnly(true);

size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Bytes a set of kRecords records holds when they are appended one by one,
// as answers are loaded, or appended after InitStorage made room for all:
// then the most it holds, right after InitStorage (the room for every
// record and the record list reserved) or once filled.
double MemoryRatio(bool initStorage)
{
    std::vector<char> image(128, 0);
    const size_t before = HeapInUse();
    auto* set = new CMemRecord;
    set->Create(kSpec);
    size_t most = 0;
    if (initStorage)
    {
        set->InitStorage(kRecords);
        most = HeapInUse() - before;
    }
    for (int i = 0; i < kRecords; ++i)
    {
        memcpy(&image[4], &i, 4);
        set->Append(image.data());
    }
    const size_t used = std::max(most, HeapInUse() - before);
    const double raw = (double)kRecords * set->GetDataSize();
    delete set;
    printf("memory%s: %zu bytes for %d records of %d bytes (raw %.0f)\n",
           initStorage ? " after InitStorage" : "", used, kRecords, 128, raw);
    return used / raw;
}

// Locate of a text no record holds (so every record is compared) on the
// C10 field, over the first n records, against the same scan of the equal
// structs with strncmp.
struct LocateSides
{
    CMemRecord set;
    std::vector<const Rec*> recs;
    explicit LocateSides(int n)
    {
        Data& d = Shared();
        set.Create(kSpec);
        set.InitStorage(n);
        for (int i = 0; i < n; ++i)
        {
            set.Append(reinterpret_cast<const char*>(&d.recs[(size_t)i]));
            recs.push_back(&d.recs[(size_t)i]);
        }
    }
};
// Texts no record holds: a code (the codes are 000000..004999) and a name
// that shares its first eight characters with every record's.
constexpr char kAbsentCode[] = "005000";
constexpr char kAbsentName[] = "product 5000";

template <int Field> bench::Work LocateSet(LocateSides& s)
{
    return [&s](long n)
    {
        int found = 0;
        const char* text = Field == F_GQDM ? kAbsentCode : kAbsentName;
        for (long i = 0; i < n; ++i)
            found += s.set.Locate(Field, text);
        benchmark::DoNotOptimize(found);
        return found == -n;
    };
}

// The text is a constant the compiler sees, as in a loop written for one
// text: strncmp against it may be expanded in place.
template <int Field> bench::Work LocateBaseline(LocateSides& s)
{
    return [&s](long n)
    {
        int found = 0;
        for (long i = 0; i < n; ++i)
        {
            int at = -1;
            const size_t count = s.recs.size();
            for (size_t r = 0; r < count; ++r)
            {
                const Rec* rec = s.recs[r];
                const bool equal = Field == F_GQDM
                                       ? strncmp(rec->gqdm, kAbsentCode, sizeof rec->gqdm) == 0
                                       : strncmp(rec->gqmc, kAbsentName, sizeof rec->gqmc) == 0;
                if (equal)
                {
                    at = (int)r;
                    break;
                }
            }
            found += at;
        }
        benchmark::DoNotOptimize(found);
        return found == -n;
    };
}
} // namespace

int main(int argc, char** argv)
{
    const double memory = MemoryRatio(false);
    const double memoryInit = MemoryRatio(true);
    // The shared records are built before timing starts. Ratios use
    // processor time, less disturbed than wall time on a shared machine.
    Shared();
    // The repetitions of the searches run in a random order among each
    // other, so that a change of load meets baseline and set alike.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = (int)args.size();
    args.push_back(nullptr);
    const std::map<std::string, double> times = bench::RunBenchmarks(&count, args.data());
    bench::PrintTimeRatio(times, "sort_i", "BM_SortI_Set/iterations:5",
                          "BM_SortI_Baseline/iterations:5", 1.3);
    bench::PrintTimeRatio(times, "sort_c", "BM_SortC_Set/iterations:5",
                          "BM_SortC_Baseline/iterations:5", 1.3);
    bench::PrintTimeRatio(times, "sort_2keys", "BM_Sort2_Set/iterations:5",
                          "BM_Sort2_Baseline/iterations:5", 1.3);
    bench::PrintTimeRatio(times, "find", "BM_Find_Set", "BM_Find_Baseline", 1.5);
    bench::PrintTimeRatio(times, "quickfind", "BM_QuickFind_Set", "BM_Find_Baseline", 1.5);
    printf("ratio memory %.3f goal <= 1.1\n", memory);
    printf("ratio memory_init_storage %.3f goal <= 1.1\n", memoryInit);
    for (int n : {10000, 100000, 1000000})
    {
        LocateSides sides(n);
        const std::string code = "locate_code_" + std::to_string(n);
        bench::PrintInterleavedRatio(code.c_str(), LocateSet<F_GQDM>(sides), LocateBaseline<F_GQDM>(sides),
                                     1.1);
        const std::string name = "locate_name_" + std::to_string(n);
        bench::PrintInterleavedRatio(name.c_str(), LocateSet<F_GQMC>(sides), LocateBaseline<F_GQMC>(sides),
                                     1.1);
    }
    return 0;
}
