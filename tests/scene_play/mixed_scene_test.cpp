// Scenes as users make them: a glTF model imported whole by v3dc with its camera, and one
// scene mixing every multi-pass shader, in which each object must show.
#include <gtest/gtest.h>

#include "tests/scene_play/played_scene.h"

namespace {

TEST(ImportedModel, GltfWithoutLightsPlaysLitThroughItsCamera) {
  PlayedScenes play;
  std::vector<GalleryImage> frames = play.PlayFiles({GalleryDir() + "/fixtures/models/pyramid.gltf"}, {0.5f});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(play.Log().find("pyramid.gltf: no lights in the model: added a headlight of 0.8 at camera \"view\" "
                            "and a scene ambient of 0.2"),
            std::string::npos)
      << play.Log();
  // The camera looks at the apex from the front and above: the orange sides fill the middle.
  const GalleryImage& f = frames[0];
  Rgb middle = Mean(f, 70, 55, 90, 75);
  EXPECT_GT(middle[0], 0.45f);
  EXPECT_GT(middle[0], middle[1] + 0.15f);
  EXPECT_GT(middle[1], middle[2]);
  EXPECT_LT(Mean(f, 0, 0, 20, 20)[0], 0.05f) << "the background is the model's black";
}

TEST(MixedScene, EveryShaderShowsItsObject) {
  PlayedScenes play;
  play.WriteImage("base.png", Solid(8, 8, {200, 150, 100}));
  play.WriteImage("height.png", Solid(8, 8, {128, 128, 128}));
  std::string cube = play.CubeMap("sky");
  Json env = {{"path", cube}, {"cube", true}};
  const Rgb background = {0.35f, 0.35f, 0.35f};
  Json scene = Scene(background, {0.2f, 0.2f, 0.2f});
  scene["materials"] = {
      {{"name", "rock"}, {"maps", {{"base", play.File("base.png")}, {"bump", play.File("height.png")}}}},
      {{"name", "pane@glass"}, {"diffuse", {0.1, 0.3, 1}}, {"opacity", 0.7}, {"glassLevel", 0.3}, {"maps", {{"env", env}}}},
      {{"name", "sea@water"}, {"maps", {{"env", env}}}},
      {{"name", "gem@crystal"}, {"maps", {{"env", env}}}},
      {{"name", "coat@fur"}, {"maps", {{"base", play.File("base.png")}}}},
      {{"name", "ink@tonal"}, {"diffuse", {0.9, 0.8, 0.6}}}};
  scene["lights"].push_back(Light({2, 3, 6}, {0.9f, 0.9f, 0.9f}));
  scene["lights"].push_back(Light({-4, 2, 4}, {0.5f, 0.5f, 0.6f}));
  // Two rows of three, the glass and the water in front of the view's centre line.
  const char* names[6] = {"rock", "pane@glass", "sea@water", "gem@crystal", "coat@fur", "ink@tonal"};
  const float xs[3] = {-2.4f, 0, 2.4f}, ys[2] = {1.2f, -1.2f};
  for (int i = 0; i < 6; ++i) {
    Json object = Object("o" + std::to_string(i), i == 1 || i == 2 ? "quad" : "box", names[i],
                         {xs[i % 3], ys[i / 3], 0}, 0.5f, {1, 1, 0});
    object["keys"][0]["scale"] = {0.6, 0.6, 0.6};
    scene["objects"].push_back(object);
  }
  // The same scene with each object alone, to compare its place with.
  std::vector<Json> scenes = {scene};
  for (int i = 0; i < 6; ++i) {
    Json alone = scene;
    alone["objects"] = Json::array({scene["objects"][i]});
    scenes.push_back(alone);
  }
  std::vector<float> times;
  for (int i = 0; i < 7; ++i) times.push_back(float(i) + 0.5f);
  std::vector<GalleryImage> frames = play.Play(scenes, times);
  ASSERT_EQ(frames.size(), 7u);
  // 160x120: columns around x = 28, 80, 132, rows around y = 32 and 88.
  for (int i = 0; i < 6; ++i) {
    int cx = 28 + 52 * (i % 3), cy = 32 + 56 * (i / 3);
    GalleryImage mixed = Crop(frames[0], cx - 8, cy - 8, cx + 8, cy + 8);
    GalleryImage alone = Crop(frames[1 + i], cx - 8, cy - 8, cx + 8, cy + 8);
    EXPECT_GT(CountUnlike(alone, background, 0.05f), 100) << names[i] << " alone shows nothing";
    GalleryDifference d = CompareGalleryImages(mixed, alone, 6);
    EXPECT_LT(d.outliers, 16) << names[i] << " differs in the mixed scene, worst " << d.worst;
  }
}

}  // namespace
