#pragma once

#include "collector.h"
#include "summary_row.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tintwell::bench {

// A benchmark binary's main: runs the benchmarks asked for on the command
// line and writes the rows `summarise` makes of them to --summary_out.
template <class Summarise>
int runAndSummarise(int argc, char** argv, Summarise summarise)
{
    const std::string summaryPath = takeSummaryPath(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const std::vector<Row> rows = summarise(collector);
    writeRows(rows, summaryPath);
    return 0;
}

} // namespace tintwell::bench
