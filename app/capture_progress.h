// CaptureProgress: a line on standard error about once a second while a capture runs, "frame n
// of N, F fps, S s left", and a last one at the end. On a terminal each line replaces the one
// before; anywhere else (a log, a pipe, GNU parallel) each is a line of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class CaptureProgress {
 public:
  CaptureProgress(int64_t total, std::FILE* out);
  // `done` frames are written; reports when a second has passed since the last report.
  void Frame(int64_t done);
  // The last report, and the end of the line on a terminal.
  void Finish(int64_t done);

 private:
  using Clock = std::chrono::steady_clock;
  void Report(int64_t done);

  int64_t total_;
  std::FILE* out_;
  bool terminal_;
  Clock::time_point start_, last_;
  int64_t reportedDone_ = -1;
};

// The report line without its ending: "frame 120 of 450, 38.2 fps, 9 s left".
void FormatCaptureProgress(char* line, size_t size, int64_t done, int64_t total, double seconds);
