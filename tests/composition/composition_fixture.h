// Shared by the composition tests: compositions compiled from JSON into a scratch folder and
// loaded through a real file system; with a GL context, a real texture manager as well.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "composition/composition.h"
#include "composition/frame_size.h"
#include "vfs/file_system.h"

// A scratch folder, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

// Compiles the JSON description into name inside dir; fails the test on a bad description.
std::string CompileComposition(const ScratchDir& dir, const std::string& name, const std::string& json);

// Runs f with standard output captured and returns what it printed.
template <typename F>
std::string Printed(F&& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
