// The fatal stop of the whole-player target: the player's line on standard error, then the end
// of the process with code 0, since refusing an unusable file this way is the player's rule, not
// a fault. Before it ends, the job removes its folder and reports its runs and memory in
// libFuzzer's own statistics lines, which -fork reads from the job's log (the fuzzer prints none
// for a process that ends this way).
#include <sys/resource.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/player/player_job.h"
#include "platform/os/fatal.h"

void FatalExit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "Fatal stop: ");
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  RemoveWorkingFolder();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "stat::number_of_executed_units: %lld\nstat::peak_rss_mb: %ld\n", (long long)gInputsRun,
               usage.ru_maxrss / 1024);
  std::_Exit(0);
}
