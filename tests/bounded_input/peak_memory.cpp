/*
 * Runs work in a forked child, which sends a fixed-size record back through a pipe while its
 * standard error goes to a temporary file. The parent reads the record, reaps the child, then
 * reads the file, so a child that dies early leaves no record but its messages survive. For a
 * child forked elsewhere, the peak comes from wait4 instead.
 */
#include "tests/bounded_input/peak_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// VmHWM of this process, in bytes.
int64_t HighWaterMark() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel reports kB: "VmHWM: 2048 kB" gives 2048 * 1024 = 2097152, as atoll skips blanks
    // and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  }
  return -1;
}

// Writing 5 to clear_refs sets the high-water mark back to the current resident size.
void ResetHighWaterMark() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct Report {
  int64_t peakGrowth;
  double seconds;
  bool result;
};

}  // namespace

WorkCost MeasureInChild(const std::function<bool()>& work, int64_t addressLimit) {
  WorkCost cost;
  int fds[2];
  if (pipe(fds) != 0) return cost;
  std::string errorsPath = testing::TempDir() + "vae_work_errors_XXXXXX";
  const int errorsFd = mkstemp(errorsPath.data());
  // Empties the stdio buffers before the fork; otherwise the child's own flush would write
  // inherited text a second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(errorsFd, 2);
    const rlimit limit{rlim_t(addressLimit), rlim_t(addressLimit)};
    setrlimit(RLIMIT_AS, &limit);
    ResetHighWaterMark();
    const int64_t before = HighWaterMark();
    const auto start = std::chrono::steady_clock::now();
    Report report;
    report.result = work();
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.peakGrowth = HighWaterMark() - before;
    std::fflush(nullptr);
    const ssize_t written = write(fds[1], &report, sizeof report);
    // _exit skips the exit handlers and static destructors inherited from the test process.
    _exit(written == ssize_t(sizeof report) ? 0 : 1);
  }
  // With the parent's write end closed, read returns 0 when the child dies silently instead of
  // blocking forever.
  close(fds[1]);
  Report report;
  cost.ran = pid > 0 && read(fds[0], &report, sizeof report) == ssize_t(sizeof report);
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (cost.ran) {
    cost.result = report.result;
    cost.peakGrowth = report.peakGrowth;
    cost.seconds = report.seconds;
  }
  std::ifstream errors(errorsPath);
  cost.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
  close(errorsFd);
  unlink(errorsPath.c_str());
  return cost;
}

// Reaps the child, so it works once per pid; a child killed by a signal gives exit code -1.
int64_t ChildPeakResident(int pid, int* exitCode) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return int64_t(usage.ru_maxrss) * 1024;
}
