#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "scene/scene_renderer.h"
#include "shader/glass_shaders.h"
#include "shader/scene_shaders.h"
#include "shader/water_simulation.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

constexpr int32_t kStride = 32;

// Pass 0 lays the depth down through fixed function and the later passes test it with
// GL_EQUAL, so both programs are position invariant: a position of their own would differ from
// it in the last bits and lose bands of pixels on tilted water.

// Pass 2: the per-pixel reflection. Texture coordinates 1 ... 3 hold the rows of the identity
// for the dot products with the normal map and, in q, the view vector V = camera - world
// position for the reflected eye vector.
const char kReflectionProgram[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "MOV o[TEX0], v[TEX0];\n"
    "DP4 R0.x, c[4], v[OPOS];\n"
    "DP4 R0.y, c[5], v[OPOS];\n"
    "DP4 R0.z, c[6], v[OPOS];\n"
    "ADD R1, c[35], -R0;\n"
    "MOV o[TEX1].xyz, c[45].xyyy;\n"
    "MOV o[TEX1].w, R1.x;\n"
    "MOV o[TEX2].xyz, c[45].yxyy;\n"
    "MOV o[TEX2].w, R1.y;\n"
    "MOV o[TEX3].xyz, c[45].yyxy;\n"
    "MOV o[TEX3].w, R1.z;\n"
    "MOV o[COL0], c[45].x;\n"
    "MOV o[COL1], c[45].y;\n"
    "END";

// Pass 1: the unnormalised view vector V for the normalization cube map on unit 1.
const char kFresnelProgram[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "MOV o[TEX0], v[TEX0];\n"
    "DP4 R0.x, c[4], v[OPOS];\n"
    "DP4 R0.y, c[5], v[OPOS];\n"
    "DP4 R0.z, c[6], v[OPOS];\n"
    "MOV o[TEX1], c[35];\n"
    "ADD o[TEX1].xyz, c[35], -R0;\n"
    "END";

// The first upload specifies the texture; each step replaces its texels in place.
void UploadNormalMap(const SharedWater& water, bool create) {
  const uint8_t* normals = water.simulation.normals;
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, water.texture);
  if (create) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kWaterSide, kWaterSide, 0, GL_RGB, GL_UNSIGNED_BYTE, normals);
  else glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWaterSide, kWaterSide, GL_RGB, GL_UNSIGNED_BYTE, normals);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void BindWaterTexture(const SharedWater& water) {
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, water.texture);
  glEnable(GL_TEXTURE_2D);
}

// The object's transform in GL_MATRIX1_NV tracked in c[4] ... c[7] (for the world position),
// unit 0's texture matrix in c[8] ... c[11], and the camera in c[35].
void SetUpProgram(uint32_t program, const SceneObject& object, const Scene& scene) {
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, program);
  glEnable(GL_VERTEX_PROGRAM_NV);
  glMatrixMode(GL_MATRIX1_NV);
  glLoadMatrixf(object.glMatrix);
  glMatrixMode(GL_MODELVIEW);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MATRIX1_NV, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE0_ARB, GL_IDENTITY_NV);
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 35, scene.cameraPosition);
}

void SetCombinerInput(GLenum stage, GLenum variable, GLenum source, GLenum mapping, GLenum usage = GL_RGB) {
  glCombinerInputNV(stage, GL_RGB, variable, source, mapping, usage);
}

void DiscardAlpha(GLenum stage) {
  for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV, GL_VARIABLE_D_NV})
    glCombinerInputNV(stage, GL_ALPHA, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerOutputNV(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
}

// F = clamp(4 fresnelGain (1 - N.V)^2) into alpha, the tint into colour; N the normal map,
// V the normalised view vector, both expanded from [0, 1].
void SetUpFresnelCombiners(const float* fresnelGain, const float* tintColour) {
  const GLenum one = GL_UNSIGNED_INVERT_NV, identity = GL_UNSIGNED_IDENTITY_NV;
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 4);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, fresnelGain);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, tintColour);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);

  SetCombinerInput(GL_COMBINER0_NV, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV);
  SetCombinerInput(GL_COMBINER0_NV, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                     GL_TRUE, GL_FALSE, GL_FALSE);

  SetCombinerInput(GL_COMBINER1_NV, GL_VARIABLE_A_NV, GL_ZERO, one);
  SetCombinerInput(GL_COMBINER1_NV, GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_SIGNED_NEGATE_NV);
  SetCombinerInput(GL_COMBINER1_NV, GL_VARIABLE_C_NV, GL_ZERO, one);
  SetCombinerInput(GL_COMBINER1_NV, GL_VARIABLE_D_NV, GL_ZERO, one);
  glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);

  SetCombinerInput(GL_COMBINER2_NV, GL_VARIABLE_A_NV, GL_SPARE0_NV, identity);
  SetCombinerInput(GL_COMBINER2_NV, GL_VARIABLE_B_NV, GL_SPARE0_NV, identity);
  glCombinerOutputNV(GL_COMBINER2_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);

  SetCombinerInput(GL_COMBINER3_NV, GL_VARIABLE_A_NV, GL_SPARE0_NV, identity);
  SetCombinerInput(GL_COMBINER3_NV, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, identity);
  glCombinerOutputNV(GL_COMBINER3_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_FOUR_NV,
                     GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);

  for (GLenum stage : {GL_COMBINER0_NV, GL_COMBINER1_NV, GL_COMBINER2_NV, GL_COMBINER3_NV}) DiscardAlpha(stage);

  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, identity, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, identity, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, identity, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV, identity, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_ZERO, identity, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_ZERO, identity, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, identity, GL_BLUE);
}

// Unit 0 reads the normal map; units 1 and 2 take its x and y, unit 3 its z and reflects the
// eye vector (the q coordinates of units 1 ... 3) about it into the environment cube map.
// Every dot product stage maps the normal map's texel to [-1, 1] itself.
void SetUpReflectionShaders(const SharedWater& water, Texture* environment) {
  glEnable(GL_TEXTURE_SHADER_NV);
  BindWaterTexture(water);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
  for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB}) {
    glActiveTextureARB(unit);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV,
              unit == GL_TEXTURE3_ARB ? GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV : GL_DOT_PRODUCT_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV);
  }
  if (environment) environment->Bind(3);
  glActiveTextureARB(GL_TEXTURE3_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glActiveTextureARB(GL_TEXTURE0_ARB);
}

// The programs and the water texture, made by the first water shader that can draw (choosing
// a shader needs no GL context; drawing one does, and the first draw happens while loading).
void EnsureGlResources(SharedWater& water) {
  if (water.texture) return;
  LoadVertexProgram(kReflectionProgram, &water.reflectionProgram, false);
  LoadVertexProgram(kFresnelProgram, &water.fresnelProgram, false);
  glGenTextures(1, &water.texture);
  UploadNormalMap(water, true);
}

}  // namespace

void ReloadWaterTexture(const SharedWater& water) {
  if (water.texture && water.simulation.normals) UploadNormalMap(water, false);
}

WaterShader::WaterShader(SceneRenderer* r, SceneShaders& shared) : Shader(kShaderWater, r), water_(shared.water) {
  if (water_.shaders++ == 0) {
    CreateWaterBuffers(water_.simulation);
    if (water_.texture) UploadNormalMap(water_, true);
  }
  water_.simulation.lastStep = -100000.0f;
  if (r && r->textureManager) {
    EnsureGlResources(water_);
    normalizationCubeMap = r->textureManager->CreateNormalizationCubeMap(256);
  }
}

WaterShader::~WaterShader() {
  if (normalizationCubeMap) renderer->textureManager->Release(normalizationCubeMap);
  if (--water_.shaders == 0) FreeWaterBuffers(water_.simulation);
}

void WaterShader::MakePassKeys(SceneObject& object, float t, Scene&) {
  const Material& m = *object.material;
  object.passCount = 3;
  object.passKeys[0] = MakeSortKey(0xA0000000, 0, nullptr, nullptr, nullptr, nullptr, kind);
  object.passKeys[1] = MakeSortKey(0xA0000000, 1, m.slotTexture[3], normalizationCubeMap, nullptr, nullptr, kind);
  object.passKeys[2] = MakeSortKey(0xA0000000, 2, m.slotTexture[1], m.slotTexture[3], nullptr, nullptr, kind);
  object.needsTangents = false;
  // The rain draws from the player's one sequence, which the texture manager keeps; without
  // one there is nothing to draw the water with either.
  if (!renderer || !renderer->textureManager) return;
  if (AdvanceWater(water_.simulation, t, renderer->textureManager->random) && water_.texture)
    UploadNormalMap(water_, false);
}

void WaterShader::Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  EnsureGlResources(water_);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 12);
  if (pass == 0) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_VERTEX_PROGRAM_NV);
    glDisable(GL_REGISTER_COMBINERS_NV);
    glDisable(GL_TEXTURE_SHADER_NV);
    for (GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE1_ARB}) {
      glActiveTextureARB(unit);
      glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  } else if (pass == 1) {
    SetUpProgram(water_.fresnelProgram, object, scene);
    glDisable(GL_TEXTURE_SHADER_NV);
    BindWaterTexture(water_);
    if (normalizationCubeMap) normalizationCubeMap->Bind(1);
    glActiveTextureARB(GL_TEXTURE3_ARB);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    SetUpFresnelCombiners(fresnelGain, tintColour);
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
  } else {
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    SetUpProgram(water_.reflectionProgram, object, scene);
    const float xAxis[4] = {1, 0, 0, 0};
    glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 45, xAxis);
    glDisable(GL_REGISTER_COMBINERS_NV);
    SetUpReflectionShaders(water_, object.material->slotTexture[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
  }
}

void WaterShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  float* out = reinterpret_cast<float*>(destination);
  for (int32_t i = 0; i < source.vertexCount; ++i, out += 8) {
    const float* v = source.vertices + size_t(i) * kWorkingVertexFloats;
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
    out[3] = v[8], out[4] = v[9];
    out[5] = 0, out[6] = 0, out[7] = 0;
  }
}

void WaterShader::Restore() {
  glDisable(GL_REGISTER_COMBINERS_NV);
  // Both targets on every unit, and the environment mode back to GL_MODULATE: pass 2 leaves
  // the environment on unit 3 with GL_REPLACE, which would replace the next shader's colour.
  for (GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE2_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
    glActiveTextureARB(unit);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
    glClientActiveTextureARB(unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ATTRIB_ARRAY1_NV);
  glDisableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_ALPHA_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glDisable(GL_TEXTURE_SHADER_NV);
  for (GLuint address : {4u, 8u}) glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, address, GL_NONE, GL_IDENTITY_NV);
  glDisable(GL_VERTEX_PROGRAM_NV);
}
