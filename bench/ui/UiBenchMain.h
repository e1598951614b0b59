// What the main() of each desktop benchmark does: a QApplication on the offscreen platform
// (unless another is asked for), then the benchmarks of the program; and what the benchmarks
// that measure the desktop beside qrvex share.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace quorvex::bench {

inline int runUiBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The same, then each desktop operation printed beside its qrvex path from the same run.
inline int runUiBesideQrvex(int argc, char** argv, const std::vector<FloorGoal>& goals) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runComparisons(argc, argv, goals,
                        "The desktop program beside qrvex, in the same run:", "beside qrvex's");
}

// Times a qrvex path that writes its output into a string (qrvexList, qrvexSearch), counting
// the bytes it wrote.
inline void timeQrvexOutput(benchmark::State& bench,
                            const std::function<std::optional<std::string>()>& path) {
  std::size_t bytes = 0;
  for (auto _ : bench) {
    std::optional<std::string> out = path();
    if (!out) {
      bench.SkipWithError("the database did not open");
      return;
    }
    bytes = out->size();
  }
  bench.counters["output bytes"] = static_cast<double>(bytes);
}

}  // namespace quorvex::bench
