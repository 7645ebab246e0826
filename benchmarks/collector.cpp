/*
 * Gathers what the benchmark library reports into one Result per function name, passes a shortened
 * list of runs on to the console, and answers lookups by name once the runs are over.
 * runBenchmarks ties it together: the summary flag comes off the command line first, since the
 * library would reject it as unrecognised. The benchmarks then run inside the callback given to
 * `prepare`. The Collector lives only in that callback, so a pointer from find must not outlast
 * it.
 */
#include "collector.h"

#include <algorithm>
#include <string_view>

namespace tintwell::bench {
namespace {

// Time an iteration took, in nanoseconds: CPU time for work done on this
// thread alone, wall time where the benchmark asked for it because the work
// waits on other threads.
double nanoseconds(const benchmark::BenchmarkReporter::Run& run)
{
    const double time = run.run_name.time_type == "real_time" ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    // The multiplier is the number of run units in a second, so 2.5 us becomes 2.5 * 1e9 / 1e6 =
    // 2500 ns.
    return time * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

} // namespace

bool Collector::ReportContext(const Context& context)
{
    console_.SetOutputStream(&GetOutputStream());
    console_.SetErrorStream(&GetErrorStream());
    return console_.ReportContext(context);
}

void Collector::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // The entry is made before the error check, so a failed benchmark is found with its error
        // set. Runs that differ only in their arguments share one entry.
        Result& result = results_[run.run_name.function_name];
        if (run.error_occurred) {
            result.error = run.error_message;
            shown.push_back(run);
            continue;
        }
        if (run.run_type == Run::RT_Iteration) {
            for (const auto& [name, counter] : run.counters) {
                // Starts from the first value seen, not from zero. Repetitions with 0, 3 and 0
                // allocations leave 3 here, while their median is 0.
                auto [at, fresh] = result.maxCounters.try_emplace(name, counter.value);
                if (!fresh)
                    at->second = std::max(at->second, counter.value);
            }
            // A lone run is its own median.
            if (run.repetitions <= 1) {
                result.ns = nanoseconds(run);
                for (const auto& [name, counter] : run.counters)
                    result.counters[name] = counter.value;
                shown.push_back(run);
            }
        } else if (run.aggregate_name == "median") {
            result.ns = nanoseconds(run);
            for (const auto& [name, counter] : run.counters)
                result.counters[name] = counter.value;
            shown.push_back(run);
        }
    }
    // Each repetition on its own is noise; the console shows the medians.
    if (!shown.empty())
        console_.ReportRuns(shown);
}

void Collector::Finalize() { console_.Finalize(); }

const Result* Collector::find(const std::string& name) const
{
    const auto at = results_.find(name);
    return at == results_.end() ? nullptr : &at->second;
}

std::string takeSummaryPath(int& argc, char** argv)
{
    constexpr std::string_view flag = "--summary_out=";
    std::string path;
    int kept = 1;
    for (int n = 1; n < argc; ++n) {
        const std::string_view arg = argv[n];
        // Arguments that stay are moved down in place, and argv[0] is never looked at. If the flag
        // is repeated, the last one wins.
        if (arg.substr(0, flag.size()) == flag)
            path = arg.substr(flag.size());
        else
            argv[kept++] = argv[n];
    }
    argc = kept;
    argv[argc] = nullptr;
    return path;
}

int runBenchmarks(int argc, char** argv, const std::function<std::vector<Row>(const Collector&)>& summarise,
                  const std::function<void(int&, char**, const std::function<void()>&)>& prepare)
{
    const std::string summaryPath = takeSummaryPath(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The rows are written before the callback returns, while whatever `prepare` keeps alive still
    // exists.
    prepare(argc, argv, [&] {
        Collector collector;
        benchmark::RunSpecifiedBenchmarks(&collector);
        benchmark::Shutdown();
        writeRows(summarise(collector), summaryPath);
    });
    return 0;
}

Row perByteRow(const Collector& results, std::string figure, const std::string& smallRun, std::size_t smallBytes,
               const std::string& largeRun, std::size_t largeBytes, double goal)
{
    const Result* small = results.find(smallRun);
    const Result* large = results.find(largeRun);
    if (small == nullptr || large == nullptr || !small->error.empty() || !large->error.empty())
        return failedRow(std::move(figure), "did not run");
    // A large run of 6000 ns over 4000 bytes counts as 1.5 ns a byte.
    return ratioRow(std::move(figure), large->ns / static_cast<double>(largeBytes), "16 KiB",
                    small->ns / static_cast<double>(smallBytes), goal);
}

} // namespace tintwell::bench
