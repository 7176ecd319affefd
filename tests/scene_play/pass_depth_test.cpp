// Every pass of a multi-pass shader must rasterise the depth of the first: later passes test
// GL_EQUAL (or draw over the first), and a pass whose depth differs in the last bits loses
// bands of pixels. A surface tilted away from the view and off its centre shows it most.
#include <gtest/gtest.h>

#include "tests/scene_play/played_scene.h"

namespace {

const Rgb kBackground = {0.5f, 0.5f, 0.5f};

struct ShaderCase {
  const char* name;
  Json material;  // its "maps" name files of the fixture below
};

void PrintTo(const ShaderCase& c, std::ostream* out) { *out << c.name; }

// Pixels of the surface that differ sharply from the mean of the rows above and below, inside
// the surface (two pixels in from its edge on every side), and holes of background inside it.
int Striped(const GalleryImage& image) {
  auto onSurface = [&](int x, int y) {
    const uint8_t* p = image.At(x, y);
    for (int c = 0; c < 3; ++c)
      if (std::abs(p[c] - int(kBackground[c] * 255 + 0.5f)) > 6) return true;
    return false;
  };
  std::vector<std::pair<int, int>> spans(image.height, {image.width, -1});
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (onSurface(x, y)) spans[y] = {std::min(spans[y].first, x), std::max(spans[y].second, x)};
  int striped = 0;
  for (int y = 3; y + 3 < image.height; ++y) {
    int x0 = -1, x1 = image.width;
    for (int d = -3; d <= 3; ++d) x0 = std::max(x0, spans[y + d].first + 2), x1 = std::min(x1, spans[y + d].second - 2);
    for (int x = x0; x <= x1; ++x) {
      bool bad = !onSurface(x, y);
      for (int c = 0; c < 3 && !bad; ++c)
        bad = std::abs(2 * image.At(x, y)[c] - image.At(x, y - 1)[c] - image.At(x, y + 1)[c]) > 24;
      striped += bad;
    }
  }
  return striped;
}

class PassDepth : public testing::TestWithParam<ShaderCase> {};

TEST_P(PassDepth, TiltedOffCentreSurfaceHasNoBands) {
  PlayedScenes play;
  play.WriteImage("base.png", Solid(8, 8, {200, 150, 100}));
  play.WriteImage("detail.png", Solid(8, 8, {230, 230, 230}));
  play.WriteImage("height.png", Solid(8, 8, {128, 128, 128}));
  play.CubeMap("sky");
  Json material = GetParam().material;
  play.PlaceMaps(material);
  Json scene = Scene(kBackground, {0.2f, 0.2f, 0.2f});
  scene["materials"].push_back(material);
  scene["lights"].push_back(Light({2, 3, 6}, {0.8f, 0.8f, 0.8f}));
  scene["lights"].push_back(Light({-3, 1, 5}, {0.4f, 0.4f, 0.3f}));
  // Tilted 45 degrees away about x, right of and above the centre of the view.
  scene["objects"].push_back(Object("surface", "quad", material["name"], {1.3f, 0.6f, 0}, 0.7854f));
  std::vector<GalleryImage> frames = play.Play({scene}, {0.5f});
  ASSERT_EQ(frames.size(), 1u);
  const GalleryImage& frame = frames[0];
  ASSERT_GT(CountUnlike(frame, kBackground, 0.03f), 500) << "the surface is missing";
  EXPECT_EQ(Striped(frame), 0) << play.Log();
}

Json Cube(const char* path) { return {{"path", path}, {"cube", true}}; }

INSTANTIATE_TEST_SUITE_P(
    Shaders, PassDepth,
    testing::Values(
        ShaderCase{"Water", {{"name", "sea@water"}, {"maps", {{"env", Cube("sky")}}}}},
        ShaderCase{"Bump", {{"name", "rock"}, {"maps", {{"base", "base.png"}, {"bump", "height.png"}}}}},
        ShaderCase{"Bump2",
                   {{"name", "rock2"}, {"maps", {{"base", "base.png"}, {"detail", "detail.png"}, {"bump", "height.png"}}}}},
        ShaderCase{"Glass", {{"name", "pane@glass"}, {"opacity", 0.5}, {"glassLevel", 0.3}, {"maps", {{"env", Cube("sky")}}}}},
        ShaderCase{"GlassTwoSided",
                   {{"name", "pane@glass"}, {"opacity", 0.5}, {"glassLevel", 0.3}, {"twoSided", true},
                    {"maps", {{"env", Cube("sky")}}}}},
        ShaderCase{"Crystal", {{"name", "gem@crystal"}, {"maps", {{"env", Cube("sky")}}}}},
        ShaderCase{"Fur", {{"name", "coat@fur"}, {"maps", {{"base", "base.png"}}}}}),
    [](const testing::TestParamInfo<ShaderCase>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
