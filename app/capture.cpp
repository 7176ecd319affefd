#include "app/capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "app/capture_progress.h"
#include "app/gl_window.h"
#include "app/interrupt.h"
#include "app/png_worker.h"
#include "app/timeline.h"
#include "app/video_writer.h"
#include "platform/audio/offline_output.h"
#include "platform/gl/gl.h"

namespace {

bool MakeFolder(const char* path) {
  if (mkdir(path, 0755) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The first frame number from `first` on for which done(n) holds; done must stay true once it
// is. Found by doubling and halving, so a long composition costs a few dozen questions.
template <typename Done>
int64_t FirstDone(int64_t first, Done done) {
  int64_t step = 1;
  while (!done(first + step - 1) && step < (int64_t(1) << 40)) step *= 2;
  int64_t low = first + step / 2 - 1, high = first + step - 1;  // !done(low) or low < first
  if (done(first)) return first;
  while (high - low > 1) {
    int64_t middle = low + (high - low) / 2;
    (done(middle) ? high : low) = middle;
  }
  return high;
}

// Clears the interrupt finisher when the capture ends, on every path.
struct FinisherScope {
  ~FinisherScope() { SetInterruptFinisher(nullptr); }
};

}  // namespace

bool IsVideoPath(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/')) return false;
  return !strcasecmp(dot, ".mp4") || !strcasecmp(dot, ".mkv") || !strcasecmp(dot, ".mov");
}

bool RunCapture(Timeline& timeline, GlWindow& window, const CaptureOptions& options) {
  VideoWriter video;
  PngWorker pngs;
  bool toVideo = IsVideoPath(options.path);
  // Music plays into the video when the composition opened it on the offline output.
  const int32_t audioRate = toVideo ? OfflineAudioRate() : 0;
  std::vector<float> sound;
  int64_t soundWritten = 0;
  if (toVideo) {
    if (!video.Open(options.path, window.Width(), window.Height(), options.fps, audioRate)) return false;
  } else if (!MakeFolder(options.path)) {
    std::printf("Error: cannot make the capture folder %s.\n", options.path);
    return false;
  }
  auto timeOf = [&](int64_t n) { return float(double(n) / options.fps); };
  auto done = [&](int64_t n) { return options.hasSpan ? !(timeOf(n) < options.to) : timeline.IsOver(timeOf(n)); };
  int64_t first = options.hasSpan ? int64_t(std::ceil(double(options.from) * options.fps)) : 0;
  const int64_t end = FirstDone(first, done);
  std::printf("Capturing to %s at %i fps.\n", options.path, options.fps);

  // Stopped by a signal in the middle of a long frame, the file is still finished whole.
  FinisherScope scope;
  SetInterruptFinisher([&] {
    if (toVideo) video.Close(); else pngs.Finish();
  });

  CaptureProgress progress(end - first, stderr);
  std::vector<uint8_t> pixels;
  std::vector<char> name(4096 + 32);
  int64_t written = 0;
  bool ok = true;
  for (int64_t n = first; n < end && ok; ++n) {
    // A capture never loops: the frame at the end, and a span past it, show the composition
    // over rather than wrapped round to its start.
    timeline.Render(timeOf(n));

    // A video keeps the size it was opened with.
    int32_t width = window.Width(), height = window.Height();
    if (toVideo && size_t(width) * height * 3 != pixels.size() && !pixels.empty()) {
      std::printf("Error: the window changed its size during a video capture.\n");
      ok = false;
      break;
    }
    std::vector<uint8_t>& frame = toVideo ? pixels : pngs.NextBuffer();
    frame.resize(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    {
      std::lock_guard<std::mutex> hold(InterruptLock());
      if (toVideo) {
        ok = video.WriteFrame(pixels.data());
        if (ok && audioRate > 0) {
          // The sound of this frame: up to where the next frame starts, in whole samples.
          int64_t until = (n + 1 - first) * audioRate / options.fps;
          int32_t frames = int32_t(until - soundWritten);
          sound.resize(2 * size_t(frames));
          ok = MixOfflineAudio(sound.data(), frames) && video.WriteAudio(sound.data(), frames);
          soundWritten = until;
        }
      } else {
        std::snprintf(name.data(), name.size(), "%s/frame_%06lld.png", options.path, (long long)n);
        ok = pngs.Submit(name.data(), width, height);
      }
    }
    if (!ok) break;
    ++written;
    progress.Frame(written);

    window.Swap();
    if (!window.PumpMessages()) break;
  }
  {
    std::lock_guard<std::mutex> hold(InterruptLock());
    ok = (toVideo ? video.Close() : pngs.Finish()) && ok;
  }
  progress.Finish(written);
  if (!ok) return false;
  std::printf("Captured %lld frames.\n", (long long)written);
  return true;
}
