// Collects what a block of code prints on standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline void BeginStdout() {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
}

inline std::string EndStdout() {
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
