// Which materials the bump shaders get, with the console line of the choice. No scene and no
// renderer: the shaders then make their shared resources at their first set-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gl/gl_capabilities.h"
#include "scene/material.h"
#include "scene/scene_object.h"
#include "shader/scene_shaders.h"
#include "shader/shader.h"
#include "tests/composition/composition_fixture.h"

namespace {

TEST(BumpChoice, BumpMapWithOrWithoutDetailOnAGeForce3ClassCard) {
  struct Case {
    const char* name;
    uint32_t mapMask;
    int32_t units;
    const char* line;
    int32_t kind;
  };
  const Case cases[] = {
      {"bumpy", MapBit(kMapBase) | MapBit(kMapBump), 4, "gf3 bump mapped.\n", kShaderBump},
      {"bump only", MapBit(kMapBump), 4, "gf3 bump mapped.\n", kShaderBump},
      {"masked", MapBit(kMapBase) | MapBit(kMapBump) | MapBit(kMapSpecularity), 4, "gf3 bump mapped.\n", kShaderBump},
      {"dbm", MapBit(kMapBase) | MapBit(kMapDetail) | MapBit(kMapBump), 4, "gf3 dbm (no specular).\n", kShaderBump2},
      {"dbm env", MapBit(kMapBase) | MapBit(kMapDetail) | MapBit(kMapEnv) | MapBit(kMapBump), 4, "gf3 dbm (no specular).\n", kShaderBump2},
      // An unknown word falls through to the maps; a known one wins over them.
      {"rock@granite", MapBit(kMapBase) | MapBit(kMapBump), 4, "gf3 bump mapped.\n", kShaderBump},
      {"rock@glass", MapBit(kMapBase) | MapBit(kMapBump), 4, "gef3 glass.\n", kShaderGlass},
      {"two units", MapBit(kMapBase) | MapBit(kMapBump), 2, "no matching shader. wire.\n", kShaderWire},
  };
  SceneShaders shared;
  for (const Case& c : cases) {
    const GlCapabilities capabilities{8, c.units};
    Material material;
    std::snprintf(material.name, sizeof material.name, "%s", c.name);
    material.mapMask = c.mapMask;
    for (int i = 0; i < kMapCount; ++i) material.mapPresent[i] = (c.mapMask >> i) & 1;
    SceneObject object;
    object.name = "rock";
    object.material = &material;
    std::string log = Printed([&] { ChooseShader(object, capabilities, shared); });
    EXPECT_EQ(log, std::string("Shader to object: rock/") + c.name + ": " + c.line) << c.name;
    ASSERT_NE(object.shader, nullptr) << c.name;
    EXPECT_EQ(object.shader->kind, c.kind) << c.name;
    if (c.kind == kShaderBump || c.kind == kShaderBump2) {
      EXPECT_EQ(object.shader->FloatsPerVertex(), 16);
    }
    delete object.shader;
    object.shader = nullptr;
  }
}

}  // namespace
