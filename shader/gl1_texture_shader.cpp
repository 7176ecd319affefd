/*
 * Draws a textured object with GL's own lighting in one opaque pass, or, in the opacity variant,
 * in two passes split by alpha. MakePassKeys fixes the number of passes and their place in the
 * draw order, Setup sets the GL state for one pass, and Restore puts back what Setup changed. The
 * opacity variant runs the plain Setup and Restore and adds only its alpha test, blending and
 * depth mask.
 */
#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene_object.h"
#include "shader/fixed_function_shaders.h"
#include "shader/vertex_layouts.h"
#include "texture/texture.h"

void GL1TextureShader::MakePassKeys(SceneObject& object, float, Scene&) {
  object.passCount = 1;
  object.passKeys[0] = MakeSortKey(0x10000000, 0, object.material->slotTexture[0], nullptr, nullptr, nullptr, kind);
}

void GL1TextureShader::Setup(int32_t, SceneObject& object, Scene&, uint8_t* vertices) {
  const Material& material = *object.material;
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  if (material.slotTexture[0]) material.slotTexture[0]->Bind(0);
  glColor4f(1, 1, 1, 1);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // The stride of 32 bytes is eight floats: position at byte 0, normal at 12, texture coordinates
  // at 24. It must agree with what FillStandardLayout writes.
  glVertexPointer(3, GL_FLOAT, 32, vertices);
  glNormalPointer(GL_FLOAT, 32, vertices + 12);
  glTexCoordPointer(2, GL_FLOAT, 32, vertices + 24);
  glEnable(GL_LIGHTING);
  ApplyLights(object);
  ApplyMaterial(material);
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(material.slotMatrix[0]);
  glMatrixMode(GL_MODELVIEW);
}

void GL1TextureShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillStandardLayout(source, destination);
}

void GL1TextureShader::Restore() {
  glActiveTextureARB(GL_TEXTURE0_ARB);
  // The layers drawn after the scene expect the identity on unit 0.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_TEXTURE_2D);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_LIGHTING);
}

void GL1OpacityShader::MakePassKeys(SceneObject& object, float, Scene&) {
  const Texture* base = object.material->slotTexture[0];
  object.passCount = 2;
  // Keys sort ascending, so the solid parts in group 0xD are in the depth buffer before the
  // blended parts in group 0xE are drawn.
  object.passKeys[0] = MakeSortKey(0xD0000000, 0, base, nullptr, nullptr, nullptr, kind);
  object.passKeys[1] = MakeSortKey(0xE0000000, 1, base, nullptr, nullptr, nullptr, kind);
}

void GL1OpacityShader::Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  GL1TextureShader::Setup(pass, object, scene, vertices);
  glEnable(GL_ALPHA_TEST);
  if (pass == 0) {
    // The two tests are exact complements: alpha 0.95 is drawn only in pass 0, alpha 0.5 or
    // exactly 0.9 only in pass 1.
    glAlphaFunc(GL_GREATER, 0.9f);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glAlphaFunc(GL_LEQUAL, 0.9f);
    // Blended fragments are still tested against depth but do not write it, so they cannot hide
    // other blended surfaces drawn later.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

void GL1OpacityShader::Restore() {
  GL1TextureShader::Restore();
  glDisable(GL_BLEND);
  // A depth clear obeys this mask too, so leaving it off would stop a later clear of the depth
  // buffer.
  glDepthMask(GL_TRUE);
  glDisable(GL_ALPHA_TEST);
}
