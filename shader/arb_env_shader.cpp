/*
 * Draws an object in one pass with fixed-function lighting: the lit base map on unit 0, and an
 * environment map added on unit 1 through generated coordinates. Setup leaves texture generation,
 * the add mode and two texture matrices changed, and Restore puts them back before another kind of
 * shader draws. SetUpEnvironmentUnit serves both cube maps and sphere maps.
 */
#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/fixed_function_shaders.h"
#include "shader/vertex_layouts.h"
#include "texture/texture.h"

// Everything after Bind acts on the active texture unit, so callers must select their own unit
// again afterwards. A null matrix means identity and matters only for sphere maps.
void SetUpEnvironmentUnit(int32_t unit, Texture* texture, const Scene& scene, const float* matrix) {
  texture->Bind(unit);
  glMatrixMode(GL_TEXTURE);
  if (texture->kind == TEXTYPE_CUBE) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    glEnable(GL_TEXTURE_GEN_R);
    // Reflection vectors are generated in eye space; the texture matrix turns them by the camera's
    // basis before the lookup.
    glLoadMatrixf(scene.cameraBasis);
  } else {
    glEnable(GL_TEXTURE_2D);
    // An enabled cube map takes precedence over a 2D map on the same unit.
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    if (matrix) glLoadMatrixf(matrix);
    else glLoadIdentity();
  }
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void ARBEnvShader::MakePassKeys(SceneObject& object, float, Scene&) {
  const Material& m = *object.material;
  object.passCount = 1;
  object.passKeys[0] = MakeSortKey(0x10000000, 0, m.slotTexture[0], m.slotTexture[3], nullptr, nullptr, kind);
}

void ARBEnvShader::Setup(int32_t, SceneObject& object, Scene& scene, uint8_t* vertices) {
  const Material& material = *object.material;
  ApplyLights(object);
  glEnable(GL_LIGHTING);
  if (material.slotTexture[0]) {
    material.slotTexture[0]->Bind(0);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(material.slotMatrix[0]);
    glMatrixMode(GL_MODELVIEW);
  }
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Vertices are 32 bytes: position at 0, normal at 12, texture coordinates at 24.
  glTexCoordPointer(2, GL_FLOAT, 32, vertices + 24);
  if (material.slotTexture[3]) {
    SetUpEnvironmentUnit(1, material.slotTexture[3], scene, material.slotMatrix[3]);
    // Applies to unit 1, so the reflection is added to the lit base instead of darkening it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  }
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glColor4f(1, 1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 32, vertices);
  glNormalPointer(GL_FLOAT, 32, vertices + 12);
}

void ARBEnvShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillStandardLayout(source, destination);
}

void ARBEnvShader::Restore() {
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glActiveTextureARB(GL_TEXTURE0_ARB);
  // The matrix mode is still GL_TEXTURE, so this resets the matrix of unit 0.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_TEXTURE_2D);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_LIGHTING);
}
