// A composition with a video layer through the player's own path: the preload entry becomes
// video footage, and the renderer uploads the frame of the layer's local time and draws it.
#include <gtest/gtest.h>

#include <memory>

#include "composition/composition.h"
#include "footage/video_footage.h"
#include "platform/gl/gl.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/video/video_files.h"
#include "texture/texture_manager.h"

namespace {

constexpr int kSize = 64;

class VideoRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    textures_.s3tc = false;
  }
  void TearDown() override {
    composition_.reset();
    textures_.FreeAll();
    EXPECT_EQ(VideoFootage::Users(), 0);
  }

  // Largest channel difference between the frame buffer and the pattern's frame n filling it;
  // swapped compares red with the pattern's blue and blue with its red.
  int ScreenDifference(int n, bool swapped = false) {
    std::vector<uint8_t> px = gl_.ReadPixels();
    int worst = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
        Bgr c = PatternColor(n, x, kSize - 1 - y);  // the frame buffer's rows run bottom up
        int r = swapped ? c.b : c.r, b = swapped ? c.r : c.b;
        worst = std::max({worst, std::abs(p[0] - r), std::abs(p[1] - c.g), std::abs(p[2] - b)});
      }
    }
    return worst;
  }

  TestGlContext gl_{kSize, kSize};
  FixedFrameSize window_{kSize, kSize};
  FileSystem files_;
  TextureManager textures_;
  ScratchDir dir_;
  std::unique_ptr<Composition> composition_;
};

}  // namespace

TEST_F(VideoRenderTest, TheLayerShowsTheFrameOfItsLocalTime) {
  std::string video = dir_.File("clip.avi");
  ASSERT_TRUE(MakePatternVideo(video, kSize, kSize, 25, 50, "-c:v rawvideo -pix_fmt bgr24"));
  // The video layer runs from 1 s to 5 s; the video itself lasts 2 s.
  std::string path = CompileComposition(dir_, "c.vae", R"({"preload": [{"id": 3, "file": ")" + video + R"("}],
      "composition": {"end": 6, "layers": [
        {"footage": 3, "start": 1, "end": 5, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}},
        {"color": [0, 0, 0, 255], "start": 0, "end": 6,
         "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})");
  composition_ = std::make_unique<Composition>();
  composition_->Attach(&textures_, &window_, &files_, nullptr);
  bool loaded = false;
  std::string log = Printed([&] { loaded = composition_->Load(path.c_str(), true); });
  ASSERT_TRUE(loaded) << log;
  EXPECT_NE(log.find("    Video.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
  EXPECT_EQ(VideoFootage::Users(), 1);

  struct Case {
    float time;
    int frame;
  } cases[] = {{1.5f, 12}, {1.1f, 2}, {2.96f, 49}, {1.0f, 0}, {2.0f, 25}, {3.5f, 49}, {1.52f, 13}};
  for (const Case& c : cases) {
    log = Printed([&] { composition_->Render(c.time); });
    // Past the end of the video (3.5 s) the layer holds the last frame.
    EXPECT_EQ(ScreenDifference(c.frame), 0)
        << "at " << c.time
        << (ScreenDifference(c.frame, true) == 0 ? ": red and blue are swapped; the frames are blue, green, red and "
                                                   "must be uploaded as such"
                                                 : "");
  }
  // Before the layer starts only the black background is seen.
  composition_->Render(0.5f);
  std::vector<uint8_t> px = gl_.ReadPixels();
  EXPECT_EQ(px[0] + px[1] + px[2], 0);
}
