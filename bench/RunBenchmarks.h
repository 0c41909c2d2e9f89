// Runs a program's benchmarks with the console table and gives back each
// benchmark's CPU time per iteration by name, for the ratio lines that
// follow the table (the median under the function's name for a benchmark
// with repetitions), and measures two sides of a comparison interleaved in
// one process for the ratio lines (InterleavedRatio).
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace bench
{
class TimesReporter : public benchmark::ConsoleReporter
{
public:
    // No colour codes: the ratio lines that follow must start their lines.
    TimesReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedCPUTime();
            // A benchmark run several times counts by its median, under its
            // plain name.
            else if (r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
};

inline std::map<std::string, double> RunBenchmarks(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::cout << std::flush;
    return reporter.times;
}

// Prints "ratio <name> <time of a / time of b> goal <= <goal>" when both
// benchmarks ran.
inline void PrintTimeRatio(const std::map<std::string, double>& times, const char* name,
                           const char* a, const char* b, double goal)
{
    const auto ia = times.find(a), ib = times.find(b);
    if (ia == times.end() || ib == times.end() || ia->second <= 0 || ib->second <= 0)
        return;
    printf("ratio %s %.3f goal <= %.1f\n", name, ia->second / ib->second, goal);
}

// Two sides of one comparison measured in turn in the same process: each
// batch runs side a and then side b (the order swaps every batch), and the
// ratio is the median over the batches of (a's time per iteration / b's).
// A change of load on the shared machine lands on both sides of a batch, so
// it moves the ratio far less than when each side runs as one block.
//
// A side is a function that does `n` iterations of its work and returns
// false when the work failed (the ratio is then not reported).
using Work = std::function<bool(long n)>;

enum class Clock
{
    Cpu,  // the process's processor time: for work on the calling thread
    Wall, // elapsed time: for work that waits on other threads or the network
};

struct InterleaveOptions
{
    int batches = 21;           // batches taken (odd: the median is one batch)
    double batchSeconds = 0.02; // about how long each side of a batch runs
    Clock clock = Clock::Cpu;
};

inline double NowSeconds(Clock clock)
{
    timespec t;
    clock_gettime(clock == Clock::Cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Seconds per iteration of one run of `n` iterations, or a negative value
// when the work failed.
inline double TimePerIteration(const Work& work, long n, Clock clock)
{
    const double t0 = NowSeconds(clock);
    if (!work(n))
        return -1;
    const double t1 = NowSeconds(clock);
    return (t1 - t0) / (double)n;
}

// How many iterations make one side of a batch last about `seconds` (at
// least one); 0 when the work failed.
inline long CalibrateIterations(const Work& work, double seconds, Clock clock)
{
    long n = 1;
    for (;;)
    {
        const double per = TimePerIteration(work, n, clock);
        if (per < 0)
            return 0;
        const double took = per * (double)n;
        if (took >= seconds / 4 || n >= (1L << 30))
        {
            const double want = per > 0 ? seconds / per : (double)n * 4;
            return std::max(1L, (long)std::min(want, (double)(1L << 30)));
        }
        n *= took > 0 ? std::min(10L, std::max(2L, (long)(seconds / 4 / took) + 1)) : 10L;
    }
}

// The median of the batch ratios time(a) / time(b) per iteration; false when
// either side failed.
inline bool InterleavedRatio(const Work& a, const Work& b, double* ratio,
                             const InterleaveOptions& options = {})
{
    const long na = CalibrateIterations(a, options.batchSeconds, options.clock);
    const long nb = CalibrateIterations(b, options.batchSeconds, options.clock);
    if (na == 0 || nb == 0)
        return false;
    std::vector<double> ratios;
    for (int i = 0; i < std::max(1, options.batches); ++i)
    {
        double ta, tb;
        if (i % 2 == 0)
        {
            ta = TimePerIteration(a, na, options.clock);
            tb = TimePerIteration(b, nb, options.clock);
        }
        else
        {
            tb = TimePerIteration(b, nb, options.clock);
            ta = TimePerIteration(a, na, options.clock);
        }
        if (ta < 0 || tb < 0)
            return false;
        if (tb > 0)
            ratios.push_back(ta / tb);
    }
    if (ratios.empty())
        return false;
    std::sort(ratios.begin(), ratios.end());
    *ratio = ratios[ratios.size() / 2];
    return true;
}

// Measures a against b interleaved and prints
//   ratio <name> <time of a / time of b> goal <= <goal>
// (`comparison` ">=" for a goal that is a floor; null for a figure shown
// without a goal). Nothing is printed when a side failed; the failure goes
// to stderr.
inline bool PrintInterleavedRatio(const char* name, const Work& a, const Work& b, double goal,
                                  const InterleaveOptions& options = {},
                                  const char* comparison = "<=")
{
    double ratio = 0;
    if (!InterleavedRatio(a, b, &ratio, options))
    {
        fprintf(stderr, "ratio %s not measured: a side failed\n", name);
        return false;
    }
    if (comparison)
        printf("ratio %s %.3f goal %s %g\n", name, ratio, comparison, goal);
    else
        printf("ratio %s %.3f\n", name, ratio);
    fflush(stdout);
    return true;
}
} // namespace bench
