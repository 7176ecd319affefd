// What the whole-player target's process leaves for its fatal stop (fatal_stop.cpp), which ends
// the process without the fuzzer's own report and clean-up.
#pragma once

#include <cstdint>

// Inputs begun in this process.
extern int64_t gInputsRun;

// Removes the folder of footage the process works in.
void RemoveWorkingFolder();
