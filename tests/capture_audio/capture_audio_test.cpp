// A captured video carries the composition's music in step with its frames: a tone burst at a
// known composition time is heard at that time of the video, also when the capture starts later.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/vaec/vae_document.h"

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seconds into the file's sound track at which it first gets loud, or -1.
double FirstSound(const fs::path& video) {
  fs::path raw = video.string() + ".f32";
  if (Shell("ffmpeg -nostdin -v error -y -i '" + video.string() + "' -ac 1 -ar 8000 -f f32le '" + raw.string() + "'") != 0) {
    return -1;
  }
  std::vector<float> samples(fs::file_size(raw) / sizeof(float));
  FILE* f = std::fopen(raw.c_str(), "rb");
  if (!f) return -1;
  size_t read = std::fread(samples.data(), sizeof(float), samples.size(), f);
  std::fclose(f);
  for (size_t i = 0; i < read; ++i) {
    if (std::fabs(samples[i]) > 0.1f) return double(i) / 8000.0;
  }
  return -1;
}

class CaptureAudio : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vae-capture-audio-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Silence, then a loud 440 Hz burst from 2.0 s to 2.5 s.
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=if(between(t\\,2\\,2.5)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=5' "
                  "-ac 2 -c:a libvorbis '" + (dir_ / "burst.ogg").string() + "'"),
              0);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileVaeJson(R"({"preload": [{"id": 1, "file": "burst.ogg"}],
        "composition": {"end": 5, "layers": [
          {"footage": 1, "start": 0, "end": 5, "width": 0.01, "height": 0.01,
           "streams": {"position": [0, 0], "scale": [1, 1], "opacity": 0.01}},
          {"type": "solid", "start": 0, "end": 5, "color": [40, 80, 120, 255],
           "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})",
                               &bytes, &error))
        << error;
    FILE* f = std::fopen((dir_ / "burst.vae").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Captures FROM..TO seconds into a video and returns the video's path.
  fs::path Capture(const char* name, const char* from, const char* to) {
    fs::path video = dir_ / name;
    std::string player = (fs::path(VAE_BINARY_DIR) / "app" / "player").string();
    int code = Shell("cd '" + dir_.string() + "' && SDL_VIDEODRIVER=offscreen '" + player + "' burst.vae -capture '" +
                   video.string() + "' -fps 10 -size 64x48 -span " + from + " " + to + " > '" + video.string() +
                   ".log' 2>&1");
    EXPECT_EQ(code, 0);
    return video;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(CaptureAudio, TheMusicIsHeardAtItsCompositionTime) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    double heardAt;
  } cases[] = {{"whole.mp4", "0", "4", 2.0}, {"later.mp4", "1", "4", 1.0}};
  for (const Case& c : cases) {
    fs::path video = Capture(c.name, c.from, c.to);
    EXPECT_NEAR(FirstSound(video), c.heardAt, 0.05) << c.name;
  }
}
