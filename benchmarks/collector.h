#pragma once

#include "summary_row.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <map>
#include <string>
#include <vector>

namespace tintwell::bench {

// A benchmark's figures: the median over its repetitions, and for each counter
// also the largest value any repetition saw, so that one allocating
// repetition cannot hide behind the median.
struct Result {
    double ns = 0; // CPU time, or wall time for benchmarks marked UseRealTime

    std::map<std::string, double> counters;
    std::map<std::string, double> maxCounters;
    std::string error;
};

// Shows the runs on the console as usual and keeps them for the summary.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Null when no benchmark of that name ran.
    const Result* find(const std::string& name) const;

private:
    benchmark::ConsoleReporter console_{benchmark::ConsoleReporter::OO_Tabular};
    std::map<std::string, Result> results_;
};

// Time per byte stays flat with size: the large run's cost per byte against
// the small one's, which must not exceed `goal` times it.
Row perByteRow(const Collector& results, std::string figure, const std::string& smallRun, std::size_t smallBytes,
               const std::string& largeRun, std::size_t largeBytes, double goal);

// Splits `--summary_out=FILE` off the command line, before the benchmark
// library sees the rest; empty when it was not given.
std::string takeSummaryPath(int& argc, char** argv);

// What a benchmark binary's main does: reads the command line (`--summary_out`
// and the library's own), calls `prepare` with what is left, runs the
// benchmarks named and writes the rows `summarise` makes of their results.
// Returns main's status. `prepare` may keep what the benchmarks need alive:
// they run inside it, when it calls its argument.
int runBenchmarks(int argc, char** argv, const std::function<std::vector<Row>(const Collector&)>& summarise,
                  const std::function<void(int&, char**, const std::function<void()>&)>& prepare =
                      [](int&, char**, const std::function<void()>& run) { run(); });

} // namespace tintwell::bench
