// Cost of one video frame at 640 x 480: demuxing, decoding and the conversion to packed
// bottom-up BGR rows, through the same calls the video footage makes. The videos are made at
// start by the ffmpeg command-line tool (10 s of its moving test picture at 25 frames a second).
//
//   Playback/<codec>   frames in order, as a layer playing at the video's own rate asks for them
//   Seek/<codec>       frames in a fixed jumping order, each from the nearest key frame
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/video/avifile.h"
#include "tests/support/temp_folder.h"

namespace {

struct Codec {
  const char* name;
  const char* arguments;
};
const Codec kCodecs[] = {
    {"rawvideo", "-c:v rawvideo -pix_fmt bgr24"},
    {"mjpeg", "-c:v mjpeg -q:v 3"},
    {"mpeg4", "-c:v mpeg4 -q:v 4 -bf 2 -g 25"},
    {"h264", "-c:v libx264 -preset veryfast -bf 3 -g 50 -pix_fmt yuv420p"},
};
constexpr int kFrames = 250;

std::string VideoPath(int codec) {
  static const std::string dir = MakeTempFolder("vae-video-bench-");
  std::string path = dir + "/" + kCodecs[codec].name + ".avi";
  if (access(path.c_str(), R_OK) != 0) {
    std::string command = std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=640x480:r=25:d=10 ") +
                          kCodecs[codec].arguments + " " + path;
    if (std::system(command.c_str()) != 0) return "";
  }
  return path;
}

struct Video {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME frames = nullptr;
  explicit Video(const std::string& path) {
    AVIFileInit();
    if (AVIFileOpenA(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK &&
        AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
      frames = AVIStreamGetFrameOpen(stream, nullptr);
    }
  }
  ~Video() {
    if (frames) AVIStreamGetFrameClose(frames);
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
    AVIFileExit();
  }
};

void Run(benchmark::State& state, int (*frameOf)(int64_t step)) {
  int codec = int(state.range(0));
  state.SetLabel(kCodecs[codec].name);
  std::string path = VideoPath(codec);
  if (path.empty()) {
    state.SkipWithError("ffmpeg cannot make the video");
    return;
  }
  Video video(path);
  if (!video.frames) {
    state.SkipWithError("the video does not open");
    return;
  }
  int64_t step = 0;
  for (auto _ : state) {
    void* frame = AVIStreamGetFrame(video.frames, frameOf(step++));
    if (!frame) {
      state.SkipWithError("a frame did not decode");
      return;
    }
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
}

void Playback(benchmark::State& state) {
  Run(state, [](int64_t step) { return int(step % kFrames); });
}

void Seek(benchmark::State& state) {
  Run(state, [](int64_t step) { return int((step * 97 + 13) % kFrames); });
}

}  // namespace

BENCHMARK(Playback)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Seek)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
