// The crystal shader through Mesa: every pixel shows the environment cube map along the view
// ray in world space, red, green and blue from units 1, 2 and 3. The ray is made in object
// space from the camera brought there by the vertex state program and turned back into the
// world, so a turned object and camera must still see the face the world ray meets.
#include "shader/glass_shaders.h"
#include "tests/shader_glass/surface_scene.h"

namespace {

using C3 = std::array<float, 3>;

const char* const kFaceSuffixes[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
// Every channel differs between faces, so a lookup of one channel on the wrong face shows.
const C3 kFaceColours[6] = {{0.9f, 0.1f, 0.5f}, {0.1f, 0.7f, 0.3f}, {0.3f, 0.3f, 0.9f},
                            {0.7f, 0.9f, 0.1f}, {0.5f, 0.5f, 0.7f}, {0.2f, 0.8f, 0.6f}};

class CrystalPicture : public SurfaceScene {};

TEST_F(CrystalPicture, ShowsTheEnvironmentAlongTheWorldViewRay) {
  for (int i = 0; i < 6; ++i)
    dir_.Write(std::string("sky_") + kFaceSuffixes[i] + ".tga",
               Tga(8, 8, [i](int, int) { return Bytes(kFaceColours[i]); }));
  V3dMaterial material;
  material.name = "gem|crystal";
  material.present[kMapEnv] = true;
  material.maps[kMapEnv].path = dir_.File("sky_LF.tga");
  material.maps[kMapEnv].cube = true;
  struct Case {
    const char* what;
    float turn;      // of camera and plane about y
    Vec3 camera;     // at distance 2 from the plane, facing it
    int face;        // the cube face the view rays meet
  } cases[] = {
      {"looking down -z", 0, {0, 0, 2}, 5},
      {"turned to look down -x", float(M_PI / 2), {2, 0, 0}, 1},
      {"turned to look down +x", float(-M_PI / 2), {-2, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    V3dDocument doc = Planes({material}, {{0}}, {0, 0, 0});
    doc.cameras[0].keys[0].pose = RotationY(c.turn, c.camera);
    doc.objects[0].keys[0].transform = RotationY(c.turn, {0, 0, 0});
    std::string log = Show(doc);
    ASSERT_NE(log.find("gef3 kewl crystal.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
    const SceneObject& object = scene_->objects[0];
    ASSERT_EQ(object.shader->kind, kShaderCrystal);
    ASSERT_EQ(object.passCount, 1);
    EXPECT_EQ(object.passKeys[0] >> 28, 0x2u);
    // Off-centre rays still meet the same face: the plane spans at most 0.7 of the distance.
    for (auto [px, py] : {std::pair{16, 16}, {9, 20}, {23, 12}}) {
      std::array<float, 4> got = PixelAt(px, py);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], kFaceColours[c.face][k], 3 / 255.0f) << c.what << " at " << px << ", " << py << " channel " << k;
    }
    EXPECT_FALSE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    scene_.reset();
  }
}

}  // namespace
