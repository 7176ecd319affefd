// A scene's maps are optional: one that is missing or cannot be decoded is a warning naming the
// file, and the scene draws without it. The tonal hatching images are loaded where they are
// found; without them the tonal materials draw with a generated hatching after one warning.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/scene_play/played_scene.h"

namespace {

const Rgb kBackground = {0.1f, 0.1f, 0.3f};

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(MissingMaps, WarnNamingTheFileAndTheSceneDrawsWithoutThem) {
  PlayedScenes play;
  play.WriteText("broken.png", "not a picture at all");
  play.WriteImage("detail.png", Solid(8, 8, {255, 255, 255}));
  Json scene = Scene(kBackground, {0.4f, 0.4f, 0.4f});
  scene["environmentMap"] = play.File("nowhere_LF.png");
  scene["materials"].push_back({{"name", "lost"}, {"diffuse", {1, 0.6, 0.2}},
                                {"maps", {{"base", play.File("missing.png")}}}});
  scene["materials"].push_back({{"name", "garbled"}, {"diffuse", {0.2, 1, 0.4}},
                                {"maps", {{"base", play.File("detail.png")}, {"detail", play.File("detail.png")},
                                          {"bump", play.File("broken.png")}}}});
  scene["lights"].push_back(Light({0, 2, 6}, {0.8f, 0.8f, 0.8f}));
  scene["objects"].push_back(Object("left", "cube", "lost", {-1.6f, 0, 0}, 0.4f, {0, 1, 0}));
  scene["objects"].push_back(Object("right", "cube", "garbled", {1.6f, 0, 0}, -0.4f, {0, 1, 0}));
  std::vector<GalleryImage> frames = play.Play({scene}, {0.5f});
  ASSERT_EQ(frames.size(), 1u);
  const std::string& log = play.Log();
  for (const char* name : {"missing.png", "broken.png", "nowhere_LF.png"})
    EXPECT_EQ(Occurrences(log, "Warning: map " + play.File(name) + " cannot be loaded; drawing without it.\n"), 1)
        << name << "\n" << log;
  EXPECT_NE(log.find("Scene does not have an environment map!"), std::string::npos) << log;
  // Both cubes are drawn: the one without its base map in its lit colour, the other without its
  // bump map (so by the plain multi-texture shader).
  EXPECT_NE(log.find("Shader to object: right/garbled: gf3 std. multi.\n"), std::string::npos) << log;
  const GalleryImage& f = frames[0];
  EXPECT_GT(CountUnlike(Crop(f, 20, 45, 45, 75), kBackground, 0.1f), 500);
  EXPECT_GT(CountUnlike(Crop(f, 115, 45, 140, 75), kBackground, 0.1f), 500);
}

TEST(MissingMaps, TonalWithoutHatchingImagesWarnsOnceAndHatches) {
  PlayedScenes play;
  Json scene = Scene({1, 1, 1}, {0.2f, 0.2f, 0.2f});
  scene["materials"].push_back({{"name", "ink@tonal"}, {"diffuse", {0.9, 0.9, 0.9}}});
  // Lit from the side, so the tones fall in the hatched part of the ramp.
  scene["lights"].push_back(Light({8, 0, 0.5f}, {1, 1, 1}));
  for (float x : {-1.6f, 1.6f})
    scene["objects"].push_back(Object(x < 0 ? "left" : "right", "cube", "ink@tonal", {x, 0, 0}, 0.3f, {0, 1, 0}));
  std::vector<GalleryImage> frames = play.Play({scene}, {0.5f});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(Occurrences(play.Log(), "Warning: the tonal hatching images ll0.png, ll1.png and ll2.png are missing"), 1)
      << play.Log();
  // Hatching: dark lines on the paper (the diffuse 0.9) inside each cube.
  for (int x0 : {20, 115}) {
    GalleryImage cube = Crop(frames[0], x0, 45, x0 + 25, 75);
    EXPECT_GT(CountLike(cube, {0.9f, 0.9f, 0.9f}, 0.1f), 20) << "no paper at x " << x0;
    EXPECT_GT(CountLike(cube, {0.3f, 0.3f, 0.3f}, 0.25f), 20) << "no ink at x " << x0;
  }
}

}  // namespace
