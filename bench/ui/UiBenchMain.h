// What the main() of each desktop benchmark does: a QApplication on the offscreen platform
// (unless another is asked for), then the benchmarks of the program.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <vector>

#include "BenchSupport.h"

namespace quorvex::bench {

// The same, then each desktop operation printed beside its qrvex path from the same run.
inline int runUiBesideQrvex(int argc, char** argv, const std::vector<FloorGoal>& goals) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runComparisons(argc, argv, goals,
                        "The desktop program beside qrvex, in the same run:", "beside qrvex's");
}

inline int runUiBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quorvex::bench
