#include <cmath>

#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/scene_shaders.h"
#include "shader/stylised_shaders.h"
#include "shader/vertex_layouts.h"
#include "texture/texture.h"

namespace {

constexpr int32_t kStride = 32;
constexpr int32_t kShells = 16;
// The last visible shell (pass 8, alpha 0) lies this fraction of the object's half size out.
constexpr float kFurLength = 0.125f;

// c[42] = (0.125 x pass, reach, 0, 1): the shell lies 0.125 x pass x reach out along the normal
// and its alpha falls by 1/8 per pass. Only x, y and z move; w stays the position's.
const char kProgram[] =
    "!!VP1.0\n"
    "MOV R0, v[OPOS];\n"
    "MUL R1.x, c[42].x, c[42].y;\n"
    "MAD R0.xyz, v[NRML], R1.x, R0;\n"
    "DP4 o[HPOS].x, c[0], R0;\n"
    "DP4 o[HPOS].y, c[1], R0;\n"
    "DP4 o[HPOS].z, c[2], R0;\n"
    "DP4 o[HPOS].w, c[3], R0;\n"
    "MOV o[COL0].xyz, c[42].w;\n"
    "ADD o[COL0].w, c[42].w, -c[42].x;\n"
    "MOV o[COL1], c[42].z;\n"
    "DP4 o[TEX0].x, c[8], v[TEX0];\n"
    "DP4 o[TEX0].y, c[9], v[TEX0];\n"
    "DP4 o[TEX0].z, c[10], v[TEX0];\n"
    "DP4 o[TEX0].w, c[11], v[TEX0];\n"
    "DP4 o[TEX1].x, c[12], v[TEX0];\n"
    "DP4 o[TEX1].y, c[13], v[TEX0];\n"
    "DP4 o[TEX1].z, c[14], v[TEX0];\n"
    "DP4 o[TEX1].w, c[15], v[TEX0];\n"
    "END\n";

void BindWithMatrix(Texture* texture, int32_t unit, const float* matrix) {
  texture->Bind(unit);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(matrix);
  glMatrixMode(GL_MODELVIEW);
}

// Half the diagonal of the box around the vertices, in object units.
float HalfSize(const SceneObject& source) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    const float* v = source.vertices + size_t(i) * kWorkingVertexFloats;
    for (int k = 0; k < 3; ++k) {
      if (i == 0 || v[k] < lo[k]) lo[k] = v[k];
      if (i == 0 || v[k] > hi[k]) hi[k] = v[k];
    }
  }
  float d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  return 0.5f * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void DisableUnit(int32_t unit) {
  glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

FurShader::FurShader(SceneRenderer* r, SceneShaders& shared) : Shader(kShaderFur, r), shared_(shared) {}

void FurShader::MakePassKeys(SceneObject& object, float, Scene&) {
  const Texture* const* t = object.material->slotTexture;
  object.passCount = kShells;
  object.passKeys[0] = MakeSortKey(0x10000000, 0, t[0], t[3], nullptr, nullptr, kind);
  for (int32_t pass = 1; pass < kShells; ++pass)
    object.passKeys[pass] = MakeSortKey(0x20000000, pass, t[0], t[3], nullptr, nullptr, kind);
}

void FurShader::Setup(int32_t pass, SceneObject& object, Scene&, uint8_t* vertices) {
  const Material& m = *object.material;
  // Loaded by the first set-up, which the composition runs while loading.
  if (!shared_.furProgram) LoadVertexProgram(kProgram, &shared_.furProgram, false);
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, shared_.furProgram);
  glEnable(GL_VERTEX_PROGRAM_NV);
  glMatrixMode(GL_MATRIX1_NV);
  glLoadMatrixf(object.glMatrix);
  glMatrixMode(GL_MODELVIEW);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW_PROJECTION_NV, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MATRIX1_NV, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE0_ARB, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_TEXTURE1_ARB, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 36, GL_MATRIX1_NV, GL_INVERSE_NV);
  // A fixed 2 units per shell would be a fine down on a large object and a cloud many times the
  // size of a small one: the reach follows the object's size, measured once per set of vertices.
  const SceneObject& source = object.master ? *object.master : object;
  if (source.vertices != measuredVertices_ || source.vertexCount != measuredCount_) {
    measuredVertices_ = source.vertices;
    measuredCount_ = source.vertexCount;
    reach_ = kFurLength * HalfSize(source);
  }
  glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 42, 0.125f * float(pass), reach_, 0, 1);

  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glNormalPointer(GL_FLOAT, kStride, vertices + 12);
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 24);

  glDisable(GL_REGISTER_COMBINERS_NV);
  if (m.mapPresent[kMapBase] && m.slotTexture[0]) BindWithMatrix(m.slotTexture[0], 0, m.slotMatrix[0]);
  else DisableUnit(0);
  // Consecutive fur entries are not separated by restore: a surface pass after a shell must
  // not keep the shell's texture on unit 1.
  if (pass > 0 && m.slotTexture[3]) BindWithMatrix(m.slotTexture[3], 1, m.slotMatrix[3]);
  else DisableUnit(1);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  // Shells test depth but write none: their transparent parts must not hide the glass and
  // water drawn after them.
  if (pass == 0) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
  }
}

void FurShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillStandardLayout(source, destination);
}

void FurShader::Restore() {
  glDisable(GL_REGISTER_COMBINERS_NV);
  for (int32_t unit = 3; unit >= 0; --unit) {
    DisableUnit(unit);
    // The layers drawn after the scene expect identity texture matrices.
    if (unit < 2) {
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
    }
  }
  glMatrixMode(GL_MODELVIEW);
  for (GLuint address : {0u, 4u, 8u, 12u, 36u})
    glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, address, GL_NONE, GL_IDENTITY_NV);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_VERTEX_PROGRAM_NV);
}
