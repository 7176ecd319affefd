/*
 * Draws glass in pairs of blended passes that test depth but never write it. Setup sets what the
 * passes share and hands the units, colour and blend function to SetUpBody on even passes and to
 * SetUpReflection on odd ones. Passes can follow each other with state still in place, so each
 * helper also switches off the units it does not use. Restore clears everything that either helper
 * may have left on.
 */
#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/fixed_function_shaders.h"
#include "shader/glass_shaders.h"
#include "shader/vertex_layouts.h"
#include "texture/texture.h"

namespace {

// Eight floats: position at byte 0, normal at 12, texture coordinates at 24, as FillStandardLayout
// writes them.
constexpr int32_t kStride = 32;

// Both targets go off because an enabled cube map takes precedence over a 2D texture on the same
// unit. The given unit stays active, so the caller must select its own before its next texture
// call.
void DisableUnitTargets(GLenum unit) {
  glActiveTextureARB(unit);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
}

// Each unit has its own texture matrix and this loads the active unit's, so the right unit must be
// active before the call.
void LoadTextureMatrix(const float* matrix) {
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(matrix);
  glMatrixMode(GL_MODELVIEW);
}

void PointTexCoords(GLenum unit, uint8_t* vertices) {
  glClientActiveTextureARB(unit);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 24);
}

// The body: the base texture (or the diffuse colour) blended over what lies behind by its
// alpha, which is the opacity map's when there is one, else the material's opacity.
void SetUpBody(const Material& m, uint8_t* vertices) {
  DisableUnitTargets(GL_TEXTURE3_ARB);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  if (m.slotTexture[0]) {
    m.slotTexture[0]->Bind(0);
    LoadTextureMatrix(m.slotMatrix[0]);
    PointTexCoords(GL_TEXTURE0_ARB, vertices);
    glColor4f(1, 1, 1, m.mapPresent[kMapOpacity] ? 1.0f : m.opacity);
  } else {
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glColor4f(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.opacity);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The reflection: glassLevel grey, times the environment map and the specularity map where
// they exist, added on top of the body.
void SetUpReflection(const Material& m, Scene& scene, uint8_t* vertices) {
  // Another glass object's environment may still be on unit 3 from its own reflection pass.
  if (m.slotTexture[3]) SetUpEnvironmentUnit(3, m.slotTexture[3], scene, nullptr);
  else DisableUnitTargets(GL_TEXTURE3_ARB);
  // Unit 1 scales the reflection only when the material has both a specularity and an opacity map
  // and slot 1 is filled. In all other cases the unit and its coordinate array are switched off.
  if (m.mapPresent[kMapSpecularity] && m.mapPresent[kMapOpacity] && m.slotTexture[1]) {
    m.slotTexture[1]->Bind(1);
    LoadTextureMatrix(m.slotMatrix[1]);
    PointTexCoords(GL_TEXTURE1_ARB, vertices);
  } else {
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
  }
  float g = m.glassLevel;
  glColor4f(g, g, g, 1);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
  // Lighting is off in these passes, so the normals can matter only to generated texture
  // coordinates.
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, kStride, vertices + 12);
  // The source is added whole, without regard to alpha: with a glass level of 0.25 and no maps,
  // each channel gains 0.25, and the framebuffer clamps the sum at 1.
  glBlendFunc(GL_ONE, GL_ONE);
}

}  // namespace

void GlassShader::MakePassKeys(SceneObject& object, float, Scene&) {
  const Material& m = *object.material;
  const Texture* const* t = m.slotTexture;
  object.passCount = m.twoSided ? 4 : 2;
  // The pass number lies above the low 16 bits of the texture ids, so while ids stay below 65536
  // every glass object draws its pass 0 before any draws its pass 1.
  for (int32_t pass = 0; pass < object.passCount; ++pass)
    object.passKeys[pass] = MakeSortKey(0xE0000000, pass, t[0], t[1], t[2], t[3], kind);
}

void GlassShader::Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  const Material& m = *object.material;
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  glEnable(GL_CULL_FACE);
  // Pass 2 of a two-sided material, for example, culls the front faces and, being even, draws the
  // body of the back faces.
  glCullFace(m.twoSided && pass > 1 ? GL_FRONT : GL_BACK);
  if (pass % 2 == 0) SetUpBody(m, vertices);
  else SetUpReflection(m, scene, vertices);
  glEnable(GL_BLEND);
  // SetUpReflection leaves client unit 1 selected, so unit 0 is selected again here.
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
}

void GlassShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillStandardLayout(source, destination);
}

void GlassShader::Restore() {
  // Coordinate generation goes off here because SetUpBody switches off only the targets of unit 3.
  // Disabling what is already off has no effect, so it need not be known which pass ran last.
  glActiveTextureARB(GL_TEXTURE3_ARB);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  // The layers drawn after the scene expect identity texture matrices.
  for (GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
    // Unit 0 comes last in this loop and the next, so it is left as the active unit on both the
    // server and the client side.
    glActiveTextureARB(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
  }
  glMatrixMode(GL_MODELVIEW);
  for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
    glClientActiveTextureARB(unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // The back-face passes of a two-sided material leave front faces culled.
  glCullFace(GL_BACK);
}
