// Objects of the same mesh and material share one upload of their vertices; each draws at its
// own pose, whether the object they share the vertices of is shown or hidden.
#include <gtest/gtest.h>

#include "tests/scene_play/played_scene.h"

namespace {

const Rgb kBackground = {0.1f, 0.1f, 0.2f};

TEST(Instances, CopiesOfAHiddenTemplateDrawAtTheirOwnPoses) {
  PlayedScenes play;
  play.WriteImage("paint.png", Solid(8, 8, {230, 120, 40}));
  for (bool templateShown : {false, true}) {
    SCOPED_TRACE(templateShown ? "template shown" : "template hidden");
    Json scene = Scene(kBackground, {0.3f, 0.3f, 0.3f});
    scene["materials"].push_back({{"name", "paint"}, {"maps", {{"base", play.File("paint.png")}}}});
    scene["lights"].push_back(Light({0, 2, 6}, {0.8f, 0.8f, 0.8f}));
    // The template stands in the middle; the copies left and right of it.
    Json master = Object("template", "cube", "paint", {0, 0, 0}, 0.4f, {0, 1, 0});
    master["keys"][0]["visible"] = templateShown;
    scene["objects"].push_back(master);
    scene["objects"].push_back(Object("left", "cube", "paint", {-3, 0, -2}, 0.4f, {0, 1, 0}));
    scene["objects"].push_back(Object("right", "cube", "paint", {3, 0, -2}, -0.4f, {0, 1, 0}));
    std::vector<GalleryImage> frames = play.Play({scene}, {0.5f});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NE(play.Log().find("2 of 3 objects are only instances."), std::string::npos) << play.Log();
    // 160x120: the copies around x = 30 and x = 130, the template at the centre.
    const GalleryImage& f = frames[0];
    Rgb left = Mean(f, 20, 50, 40, 70), right = Mean(f, 120, 50, 140, 70), middle = Mean(f, 70, 50, 90, 70);
    EXPECT_GT(left[0], 0.4f) << "left copy missing";
    EXPECT_GT(right[0], 0.4f) << "right copy missing";
    EXPECT_EQ(middle[0] > 0.4f, templateShown);
  }
}

}  // namespace
