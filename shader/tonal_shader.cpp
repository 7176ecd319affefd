#include <cstdio>

#include "platform/gl/gl.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "scene/scene_renderer.h"
#include "shader/scene_shaders.h"
#include "shader/stylised_shaders.h"
#include "shader/vertex_layouts.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

constexpr int32_t kStride = 32;

// The four cosines go into one vector so that a single DP4 sums their squares. A light at a
// vertex, or a missing light (position 0) at a vertex on the object's origin, has no
// direction: the squared length is kept above c[57].x so that its cosine is 0, not NaN.
const char kProgram[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "ADD R0, c[51], -v[OPOS];\n"
    "DP3 R1.w, R0, R0;\n"
    "MAX R1.w, R1.w, c[57].x;\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R0, R0, R1.w;\n"
    "DP3 R2.x, R0, v[NRML];\n"
    "ADD R0, c[52], -v[OPOS];\n"
    "DP3 R1.w, R0, R0;\n"
    "MAX R1.w, R1.w, c[57].x;\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R0, R0, R1.w;\n"
    "DP3 R2.y, R0, v[NRML];\n"
    "ADD R0, c[53], -v[OPOS];\n"
    "DP3 R1.w, R0, R0;\n"
    "MAX R1.w, R1.w, c[57].x;\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R0, R0, R1.w;\n"
    "DP3 R2.z, R0, v[NRML];\n"
    "ADD R0, c[54], -v[OPOS];\n"
    "DP3 R1.w, R0, R0;\n"
    "MAX R1.w, R1.w, c[57].x;\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R0, R0, R1.w;\n"
    "DP3 R2.w, R0, v[NRML];\n"
    "MUL R2, R2, c[55];\n"
    "DP4 R3.x, R2, R2;\n"
    "MAD R3.x, R3.x, c[56].y, c[56].x;\n"
    "MUL R4, c[42], v[TEX0];\n"
    "MOV o[TEX0], R4;\n"
    "MOV o[TEX2], R4;\n"
    "MOV o[TEX1], R4;\n"
    "MOV o[TEX1].x, R3.x;\n"
    "MOV o[COL0], c[50];\n"
    "END\n";

void ProgramParameter(GLuint index, float x, float y, float z, float w) {
  glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, index, x, y, z, w);
}

// A world point in object space through the object's inverse transform.
void ToObject(const SceneObject& object, const float* w, float* out) {
  const float* inv = object.inverse;
  for (int r = 0; r < 3; ++r) out[r] = inv[r] * w[0] + inv[3 + r] * w[1] + inv[6 + r] * w[2] + inv[9 + r];
}

void PointArrays(uint8_t* vertices) {
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glNormalPointer(GL_FLOAT, kStride, vertices + 12);
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 24);
}

// c[41], c[51] ... c[56]: what changes from object to object.
void LoadObjectConstants(const SceneObject& object, const Scene& scene) {
  float p[3];
  ToObject(object, scene.cameraPosition, p);
  ProgramParameter(41, p[0], p[1], p[2], 1);
  float mask[4] = {};
  for (int32_t k = 0; k < 4; ++k) {
    float q[3] = {0, 0, 0};
    if (k < object.lightCount && object.lights[k]) {
      ToObject(object, object.lights[k]->position, q);
      mask[k] = 1;
    }
    ProgramParameter(GLuint(51 + k), q[0], q[1], q[2], 0);
  }
  ProgramParameter(55, mask[0], mask[1], mask[2], mask[3]);
  // Without lights every cosine is masked away; a weight of 0 keeps the tone at 0.5, the
  // middle of the hatching, instead of dividing by the light count.
  const float weight = object.lightCount > 0 ? 0.5f / float(object.lightCount) : 0.0f;
  ProgramParameter(56, 0.5f, weight, 0, 0);
}

void Input(GLenum stage, GLenum variable, GLenum source, GLenum component, GLenum mapping = GL_UNSIGNED_IDENTITY_NV) {
  glCombinerInputNV(stage, GL_RGB, variable, source, mapping, component);
}

void DiscardAlpha(GLenum stage) {
  for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV, GL_VARIABLE_D_NV})
    glCombinerInputNV(stage, GL_ALPHA, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerOutputNV(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
}

void SetUpCombiners() {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  // The hatching levels weighted by the ramp's red, green and blue.
  GLenum c0 = GL_COMBINER0_NV;
  Input(c0, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_RGB);
  Input(c0, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_RGB);
  Input(c0, GL_VARIABLE_C_NV, GL_ZERO, GL_RGB);
  Input(c0, GL_VARIABLE_D_NV, GL_ZERO, GL_RGB);
  glCombinerOutputNV(c0, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE, GL_FALSE,
                     GL_FALSE);
  DiscardAlpha(c0);
  // Paper white where the ramp's alpha is 0.
  GLenum c1 = GL_COMBINER1_NV;
  Input(c1, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_RGB);
  Input(c1, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_ALPHA);
  Input(c1, GL_VARIABLE_C_NV, GL_ZERO, GL_RGB, GL_UNSIGNED_INVERT_NV);
  Input(c1, GL_VARIABLE_D_NV, GL_TEXTURE1_ARB, GL_ALPHA, GL_UNSIGNED_INVERT_NV);
  glCombinerOutputNV(c1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE,
                     GL_FALSE);
  DiscardAlpha(c1);
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
}

// The hatching images ll0.png, ll1.png and ll2.png where the file system finds them; without
// them a generated hatching, with one warning per renderer (and so per texture manager), so the
// scene still draws.
Texture* LoadHatching(TextureManager& textures, bool& withoutImages) {
  if (!withoutImages) {
    bool optionalMaps = textures.optionalMaps;
    textures.optionalMaps = true;
    Texture* loaded = textures.LoadTonalMap("ll0.png");
    textures.optionalMaps = optionalMaps;
    if (loaded) return loaded;
    printf("Warning: the tonal hatching images ll0.png, ll1.png and ll2.png are missing; tonal materials "
           "draw with a generated hatching.\n");
    withoutImages = true;
  }
  return textures.CreateTonalHatching(64);
}

}  // namespace

TonalShader::TonalShader(SceneRenderer* r, SceneShaders& shared) : Shader(kShaderTonal, r), shared_(shared) {}

// The textures are fetched with the first pass keys and the program is loaded by the first
// set-up: both happen in the object's first frame, which the composition draws while loading.
void TonalShader::MakePassKeys(SceneObject& object, float, Scene&) {
  if (!ramp_) {
    TextureManager* textures = renderer->textureManager;
    ramp_ = textures->CreateTonalFade(16, true);
    hatching_ = LoadHatching(*textures, shared_.withoutHatchingImages);
  }
  object.needsTangents = false;
  CollectLights(object);
  object.passCount = 1;
  object.passKeys[0] = MakeSortKey(0x10000000, 0, hatching_, ramp_, nullptr, nullptr, kind);
}

void TonalShader::Setup(int32_t, SceneObject& object, Scene& scene, uint8_t* vertices) {
  if (!shared_.tonalProgram) LoadVertexProgram(kProgram, &shared_.tonalProgram, false);
  PointArrays(vertices);
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, shared_.tonalProgram);
  glEnable(GL_VERTEX_PROGRAM_NV);
  LoadObjectConstants(object, scene);
  ProgramParameter(42, 1, 1, 1, 1);
  const float* d = object.material->diffuse;
  ProgramParameter(50, d[0], d[1], d[2], 1);
  ProgramParameter(57, 1e-20f, 0, 0, 0);
  hatching_->Bind(0);
  glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -1.2f);
  ramp_->Bind(1);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  SetUpCombiners();
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void TonalShader::SetupRepeat(int32_t, SceneObject& object, Scene& scene, uint8_t* vertices) {
  PointArrays(vertices);
  LoadObjectConstants(object, scene);
}

void TonalShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillStandardLayout(source, destination);
}

void TonalShader::Restore() {
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_VERTEX_PROGRAM_NV);
  glDisable(GL_REGISTER_COMBINERS_NV);
  for (int32_t unit = 2; unit >= 0; --unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glDisable(GL_TEXTURE_2D);
  }
  glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
}
