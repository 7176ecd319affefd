/*
 * Builds small scenes of flat squares, draws one frame of them and keeps the pixels for tests to
 * compare. Planes makes a document, Show serialises it, loads it back through the scene loader and
 * draws it at time 0, and PixelAt reads the pixels Show stored. Hatching images must be written
 * before Show, since loading looks them up in the scratch folder.
 */
#include "tests/shader_tonal/stylised_scene.h"

#include <cstdlib>

#include "platform/gl/gl.h"
#include "shader/scene_shaders.h"
#include "tests/scene/memory_file.h"

// Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise seen from
// +z, in agreement with the normals.
V3dMesh Plane(float h) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  mesh.positions = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  return mesh;
}

void StylisedScene::SetUp() {
  ASSERT_TRUE(gl_.Ok());
  ASSERT_TRUE(glLayerInit());
  files_.Init(nullptr, 0);
  files_.AddSearchPath(dir_.Path().c_str());
  textures_.fileSystem = &files_;
  textures_.s3tc = false;
  renderer_.textureManager = &textures_;
  Printed([&] { renderer_.Create(kVideoMemory, 1 << 20); });
  InstallShaders(renderer_);
}

// The scene goes first, while the textures its materials point to still exist.
void StylisedScene::TearDown() {
  scene_.reset();
  textures_.FreeAll();
}

void StylisedScene::WriteHatching(std::array<int, 3> levels) {
  for (int i = 0; i < 3; ++i) {
    std::string grey = std::to_string(levels[i]);
    WriteImage("ll" + std::to_string(i) + ".png", "-size 8x8 xc:'rgb(" + grey + "," + grey + "," + grey + ")'");
  }
}

void StylisedScene::WriteImage(const std::string& name, const std::string& arguments) {
  // The arguments reach the shell unquoted so that it splits them into words; values with
  // parentheses need their own quotes, as in WriteHatching.
  std::string command = "convert " + arguments + " PNG24:'" + dir_.File(name) + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

V3dDocument StylisedScene::Planes(const V3dMaterial& material, const std::vector<PlacedPlane>& planes,
                                  const std::vector<Vec3>& lights, V3dCameraKey camera) {
  V3dDocument doc;
  doc.endTicks = 48000;
  doc.background = {0, 0, 0};
  doc.materials.push_back(material);
  V3dTrack<V3dCameraKey> cameraTrack;
  cameraTrack.keys.push_back(camera);
  doc.cameras.push_back(cameraTrack);
  for (const Vec3& position : lights) {
    V3dTrack<V3dLightKey> light;
    light.keys.resize(1);
    light.keys[0].position = position;
    doc.lights.push_back(light);
  }
  // Plane i gets mesh i and object i, so a test can index either by its position in the list; all
  // use material 0.
  for (size_t i = 0; i < planes.size(); ++i) {
    doc.meshes.push_back(Plane(planes[i].halfSide));
    V3dTrack<V3dObjectKey> object;
    object.name = "plane" + std::to_string(i);
    object.keys.resize(1);
    object.keys[0].kind = kKeyTopology;
    object.keys[0].mesh = int32_t(i);
    object.keys[0].materialIndex = 0;
    object.keys[0].transform = planes[i].pose;
    doc.objects.push_back(object);
  }
  return doc;
}

std::string StylisedScene::Show(const V3dDocument& doc) {
  bytes_ = WriteScene(doc);
  scene_ = std::make_unique<Scene>(&renderer_);
  MemoryFile file(bytes_);
  std::string log = Printed([&] {
    EXPECT_TRUE(scene_->Load(&file));
    renderer_.SetAspect(1);
    renderer_.BeginFrame();
    renderer_.Draw(*scene_, 0);
    renderer_.EndFrame();
  });
  pixels_ = gl_.ReadPixels();
  // GL keeps an error until it is read, so this also catches one raised earlier in loading or
  // drawing.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  return log;
}

// Needs an earlier Show and x, y in 0 ... kSize - 1. Four bytes per pixel, alpha dropped: (32, 32)
// starts at byte (32 x 64 + 32) x 4 = 8320.
std::array<float, 3> StylisedScene::PixelAt(int x, int y) {
  const uint8_t* p = &pixels_[(size_t(y) * kSize + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}
