// Fur shells lie close to the surface whatever its size, and what they do not cover stays
// visible behind them: glass and water drawn after the shells are not hidden by their
// transparent parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/scene_play/played_scene.h"

namespace {

const Rgb kBackground = {0.3f, 0.3f, 0.3f};

// The same picture at any size: the objects are scaled about the camera at (0, 0, 5).
Json FurScene(const PlayedScenes& play, const std::string& behind, float size, bool withFur = true) {
  Json scene = Scene(kBackground, {0.3f, 0.3f, 0.3f});
  scene["materials"].push_back({{"name", "coat@fur"}, {"maps", {{"base", play.File("coat.png")}}}});
  scene["materials"].push_back({{"name", "pane@glass"},
                                {"diffuse", {0.1, 0.3, 1}},
                                {"opacity", 0.8},
                                {"glassLevel", 0.2}});
  scene["materials"].push_back({{"name", "sea@water"}, {"maps", {{"env", {{"path", play.File("sky_LF.png")}, {"cube", true}}}}}});
  scene["lights"].push_back(Light({0, 3, 6}, {1, 1, 1}));
  // The meshes themselves are of that size (a transform's scale would scale the shells too).
  for (const char* mesh : {"box", "quad"})
    for (auto& v : scene["meshes"][mesh]["positions"]) v = v.get<float>() * size;
  auto place = [&](Json object, std::array<float, 3> p) {
    object["keys"][0]["position"] = {p[0] * size, p[1] * size, 5 + (p[2] - 5) * size};
    return object;
  };
  if (withFur) scene["objects"].push_back(place(Object("furry", "box", "coat@fur", {}, 0.5f, {1, 1, 0}), {-2, 0, -3}));
  // Right of the fur and behind it, so only the shells' reach can cover it.
  scene["objects"].push_back(place(Object("behind", "quad", behind, {}), {2, 0, -4}));
  return scene;
}

TEST(Fur, ShellsStayNearTheSurfaceAndHideNothingBehindThem) {
  PlayedScenes play;
  play.WriteImage("coat.png", Solid(8, 8, {220, 200, 60}));
  play.CubeMap("sky");
  for (const char* behind : {"pane@glass", "sea@water"}) {
    for (float size : {1.0f, 0.5f, 50.0f}) {
      SCOPED_TRACE(std::string(behind) + " behind a fur cube of scale " + std::to_string(size));
      std::vector<GalleryImage> frames =
          play.Play({FurScene(play, behind, size), FurScene(play, behind, size, false)}, {0.5f, 1.5f});
      ASSERT_EQ(frames.size(), 2u);
      const GalleryImage& f = frames[0];
      // 160x120: the fur cube around x = 50, the surface behind around x = 112, which must look
      // as it does without the fur.
      Rgb fur = Mean(f, 45, 55, 55, 65);
      EXPECT_GT(fur[0] - kBackground[0], 0.2f) << "the fur cube is missing";
      GalleryDifference d = CompareGalleryImages(Crop(f, 100, 45, 125, 75), Crop(frames[1], 100, 45, 125, 75), 3);
      EXPECT_EQ(d.outliers, 0) << "the " << behind << " is hidden or covered, worst " << d.worst;
      // Above, below and left of the cube the shells must not reach the frame's edges.
      for (const auto& [x0, y0, x1, y1] : {std::array<int, 4>{0, 0, 160, 8}, {0, 112, 160, 120}, {0, 0, 8, 120}})
        EXPECT_EQ(CountUnlike(Crop(f, x0, y0, x1, y1), kBackground, 0.02f), 0)
            << "shells at the edge " << x0 << "," << y0;
    }
  }
}

}  // namespace
