/*
 * Runs RunCapture on a hidden offscreen window and reads its PNG frames or video back to check
 * frame count, numbering, colours and orientation. ColourTimeline paints each time in a known
 * colour and records the times it was asked to draw, so the tests can compare what was rendered
 * with what reached the disk. CaptureTest gives its tests a 32x24 window and a folder path named
 * after the process, cleared before and after each one. PNG frames are read with libpng, videos
 * with the external ffprobe and ffmpeg. The progress line is tested alone, without a window.
 */
#include "app/capture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/capture_progress.h"
#include "app/gl_window.h"
#include "app/timeline.h"
#include "platform/gl/gl.h"
#include "tests/app/stdout_capture.h"

namespace fs = std::filesystem;

namespace {

// Draws composition time t as a colour that is easy to read back: red = frame of a tenth of a
// second, green a fixed marker, and a blue square in the lower left quarter.
class ColourTimeline : public Timeline {
 public:
  explicit ColourTimeline(float end) : end_(end) {}
  float MapTime(float t) const override { return t; }
  // Strictly greater, so a frame that falls exactly on the end is still part of the composition.
  bool IsOver(float t) const override { return t > end_; }
  void Render(float t) override {
    rendered.push_back(t);
    // glClear obeys the scissor box, so the test must be off for the background and on for the
    // square. It is turned off again at the end so that it does not limit what is drawn next.
    glDisable(GL_SCISSOR_TEST);
    // Rounding absorbs the error of times such as 0.7f: 7 * 20 gives red 140. Up to t = 1.2 the
    // value is at most 240; from 1.3 on it would pass 255 and be clamped.
    glClearColor(std::round(t * 10) * 20 / 255.0f, 100 / 255.0f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  std::vector<float> rendered;

 private:
  float end_;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  // The caller keeps x and y inside the picture; nothing is checked here.
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPng(const fs::path& path, Image* image) {
  png_image png = {};
  // libpng checks the version before it reads anything, so it is set first.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // The format has to be chosen before PNG_IMAGE_SIZE, which works out the buffer size from it.
  // The row stride of 0 given below means rows without padding.
  png.format = PNG_FORMAT_RGB;
  image->width = int(png.width);
  image->height = int(png.height);
  image->rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}

class CaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    dir_ = fs::temp_directory_path() / ("vae_capture_" + std::to_string(getpid()));
    // Clears what an earlier run may have left. The folder is not made again here, so a capture to
    // PNG files has to create it.
    fs::remove_all(dir_);
    ASSERT_TRUE(window_.Create(32, 24, 32, GlWindow::kHidden, "capture"));
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  GlWindow window_;
  fs::path dir_;
};

TEST_F(CaptureTest, WholeCompositionFrameByFrame) {
  // More frames than the PNG worker holds at once: its buffers go round several times.
  ColourTimeline timeline(1.2f);
  CaptureOptions options;
  // options.path is a plain pointer into dir_, which outlives the call.
  options.path = dir_.c_str();
  options.fps = 10;
  BeginStdout();
  ASSERT_TRUE(RunCapture(timeline, window_, options));
  std::string out = EndStdout();
  EXPECT_NE(out.find("Captured 13 frames.\n"), std::string::npos) << out;
  // t = 0, 0.1, ..., 1.2; 1.3 is over.
  ASSERT_EQ(timeline.rendered.size(), 13u);
  EXPECT_FLOAT_EQ(timeline.rendered[12], 1.2f);
  std::vector<std::string> names;
  for (int n = 0; n < 13; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", n);
    names.push_back(name);
  }
  EXPECT_EQ(Files(), names);
  for (int n = 0; n < 13; ++n) {
    Image image;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", n);
    ASSERT_TRUE(ReadPng(dir_ / name, &image)) << name;
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 24);
    // (20, 2) lies outside the 8x8 square and shows the background. Below, row 21 from the top is
    // GL row 24 - 1 - 21 = 2, inside the square, so a flipped picture would fail both checks.
    const uint8_t* top = image.At(20, 2);
    EXPECT_EQ(top[0], n * 20) << name;
    EXPECT_EQ(top[1], 100);
    EXPECT_EQ(top[2], 0);
    // The square drawn at the bottom of the GL frame is at the bottom of the picture.
    const uint8_t* bottom = image.At(2, 21);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
  }
}

TEST(CaptureProgress, LinesSayWhereTheCaptureIs) {
  // In the first case 120 frames in 4 s make 30 fps, and the 330 left take 11 s. The time left is
  // omitted when the capture is complete, and also when no frame is done yet, as there is no rate
  // to divide by.
  struct Case {
    int64_t done, total;
    double seconds;
    const char* line;
  } cases[] = {
      {120, 450, 4.0, "frame 120 of 450, 30.0 fps, 11 s left"},
      {1, 3, 2.5, "frame 1 of 3, 0.4 fps, 5 s left"},
      {450, 450, 10.0, "frame 450 of 450, 45.0 fps"},
      {0, 10, 1.0, "frame 0 of 10, 0.0 fps"},
  };
  for (const Case& c : cases) {
    char line[128];
    FormatCaptureProgress(line, sizeof line, c.done, c.total, c.seconds);
    EXPECT_STREQ(line, c.line);
  }
}

TEST_F(CaptureTest, SpanKeepsFrameNumbersOfItsTime) {
  ColourTimeline timeline(100);
  CaptureOptions options;
  options.path = dir_.c_str();
  options.fps = 10;
  options.hasSpan = true;
  // The start of the span is included and its end is not: 0.5, 0.6 and 0.7 are captured, 0.8 is
  // not. Numbers count from time 0 and not from the start of the span, so the first file is number
  // 5.
  options.from = 0.5f;
  options.to = 0.8f;
  ASSERT_TRUE(RunCapture(timeline, window_, options));
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"frame_000005.png", "frame_000006.png", "frame_000007.png"}));
  Image image;
  ASSERT_TRUE(ReadPng(dir_ / "frame_000007.png", &image));
  EXPECT_EQ(image.At(20, 2)[0], 140);
}

TEST_F(CaptureTest, UnwritableFolderIsAnError) {
  fs::create_directories(dir_);
  // A regular file stands where the folder should be, so no frame could be written below it.
  fs::path file = dir_ / "plain file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ColourTimeline timeline(1);
  CaptureOptions options;
  options.path = file.c_str();
  BeginStdout();
  EXPECT_FALSE(RunCapture(timeline, window_, options));
  std::string out = EndStdout();
  EXPECT_NE(out.find("Error: "), std::string::npos) << out;
  // The error has to come before the first frame is drawn.
  EXPECT_TRUE(timeline.rendered.empty());
}

}  // namespace

namespace {

// Reads with fread and appends by length, because raw video contains zero bytes that would end a C
// string. A command that cannot be started gives an empty string.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST_F(CaptureTest, VideoFileDecodesToTheFrames) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe not installed";
  // Here the path names a file, so the test makes the folder that holds it.
  fs::create_directories(dir_);
  fs::path video = dir_ / "out.mp4";
  // Frames at 0, 0.1, ..., 0.9 make ten, the last number in the expected probe output.
  ColourTimeline timeline(0.9f);
  CaptureOptions options;
  options.path = video.c_str();
  options.fps = 10;
  ASSERT_TRUE(RunCapture(timeline, window_, options));
  ASSERT_TRUE(fs::exists(video));
  std::string probe = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0 '" +
                            video.string() + "'");
  EXPECT_EQ(probe, "32,24,10/1,10\n");
  // The last frame, as an independent decoder sees it: red 9 * 20, green 100, with the blue
  // square at the bottom left (lossy, so within a tolerance).
  std::string raw = Shell("ffmpeg -v error -i '" + video.string() +
                          "' -vf 'select=eq(n\\,9)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(raw.size(), size_t(32 * 24 * 3));
  // The bytes are stored as char, which may be signed; without the cast a red of 180 could come
  // out negative.
  auto at = [&](int x, int y, int c) { return int(uint8_t(raw[(size_t(y) * 32 + x) * 3 + c])); };
  EXPECT_NEAR(at(24, 4, 0), 180, 12);
  EXPECT_NEAR(at(24, 4, 1), 100, 12);
  EXPECT_NEAR(at(24, 4, 2), 0, 12);
  EXPECT_NEAR(at(2, 21, 2), 255, 24);
  EXPECT_NEAR(at(2, 21, 0), 0, 24);
}

}  // namespace

namespace {

// A 33x25 window has to give a 32x24 video. At 5 fps an end of 0.2 leaves two frames, at 0 and
// 0.2, which is the 2 at the end of the expected line.
TEST(CaptureVideo, OddSizesLoseTheirLastColumnAndRow) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe not installed";
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GlWindow window;
  ASSERT_TRUE(window.Create(33, 25, 32, GlWindow::kHidden, "odd"));
  fs::path video = fs::temp_directory_path() / ("vae_capture_odd_" + std::to_string(getpid()) + ".mkv");
  ColourTimeline timeline(0.2f);
  CaptureOptions options;
  options.path = video.c_str();
  options.fps = 5;
  ASSERT_TRUE(RunCapture(timeline, window, options));
  EXPECT_EQ(Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                  "stream=nb_read_frames,width,height -of csv=p=0 '" + video.string() + "'"),
            "32,24,2\n");
  fs::remove(video);
}

}  // namespace
