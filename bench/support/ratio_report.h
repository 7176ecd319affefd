// Benchmarks that measure the project against an anchor run in the same process: after the
// usual report, one line `ratio <case> <project/anchor>` per case, from the real time per
// iteration of the two named runs (below 1: the project is faster), or of their medians when
// the runs are repeated (--benchmark_repetitions). A case whose runs were filtered out or
// skipped prints nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

struct RatioCase {
  std::string name;
  std::string project;  // benchmark names, as the report prints them
  std::string anchor;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioCase> cases) : cases_(std::move(cases)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.str())) {
        seconds_[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds_[run.run_name.str()] = run.real_accumulated_time / double(run.iterations);
        medians_.insert(run.run_name.str());
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioCase& c : cases_) {
      auto project = seconds_.find(c.project);
      auto anchor = seconds_.find(c.anchor);
      if (project == seconds_.end() || anchor == seconds_.end() || anchor->second <= 0) continue;
      std::printf("ratio %s %.3f\n", c.name.c_str(), project->second / anchor->second);
    }
    std::fflush(stdout);
  }

 private:
  std::vector<RatioCase> cases_;
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;
};

// The body of a benchmark program's main.
inline int RunBenchmarksWithRatios(int argc, char** argv, std::vector<RatioCase> cases) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(cases));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// Ratios a benchmark measures itself, both sides timed inside one run, by case name.
inline std::map<std::string, double>& MeasuredRatios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

// The body of main for such benchmarks: the usual report, then one `ratio` line per case.
inline int RunBenchmarksWithMeasuredRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, ratio] : MeasuredRatios()) std::printf("ratio %s %.3f\n", name.c_str(), ratio);
  return 0;
}
