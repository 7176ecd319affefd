#include "app/capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "app/gl_window.h"
#include "app/png_writer.h"
#include "app/timeline.h"
#include "app/video_writer.h"
#include "platform/audio/offline_output.h"
#include "platform/gl/gl.h"

static bool MakeFolder(const char* path) {
  if (mkdir(path, 0755) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsVideoPath(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/')) return false;
  return !strcasecmp(dot, ".mp4") || !strcasecmp(dot, ".mkv") || !strcasecmp(dot, ".mov");
}

bool RunCapture(Timeline& timeline, GlWindow& window, const CaptureOptions& options) {
  VideoWriter video;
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
  int64_t first = options.hasSpan ? int64_t(std::ceil(double(options.from) * options.fps)) : 0;
  std::printf("Capturing to %s at %i fps.\n", options.path, options.fps);

  std::vector<uint8_t> pixels;
  std::vector<char> name(4096 + 32);
  int64_t written = 0;
  for (int64_t n = first;; ++n) {
    float t = float(double(n) / options.fps);
    if (options.hasSpan ? !(t < options.to) : timeline.IsOver(t)) break;
    timeline.Render(timeline.MapTime(t));

    // A video keeps the size it was opened with.
    int32_t width = window.Width(), height = window.Height();
    if (toVideo && size_t(width) * height * 3 != pixels.size() && !pixels.empty()) {
      std::printf("Error: the window changed its size during a video capture.\n");
      return false;
    }
    pixels.resize(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (toVideo) {
      if (!video.WriteFrame(pixels.data())) return false;
      if (audioRate > 0) {
        // The sound of this frame: up to where the next frame starts, in whole samples.
        int64_t until = (n + 1 - first) * audioRate / options.fps;
        int32_t frames = int32_t(until - soundWritten);
        sound.resize(2 * size_t(frames));
        if (!MixOfflineAudio(sound.data(), frames) || !video.WriteAudio(sound.data(), frames)) return false;
        soundWritten = until;
      }
    } else {
      std::snprintf(name.data(), name.size(), "%s/frame_%06lld.png", options.path, (long long)n);
      if (!WritePngBottomUp(name.data(), width, height, pixels.data())) return false;
    }
    ++written;

    window.Swap();
    if (!window.PumpMessages()) break;
  }
  if (toVideo && !video.Close()) return false;
  std::printf("Captured %lld frames.\n", (long long)written);
  return true;
}
