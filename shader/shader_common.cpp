/*
 * Helpers shared by the material shaders: the key that orders passes in the draw queue, and the
 * transfer of scene lights and material colours into GL. ApplyLights feeds GL's own lights, while
 * CollectLights only records pointers on the object.
 */
#include <algorithm>

#include "platform/gl/gl.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/shader.h"
#include "texture/texture.h"

uint32_t MakeSortKey(uint32_t group, int32_t pass, const Texture* t0, const Texture* t1,
                     const Texture* t2, const Texture* t3, int32_t kind) {
  auto id = [](const Texture* t) { return t ? uint32_t(t->id) : 0u; };
  // Equal ids cancel out and different sets can give the same value, so equal keys do not prove
  // equal textures.
  uint32_t x = id(t0) ^ id(t1) ^ id(t2) ^ id(t3);
  // With ids 5 and 3 (x = 6), pass 1, group 0xE0000000 and kind 2 the key is 0xE0100062. The kind
  // must fit in the low four bits.
  return ((x | uint32_t(pass) << 16) << 4) | group | uint32_t(kind);
}

void ApplyLights(SceneObject& object) {
  Scene& scene = *object.scene;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL transforms a light's position by the modelview matrix current at the call, so the view
  // matrix alone must be loaded here. The pop brings back the object's matrix.
  glLoadMatrixf(scene.viewMatrix);
  for (int32_t i = 0; i < scene.lightCount && i < 8; ++i) {
    Light& light = scene.lights[i];
    if (!light.track) continue;
    light.colour[3] = 1;
    // A w of 1 makes the light positional; with 0 it would be directional and the attenuation
    // would have no effect.
    light.position[3] = 1;
    GLenum name = GL_LIGHT0 + GLenum(i);
    glLightfv(name, GL_DIFFUSE, light.colour);
    glLightfv(name, GL_POSITION, light.position);
    glLightfv(name, GL_SPECULAR, light.colour);
    // With GL's default constant term of 1, a range of 10 gives 0.01, which halves the light at
    // distance 10. Range 0 means no falloff and avoids the division.
    glLightf(name, GL_QUADRATIC_ATTENUATION, light.range != 0 ? 1.0f / (light.range * light.range) : 0.0f);
    glEnable(name);
  }
  glPopMatrix();
}

void CollectLights(SceneObject& object) {
  const Scene& scene = *object.scene;
  // Starting from zero lets repeated calls replace the list. The pointers lead into the scene's
  // own lights and hold only while those stay in place.
  object.lightCount = 0;
  for (int32_t i = 0; i < scene.lightCount && object.lightCount < 4; ++i)
    object.lights[object.lightCount++] = &scene.lights[i];
}

void ApplyMaterial(const Material& material) {
  const float white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular);
  // GL refuses exponents outside 0 ... 128 with an error that would stay pending until some
  // later check (a vertex program load) mistook it for its own.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.glossiness * 100.0f, 0.0f, 128.0f));
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emission);
}
