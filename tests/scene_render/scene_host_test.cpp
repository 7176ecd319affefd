// What scene footage shares lives with its host, inside one GL context: a player made, played
// and taken down, then made again in a fresh context (as a test, a benchmark or a reload
// does), loads every shader's vertex programs and the water texture anew and draws the same
// picture, where names kept from the first context would name nothing (or something else) now.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "composition/composition.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "scene/scene_renderer.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene_render/scene_composition.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

constexpr int kWidth = 96, kHeight = 64;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One object of each shader kind that keeps vertex programs (bump, crystal, fur, tonal,
// water), side by side under two lights.
V3dDocument EveryProgramKind(const ScratchDir& dir) {
  dir.Write("base.tga", Tga(8, 8, [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x * 30), uint8_t(y * 30), 90, 255}; }));
  dir.Write("height.tga", Tga(8, 8, [](int x, int y) { uint8_t h = uint8_t((x ^ y) * 30); return std::array<uint8_t, 4>{h, h, h, 255}; }));
  const char* faces[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  for (int i = 0; i < 6; ++i)
    dir.Write(std::string("sky_") + faces[i] + ".tga",
              Tga(4, 4, [i](int, int) { return std::array<uint8_t, 4>{uint8_t(40 * i), uint8_t(255 - 40 * i), 128, 255}; }));
  V3dMap sky;
  sky.path = dir.File("sky_LF.tga");
  sky.cube = true;

  V3dDocument doc;
  doc.endTicks = 10 * 4800;
  doc.background = {0.2f, 0.2f, 0.3f};
  doc.meshes.push_back(Cube());
  V3dMaterial bump;
  bump.name = "rock";
  bump.present[0] = bump.present[3] = true;
  bump.maps[0].path = dir.File("base.tga");
  bump.maps[3].path = dir.File("height.tga");
  V3dMaterial crystal;
  crystal.name = "gem@crystal";
  crystal.present[2] = true;
  crystal.maps[2] = sky;
  V3dMaterial fur;
  fur.name = "coat@fur";
  fur.present[0] = true;
  fur.maps[0].path = dir.File("base.tga");
  V3dMaterial tonal;
  tonal.name = "ink@tonal";
  tonal.diffuse = {0.9f, 0.8f, 0.6f};
  V3dMaterial water = crystal;
  water.name = "sea@water";
  doc.materials = {bump, crystal, fur, tonal, water};
  V3dTrack<V3dCameraKey> camera;
  camera.keys.push_back(CameraAt({0, 0, 14}, 1.0f));
  doc.cameras.push_back(camera);
  AddSideLights(doc);
  for (int i = 0; i < 5; ++i) {
    V3dTrack<V3dObjectKey> object;
    object.name = "o" + std::to_string(i);
    object.keys.resize(1);
    object.keys[0].kind = kKeyTopology;
    object.keys[0].mesh = 0;
    object.keys[0].materialIndex = uint16_t(i);
    object.keys[0].transform = RotationY(0.6f, {2.6f * float(i - 2), 0, 0});
    doc.objects.push_back(object);
  }
  return doc;
}

struct Played {
  std::string log;
  std::vector<uint8_t> frame;
};

// A whole player in a context of its own: loaded, warmed up, one frame drawn, taken down.
Played PlayInAFreshContext(const std::string& path) {
  Played played;
  TestGlContext gl(kWidth, kHeight);
  EXPECT_TRUE(gl.Ok());
  EXPECT_TRUE(glLayerInit());
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  textures.s3tc = false;
  FixedFrameSize window(kWidth, kHeight);
  SceneHost scenes;
  auto composition = std::make_unique<Composition>();
  composition->Attach(&textures, &window, &files, &scenes);
  played.log = Printed([&] {
    EXPECT_TRUE(composition->Load(path.c_str(), true));
    composition->PrebuildTargets(10);
    composition->WarmUp();
    composition->Render(0.5f);
    played.frame = gl.ReadPixels();
    composition.reset();
  });
  EXPECT_EQ(scenes.Renderer(), nullptr) << "the last footage took the renderer down";
  EXPECT_EQ(scenes.Cache().Size(), 0);
  textures.FreeAll();
  return played;
}

TEST(SceneHost, APlayerMadeAgainInANewContextLoadsItsProgramsAnewAndDrawsTheSamePicture) {
  ScratchDir dir;
  std::string path = SceneComposition(dir, EveryProgramKind(dir));
  Played first = PlayInAFreshContext(path);
  Played second = PlayInAFreshContext(path);
  for (const char* chosen : {"gf3 bump mapped.\n", "gef3 kewl crystal.\n", "gef3 fur.\n", "gef3 tonal.\n",
                             "gef3 ppfcemdot3 water.\n"})
    EXPECT_NE(first.log.find(chosen), std::string::npos) << chosen << first.log;
  // bump 1, crystal 1 and its state program, fur 1, tonal 1, water 2.
  EXPECT_EQ(Occurrences(first.log, "vp...ok."), 6) << first.log;
  EXPECT_EQ(Occurrences(first.log, "vsp...ok."), 1) << first.log;
  EXPECT_EQ(Occurrences(second.log, "vp...ok."), 6) << second.log;
  EXPECT_EQ(Occurrences(second.log, "vsp...ok."), 1) << second.log;
  // One warning per host: the second player has not been told yet.
  EXPECT_EQ(Occurrences(second.log, "Warning: the tonal hatching images"), 1) << second.log;
  ASSERT_EQ(first.frame.size(), second.frame.size());
  size_t differing = 0;
  for (size_t i = 0; i < first.frame.size(); ++i) differing += first.frame[i] != second.frame[i];
  EXPECT_EQ(differing, 0u);
  // Not a blank picture: the objects drew over the background.
  size_t background = 0;
  for (size_t i = 0; i < first.frame.size(); i += 4)
    background += first.frame[i] == 51 && first.frame[i + 1] == 51 && first.frame[i + 2] == 77;
  EXPECT_LT(background, size_t(kWidth * kHeight) * 3 / 4);
}

}  // namespace
