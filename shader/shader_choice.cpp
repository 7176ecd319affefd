/*
 * Picks the shader of one object. Without a material it is the wire shader; on capable hardware a
 * known word in the material's name decides; otherwise the set of maps does. The object holds the
 * result as a plain pointer, and ChooseShader deletes the previous one before building the next.
 * Shaders that share programs, textures or the water are given the renderer's SceneShaders.
 */
#include <cstdio>
#include <cstring>

#include "platform/gl/gl_capabilities.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/bump_shaders.h"
#include "shader/fixed_function_shaders.h"
#include "shader/glass_shaders.h"
#include "shader/scene_shaders.h"
#include "shader/stylised_shaders.h"

namespace {

// Four units are needed because MultiBaseShader, for one, uses texture units 0 to 3.
bool GeForce3Class(const GlCapabilities& c) { return c.maxGeneralCombiners >= 4 && c.textureUnits >= 4; }

// The text after the last '@' or '|', when that marker is not the name's first character.
const char* ShaderWord(const char* name) {
  // Later markers overwrite earlier ones: "wall@old|glass" gives "glass". "@glass" gives null, and
  // "wall@" gives an empty text, which matches no word.
  const char* marker = nullptr;
  for (const char* p = name; *p; ++p)
    if (*p == '@' || *p == '|') marker = p;
  return marker && marker != name ? marker + 1 : nullptr;
}

bool StartsWith(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

Shader* ByWord(const char* word, SceneObject& object, SceneShaders& shared) {
  struct Choice {
    const char* word;
    const char* line;
    int32_t kind;
  };
  static const Choice choices[] = {{"crystal", "gef3 kewl crystal.\n", kShaderCrystal},
                                   {"fur", "gef3 fur.\n", kShaderFur},
                                   {"water", "gef3 ppfcemdot3 water.\n", kShaderWater},
                                   {"tonal", "gef3 tonal.\n", kShaderTonal},
                                   {"glass", "gef3 glass.\n", kShaderGlass}};
  for (const Choice& c : choices) {
    // Only the beginning has to match, in the same letter case, so "glass01" also picks glass. No
    // word in the table begins another, so their order does not matter.
    if (!StartsWith(word, c.word)) continue;
    printf("%s", c.line);
    SceneRenderer* r = object.renderer;
    switch (c.kind) {
      case kShaderCrystal:
        return new CrystalShader(r, shared);
      case kShaderFur:
        return new FurShader(r, shared);
      case kShaderWater:
        return new WaterShader(r, shared);
      case kShaderTonal:
        return new TonalShader(r, shared);
      default:
        return new GlassShader(r);
    }
  }
  return nullptr;
}

Shader* ByMaps(SceneObject& object, const GlCapabilities& capabilities, SceneShaders& shared) {
  const Material& m = *object.material;
  SceneRenderer* r = object.renderer;
  // The whole mask must match, so base plus detail fits none of these cases. They come before the
  // hardware test because they do not need the larger capabilities.
  switch (m.mapMask) {
    case MapBit(kMapBase):
      printf("gl1 single texture.\n");
      return new GL1TextureShader(r);
    case MapBit(kMapBase) | MapBit(kMapEnv):
      printf("arb envmapped.\n");
      return new ARBEnvShader(r);
    case MapBit(kMapBase) | MapBit(kMapOpacity):
      printf("gl1 opacity mapped.\n");
      return new GL1OpacityShader(r);
    default:
      break;
  }
  // Every other combination, including no maps at all, needs the combiner shaders or falls back to
  // wire.
  if (!GeForce3Class(capabilities)) {
    printf("no matching shader. wire.\n");
    return new WireShader(r);
  }
  if (!m.mapPresent[kMapBump]) {
    printf("gf3 std. multi.\n");
    return new MultiBaseShader(r);
  }
  // Reached only with a bump map present; a detail map beside it selects the variant without
  // specular.
  if (m.mapPresent[kMapDetail]) {
    printf("gf3 dbm (no specular).\n");
    return new Bump2Shader(r, shared);
  }
  printf("gf3 bump mapped.\n");
  return new BumpShader(r, shared);
}

}  // namespace

void ChooseShader(SceneObject& object, const GlCapabilities& capabilities, SceneShaders& shared) {
  // The line is left open here, and the branch that picks the shader finishes it.
  printf("Shader to object: %s/%s: ", object.name ? object.name : (object.track ? object.track->name : ""),
         object.material ? object.material->name : "");
  // Cleared at once, so the object does not point to a deleted shader while the next one is being
  // built.
  delete object.shader;
  object.shader = nullptr;
  if (!object.material) {
    printf("no material. wire.\n");
    object.shader = new WireShader(object.renderer);
    return;
  }
  const char* word = GeForce3Class(capabilities) ? ShaderWord(object.material->name) : nullptr;
  Shader* shader = word ? ByWord(word, object, shared) : nullptr;
  // An unknown word falls through to the maps, and ByMaps always returns a shader, so the object
  // never ends up without one.
  object.shader = shader ? shader : ByMaps(object, capabilities, shared);
}
