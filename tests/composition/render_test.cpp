// Pictures drawn through real Mesa, checked against what a CPU model of the blend modes and
// layer placement computes, and the renderer's bookkeeping (cache, targets, footage frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <fstream>

#include "composition/composition.h"
#include "composition/layer.h"
#include "footage/footage.h"
#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/gl.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

namespace {

// Both the GL context and the window have this size, so drawn pixels map one to one onto the bytes
// read back.
constexpr int kSize = 64;

struct Rgba {
  float r, g, b, a;
};

// A root composition with a real context, texture manager and file system.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    textures_.s3tc = false;  // the pictures are compared texel for texel
  }
  void TearDown() override {
    composition_.reset();
    textures_.FreeAll();
  }

  Composition& Load(const std::string& json) {
    std::string path = CompileComposition(dir_, "c.vae", json);
    composition_ = std::make_unique<Composition>();
    composition_->Attach(&textures_, &window_, &files_, nullptr);
    bool ok = false;
    Printed([&] { ok = composition_->Load(path.c_str(), true); });
    EXPECT_TRUE(ok);
    return *composition_;
  }

  // Four frames of json, at 1, 1.1, 1.2 and 1.3 s, made in batches of at most perBatch targets;
  // targetCount: the targets made for them.
  std::vector<std::vector<uint8_t>> PlayInBatches(const std::string& json, int32_t perBatch, int32_t* targetCount) {
    Composition& c = Load(json);
    c.targetsPerBatch = perBatch;
    std::vector<std::vector<uint8_t>> pictures;
    for (int frame = 0; frame < 4; ++frame) {
      Printed([&] { c.Render(1 + 0.1f * float(frame)); });
      pictures.push_back(gl_.ReadPixels());
    }
    *targetCount = c.targets.Count();
    return pictures;
  }

  // Row 0 is the bottom of the picture, as in GL. Each call reads the whole frame back and picks
  // four bytes from it.
  Rgba PixelAt(int x, int y) {
    std::vector<uint8_t> px = gl_.ReadPixels();
    const uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }

  // Declared first and so destroyed last: the members after it are gone before the context is.
  TestGlContext gl_{kSize, kSize};
  FixedFrameSize window_{kSize, kSize};
  FileSystem files_;
  TextureManager textures_;
  ScratchDir dir_;
  std::unique_ptr<Composition> composition_;
};

// blend is a JSON value: a mode's name in quotes or its number.
std::string FullScreenSolid(const char* color, const std::string& blend, float opacity) {
  char text[512];
  // The streams are bare values without key times, so each has one key and loading folds it into a
  // constant.
  std::snprintf(text, sizeof text,
                R"({"type": "solid", "start": 0, "end": 10, "color": %s, "blend": %s,
                    "streams": {"position": [0, 1], "scale": [1, 1], "opacity": %g}})",
                color, blend.c_str(), double(opacity));
  return text;
}

// What the blend modes make of source colour s (alpha a, after opacity) over destination d.
Rgba BlendModel(int mode, Rgba s, Rgba d) {
  // Computes x * fx + sign * y * fy for each channel and clamps it to 0..1, as the frame buffer
  // does when it stores a colour.
  auto mix = [](Rgba x, float fx, Rgba y, float fy, float sign) {
    auto c = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return Rgba{c(x.r * fx + sign * y.r * fy), c(x.g * fx + sign * y.g * fy), c(x.b * fx + sign * y.b * fy),
                c(x.a * fx + sign * y.a * fy)};
  };
  float a = s.a;
  switch (mode) {
    case 2:
      return mix(s, a, d, 1, 1);
    case 3: {  // premultiplied source times the destination, plus the destination behind it
      Rgba p{s.r * a, s.g * a, s.b * a, a};
      return Rgba{std::clamp(p.r * d.r + d.r * (1 - a), 0.f, 1.f), std::clamp(p.g * d.g + d.g * (1 - a), 0.f, 1.f),
                  std::clamp(p.b * d.b + d.b * (1 - a), 0.f, 1.f), std::clamp(p.a * d.a + d.a * (1 - a), 0.f, 1.f)};
    }
    // The destination comes first, because the source is taken away from it: red at alpha 0.251
    // turns white's red from 1 into 0.749.
    case 4:
      return mix(d, 1, s, a, -1);
    // The source only fills what the destination leaves free, so the sum can't pass 1: 0.251 over
    // 200/255 gives 0.251 * 0.216 + 0.784, about 0.838.
    case 5: {
      Rgba p{s.r * a, s.g * a, s.b * a, a};
      return Rgba{std::clamp(p.r * (1 - d.r) + d.r, 0.f, 1.f), std::clamp(p.g * (1 - d.g) + d.g, 0.f, 1.f),
                  std::clamp(p.b * (1 - d.b) + d.b, 0.f, 1.f), std::clamp(p.a * (1 - d.a) + d.a, 0.f, 1.f)};
    }
    // Modes 0 and 1 both land here, as ordinary alpha blending.
    default:
      return mix(s, a, d, 1 - a, 1);
  }
}

// The index is the mode's number. Mode 1 is given as a number, which also runs the numeric form of
// "blend".
const char* kModes[] = {"\"normal\"", "1", "\"additive\"", "\"multiply\"", "\"subtractive\"", "\"screen\""};

}  // namespace

TEST_F(RenderTest, BlendModesOverKnownBackgrounds) {
  // The colour's own alpha is multiplied by the layer's opacity: 128/255 * 0.5 is about 0.251.
  const Rgba kRed{1, 0, 0, 128.0f / 255.0f * 0.5f};
  struct Background {
    const char* json;
    Rgba color;
  } backgrounds[] = {
      {"[0, 128, 255, 255]", {0, 128 / 255.0f, 1, 1}},
      {"[200, 100, 50, 255]", {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1}},
      {"[255, 255, 255, 255]", {1, 1, 1, 1}},
  };
  for (int mode = 0; mode <= 5; ++mode) {
    for (const Background& bg : backgrounds) {
      std::string red = FullScreenSolid("[255, 0, 0, 128]", kModes[mode], 0.5f);
      // The first layer in the list is the topmost, so the red solid is listed before the
      // background it is blended over.
      Composition& c = Load(R"({"composition": {"end": 10, "layers": [)" + red + "," +
                            FullScreenSolid(bg.json, kModes[0], 1) + "]}}");
      c.Render(1);
      Rgba want = BlendModel(mode, kRed, bg.color);
      Rgba got = PixelAt(kSize / 2, kSize / 2);
      // Two and a half 8-bit steps leave room for rounding in the colours, the alpha and the
      // stored result.
      const float tolerance = 2.5f / 255.0f;
      EXPECT_NEAR(got.r, want.r, tolerance) << "mode " << mode << " over " << bg.json;
      EXPECT_NEAR(got.g, want.g, tolerance) << "mode " << mode << " over " << bg.json;
      EXPECT_NEAR(got.b, want.b, tolerance) << "mode " << mode << " over " << bg.json;
    }
  }
}

TEST_F(RenderTest, ModeSixKeepsTheLastBlendFunction) {
  // The additive solid is listed second and so drawn first; the red one then inherits its blend
  // function. Green tells the modes apart: additive keeps 100/255 = 0.392, where normal blending
  // would cut it to about 0.294.
  Composition& c = Load(R"({"composition": {"end": 10, "layers": [)" +
                        FullScreenSolid("[255, 0, 0, 128]", "\"previous\"", 0.5f) + "," +
                        FullScreenSolid("[0, 100, 0, 255]", kModes[2], 1) + "]}}");
  c.Render(1);
  Rgba got = PixelAt(10, 10);
  Rgba want = BlendModel(2, {1, 0, 0, 128.0f / 255.0f * 0.5f}, {0, 100 / 255.0f, 0, 1});
  EXPECT_NEAR(got.r, want.r, 2.5f / 255);
  EXPECT_NEAR(got.g, want.g, 2.5f / 255);
}

TEST_F(RenderTest, FaintAndScaledAwayLayersAreNotDrawn) {
  // Opacity 0.012 passes the visibility test (2/255) but its alpha is under the alpha test's
  // 4/255: nothing may be added even in additive mode. Scale 0 is never visible.
  Composition& c = Load(R"({"composition": {"end": 10, "layers": [)" +
                        FullScreenSolid("[255, 255, 255, 255]", kModes[2], 0.012f) + "," +
                        R"({"type": "solid", "start": 0, "end": 10, "color": [255, 255, 255, 255],
                            "streams": {"position": [0, 1], "scale": [0, 1], "opacity": 1}},)" +
                        FullScreenSolid("[10, 20, 30, 255]", kModes[0], 1) + "]}}");
  // 0.012 * 255 is about 3.06, between the two thresholds, so the first layer gets as far as being
  // drawn and is rejected per pixel.
  c.Render(1);
  Rgba got = PixelAt(5, 5);
  // Half an 8-bit step of tolerance: if the faint white layer got through, it would add about
  // three steps and fail this.
  EXPECT_NEAR(got.r, 10 / 255.0f, 0.5f / 255);
  EXPECT_NEAR(got.g, 20 / 255.0f, 0.5f / 255);
  EXPECT_NEAR(got.b, 30 / 255.0f, 0.5f / 255);
}

TEST_F(RenderTest, PlacementFollowsTransformCorner) {
  // A quarter-screen square whose lower-left corner sits at the screen's centre.
  Composition& c = Load(R"({"composition": {"end": 10, "layers": [
      {"type": "solid", "start": 0, "end": 10, "color": [255, 255, 255, 255], "width": 0.5, "height": 0.5,
       "streams": {"position": [0.5, 0.5], "scale": [1, 1], "opacity": 1}}]}})");
  c.Render(1);
  // The square fills pixels 32 to 63 on both axes. The four samples are the centres of the four
  // quarters, and only the upper right one may be lit.
  EXPECT_GT(PixelAt(48, 48).r, 0.99f);
  EXPECT_LT(PixelAt(16, 48).r, 0.01f);
  EXPECT_LT(PixelAt(48, 16).r, 0.01f);
  EXPECT_LT(PixelAt(16, 16).r, 0.01f);
}

TEST_F(RenderTest, ImageLayerShowsItsTexels) {
  // An 8 x 8 32-bit TGA, bottom row first, every texel its own colour.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8};
  auto texel = [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x * 32), uint8_t(y * 32), uint8_t(255 - x * 16), 255}; };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      auto c = texel(x, y);
      tga.insert(tga.end(), {c[2], c[1], c[0], c[3]});  // stored B, G, R, A
    }
  }
  dir_.Write("checker.tga", tga);
  std::string file = dir_.File("checker.tga");
  Composition& c = Load(R"({"preload": [{"id": 1, "file": ")" + file + R"("}],
      "composition": {"end": 10, "layers": [
        {"footage": 1, "start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})");
  c.Render(1);
  // The texture is magnified 8 times with linear filtering; a layer shows its picture once, so
  // the border pixels take the edge texels alone, none of the opposite edge. The model samples
  // it the same way at each pixel's centre.
  auto model = [&](int px, int py, int channel) {
    float u = (float(px) + 0.5f) / 8.0f - 0.5f, v = (float(py) + 0.5f) / 8.0f - 0.5f;
    int u0 = int(std::floor(u)), v0 = int(std::floor(v));
    float fu = u - float(u0), fv = v - float(v0);
    auto at = [&](int x, int y) { return float(texel(std::clamp(x, 0, 7), std::clamp(y, 0, 7))[channel]); };
    return (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) + (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
  };
  for (int py : {0, 1, 8, 15, 22, 29, 36, 43, 50, 57, 62, 63}) {
    for (int px : {0, 2, 7, 12, 17, 22, 27, 32, 37, 42, 47, 52, 57, 62, 63}) {
      Rgba got = PixelAt(px, py);
      EXPECT_NEAR(got.r * 255, model(px, py, 0), 2.0f) << px << "," << py;
      EXPECT_NEAR(got.g * 255, model(px, py, 1), 2.0f) << px << "," << py;
      EXPECT_NEAR(got.b * 255, model(px, py, 2), 2.0f) << px << "," << py;
    }
  }
}

namespace {

// Footage that only counts its frames; kind 1 without a texture draws white.
struct FrameCounts {
  // Kept outside the footage, so the test can read the counts without holding on to the footage
  // object.
  int begins = 0, ends = 0;
};
class CountingFootage : public Footage {
 public:
  explicit CountingFootage(FrameCounts* counts) : counts_(counts) {}
  bool Load(const char*, int32_t) override { return true; }
  int32_t Kind() override { return kFootageImage; }
  void BeginFrame(int32_t, float, float) override { ++counts_->begins; }
  void EndFrame(int32_t, float, float) override { ++counts_->ends; }

 private:
  FrameCounts* counts_;
};

std::string NestedShowing(int uid, float sourceOffset) {
  char text[512];
  // source_offset shifts the nested composition's local time, and uid is how two separately
  // written copies are recognised as the same composition.
  std::snprintf(text, sizeof text,
                R"({"start": 0, "end": 10, "source_offset": %g,
                    "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1},
                    "composition": {"end": 10, "uid": %d, "layers": [
                      {"footage": 50, "start": 0, "end": 10,
                       "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})",
                double(sourceOffset), uid);
  return text;
}

}  // namespace

TEST_F(RenderTest, NestedCompositionShownTwiceAtOneTimeRendersOnce) {
  struct Case {
    const char* what;
    float secondOffset;
    int expectedFrames;
  } cases[] = {{"same local time", 0, 1}, {"other local time", 0.5f, 2}};
  for (const Case& k : cases) {
    FrameCounts counts;
    std::string path = CompileComposition(dir_, "n.vae", R"({"composition": {"end": 10, "layers": [)" +
                                                            NestedShowing(2, 0) + "," + NestedShowing(2, k.secondOffset) +
                                                            "]}}");
    composition_ = std::make_unique<Composition>();
    composition_->Attach(&textures_, &window_, &files_, nullptr);
    auto* footage = new CountingFootage(&counts);
    footage->id = 50;
    composition_->AddFootage(footage);
    Printed([&] { ASSERT_TRUE(composition_->Load(path.c_str(), true)); });
    composition_->Render(1);
    EXPECT_EQ(counts.begins, k.expectedFrames) << k.what;
    EXPECT_EQ(counts.ends, k.expectedFrames) << k.what;
    composition_.reset();
  }
}

TEST_F(RenderTest, TargetsArePerOwnerAndAFeedbackOwnerKeepsOne) {
  Composition& c = Load(R"({"composition": {"end": 10}})");
  std::string prebuilt = Printed([&] { c.PrebuildTargets(10); });
  EXPECT_NE(prebuilt.find("New texture target built: 64*64 at 24bpp for 0 [single]\n"), std::string::npos);
  c.frameNumber = 1;
  int owners[11];
  Texture* given[11];
  std::string log = Printed([&] {
    for (int i = 0; i < 10; ++i) given[i] = c.AcquireTarget(64, 64, 24, uintptr_t(&owners[i]), kTargetThisFrame);
  });
  EXPECT_EQ(log, "");  // the ten free targets serve the first ten owners
  log = Printed([&] { given[10] = c.AcquireTarget(64, 64, 24, uintptr_t(&owners[10]), kTargetThisFrame); });
  EXPECT_NE(log.find("New texture target built: 64*64 at 24bpp for"), std::string::npos);
  EXPECT_NE(log.find("[single]"), std::string::npos);
  EXPECT_EQ(c.AcquireTarget(64, 64, 24, uintptr_t(&owners[3]), kTargetThisFrame), given[3]);  // asked again: the same

  // A feedback effect's target carries its picture into the next frame, where the effect reads
  // it and then writes the new picture into the same texture.
  int effect;
  Texture* kept = nullptr;
  Printed([&] { kept = c.AcquireTarget(64, 64, 24, uintptr_t(&effect), kTargetNextFrame); });
  EXPECT_EQ(c.PreviousTarget(uintptr_t(&effect)), nullptr);  // written this frame, not the last
  c.frameNumber = 2;
  EXPECT_EQ(c.PreviousTarget(uintptr_t(&effect)), kept);
  std::string again = Printed([&] { EXPECT_EQ(c.AcquireTarget(64, 64, 24, uintptr_t(&effect), kTargetNextFrame), kept); });
  EXPECT_EQ(again, "");
  c.frameNumber = 3;
  EXPECT_EQ(c.PreviousTarget(uintptr_t(&effect)), kept);
  c.frameNumber = 4;
  EXPECT_EQ(c.PreviousTarget(uintptr_t(&effect)), nullptr);  // not written in frame 3
  EXPECT_EQ(c.PreviousTarget(uintptr_t(&owners[0])), nullptr);  // last used three frames back
}

// A pass's target serves its layer until the frame is drawn and then the next frame's passes,
// so many effect layers hold one target each, frame after frame; a feedback effect, which reads
// its last picture back, keeps its one across frames.
TEST_F(RenderTest, PassTargetsGoBackToThePoolOnceTheFrameIsDrawn) {
  constexpr int kLayers = 20;
  std::string layers;
  for (int i = 0; i < kLayers; ++i) {
    layers += R"({"type": "solid", "start": 0, "end": 10, "color": [200, 100, 50],
                  "streams": {"position": [0, 1], "scale": [0.5, 0.5], "opacity": 1},
                  "effects": [{"kind": "invert", "streams": {"keep": 0}},
                              {"kind": "brightness_contrast", "streams": {"brightness": 0.2}}]},)";
  }
  layers += R"({"type": "solid", "start": 0, "end": 10, "color": [20, 100, 50],
                "streams": {"position": [0, 1], "scale": [0.5, 0.5], "opacity": 1},
                "effects": [{"kind": "blur", "streams": {"amount": 5}}]})";
  Composition& c = Load(R"({"composition": {"end": 10, "layers": [)" + layers + "]}}");
  Printed([&] {
    c.Render(1);
    c.Render(1.1f);
  });
  EXPECT_EQ(c.targets.Count(), kLayers + 1);
  std::string later = Printed([&] {
    for (int frame = 0; frame < 4; ++frame) c.Render(1.2f + 0.1f * float(frame));
  });
  EXPECT_EQ(later.find("New texture target built"), std::string::npos) << later;
  EXPECT_EQ(c.targets.Count(), kLayers + 1);
}

// Each Blur keeps one target from frame to frame, so more Blur layers than half the texture
// table (4,096 entries) load and play: with a second target each, the first played frame after
// the warm-up filled the table and the player stopped. Targets: one per Blur, and the picture
// kept between batches.
TEST_F(RenderTest, ManyFeedbackEffectsPlayWithOneTargetEach) {
  constexpr int kLayers = 3000;
  // One 8 x 8 24-bit TGA for every layer, so the layers' own textures are one.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0};
  for (int i = 0; i < 64; ++i) tga.insert(tga.end(), {uint8_t(i * 4), 90, uint8_t(255 - i * 4)});
  dir_.Write("small.tga", tga);
  std::string layers;
  for (int i = 0; i < kLayers; ++i) {
    char text[512];
    std::snprintf(text, sizeof text,
                  R"(%s{"footage": 1, "start": 0, "end": 10, "blend": "normal",
                        "streams": {"position": [%g, 1], "scale": [0.1, 0.1], "opacity": 0.5},
                        "effects": [{"kind": "blur", "streams": {"amount": [[0, 1], [10, 20]]}}]})",
                  i ? "," : "", double(i % 10) / 10);
    layers += text;
  }
  Composition& c = Load(R"({"preload": [{"id": 1, "file": ")" + dir_.File("small.tga") +
                        R"("}], "composition": {"end": 10, "layers": [)" + layers + "]}}");
  // Not captured: a full texture table is a fatal stop, whose line must reach the test's log.
  c.WarmUp();
  c.Render(1);
  c.Render(1.1f);
  EXPECT_EQ(c.targets.Count(), kLayers + 1);
  const std::vector<uint8_t> picture = gl_.ReadPixels();
  EXPECT_GT(std::set<uint8_t>(picture.begin(), picture.end()).size(), 4u);
}

namespace {

// Music footage as the renderer sees it: kind 5, frames counted.
class CountingMusic : public CountingFootage {
 public:
  using CountingFootage::CountingFootage;
  // Only the kind differs from CountingFootage, so a change in how often frames are begun comes
  // from the renderer treating audio differently.
  int32_t Kind() override { return kFootageAudio; }
};

}  // namespace

// Past targetsPerBatch layers drawn from targets, a frame makes and draws its layers in batches,
// keeping the picture between them: the pictures are those of the frame made whole, effects of
// every kind (draw-time, grid and texture passes, feedback over frames) and a nested
// composition with effects of its own included.
TEST_F(RenderTest, LayersDrawnInBatchesMakeTheSamePictures) {
  const char* effects[] = {
      R"([{"kind": "invert", "streams": {"keep": 0}}, {"kind": "brightness_contrast", "streams": {"brightness": 0.3}}])",
      R"([{"kind": "twirl", "streams": {"angle": 2, "radius": 0.3}}, {"kind": "invert"}, {"kind": "invert"}])",
      R"([{"kind": "glow"}])",
      R"([{"kind": "blur", "streams": {"amount": [[0, 2], [10, 20]]}}])",
  };
  const char* blends[] = {"\"normal\"", "\"additive\"", "\"screen\"", "\"multiply\""};
  auto solid = [&](int i) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  R"({"type": "solid", "start": 0, "end": 10, "color": [%d, %d, %d], "blend": %s,
                      "streams": {"position": [%g, %g], "scale": [0.6, 0.5], "opacity": 0.8}, "effects": %s})",
                  40 + 50 * (i % 4), 200 - 30 * (i % 5), 90 + 40 * (i % 3), blends[i % 4], 0.08 * (i % 6),
                  0.5 + 0.09 * (i % 5), effects[i % 4]);
    return std::string(text);
  };
  std::string nested;
  for (int i = 0; i < 6; ++i) nested += (i ? "," : "") + solid(i + 3);
  std::string layers = R"({"start": 0, "end": 10, "blend": "screen", "streams": {"position": [0.2, 0.8], "scale": [0.7, 0.7], "opacity": 1},
      "effects": )" + std::string(effects[0]) + R"(, "composition": {"end": 10, "uid": 7, "layers": [)" + nested + "]}}";
  for (int i = 0; i < 10; ++i) layers += "," + solid(i);
  layers += "," + FullScreenSolid("[10, 30, 60]", "\"normal\"", 1);
  const std::string json = R"({"composition": {"end": 10, "layers": [)" + layers + "]}}";

  int32_t wholeTargets = 0, batchedTargets = 0;
  const auto whole = PlayInBatches(json, 1000, &wholeTargets);
  const auto batched = PlayInBatches(json, 2, &batchedTargets);
  for (size_t frame = 0; frame < whole.size(); ++frame) {
    EXPECT_TRUE(whole[frame] == batched[frame]) << "frame " << frame;
    EXPECT_GT(std::set<uint8_t>(whole[frame].begin(), whole[frame].end()).size(), 20u) << "frame " << frame;
  }
  EXPECT_LT(batchedTargets, wholeTargets);
}

// A nested composition's picture is all its parent draws of it, so the targets its layers made
// it from serve the next nested composition at once: compositions of many effect layers each
// hold no more targets together than the largest of them, in a batch or drawn whole.
TEST_F(RenderTest, NestedCompositionsGiveTheirLayersTargetsBackOnceTheirPictureIsMade) {
  constexpr int kNested = 8, kInner = 5, kPerBatch = 4;
  std::string layers;
  for (int n = 0; n < kNested; ++n) {
    std::string inner;
    for (int i = 0; i < kInner; ++i) {
      char text[512];
      std::snprintf(text, sizeof text,
                    R"(%s{"type": "solid", "start": 0, "end": 10, "color": [%d, 100, %d],
                        "streams": {"position": [%g, 1], "scale": [0.3, 0.3], "opacity": 1},
                        "effects": [{"kind": "invert", "streams": {"keep": 0}},
                                    {"kind": "brightness_contrast", "streams": {"brightness": 0.2}}]})",
                    i ? "," : "", 40 * i, 50 + 20 * n, -0.8 + 0.4 * i);
      inner += text;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  R"(%s{"start": 0, "end": 10, "blend": "additive",
                        "streams": {"position": [0, %g], "scale": [1, 0.1], "opacity": 1},
                        "composition": {"end": 10, "uid": %d, "layers": [)",
                  n ? "," : "", 1.85 - 0.24 * n, 20 + n);
    layers += text + inner + "]}}";
  }
  const std::string json = R"({"composition": {"end": 10, "layers": [)" + layers + "]}}";
  int32_t wholeTargets = 0, batchedTargets = 0;
  const auto whole = PlayInBatches(json, 1000, &wholeTargets);
  const auto batched = PlayInBatches(json, kPerBatch, &batchedTargets);
  for (size_t frame = 0; frame < whole.size(); ++frame) {
    EXPECT_TRUE(whole[frame] == batched[frame]) << "frame " << frame;
    EXPECT_GT(std::set<uint8_t>(whole[frame].begin(), whole[frame].end()).size(), 8u) << "frame " << frame;
  }
  // Each nested picture, and one composition's layers at a time.
  EXPECT_LE(wholeTargets, kNested + kInner);
  // A batch's nested pictures, one composition's layers, and the picture kept between batches.
  EXPECT_LE(batchedTargets, kPerBatch + kInner + 1);
}

// The warm-up visits every layer's start, and each of those frames showed every layer already
// started: n layers starting one after another cost n (n + 1) / 2 draws. Each is drawn once now.
TEST_F(RenderTest, WarmUpDrawsEachLayerOnce) {
  FrameCounts counts;
  std::string layers;
  constexpr int kLayers = 50;
  for (int i = 0; i < kLayers; ++i) {
    layers += std::string(i ? "," : "") + R"({"footage": 60, "start": )" + std::to_string(i * 0.1) +
              R"(, "end": 10, "streams": {"scale": [1, 1], "opacity": 1}})";
  }
  std::string path = CompileComposition(dir_, "many.vae", R"({"composition": {"end": 10, "layers": [)" + layers + "]}}");
  composition_ = std::make_unique<Composition>();
  composition_->Attach(&textures_, &window_, &files_, nullptr);
  auto* footage = new CountingFootage(&counts);
  footage->id = 60;
  composition_->AddFootage(footage);
  Printed([&] { ASSERT_TRUE(composition_->Load(path.c_str(), true)); });
  composition_->WarmUp();
  EXPECT_EQ(counts.begins, kLayers);
  // Playback shows every started layer again.
  composition_->Render(9);
  EXPECT_EQ(counts.begins, 2 * kLayers);
}

TEST_F(RenderTest, WarmUpCompilesEveryProgramBeforePlaybackAndKeepsTheMusicSilent) {
  FrameCounts music;
  std::string path = CompileComposition(dir_, "w.vae", R"({"composition": {"end": 10, "layers": [
      {"footage": 60, "start": 0, "end": 10, "streams": {"scale": [1, 1], "opacity": 1}},)" +
      FullScreenSolid("[255, 0, 0, 128]", kModes[3], 0.5f) + "," +
      R"({"type": "solid", "start": 4, "end": 10, "color": [0, 255, 0, 255], "blend": "screen",
          "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 0.7}},
        {"type": "solid", "start": 7, "end": 10, "color": [0, 0, 255, 255], "blend": "subtractive",
          "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 0.2}}]}})");
  composition_ = std::make_unique<Composition>();
  composition_->Attach(&textures_, &window_, &files_, nullptr);
  auto* footage = new CountingMusic(&music);
  footage->id = 60;
  composition_->AddFootage(footage);
  Printed([&] { ASSERT_TRUE(composition_->Load(path.c_str(), true)); });
  composition_->WarmUp();
  EXPECT_EQ(music.begins, 0);
  EXPECT_EQ(music.ends, 0);
  EXPECT_LT(PixelAt(3, 3).r + PixelAt(3, 3).g + PixelAt(3, 3).b, 0.01f);  // the warm-up leaves no picture
  int compiled = FragmentProgramCompileCount();
  for (float t = 0; t < 10; t += 0.5f) composition_->Render(t);
  EXPECT_EQ(FragmentProgramCompileCount(), compiled);
  EXPECT_EQ(music.begins, 20);
}
