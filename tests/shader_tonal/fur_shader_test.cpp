// The Fur shader against a model of its passes: the surface itself, then shells pass / 64 of
// the object's half size (half the diagonal of the box around its vertices) out along the
// normals, each adding the base texture times 1 - pass / 8.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/scene_object.h"
#include "shader/shader.h"
#include "tests/shader_tonal/stylised_scene.h"
#include "texture/texture_manager.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCameraZ = 20;
constexpr float kFieldOfView = 0.5f;

class FurShaderTest : public StylisedScene {
 protected:
  V3dMaterial Fur() {
    dir_.Write("fur.tga", Tga(8, 8, [&](int, int) { return std::array<uint8_t, 4>{base_[0], base_[1], base_[2], 255}; }));
    V3dMaterial material;
    material.name = "coat@fur";
    material.present[0] = true;
    material.maps[0].path = dir_.File("fur.tga");
    return material;
  }

  const std::array<uint8_t, 3> base_ = {50, 30, 10};
};

struct ShellCase {
  const char* what;
  bool shellTexture;  // an env map, which lands in texture slot 3
};

TEST_F(FurShaderTest, ShellsAddTheBaseWithFallingOpacityAlongTheNormals) {
  // A plane facing the camera: shell p is the plane moved to z = 2p, so nearer shells look
  // larger and the rings around the surface count how many shells cover them. A texture in
  // slot 3 modulates the shells but not the surface.
  const std::array<uint8_t, 3> shellColour = {128, 255, 192};
  const ShellCase cases[] = {{"base only", false}, {"shells modulated by slot 3", true}};
  for (const ShellCase& k : cases) {
    SCOPED_TRACE(k.what);
    V3dMaterial material = Fur();
    if (k.shellTexture) {
      dir_.Write("shell.tga", Tga(8, 8, [&](int, int) {
        return std::array<uint8_t, 4>{shellColour[0], shellColour[1], shellColour[2], 255};
      }));
      material.present[2] = true;
      material.maps[2].path = dir_.File("shell.tga");
    }
    V3dDocument doc = Planes(material, {{1, {}}}, {}, CameraAt({0, 0, kCameraZ}, kFieldOfView));
    // A vertex no face uses stretches the box to a half size of 128 (x -1 ... 1, y -1 ... top),
    // so shell p lies 2p units out while the plane drawn stays 2 wide.
    V3dMesh& mesh = doc.meshes[0];
    float top = std::sqrt(256.0f * 256.0f - 4.0f) - 1;
    mesh.positions.insert(mesh.positions.end(), {0, top, 0});
    mesh.normals.insert(mesh.normals.end(), {0, 0, 1});
    mesh.texCoords.insert(mesh.texCoords.end(), {0, 0});
    std::string log = Show(doc);
    EXPECT_NE(log.find("Shader to object: plane0/coat@fur: gef3 fur.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
    ASSERT_EQ(scene_->objects[0].shader->kind, kShaderFur);
    ASSERT_EQ(scene_->objects[0].material->slotTexture[3] != nullptr, k.shellTexture);

    Mat4 pv = Mat4::Perspective(kFieldOfView * 180 / kPi, 1, 1, 20000) * Mat4::Translation({0, 0, -kCameraZ});
    std::vector<float> left, right;
    for (int p = 0; p < 9; ++p) {
      left.push_back(Project(pv, {-1, 0, 2.0f * float(p)}, kSize, kSize)[0]);
      right.push_back(Project(pv, {1, 0, 2.0f * float(p)}, kSize, kSize)[0]);
    }
    ASSERT_LT(right[7] - left[7], float(kSize)) << "shell 7 must fit the view";
    int checked = 0, ringsSeen = 0;
    for (int x = 0; x < kSize; ++x) {
      float cx = float(x) + 0.5f;
      float surface = 0, shells = 0;
      bool nearEdge = false;
      for (int p = 0; p < 9; ++p) {
        nearEdge |= std::abs(cx - left[p]) < 0.6f || std::abs(cx - right[p]) < 0.6f;
        if (!(cx > left[p] && cx < right[p])) continue;
        if (p == 0) surface = 1;
        else shells += std::max(0.0f, 1 - float(p) / 8);
      }
      if (nearEdge) continue;
      ++checked;
      ringsSeen += surface == 0 && shells > 0;
      std::array<float, 3> pixel = PixelAt(x, kSize / 2);
      for (int c = 0; c < 3; ++c) {
        float shell = k.shellTexture ? shellColour[c] / 255.0f : 1.0f;
        float expected = std::min(1.0f, (surface + shells * shell) * base_[c] / 255.0f);
        EXPECT_NEAR(pixel[c], expected, 5 / 255.0f) << "x " << x << " channel " << c;
      }
    }
    EXPECT_GT(checked, kSize / 2);
    EXPECT_GT(ringsSeen, 7) << "the partly covered rings are what show the offsets";
    scene_.reset();
  }
}

TEST_F(FurShaderTest, SurfaceFirstThenFifteenShellsAfterEveryOpaqueSurface) {
  Show(Planes(Fur(), {{1, {}}}, {}, CameraAt({0, 0, kCameraZ}, kFieldOfView)));
  const SceneObject& object = scene_->objects[0];
  const Texture* base = object.material->slotTexture[0];
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(object.passCount, 16);
  EXPECT_EQ(object.passKeys[0], MakeSortKey(0x10000000, 0, base, nullptr, nullptr, nullptr, kShaderFur));
  for (int p = 1; p < 16; ++p)
    EXPECT_EQ(object.passKeys[p], MakeSortKey(0x20000000, p, base, nullptr, nullptr, nullptr, kShaderFur)) << p;
  EXPECT_EQ(object.shader->FloatsPerVertex(), 8);
}

}  // namespace
