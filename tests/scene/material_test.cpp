// Materials loaded through a real texture manager (offscreen GL): which map lands in which
// slot for every combination of maps, the warnings, and the manager's options left as found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/gl/gl.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/gl_context.h"
#include "tests/texture/image_fixtures.h"
#include "texture/texture_manager.h"
#include "tools/v3dc/v3d_document.h"
#include "vfs/file_system.h"

using testing::HasSubstr;

namespace {

// Channels mark the maps: map i uses channel 10 + i, so a slot's channel names its map.
constexpr int32_t kMarker = 10;

// Members are built in the order they are declared and destroyed in reverse, so the GL context
// exists before the texture manager and outlives it. A scene is built on renderer and must be gone
// before the fixture is; the tests keep it in a local LoadedScene for that.
class MaterialLoad : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so the tests can count on a working context.
    if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
    files.Init(nullptr, 0);
    manager.fileSystem = &files;
    renderer.textureManager = &manager;
    for (int i = 0; i < 7; ++i) {
      std::vector<uint8_t> rgb;
      // Red tells the maps apart and green climbs from 0 to 240 over the 16 pixels. With three
      // channels no map brings an alpha of its own, so a 32-bit texture later on means that
      // another map was merged into it.
      for (int t = 0; t < 16; ++t) rgb.insert(rgb.end(), {uint8_t(30 * i), uint8_t(t * 16), 200});
      paths[i] = dir.FilePath("map" + std::to_string(i) + ".png");
      WritePng(paths[i], 4, 4, 3, rgb);
    }
  }

  // One index picks the file, the channel and the present flag, so a map can be recognised by its
  // channel after loading.
  V3dMaterial WithMaps(std::initializer_list<int> maps) {
    V3dMaterial m;
    m.name = "mat";
    m.displayName = "shown name";
    for (int i : maps) {
      m.present[i] = true;
      m.maps[i].path = paths[i];
      m.maps[i].channel = uint32_t(kMarker + i);
    }
    return m;
  }

  // The returned scene outlives both bytes and file, so nothing in it may refer to them. Its
  // textures stay counted in the manager until the LoadedScene is destroyed.
  LoadedScene Load(const V3dMaterial& material) {
    V3dDocument doc;
    doc.materials.push_back(material);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteV3d(doc, {}, bytes, error)) << error;
    LoadedScene s;
    s.scene = std::make_unique<Scene>(&renderer);
    MemoryFile file(bytes);
    testing::internal::CaptureStdout();
    s.ok = s.scene->Load(&file);
    s.output = testing::internal::GetCapturedStdout();
    return s;
  }

  TestGlContext context{64, 64};
  TempDir dir;
  FileSystem files;
  TextureManager manager;
  SceneRenderer renderer;
  std::string paths[7];
};

}  // namespace

TEST_F(MaterialLoad, SlotsForEveryMapCombination) {
  enum {
    B = kMapBase, D = kMapDetail, E = kMapEnv, U = kMapBump, L = kMapLight, S = kMapSpecularity, O = kMapOpacity,
    none = -1
  };
  struct Case {
    const char* what;
    std::initializer_list<int> maps;
    // The map expected in each slot; none stands for channel -1 and a null texture.
    int slots[4];
    int alpha;  // the map that went into slot 0's alpha
    const char* warning;
  } cases[] = {
      {"base", {B}, {B, none, none, none}, none, nullptr},
      {"base opacity", {B, O}, {B, none, none, none}, O, nullptr},
      {"base specularity", {B, S}, {B, none, none, none}, S, nullptr},
      {"base specularity opacity", {B, S, O}, {B, S, none, none}, O,
       "Warning: can not put specularity map into base alpha. Opacity defined.\n"},
      {"base detail light", {B, D, L}, {B, D, L, none}, none, nullptr},
      {"env alone", {E}, {none, none, none, E}, none, nullptr},
      {"base env", {B, E}, {B, none, none, E}, none, nullptr},
      {"bump env", {B, U, E}, {B, E, none, U}, none, nullptr},
      {"bump env detail", {B, D, U, E}, {B, D, none, U}, none,
       "Warning: Material has a env, bump and detail map. Ignoring envmap."},
      {"env replaces specularity", {B, S, O, U, E}, {B, E, none, U}, O,
       "Warning: can not put specularity map into base alpha. Opacity defined.\n"},
      {"no base", {D, U}, {none, D, none, U}, none, nullptr},
  };
  for (const Case& c : cases) {
    // Every row starts from the same options, and the checks after the load expect to find them
    // unchanged.
    manager.alphaFromLuminance = false;
    manager.s3tc = true;
    {
      // The scene must be destroyed before the count of 0 is checked, hence the inner block.
      LoadedScene s = Load(WithMaps(c.maps));
      ASSERT_TRUE(s.ok) << c.what << s.output;
      const Material& m = s.scene->materials[0];
      uint32_t mask = 0;
      // The mask holds the maps the material came with, not those that got a slot: the row with
      // base, detail, bump and env expects all four bits although env is dropped.
      for (int i : c.maps) mask |= MapBit(MapIndex(i));
      EXPECT_EQ(m.mapMask, mask) << c.what;
      for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(m.slotChannel[slot], c.slots[slot] == none ? -1 : kMarker + c.slots[slot]) << c.what << slot;
        EXPECT_EQ(m.slotTexture[slot] != nullptr, c.slots[slot] != none) << c.what << slot;
      }
      if (m.slotTexture[0]) {
        // 24 bits is the RGB of the PNG as written; 32 means that opacity or specularity went into
        // the alpha. Rows without a base leave slot 0 null and have nothing to measure.
        EXPECT_EQ(m.slotTexture[0]->bitsPerPixel, c.alpha == none ? 24 : 32) << c.what;
      }
      if (c.warning) {
        EXPECT_THAT(s.output, HasSubstr(c.warning)) << c.what;
      }
      // The specularity warning must also be absent where it is not expected, and that includes
      // the row whose warning is about the ignored envmap.
      EXPECT_EQ(s.output.find("Warning: can not") != std::string::npos,
                c.warning && std::string(c.warning).find("can not") != std::string::npos) << c.what;
      // Every reference the material holds is one of its slots: nothing is left over.
      int32_t held = 0;
      // With base and opacity one slot is filled, so the count must be 1: the opacity image may
      // not stay behind as a second texture.
      for (Texture* t : m.slotTexture) held += t != nullptr;
      EXPECT_EQ(manager.Count(), held) << c.what;
      EXPECT_FALSE(manager.alphaFromLuminance) << c.what;
      EXPECT_FALSE(manager.normalMapMode) << c.what;
      EXPECT_TRUE(manager.s3tc) << c.what;
    }
    EXPECT_EQ(manager.Count(), 0) << c.what << ": destroying the scene gives every texture back";
  }
}

TEST_F(MaterialLoad, ReportAndNumbers) {
  V3dMaterial material = WithMaps({0});
  material.diffuse = {0.5f, 0.25f, 1}, material.ambient = {0.1f, 0.2f, 0.3f}, material.specular = {1, 0.5f, 0};
  material.specularLevel = 2, material.glossiness = 0.4f, material.opacity = 0.75f;
  material.selfIllumination = 0.3f, material.glassLevel = 0.6f, material.twoSided = true;
  material.maps[0].transform = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The opposite of what the slot test sets, so a load that simply left the option at false would
  // fail here.
  manager.alphaFromLuminance = true;
  LoadedScene s = Load(material);
  ASSERT_TRUE(s.ok);
  // The report uses the display name and has one place for each of the seven maps, with a star
  // where the map is present.
  EXPECT_THAT(s.output, HasSubstr("  Material:shown name\n  Maps: *...... (1 total)\n"));
  const Material& m = s.scene->materials[0];
  EXPECT_STREQ(m.name, "mat");
  // Opacity 0.75 becomes the alpha of diffuse and ambient. Specular is colour times level, 1 * 2 =
  // 2 and 0.5 * 2 = 1, and is not cut at 1. Self-illumination fills the three emission colours.
  const float diffuse[4] = {0.5f, 0.25f, 1, 0.75f}, ambient[4] = {0.1f, 0.2f, 0.3f, 0.75f},
              specular[4] = {2, 1, 0, 1}, emission[4] = {0.3f, 0.3f, 0.3f, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.diffuse[i], diffuse[i]);
    EXPECT_FLOAT_EQ(m.ambient[i], ambient[i]);
    EXPECT_FLOAT_EQ(m.specular[i], specular[i]);
    EXPECT_FLOAT_EQ(m.emission[i], emission[i]);
  }
  EXPECT_FLOAT_EQ(m.glassLevel, 0.6f);
  EXPECT_TRUE(m.twoSided);
  // Each three numbers of the transform get a fourth, 0 for the first three groups and 1 for the
  // last. In GL's column order 10, 11, 12 is then the translation.
  const float matrix[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.slotMatrix[0][i], matrix[i]) << i;
  EXPECT_TRUE(manager.alphaFromLuminance);
}

TEST_F(MaterialLoad, EveryUnequalNumberOfASharedMapIsReported) {
  V3dMaterial material = WithMaps({0, 6});
  material.maps[6].transform = material.maps[0].transform;
  // The transform was copied from map 0 first, so just these three numbers differ, and three
  // warnings are due rather than one for the pair.
  material.maps[6].transform[0] = 2, material.maps[6].transform[4] = 3, material.maps[6].transform[11] = 1;
  LoadedScene s = Load(material);
  ASSERT_TRUE(s.ok);
  size_t count = 0;
  // Stepping one character past each hit keeps find from returning the same one again.
  for (size_t at = 0; (at = s.output.find("Warning: matrices on shared map not equal. (map 0)\n", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 3u);
}

TEST_F(MaterialLoad, ShortRecordIsRefused) {
  V3dDocument doc;
  doc.materials.push_back(WithMaps({0, 1}));
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteV3d(doc, {}, bytes, error));
  // The record loses its last byte and its size field goes down with it, so the file still fits
  // together and the refusal must come from the check of the size against the kind: 843 against
  // 844.
  bytes.resize(bytes.size() - 1);
  uint32_t size;
  // The size lies at byte 386, which is not a multiple of 4, so it is copied out and back with
  // memcpy instead of being read through a pointer.
  size_t sizeAt = 318 + 68;
  std::memcpy(&size, bytes.data() + sizeAt, 4);
  size -= 1;
  std::memcpy(bytes.data() + sizeAt, &size, 4);
  LoadedScene s = LoadBytes(bytes);
  EXPECT_FALSE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("Error: track 'mat' key 0: payload of 843 bytes, its kind 1 needs 844.\n"));
}

TEST_F(MaterialLoad, EnvironmentCubeMapIsLoadedAndGivenBack) {
  for (const char* face : {"LF", "RT", "UP", "DN", "FR", "BK"}) {
    std::vector<uint8_t> rgb(8 * 8 * 3, 90);
    WritePng(dir.FilePath(std::string("sky_") + face + ".png"), 8, 8, 3, rgb);
  }
  V3dDocument doc;
  // The document names just one face; the loader has to find the other five beside it.
  doc.environmentMap = dir.FilePath("sky_LF.png");
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteV3d(doc, {}, bytes, error)) << error;
  {
    LoadedScene s;
    s.scene = std::make_unique<Scene>(&renderer);
    MemoryFile file(bytes);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(s.scene->Load(&file));
    s.output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(s.output, HasSubstr("Cube envmap loaded. \n"));
    EXPECT_THAT(s.output, HasSubstr("Scene environment map is: " + doc.environmentMap + " \n"));
    EXPECT_TRUE(s.scene->hasEnvironmentMap);
    ASSERT_NE(s.scene->environmentMap, nullptr);
    EXPECT_EQ(s.scene->environmentMap->kind, TEXTYPE_CUBE);
    // Six images make one cube texture, and with no materials in the document nothing else is
    // counted.
    EXPECT_EQ(manager.Count(), 1);
  }
  EXPECT_EQ(manager.Count(), 0);
}
