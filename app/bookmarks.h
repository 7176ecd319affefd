// Bookmarks: nine numbered composition times kept in a small text file beside the composition
// ("comp.json.bookmarks": one "N TIME" line per set bookmark), saved whenever one is set, so
// they outlive the run. A file that does not read is ignored line by line.
#pragma once

#include <string>

class Bookmarks {
 public:
  static constexpr int kCount = 9;

  // Reads the bookmarks of the composition at compositionPath, if any were saved.
  explicit Bookmarks(const char* compositionPath);
  const std::string& Path() const { return path_; }
  // Sets bookmark n (1..9) and saves the file (written whole, then renamed over the old one).
  bool Set(int n, float time);
  // The time of bookmark n; false when it is not set.
  bool Get(int n, float* time) const;

 private:
  std::string path_;
  bool set_[kCount + 1] = {};
  float times_[kCount + 1] = {};
};
