// What one piece of work costs in memory and time, measured in a child process so that a
// regression takes down the child (bounded by an address-space limit) and not the test run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct WorkCost {
  bool ran = false;          // the child reported back
  bool result = false;       // what the work returned
  int64_t peakGrowth = 0;    // resident bytes above where the work started (VmHWM, reset first)
  double seconds = 0.0;
  std::string errors;        // what the work wrote to standard error
};

// Runs `work` in a forked child whose address space is limited to `addressLimit` bytes.
WorkCost MeasureInChild(const std::function<bool()>& work, int64_t addressLimit);

// Peak resident bytes of a finished child, from wait4.
int64_t ChildPeakResident(int pid, int* exitCode);
