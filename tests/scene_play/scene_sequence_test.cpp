// A scene and each shader leave the GL state as they found it: a scene played after another
// looks exactly as it does alone.
#include <gtest/gtest.h>

#include "tests/scene_play/played_scene.h"

namespace {

// One earlier scene to play before the judged one. The name ends up in the test's name, so it must
// be unique and made of letters, digits or underscores.
struct Before {
  const char* name;
  Json material;  // its "maps" name files of the fixture below; null: three red lights
};

// GoogleTest finds this by argument lookup and prints the case by its name.
void PrintTo(const Before& before, std::ostream* out) { *out << before.name; }

// The scene judged: one dim grey light on two textured cubes. Their shader sets only what it
// uses (unit 0, lighting), so whatever an earlier scene left on shows in them.
Json Judged(const PlayedScenes& play) {
  // Light 0.3 and ambient 0.05 leave room below full brightness, so a light left on would brighten
  // the cubes rather than be lost in clipping.
  Json scene = Scene({0.1f, 0.1f, 0.15f}, {0.05f, 0.05f, 0.05f});
  scene["materials"].push_back({{"name", "painted"}, {"maps", {{"base", play.File("base.png")}}}});
  scene["materials"].push_back({{"name", "plain"}, {"maps", {{"base", play.File("white.png")}}}});
  scene["lights"].push_back(Light({0, 2, 6}, {0.3f, 0.3f, 0.3f}));
  scene["objects"].push_back(Object("left", "cube", "painted", {-1.6f, 0, 0}, 0.5f, {0, 1, 0}));
  scene["objects"].push_back(Object("right", "cube", "plain", {1.6f, 0, 0}, -0.5f, {0, 1, 0}));
  return scene;
}

// The material comes by value because it is changed here, while the test parameter has to keep its
// bare file names.
Json Earlier(const PlayedScenes& play, Json material) {
  Json scene = Scene({0.3f, 0.1f, 0.1f}, {0.1f, 0, 0});
  if (material.is_null()) {
    material = {{"name", "red"}, {"maps", {{"base", play.File("white.png")}}}};
    // Three lights against the single one of the judged scene, and purely red, so that one left on
    // would raise the red channel alone.
    for (float x : {-4.0f, 0.0f, 4.0f}) scene["lights"].push_back(Light({x, 2, 6}, {1, 0, 0}));
  } else {
    play.PlaceMaps(material);
  }
  // True for every case with a material of its own; the null case has filled the array above and
  // keeps just its red lights.
  if (scene["lights"].empty()) {
    scene["lights"].push_back(Light({1, 2, 6}, {1, 0.2f, 0.2f}));
    scene["lights"].push_back(Light({-3, 1, 5}, {0.2f, 1, 0.2f}));
  }
  scene["materials"].push_back(material);
  scene["objects"].push_back(Object("thing", "cube", material["name"], {0, 0, 0}, 0.6f, {1, 1, 0}));
  return scene;
}

class SceneSequence : public testing::TestWithParam<Before> {};

// Plays the judged scene by itself and then as the second of two, and compares the pictures.
TEST_P(SceneSequence, LaterSceneLooksAsItDoesAlone) {
  PlayedScenes play;
  // Every image is written whichever case runs. A missing map is only a warning to the player, so
  // a forgotten one would quietly change what is tested.
  play.WriteImage("base.png", Solid(8, 8, {200, 180, 120}));
  play.WriteImage("white.png", Solid(8, 8, {255, 255, 255}));
  play.WriteImage("height.png", Solid(8, 8, {128, 128, 128}));
  play.WriteImage("opacity.png", Solid(8, 8, {160, 160, 160}));
  play.WriteImage("flat_env.png", Solid(8, 8, {40, 90, 200}));
  play.CubeMap("sky");
  std::vector<GalleryImage> alone = play.Play({Judged(play)}, {0.5f});
  // The judged scene starts at second 1 here, so 1.5 is the same half second into it as 0.5 is
  // when it plays alone.
  std::vector<GalleryImage> after = play.Play({Earlier(play, GetParam().material), Judged(play)}, {0.5f, 1.5f});
  ASSERT_EQ(alone.size(), 1u);
  ASSERT_EQ(after.size(), 2u);
  // The colour has to match the background in Earlier. Had that scene drawn nothing, the
  // comparison below would pass without showing anything.
  ASSERT_GT(CountUnlike(after[0], {0.3f, 0.1f, 0.1f}, 0.03f), 50) << "the earlier scene shows nothing";
  GalleryDifference d = CompareGalleryImages(after[1], alone[0], 2);
  EXPECT_TRUE(d.sameSize);
  // The message gives the mean red of both whole frames, as a higher value after than alone hints
  // at light carried over.
  EXPECT_EQ(d.outliers, 0) << "worst difference " << d.worst << " levels; mean "
                           << Mean(after[1], 0, 0, 160, 120)[0] << " red after, " << Mean(alone[0], 0, 0, 160, 120)[0]
                           << " alone";
}

// The object form is needed for "sky": PlaceMaps turns that name into sky_LF.png only as a "path",
// not as a plain string.
Json Map(const char* path, bool cube = false) { return {{"path", path}, {"cube", cube}}; }

// Each entry becomes a test of its own, named by the function at the end, as in
// Scenes/SceneSequence.LaterSceneLooksAsItDoesAlone/Bump. File names used here must be among those
// the test writes. The nullptr makes a null material, which selects the red lights, and "bare" has
// no maps, so PlaceMaps leaves it as it is.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneSequence,
    testing::Values(
        Before{"ThreeRedLights", nullptr}, Before{"MultiBasePlain", {{"name", "bare"}}},
        Before{"GL1Texture", {{"name", "t"}, {"maps", {{"base", "base.png"}}}}},
        Before{"GL1Opacity", {{"name", "o"}, {"maps", {{"base", "base.png"}, {"opacity", "opacity.png"}}}}},
        Before{"ARBEnvCube", {{"name", "e"}, {"maps", {{"base", "base.png"}, {"env", Map("sky", true)}}}}},
        Before{"ARBEnvFlat", {{"name", "e"}, {"maps", {{"base", "base.png"}, {"env", "flat_env.png"}}}}},
        Before{"MultiBase", {{"name", "m"}, {"maps", {{"base", "base.png"}, {"light", "base.png"}}}}},
        Before{"Bump", {{"name", "b"}, {"maps", {{"base", "base.png"}, {"bump", "height.png"}}}}},
        Before{"Bump2",
               {{"name", "b2"}, {"maps", {{"base", "base.png"}, {"detail", "base.png"}, {"bump", "height.png"}}}}},
        Before{"Glass", {{"name", "g@glass"}, {"opacity", 0.5}, {"maps", {{"env", Map("sky", true)}}}}},
        Before{"CrystalCube", {{"name", "c@crystal"}, {"maps", {{"env", Map("sky", true)}}}}},
        Before{"CrystalFlat", {{"name", "c@crystal"}, {"maps", {{"env", "flat_env.png"}}}}},
        Before{"Water", {{"name", "w@water"}, {"maps", {{"env", Map("sky", true)}}}}},
        Before{"Tonal", {{"name", "t@tonal"}, {"diffuse", {0.9, 0.8, 0.6}}}},
        Before{"Fur", {{"name", "f@fur"}, {"maps", {{"base", "base.png"}, {"bump", "height.png"}}}}}),
    [](const testing::TestParamInfo<Before>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
