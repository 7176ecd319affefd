// The queue walk and the pass drawing as the shaders see them: shaders that record every call
// stand in for the real ones (the scene's shader entries are the test's), so the order of
// set-ups, repeats and restores, the vertex uploads and the span sharing can be read off.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "scene/object_shading.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "shader/shader.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene/memory_file.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"

namespace {

struct Recipe {
  int32_t kind;
  std::vector<uint32_t> keys;
};

std::map<std::string, Recipe> gRecipes;
std::vector<std::string> gLog;

class RecordingShader : public Shader {
 public:
  RecordingShader(SceneRenderer* r, const Recipe& recipe) : Shader(recipe.kind, r), keys_(recipe.keys) {}
  int32_t FloatsPerVertex() override { return 4; }
  void MakePassKeys(SceneObject& object, float, Scene&) override {
    object.passCount = int32_t(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i) object.passKeys[i] = keys_[i];
  }
  void Setup(int32_t pass, SceneObject& object, Scene&, uint8_t*) override {
    gLog.push_back("setup " + std::string(object.name) + " " + std::to_string(pass) +
                   (glIsEnabled(GL_CULL_FACE) ? "" : " uncull"));
  }
  void SetupRepeat(int32_t pass, SceneObject& object, Scene&, uint8_t*) override {
    gLog.push_back("repeat " + std::string(object.name) + " " + std::to_string(pass));
  }
  void FillVertices(const SceneObject& source, uint8_t*) override { gLog.push_back("fill " + std::string(source.name)); }
  void Restore() override { gLog.push_back("restore " + std::to_string(kind)); }

 private:
  std::vector<uint32_t> keys_;
};

// Every object gets the recording shader of its track's recipe.
class RecordingShading : public ObjectShading {
 public:
  void Choose(SceneObject& object, const GlCapabilities&) override {
    delete object.shader;
    object.shader = new RecordingShader(object.renderer, gRecipes.at(object.track->name));
  }
  void ReleaseGl() override {}
};

class RenderQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    Printed([&] { renderer_.Create(kSystemMemory, 1 << 20); });
    renderer_.shading = std::make_unique<RecordingShading>();
    gLog.clear();
  }
  void TearDown() override {
    scene_.reset();
    gRecipes.clear();
  }

  struct Object {
    std::string name;
    Recipe recipe;
    uint16_t material = 0;
    bool visible = true;
    float x = 0;
    int mesh = -1;  // a cube of its own size unless given: equal meshes make instances
  };

  // One cube per object, at rest; materials 0 and 1 plain, 2 two-sided.
  Scene& Load(const std::vector<Object>& objects) {
    V3dDocument doc;
    doc.endTicks = 48000;
    for (size_t i = 0; i < objects.size(); ++i) doc.meshes.push_back(Cube(2.0f + 0.1f * float(i)));
    doc.materials.resize(3);
    doc.materials[0].name = "m0";
    doc.materials[1].name = "m1";
    doc.materials[2].name = "m2";
    doc.materials[2].twoSided = true;
    for (size_t i = 0; i < objects.size(); ++i) {
      const Object& o = objects[i];
      gRecipes[o.name] = o.recipe;
      V3dTrack<V3dObjectKey> track;
      track.name = o.name;
      V3dObjectKey key;
      key.kind = kKeyTopology;
      key.mesh = o.mesh >= 0 ? o.mesh : int32_t(i);
      key.materialIndex = o.material;
      key.visible = o.visible;
      key.transform.translation = {o.x, 0, 0};
      track.keys.push_back(key);
      doc.objects.push_back(track);
    }
    bytes_ = WriteScene(doc);
    scene_ = std::make_unique<Scene>(&renderer_);
    MemoryFile file(bytes_);
    Printed([&] {
      EXPECT_TRUE(scene_->Load(&file));
      scene_->Predecode();
    });
    gLog.clear();
    return *scene_;
  }

  void Frame() {
    renderer_.BeginFrame();
    renderer_.Draw(*scene_, 0.5f);
    renderer_.EndFrame();
  }

  TestGlContext gl_{32, 32};
  SceneRenderer renderer_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Scene> scene_;
};

using Log = std::vector<std::string>;

TEST_F(RenderQueueTest, OpaqueBeforeBlendedBySortKeyWithRepeatsAndOneRestorePerKindChange) {
  Scene& scene = Load({{"glassy", {11, {0xD0000005, 0xE0010005}}, 1},
                       {"solid1", {1, {0x10000001}}, 0},
                       {"hidden", {1, {0x00000001}}, 0, false},
                       {"solid2", {1, {0x10000001}}, 0},
                       {"other", {12, {0x10000010}}, 1}});
  Frame();
  // solid1 and solid2 share key and material: the second repeats; glassy's second pass is
  // another pass number, so a full set-up. Its vertices are written once for both passes.
  Log expected = {"fill solid1", "setup solid1 0", "fill solid2", "repeat solid2 0", "restore 1",
                  "fill other", "setup other 0", "restore 12", "fill glassy", "setup glassy 0",
                  "setup glassy 1", "restore 11"};
  Log swapped = expected;
  std::swap(swapped[0], swapped[2]);
  swapped[1] = "setup solid2 0", swapped[3] = "repeat solid1 0";
  EXPECT_TRUE(gLog == expected || gLog == swapped) << testing::PrintToString(gLog);
  EXPECT_EQ(scene.queueLength, 6);  // five passes and the terminator; the hidden object has none
  EXPECT_EQ(scene.queue[scene.queueLength - 1].object, nullptr);

  gLog.clear();
  Frame();  // static geometry stays in the buffer
  for (const std::string& line : gLog) EXPECT_NE(line.rfind("fill", 0), 0u) << line;
}

TEST_F(RenderQueueTest, KindsAlternatingInKeyOrderRestoreEachTime) {
  Load({{"a", {1, {0x10000001}}, 0, true, -3}, {"b", {12, {0x10000002}}, 0, true, 0}, {"c", {1, {0x10000003}}, 0, true, 3}});
  Frame();
  EXPECT_EQ(gLog, (Log{"fill a", "setup a 0", "restore 1", "fill b", "setup b 0", "restore 12", "fill c",
                       "setup c 0", "restore 1"}));
}

TEST_F(RenderQueueTest, EmptySceneHoldsOnlyTheTerminatorAndShowsTheBackground) {
  Scene& scene = Load({});
  scene.backgroundColour[0] = 1;
  Frame();
  EXPECT_EQ(scene.queueLength, 1);
  EXPECT_TRUE(gLog.empty());
  std::vector<uint8_t> px = gl_.ReadPixels();
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
}

TEST_F(RenderQueueTest, FlushedBufferMakesEveryObjectWriteAgain) {
  // Room for one cube's 384 bytes of positions but not two: every frame flushes when b is
  // placed, so a's data is gone by the next frame and both are written again, every frame.
  renderer_.Destroy();
  Printed([&] { renderer_.Create(kSystemMemory, 700); });
  Load({{"a", {1, {0x10000001}}, 0, true, -3}, {"b", {1, {0x10000002}}, 1, true, 3}});
  Printed([&] { Frame(); });
  gLog.clear();
  std::string printed = Printed([&] { Frame(); });
  EXPECT_NE(printed.find("*** Flushing all buffers (framecode"), std::string::npos);
  EXPECT_EQ(gLog, (Log{"fill a", "setup a 0", "fill b", "setup b 0", "restore 1"}));
}

TEST_F(RenderQueueTest, TwoSidedDrawsWithoutCullingAndLeavesCullingOn) {
  Load({{"double", {1, {0x10000001}}, 2}, {"single", {12, {0x10000002}}, 0, true, 3}});
  Frame();
  EXPECT_EQ(gLog, (Log{"fill double", "setup double 0 uncull", "restore 1", "fill single", "setup single 0",
                       "restore 12"}));
  // The single-sided object after it draws culled again ("setup single 0"); after the frame
  // culling is as the scene found it.
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RenderQueueTest, InstanceDrawnBeforeItsMasterFillsTheSharedSpanFromTheMaster) {
  // Same mesh, material and place: the second object becomes an instance of the first; its
  // lower key draws it first.
  Scene& scene = Load({{"master", {1, {0x10000009}}, 0, true, 0, 0}, {"copy", {1, {0x10000001}}, 0, true, 0, 0}});
  ASSERT_EQ(scene.objects[1].master, &scene.objects[0]);
  Frame();
  EXPECT_EQ(gLog, (Log{"fill master", "setup copy 0", "fill master", "repeat master 0", "restore 1"}));
  EXPECT_NE(scene.objects[0].span, 0);
  EXPECT_EQ(scene.objects[0].span, scene.objects[1].span);
}

}  // namespace
