// The profile table of a scene has a row of its own for every section the scene renderer times.
#include <gtest/gtest.h>

#include "tests/scene_play/played_scene.h"

namespace {

TEST(SceneProfile, EverySectionHasItsOwnRow) {
  PlayedScenes play;
  play.playerOptions = "-profile";
  play.WriteImage("paint.png", Solid(8, 8, {200, 100, 50}));
  Json scene = Scene({0, 0, 0}, {0.2f, 0.2f, 0.2f});
  scene["materials"].push_back({{"name", "paint"}, {"maps", {{"base", play.File("paint.png")}}}});
  scene["lights"].push_back(Light({0, 2, 6}, {1, 1, 1}));
  scene["objects"].push_back(Object("box", "cube", "paint", {0, 0, 0}, 0.5f, {0, 1, 0}));
  play.Play({scene}, {0.5f});
  const std::string& log = play.Log();
  EXPECT_EQ(log.find("share one slot"), std::string::npos) << log;
  for (const char* section : {"87Scene Render", "0AGLStuff", "04Object update", "03Index list", "91Geometry reload",
                              "50Shader setup", "02Gl faces", "07Polys", "09Vertices"})
    EXPECT_NE(log.find(std::string("\n") + section + " "), std::string::npos) << section << "\n" << log;
}

}  // namespace
