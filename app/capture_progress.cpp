/*
 * Prints capture progress, at most about once a second, with a rate averaged since construction.
 * Frame and Finish decide when to report, and Report formats and writes the line.
 */
#include "app/capture_progress.h"

#include <unistd.h>

#include <cmath>

void FormatCaptureProgress(char* line, size_t size, int64_t done, int64_t total, double seconds) {
  const double fps = seconds > 0 ? double(done) / seconds : 0;
  if (fps <= 0 || done >= total) {
    std::snprintf(line, size, "frame %lld of %lld, %.1f fps", (long long)done, (long long)total, fps);
    return;
  }
  // Rounded up: 120 of 450 frames in 3 s is 40 fps, and 330 / 40 = 8.25 gives 9 s left.
  const double left = std::ceil(double(total - done) / fps);
  std::snprintf(line, size, "frame %lld of %lld, %.1f fps, %.0f s left", (long long)done, (long long)total, fps,
                left);
}

CaptureProgress::CaptureProgress(int64_t total, std::FILE* out)
    : total_(total), out_(out), terminal_(isatty(fileno(out)) == 1), start_(Clock::now()), last_(start_) {}

void CaptureProgress::Frame(int64_t done) {
  if (Clock::now() - last_ < std::chrono::seconds(1)) return;
  Report(done);
}

void CaptureProgress::Finish(int64_t done) {
  // Skips a count that Frame has just reported. reportedDone_ starts at -1, so a capture of 0
  // frames still gets its line.
  if (done != reportedDone_) Report(done);
  if (terminal_) std::fputc('\n', out_);
  std::fflush(out_);
}

void CaptureProgress::Report(int64_t done) {
  last_ = Clock::now();
  reportedDone_ = done;
  char line[128];
  FormatCaptureProgress(line, sizeof line, done, total_, std::chrono::duration<double>(last_ - start_).count());
  // The terminal's line is cleared to its end: a shorter line must not leave a tail behind.
  if (terminal_)
    std::fprintf(out_, "\r%s\033[K", line);
  else
    std::fprintf(out_, "%s\n", line);
  std::fflush(out_);
}
