/*
 * Holds numbered times in memory, backed by a text file. The constructor loads what it can read,
 * Get answers from memory, and Set changes memory and then rewrites the file.
 */
#include "app/bookmarks.h"

#include <cmath>
#include <cstdio>

Bookmarks::Bookmarks(const char* compositionPath) : path_(std::string(compositionPath) + ".bookmarks") {
  FILE* in = std::fopen(path_.c_str(), "r");
  if (!in) return;
  char line[128];
  while (std::fgets(line, sizeof line, in)) {
    int n = 0;
    float time = 0;
    // Lines failing these checks are skipped; if a number occurs twice, the later line wins.
    if (std::sscanf(line, "%d %f", &n, &time) == 2 && n >= 1 && n <= kCount && std::isfinite(time) && time >= 0) {
      set_[n] = true;
      times_[n] = time;
    }
  }
  std::fclose(in);
}

bool Bookmarks::Set(int n, float time) {
  if (n < 1 || n > kCount) return false;
  // Memory changes first, so after a failed save the bookmark still works for this run.
  set_[n] = true;
  times_[n] = time;
  std::string temporary = path_ + ".saving";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) {
    std::printf("Warning: cannot save bookmarks to %s.\n", path_.c_str());
    return false;
  }
  for (int i = 1; i <= kCount; ++i) {
    if (set_[i]) std::fprintf(out, "%d %.3f\n", i, double(times_[i]));
  }
  // fclose flushes buffered text, so its success is required before the old file is replaced.
  bool ok = std::fclose(out) == 0 && std::rename(temporary.c_str(), path_.c_str()) == 0;
  if (!ok) std::printf("Warning: cannot save bookmarks to %s.\n", path_.c_str());
  return ok;
}

bool Bookmarks::Get(int n, float* time) const {
  if (n < 1 || n > kCount || !set_[n]) return false;
  *time = times_[n];
  return true;
}
