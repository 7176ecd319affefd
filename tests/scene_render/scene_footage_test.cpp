// Scene footage through the composition: the cache shares one scene between footage items of
// one file, the renderer's frame starts and ends once per frame however many scene layers draw,
// and two layers showing one footage at one local time render it once.
#include <gtest/gtest.h>

#include <memory>

#include "composition/composition.h"
#include "footage/scene_footage.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "platform/os/profiler.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

namespace {

// Each test gets a fresh GL context and a scratch folder holding intro.v3d: one cube seen by two
// cameras, which the tests select by appending .0.cam or .1.cam to the file name.
class SceneFootageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    V3dDocument doc;
    // At 4800 ticks a second this is 10 seconds, as long as the compositions that Load builds.
    doc.endTicks = 48000;
    doc.meshes.push_back(Cube());
    doc.materials.resize(1);
    for (float z : {8.0f, 12.0f}) {
      V3dTrack<V3dCameraKey> camera;
      camera.keys.push_back(CameraAt({0, 0, z}, 1.0f));
      doc.cameras.push_back(camera);
    }
    V3dTrack<V3dObjectKey> object;
    object.name = "cube";
    object.keys.resize(1);
    object.keys[0].kind = kKeyTopology;
    object.keys[0].mesh = 0;
    object.keys[0].materialIndex = 0;
    doc.objects.push_back(object);
    dir_.Write("intro.v3d", WriteScene(doc));
  }
  void TearDown() override {
    // The composition was attached to the textures, files and scene host below, so it goes first,
    // while they and the GL context still exist.
    composition_.reset();
    textures_.FreeAll();
  }

  // Layers show the preload ids given, full screen, with a source offset each.
  std::string Load(const std::vector<std::string>& preload, const std::vector<std::pair<int, float>>& layers) {
    std::string json = R"({"preload": [)";
    // Ids count from 1 in the order of preload, so a layer pair {2, 0} shows the second file
    // without an offset.
    for (size_t i = 0; i < preload.size(); ++i)
      json += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i + 1) + R"(, "file": ")" + preload[i] + R"("})";
    json += R"(], "composition": {"end": 10, "layers": [)";
    for (size_t i = 0; i < layers.size(); ++i)
      json += (i ? "," : "") + std::string(R"({"footage": )") + std::to_string(layers[i].first) +
              R"(, "start": 0, "end": 10, "source_offset": )" + std::to_string(layers[i].second) +
              R"(, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 0.5}})";
    json += "]}}";
    std::string path = CompileComposition(dir_, "c.vae", json);
    composition_ = std::make_unique<Composition>();
    composition_->Attach(&textures_, &window_, &files_, &scenes_);
    // Returns what was printed while loading and prebuilding, which is where the cache tests look
    // for their messages.
    return Printed([&] {
      EXPECT_TRUE(composition_->Load(path.c_str(), true));
      composition_->PrebuildTargets(10);
    });
  }

  // The cast is unchecked, so id must name a scene file; an id that finds nothing gives null.
  SceneFootage* FootageAt(int id) { return static_cast<SceneFootage*>(composition_->FindFootage(id)); }

  // The count adds up over frames, so a test resets the profiler just before the frame it
  // measures.
  int32_t SceneRenders() { return Profiler::Slot(Profiler::SlotIndex("87Scene Render")).count; }

  // Declared first and so destroyed last: the members after it can still release GL objects.
  TestGlContext gl_{64, 32};
  FixedFrameSize window_{64, 32};
  FileSystem files_;
  TextureManager textures_;
  ScratchDir dir_;
  SceneHost scenes_;
  std::unique_ptr<Composition> composition_;
};

TEST_F(SceneFootageTest, CamerasOfOneFileShareOneSceneUntilTheLastLetsGo) {
  std::string file = dir_.File("intro.v3d");
  std::string log = Load({file + ".0.cam", file + ".1.cam"}, {{1, 0}, {2, 0}});
  EXPECT_NE(log.find("Found in cache: " + file + " (ref nr. 2)\n"), std::string::npos) << log;
  // The first and the last match are at the same place only if the message does not occur a second
  // time.
  EXPECT_EQ(log.find("Now loading"), log.rfind("Now loading"));  // read once
  ASSERT_NE(FootageAt(1), nullptr);
  EXPECT_EQ(FootageAt(1)->PlayedScene(), FootageAt(2)->PlayedScene());
  EXPECT_EQ(scenes_.Cache().Size(), 1);
  // Destroyed inside Printed to capture the messages of both releases.
  log = Printed([&] { composition_.reset(); });
  size_t keep = log.find("Scene still referenced (1 times). Keeping it.\n");
  EXPECT_NE(keep, std::string::npos) << log;
  // Searching from keep on also fixes the order: the first release keeps the scene, the second
  // frees it.
  EXPECT_NE(log.find("Scene reached zero references. Freeing it.\n", keep), std::string::npos) << log;
  EXPECT_EQ(scenes_.Cache().Size(), 0);
}

TEST_F(SceneFootageTest, NamesDifferingInCaseAreSeparateEntries) {
  // Only cache entries are compared here, so an empty document is enough.
  dir_.Write("Intro.v3d", WriteScene(V3dDocument{}));
  std::string log = Load({dir_.File("Intro.v3d"), dir_.File("intro.v3d")}, {{1, 0}, {2, 0}});
  EXPECT_EQ(log.find("Found in cache"), std::string::npos);
  EXPECT_NE(FootageAt(1)->PlayedScene(), FootageAt(2)->PlayedScene());
  EXPECT_EQ(scenes_.Cache().Size(), 2);
}

TEST_F(SceneFootageTest, ShownTwiceAtOneLocalTimeRendersOnceAndFramesBeginAndEndOnce) {
  Load({dir_.File("intro.v3d") + ".0.cam", dir_.File("intro.v3d") + ".1.cam"}, {{1, 0}, {1, 0}, {2, 0}, {1, 0.5f}});
  SceneRenderer* renderer = scenes_.Renderer();
  ASSERT_NE(renderer, nullptr);
  // Comes after Load, so that nothing drawn while loading is counted.
  Profiler::Reset();
  int32_t frames = renderer->frameCounter;
  composition_->Render(1);
  // Footage 1 at local time 1 (twice) and 1.5, footage 2 at 1: three scene draws, one frame.
  EXPECT_EQ(SceneRenders(), 3);
  EXPECT_EQ(renderer->frameCounter, frames + 1);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));  // the frame ended
  // A later time is a new frame, and the counter moves by one again, not by one per layer.
  composition_->Render(1.04f);
  EXPECT_EQ(renderer->frameCounter, frames + 2);
}

// Calls BeginFrame and EndFrame directly, as three layers in one frame would. The begins count as
// a single frame, and the renderer must stay in it until the number of ends matches the number of
// begins.
TEST_F(SceneFootageTest, TheLastOfThreeEndFramesEndsTheRendererFrame) {
  Load({dir_.File("intro.v3d")}, {{1, 0}});
  SceneRenderer* renderer = scenes_.Renderer();
  SceneFootage* footage = FootageAt(1);
  // The vertex array range shows below whether the frame is open, which works only if the renderer
  // uses it.
  ASSERT_TRUE(renderer->varActive);
  int32_t frames = renderer->frameCounter;
  for (int i = 0; i < 3; ++i) footage->BeginFrame(1000, 0, 0);
  EXPECT_EQ(renderer->frameCounter, frames + 1);
  footage->EndFrame(1000, 0, 0);
  footage->EndFrame(1000, 0, 0);
  // Two of three ends are done, so the range must still be enabled.
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
  footage->EndFrame(1000, 0, 0);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
}

TEST(SceneFileName, CameraNamesLoseTheirLastTwoParts) {
  struct Case {
    const char* name;
    bool ok;
    const char* scene;
  } cases[] = {{"intro.v3d.2.cam", true, "intro.v3d"}, {"intro.v3d.12.CaM", true, "intro.v3d"},
               {"scenes\\intro.v3d", true, "scenes\\intro.v3d"}, {"intro.cam", false, ""}, {"x.cam", false, ""}};
  for (const Case& c : cases) {
    char out[64] = "?";
    EXPECT_EQ(SceneFileName(c.name, out, sizeof out), c.ok) << c.name;
    // After a refusal the contents of out are not checked, so callers should go by the return
    // value.
    if (c.ok) {
      EXPECT_STREQ(out, c.scene) << c.name;
    }
  }
}

}  // namespace
