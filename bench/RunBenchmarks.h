// Runs a program's benchmarks with the console table and gives back each
// benchmark's CPU time per iteration by name, for the ratio lines that
// follow the table (the median under the function's name for a benchmark
// with repetitions).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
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
} // namespace bench
