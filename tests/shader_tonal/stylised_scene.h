// Scenes of planes drawn by the Tonal and Fur shaders through a real context, with the
// hatching images written into the scratch folder the file system searches.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

// A square of side 2h in the z = 0 plane facing +z, (u, v) 0 ... 1 over it.
V3dMesh Plane(float h);

struct PlacedPlane {
  float halfSide;
  V3dTransform pose;
};

class StylisedScene : public testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override;
  void TearDown() override;

  // Uniform grey hatching levels ll0.png, ll1.png, ll2.png of 8 x 8.
  void WriteHatching(std::array<int, 3> levels);
  // An image made by ImageMagick's convert from its arguments, written as 24-bit PNG.
  void WriteImage(const std::string& name, const std::string& arguments);
  // The planes with one material, seen from camera, lit by lights far away or near.
  V3dDocument Planes(const V3dMaterial& material, const std::vector<PlacedPlane>& planes,
                     const std::vector<Vec3>& lights, V3dCameraKey camera);
  // Loads and draws one frame; returns what was printed.
  std::string Show(const V3dDocument& doc);
  std::array<float, 3> PixelAt(int x, int y);

  TestGlContext gl_{kSize, kSize};
  FileSystem files_;
  TextureManager textures_;
  SceneRenderer renderer_;
  ScratchDir dir_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Scene> scene_;
  std::vector<uint8_t> pixels_;
};
