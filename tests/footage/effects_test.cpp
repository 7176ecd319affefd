// The post effects: when each is off, Twirl's coordinates, how the renderer places effects, and
// the pictures of the draw-time effects and Glow drawn through Mesa.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "composition/composition.h"
#include "composition/layer.h"
#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

namespace {

std::unique_ptr<ParamStream> Constant(float v) {
  auto s = std::make_unique<ParamStream>();
  s->Allocate(1, 1);
  s->Data()[0] = 0, s->Data()[1] = v;
  return s;
}

}  // namespace

TEST(PostEffects, WhenEachIsOff) {
  BrightnessContrastEffect bc;
  EXPECT_TRUE(bc.IsOff());
  bc.SetStream(1, Constant(0.001f));
  EXPECT_FALSE(bc.IsOff());

  InvertEffect invert;
  EXPECT_FALSE(invert.IsOff());  // keep 0: fully inverted
  invert.SetStream(0, Constant(1));
  EXPECT_TRUE(invert.IsOff());
  invert.SetStream(0, Constant(1.5f));
  EXPECT_FALSE(invert.IsOff());  // acts as 1 when drawn, but only exactly 1 is off

  BlurEffect blur;
  blur.SetStream(0, Constant(0.0005f));
  EXPECT_TRUE(blur.IsOff());
  blur.SetStream(0, Constant(0.1f));
  EXPECT_FALSE(blur.IsOff());

  NoiseEffect noise;
  noise.SetStream(0, Constant(0.5f));
  EXPECT_TRUE(noise.IsOff());  // a constant amount, and no noise texture either

  TwirlEffect twirl;
  twirl.SetStream(0, Constant(1));
  EXPECT_TRUE(twirl.IsOff());
  twirl.SetStream(1, Constant(0.1f));
  EXPECT_FALSE(twirl.IsOff());
  twirl.SetStream(0, Constant(0));
  EXPECT_TRUE(twirl.IsOff());

  GlowEffect glow;
  EXPECT_FALSE(glow.IsOff());
}

TEST(TwirlEffect, TurnsInsideTheRadiusAndLeavesTheRestAlone) {
  TwirlEffect twirl;
  twirl.SetStream(0, Constant(float(M_PI)));  // half a turn at the centre
  twirl.SetStream(1, Constant(0.05f));        // rho = 0.4 layer widths
  auto center = std::make_unique<ParamStream>();
  center->Allocate(1, 2);
  float c[] = {0, 0.5f, 0.5f};
  std::copy(c, c + 3, center->Data());
  twirl.SetStream(2, std::move(center));
  const int columns = 5, rows = 5;
  std::vector<float> uv(2 * columns * rows, -1);
  twirl.GridCoordinates(uv.data(), columns, rows, 2.0f, 3.0f, 1.0f);
  auto at = [&](int i, int j) { return std::pair<float, float>{uv[2 * (j * columns + i)], uv[2 * (j * columns + i) + 1]}; };
  // The centre keeps its place.
  EXPECT_NEAR(at(2, 2).first, 0.5f * 2, 1e-5);
  EXPECT_NEAR(at(2, 2).second, 0.5f * 3, 1e-5);
  // Corners lie beyond rho: the plain grid scaled by the extents.
  EXPECT_NEAR(at(0, 0).first, 0, 1e-6);
  EXPECT_NEAR(at(4, 4).first, 2, 1e-6);
  EXPECT_NEAR(at(4, 4).second, 3, 1e-6);
  // (3, 2) is 0.25 right of the centre: f = 1 - 0.25 / 0.4, turned by pi f^2.
  float f = 1 - 0.25f / 0.4f, theta = float(M_PI) * f * f;
  EXPECT_NEAR(at(3, 2).first, (0.25f * std::cos(theta) + 0.5f) * 2, 1e-5);
  EXPECT_NEAR(at(3, 2).second, (0.25f * std::sin(theta) + 0.5f) * 3, 1e-5);
}

namespace {

class EffectPictureTest : public testing::Test {
 protected:
  static constexpr int kSize = 64;
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    textures_.s3tc = false;
    // An 8 x 8 opaque TGA, texel (x, y) = (32x, 32y, 100).
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) tga.insert(tga.end(), {100, uint8_t(32 * y), uint8_t(32 * x), 255});
    }
    dir_.Write("p.tga", tga);
    std::vector<uint8_t> big = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 104, 0, 80, 0, 32, 8};
    big.resize(18 + 104 * 80 * 4, 200);
    dir_.Write("big.tga", big);
  }
  void TearDown() override {
    composition_.reset();
    textures_.FreeAll();
  }
  Composition& Load(const std::string& effects, const char* image = "p.tga") {
    std::string path = CompileComposition(dir_, "e.vae", R"({"preload": [{"id": 1, "file": ")" + dir_.File(image) +
                                                             R"("}], "composition": {"end": 10, "layers": [
        {"footage": 1, "start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1},
         "effects": [)" + effects + "]}]}}");
    composition_ = std::make_unique<Composition>();
    composition_->Attach(&textures_, &window_, &files_, nullptr);
    Printed([&] { EXPECT_TRUE(composition_->Load(path.c_str(), true)); });
    return *composition_;
  }
  // Colour of texel (x, y) of the picture as drawn, in 0...255: the mean of the four pixels
  // around the texel's centre, where linear filtering of the smooth test picture cancels out.
  std::array<float, 3> Texel(int x, int y) {
    std::vector<uint8_t> px = gl_.ReadPixels();
    std::array<float, 3> sum = {0, 0, 0};
    for (int dy = 3; dy <= 4; ++dy) {
      for (int dx = 3; dx <= 4; ++dx) {
        const uint8_t* p = &px[(size_t(y * 8 + dy) * kSize + x * 8 + dx) * 4];
        for (int c = 0; c < 3; ++c) sum[c] += p[c] / 4.0f;
      }
    }
    return sum;
  }

  TestGlContext gl_{kSize, kSize};
  FixedFrameSize window_{kSize, kSize};
  FileSystem files_;
  TextureManager textures_;
  ScratchDir dir_;
  std::unique_ptr<Composition> composition_;
};

}  // namespace

TEST_F(EffectPictureTest, InvertWithKeepZeroGivesOneMinusTheTexture) {
  Composition& c = Load(R"({"kind": "invert", "streams": {"keep": 0}})");
  c.Render(1);
  for (int x : {1, 3, 6}) {  // inner texels: the edges blend with the other side
    auto got = Texel(x, 5);
    EXPECT_NEAR(got[0], 255 - 32 * x, 2.5f) << x;
    EXPECT_NEAR(got[1], 255 - 32 * 5, 2.5f) << x;
    EXPECT_NEAR(got[2], 255 - 100, 2.5f) << x;
  }
}

TEST_F(EffectPictureTest, ContrastDoublesAboutOneHalf) {
  // c = 0.5: gain 2 (g clamped to 1), o = 0.5: colour = 2t - 0.5, clamped.
  Composition& c = Load(R"({"kind": "brightness_contrast", "streams": {"brightness": 0, "contrast": 0.5}})");
  c.Render(1);
  auto model = [](float t) { return std::clamp(2 * t - 0.5f * 255, 0.0f, 255.0f); };
  for (int x : {1, 4, 6}) {
    auto got = Texel(x, 3);
    EXPECT_NEAR(got[0], model(float(32 * x)), 3.0f) << x;
    EXPECT_NEAR(got[1], model(96), 3.0f) << x;
    EXPECT_NEAR(got[2], model(100), 3.0f) << x;
  }
}

TEST_F(EffectPictureTest, GlowRunsAsAPassAndInvertWrapsTheDraw) {
  Composition& c = Load(R"({"kind": "glow"}, {"kind": "invert", "streams": {"keep": 0}})", "big.tga");
  Printed([&] { c.Render(1); });
  ASSERT_EQ(c.visibleCount, 1);
  Layer* layer = c.visible[0];
  EXPECT_EQ(c.records[0].passMask, 1u);
  EXPECT_EQ(c.records[0].drawEffect, layer->effects[1]);
  EXPECT_EQ(c.records[0].gridEffect, nullptr);
  // The glow's own target: the 104 x 80 picture does not fit the 64 x 64 window, so the pass
  // runs at 64 x 49, which halves to 32 x 24 and stays there.
  Texture* glowTarget = nullptr;
  for (const TextureTarget& t : c.targets) {
    if (t.owner == ~uintptr_t(0)) glowTarget = t.texture;
  }
  ASSERT_NE(glowTarget, nullptr);
  EXPECT_EQ(glowTarget->width, 32);
  EXPECT_EQ(glowTarget->height, 24);
}

TEST_F(EffectPictureTest, TwirlBecomesTheGridEffectUnlessTwoDrawTimeEffectsFollow) {
  struct Case {
    const char* effects;
    bool grid;
    uint32_t passes;
  } cases[] = {
      {R"({"kind": "twirl", "streams": {"angle": 1, "radius": 0.1}})", true, 0},
      {R"({"kind": "twirl", "streams": {"angle": 1, "radius": 0.1}}, {"kind": "invert"})", true, 0},
      {R"({"kind": "twirl", "streams": {"angle": 1, "radius": 0.1}}, {"kind": "invert"}, {"kind": "invert"})", false, 3},
      {R"({"kind": "invert"}, {"kind": "twirl", "streams": {"angle": 1, "radius": 0.1}})", true, 0},
  };
  for (const Case& k : cases) {
    Composition& c = Load(k.effects);
    Printed([&] { c.Render(1); });
    EXPECT_EQ(c.records[0].gridEffect != nullptr, k.grid) << k.effects;
    EXPECT_EQ(c.records[0].passMask, k.passes) << k.effects;
    composition_.reset();
  }
}
