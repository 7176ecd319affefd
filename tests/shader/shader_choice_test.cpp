// Which shader a material gets, the sort keys, and the vertex program loader's messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/gl/gl.h"
#include "platform/gl/gl_capabilities.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/fixed_function_shaders.h"
#include "shader/scene_shaders.h"
#include "shader/shader.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture.h"

namespace {

// Checks shader selection, sort-key packing and vertex program loading, mostly through what is
// printed. The selection tests hand ChooseShader a hand-built object and compare the console line
// and the kind of the shader left in the object, which the test then deletes. The sort-key test
// compares packed integers and needs no GL. The remaining tests share a fixture that makes a small
// GL context, because they load programs or read back GL state.
struct Choice {
  const char* name;
  uint32_t mapMask;
  int32_t combiners, units;
  const char* line;
  int32_t kind;
};

TEST(ChooseShader, ByWordAfterTheLastMarkerThenByMapsThenByCard) {
  // Several rows pin the parsing of the name: '@' and '|' both mark a word, the last marker wins
  // ("a@water@fur" is fur), and a longer word matches by its start ("waterfall" is water). A
  // marker at the very beginning does not count, so "@glass" is chosen by its maps.
  const Choice cases[] = {
      {"box@glass2", MapBit(kMapBase), 8, 4, "gef3 glass.\n", kShaderGlass},
      {"box|glass", 0, 8, 4, "gef3 glass.\n", kShaderGlass},
      {"@glass", MapBit(kMapBase), 8, 4, "gl1 single texture.\n", kShaderGL1Texture},
      {"a@water@fur", 0, 8, 4, "gef3 fur.\n", kShaderFur},
      {"w@waterfall", 0, 8, 4, "gef3 ppfcemdot3 water.\n", kShaderWater},
      {"c@crystal", 0, 8, 4, "gef3 kewl crystal.\n", kShaderCrystal},
      {"t@tonal", 0, 8, 4, "gef3 tonal.\n", kShaderTonal},
      {"x@crystal", MapBit(kMapBase) | MapBit(kMapBump), 8, 2, "no matching shader. wire.\n", kShaderWire},
      {"x@unknown", 0, 8, 4, "gf3 std. multi.\n", kShaderMultiBase},
      {"env", MapBit(kMapBase) | MapBit(kMapEnv), 8, 4, "arb envmapped.\n", kShaderARBEnv},
      {"see-through", MapBit(kMapBase) | MapBit(kMapOpacity), 8, 4, "gl1 opacity mapped.\n", kShaderGL1Opacity},
      {"dbm", MapBit(kMapBase) | MapBit(kMapDetail) | MapBit(kMapBump), 8, 4, "gf3 dbm (no specular).\n", kShaderBump2},
      {"bumpy", MapBit(kMapBase) | MapBit(kMapBump), 8, 4, "gf3 bump mapped.\n", kShaderBump},
      {"old card", MapBit(kMapBase) | MapBit(kMapDetail), 2, 2, "no matching shader. wire.\n", kShaderWire},
      {"old card single", MapBit(kMapBase), 0, 1, "gl1 single texture.\n", kShaderGL1Texture},
  };
  SceneShaders shared;
  for (const Choice& c : cases) {
    const GlCapabilities capabilities{c.combiners, c.units};
    Material material;
    std::snprintf(material.name, sizeof material.name, "%s", c.name);
    material.mapMask = c.mapMask;
    // The mask and the per-slot flags describe the same maps and must agree; a mask of 3 sets
    // slots 0 and 1 only.
    for (int i = 0; i < kMapCount; ++i) material.mapPresent[i] = (c.mapMask >> i) & 1;
    SceneObject object;
    object.name = "obj";
    object.material = &material;
    std::string log = Printed([&] { ChooseShader(object, capabilities, shared); });
    std::string head = std::string("Shader to object: obj/") + c.name + ": ";
    // Only the beginning of the log is compared, so output after the choice line does not fail the
    // case.
    EXPECT_EQ(log.substr(0, head.size() + std::strlen(c.line)), head + c.line) << c.name;
    ASSERT_NE(object.shader, nullptr);
    EXPECT_EQ(object.shader->kind, c.kind) << c.name;
    delete object.shader;
    // Cleared so that the object does not hold a deleted shader when it is destroyed at the end of
    // the turn.
    object.shader = nullptr;
  }
}

TEST(ChooseShader, WithoutMaterialWire) {
  SceneObject object;
  object.name = "bare";
  SceneShaders shared;
  // With no material the name after the slash is empty, hence "bare/:".
  EXPECT_EQ(Printed([&] { ChooseShader(object, GlCapabilities{}, shared); }), "Shader to object: bare/: no material. wire.\n");
  EXPECT_EQ(object.shader->kind, kShaderWire);
  delete object.shader;
  object.shader = nullptr;
}

TEST(MakeSortKey, GroupOnTopThenPassThenTexturesThenKind) {
  Texture a, b;
  a.id = 3;
  b.id = 5;
  // Reading the expected value: group 0x10000000, pass 1 at bit 20, then 0x60, which equals (3 ^
  // 5) << 4 for the two texture ids, and kind 2 in the lowest four bits.
  EXPECT_EQ(MakeSortKey(0x10000000, 1, &a, &b, nullptr, nullptr, 2), 0x10100062u);
  EXPECT_EQ(MakeSortKey(0xE0000000, 0, nullptr, nullptr, nullptr, nullptr, 11), 0xE000000Bu);
  // A second pass sorts after every first pass of the group, whatever the textures.
  Texture big;
  // By the layout above this id fills bits 4 to 15, giving 0x1000FFFD, still below the 0x10100000
  // of the second pass.
  big.id = 0xFFF;
  EXPECT_LT(MakeSortKey(0x10000000, 0, &big, nullptr, nullptr, nullptr, 13),
            MakeSortKey(0x10000000, 1, nullptr, nullptr, nullptr, nullptr, 0));
}

class VertexProgramLoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
  }
  TestGlContext gl_{16, 16};
};

TEST_F(VertexProgramLoad, GoodProgramReportsItsName) {
  // Starts at 0 so that a nonzero value afterwards shows the loader stored a name.
  uint32_t name = 0;
  std::string log = Printed([&] {
    LoadVertexProgram("!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND", &name, false);
  });
  EXPECT_NE(name, 0u);
  EXPECT_EQ(log, "vp...ok. (id=" + std::to_string(name) + ").\n");
}

TEST_F(VertexProgramLoad, SyntaxErrorShowsTheTextFromItsPositionAndStops) {
  std::string text = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nBOGUS R0, R1;\n";
  for (int i = 0; i < 20; ++i) text += "MOV o[COL0], v[COL0];\n";
  text += "END";
  // The loader ends the process with code 1, so it runs in a child process. BOGUS starts 30
  // characters into the text, but the pattern accepts any position and leaves the text after that
  // statement unchecked.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the messages go to standard output; the death test reads standard error
        uint32_t name = 0;
        LoadVertexProgram(text.c_str(), &name, false);
      },
      testing::ExitedWithCode(1), "vp\\.\\.\\.gl error!\nError at \\(char [0-9]+ of [0-9]+\\): BOGUS R0, R1;");
}

}  // namespace

namespace {

TEST_F(VertexProgramLoad, WireShaderLeavesFillModeAndNoVertexArray) {
  WireShader wire(nullptr);
  SceneObject object;
  // Nothing is drawn here, so zeros will do as vertex data.
  float vertices[16] = {};
  Scene scene(nullptr);
  wire.Setup(0, object, scene, reinterpret_cast<uint8_t*>(vertices));
  // GL returns two values for this query, the front and the back mode, so the array needs room for
  // both.
  GLint modes[2];
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  wire.Restore();
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

}  // namespace
