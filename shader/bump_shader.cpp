/*
 * Draws bump-mapped objects with diffuse light and a highlight, one additive pass per light, and
 * holds the helpers that the other bump shader also uses. MakePassKeys collects the lights and
 * requests tangents, FillTangentLayout packs the vertices, and Setup loads the program constants,
 * arrays, maps, combiners and blending. The vertex program produces the light and half-angle
 * vectors in tangent space, cube maps renormalise them, and six combiner stages do the lighting.
 * The GL state stays set across entries until Restore.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gl/gl.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "scene/scene_renderer.h"
#include "shader/bump_shaders.h"
#include "shader/scene_shaders.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

// Sixteen floats: position 3, normal 3, two coordinate pairs, binormal 3 and tangent 3.
// FillTangentLayout writes this layout and PointBumpArrays reads it, so they must change together.
constexpr int32_t kStride = 64;

// L and H in tangent space (tangent, binormal, normal as x, y, z) on coordinates 2 and 3; the
// directions need not be unit length, the cube map lookups renormalise them. The w of the cube
// coordinates is set so that a projective lookup cannot divide by an undefined value.
const char kBumpProgram[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "ADD R0, c[40], -v[OPOS];\n"
    "DP3 R0.w, R0, R0;\n"
    "RSQ R0.w, R0.w;\n"
    "MUL R0.xyz, R0, R0.w;\n"
    "ADD R1, c[41], -v[OPOS];\n"
    "DP3 R1.w, R1, R1;\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R1.xyz, R1, R1.w;\n"
    "ADD R2, R0, R1;\n"
    "DP3 R2.w, R2, R2;\n"
    "RSQ R2.w, R2.w;\n"
    "MUL R2.xyz, R2, R2.w;\n"
    "DP3 o[TEX2].x, v[3], R0;\n"
    "DP3 o[TEX2].y, v[1], R0;\n"
    "DP3 o[TEX2].z, v[NRML], R0;\n"
    "MOV o[TEX2].w, v[OPOS].w;\n"
    "DP3 o[TEX3].x, v[3], R2;\n"
    "DP3 o[TEX3].y, v[1], R2;\n"
    "DP3 o[TEX3].z, v[NRML], R2;\n"
    "MOV o[TEX3].w, v[OPOS].w;\n"
    "DP4 o[TEX0].x, c[8], v[TEX0];\n"
    "DP4 o[TEX0].y, c[9], v[TEX0];\n"
    "DP4 o[TEX0].z, c[10], v[TEX0];\n"
    "DP4 o[TEX0].w, c[11], v[TEX0];\n"
    "DP4 o[TEX1].x, c[12], v[TEX1];\n"
    "DP4 o[TEX1].y, c[13], v[TEX1];\n"
    "DP4 o[TEX1].z, c[14], v[TEX1];\n"
    "DP4 o[TEX1].w, c[15], v[TEX1];\n"
    "MOV o[COL0], c[33];\n"
    "END";

// Channel c lies at byte 24 + 8c; the layout holds channels 0 and 1 only, and a channel beyond
// them would read the binormal as coordinates.
void PointTexCoords(int32_t unit, int32_t channel, uint8_t* vertices) {
  glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 24 + 8 * std::clamp(channel, 0, 1));
}

// The matrix holds three axis columns and then the translation. With identity axes and translation
// (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3, 1). The fourth value is there because program
// parameters are loaded as four floats.
void TransformPoint(const float m[12], const float p[3], float out[4]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[r + 3] * p[1] + m[r + 6] * p[2] + m[r + 9];
  out[3] = 1;
}

void Input(GLenum stage, GLenum variable, GLenum source, GLenum mapping = GL_UNSIGNED_IDENTITY_NV,
           GLenum component = GL_RGB) {
  glCombinerInputNV(stage, GL_RGB, variable, source, mapping, component);
}

// The sum output is always discarded, which the extension demands whenever a dot product is on.
void Output(GLenum stage, GLenum ab, GLenum cd, bool abDot = false, bool cdDot = false) {
  glCombinerOutputNV(stage, GL_RGB, ab, cd, GL_DISCARD_NV, GL_NONE, GL_NONE, abDot, cdDot, GL_FALSE);
}

// The alpha half of a stage writes its sum to spare0 by default, which would overwrite the shadow
// term that stage 1 leaves there for stages 4 and 5.
void DiscardAlpha(GLenum stage) {
  glCombinerOutputNV(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
}

// The result is gloss * (N.H)^16 * shadowed light + shadowed diffuse + ambient. Spare0 carries the
// diffuse part from stage to stage and spare1 the highlight. A stage reads its inputs before it
// writes, so a register can be source and target at once.
void SetUpCombiners(const Material& m, const Scene& scene, int32_t pass) {
  const float none[4] = {0, 0, 0, 0};
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, m.diffuse);
  // Ambient belongs to pass 0 alone, since the passes are summed and it would otherwise count once
  // per light.
  glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, pass == 0 ? scene.ambientColour : none);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  const GLenum expand = GL_EXPAND_NORMAL_NV, invert = GL_UNSIGNED_INVERT_NV;
  const GLenum a = GL_VARIABLE_A_NV, b = GL_VARIABLE_B_NV, c = GL_VARIABLE_C_NV, d = GL_VARIABLE_D_NV;
  const GLenum s0 = GL_SPARE0_NV, s1 = GL_SPARE1_NV;

  GLenum g = GL_COMBINER0_NV;
  Input(g, a, GL_TEXTURE1_ARB, expand);
  Input(g, b, GL_TEXTURE2_ARB, expand);
  Input(g, c, GL_TEXTURE1_ARB, expand);
  Input(g, d, GL_TEXTURE3_ARB, expand);
  // Two dot products at once: spare0 becomes N.L and spare1 becomes N.H.
  Output(g, s0, s1, true, true);
  DiscardAlpha(g);

  g = GL_COMBINER1_NV;
  Input(g, a, s0);
  Input(g, b, GL_PRIMARY_COLOR_NV);
  Input(g, c, s1);
  Input(g, d, s1);
  // Spare0 becomes N.L * light colour, with a negative N.L read as 0. Spare1 is squared here and
  // in each of the next three stages, giving exponents 2, 4, 8 and 16: N.H = 0.9 goes through
  // 0.81, 0.66 and 0.43 to about 0.19.
  Output(g, s0, s1);
  // 4 (L.z + L.z): the register keeps it within -1 ... 1 and every later read maps it
  // through unsigned identity, so the shadow term is 0 below the surface, full from L.z = 1/8.
  glCombinerInputNV(g, GL_ALPHA, a, GL_TEXTURE2_ARB, expand, GL_BLUE);
  glCombinerInputNV(g, GL_ALPHA, b, GL_ZERO, invert, GL_ALPHA);
  glCombinerInputNV(g, GL_ALPHA, c, GL_TEXTURE2_ARB, expand, GL_BLUE);
  glCombinerInputNV(g, GL_ALPHA, d, GL_ZERO, invert, GL_ALPHA);
  glCombinerOutputNV(g, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, s0, GL_SCALE_BY_FOUR_NV, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);

  g = GL_COMBINER2_NV;
  Input(g, a, s0);
  Input(g, b, GL_TEXTURE0_ARB);
  Input(g, c, s1);
  Input(g, d, s1);
  // Spare0 is now the lit base colour, still without the shadow term.
  Output(g, s0, s1);
  DiscardAlpha(g);

  g = GL_COMBINER3_NV;
  Input(g, a, s1);
  Input(g, b, s1);
  Input(g, c, GL_TEXTURE0_ARB);
  Input(g, d, GL_CONSTANT_COLOR1_NV);
  // The secondary colour receives base * ambient, which the shadow term never touches.
  Output(g, s1, GL_SECONDARY_COLOR_NV);
  DiscardAlpha(g);

  g = GL_COMBINER4_NV;
  Input(g, a, s1);
  Input(g, b, s1);
  Input(g, c, s0, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  Input(g, d, GL_PRIMARY_COLOR_NV);
  // The primary colour becomes the light colour times the shadow term, and the final stage uses it
  // to tint the highlight. The diffuse part took the unshadowed colour in stage 1, so it needs its
  // own shadow factor in stage 5.
  Output(g, s1, GL_PRIMARY_COLOR_NV);
  DiscardAlpha(g);

  g = GL_COMBINER5_NV;
  Input(g, a, s1);
  Input(g, b, GL_ZERO, invert);
  Input(g, c, s0, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  Input(g, d, s0);
  // Multiplying by 1 carries the highlight through unchanged, while spare0 takes the shadow term.
  Output(g, s1, s0);
  DiscardAlpha(g);

  const GLenum id = GL_UNSIGNED_IDENTITY_NV;
  // With a specularity map, the alpha of the base texture scales the highlight; otherwise the
  // factor is 1.
  if (m.mapPresent[kMapSpecularity]) glFinalCombinerInputNV(a, GL_TEXTURE0_ARB, id, GL_ALPHA);
  else glFinalCombinerInputNV(a, GL_ZERO, invert, GL_RGB);
  glFinalCombinerInputNV(b, GL_E_TIMES_F_NV, id, GL_RGB);
  glFinalCombinerInputNV(c, GL_ZERO, id, GL_RGB);
  // Diffuse plus ambient, clamped to 1 by the colour sum clamp set above, before the highlight is
  // added.
  glFinalCombinerInputNV(d, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, id, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_E_NV, s1, id, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_PRIMARY_COLOR_NV, id, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, invert, GL_ALPHA);
}

// Without a map the unit is left as it was. The filter call acts on the map just bound, so it must
// follow Bind.
void BindCubeMap(int32_t unit, Texture* cubeMap) {
  if (!cubeMap) return;
  cubeMap->Bind(unit);
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

}  // namespace

// Needs room for 64 bytes per vertex, and tangents already computed in the source's working
// vertices. The destination is written in ascending order and never read back, which suits video
// memory.
void FillTangentLayout(const SceneObject& source, uint8_t* destination) {
  float* out = reinterpret_cast<float*>(destination);
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    const float* v = source.vertices + size_t(i) * kWorkingVertexFloats;
    float* o = out + size_t(i) * 16;
    std::memcpy(o, v, 3 * sizeof(float));
    std::memcpy(o + 3, v + 4, 3 * sizeof(float));
    std::memcpy(o + 6, v + 8, 4 * sizeof(float));
    // Working floats 18 to 20 are the binormal, read by the program as v[1]; floats 14 to 16 are
    // the tangent, read as v[3]. Swapping them would exchange the x and y of every light vector.
    std::memcpy(o + 10, v + 18, 3 * sizeof(float));
    std::memcpy(o + 13, v + 14, 3 * sizeof(float));
  }
}

// A nonzero name means the program is loaded, so all shaders sharing that name load it once.
void PrepareBumpProgram(const char* text, uint32_t* name) {
  if (*name == 0) LoadVertexProgram(text, name, false);
}

// Gives null while there is no texture manager. Each map obtained here must go back through
// ReleaseNormalizationCubeMap once.
Texture* AcquireNormalizationCubeMap(SceneRenderer* renderer) {
  if (!renderer || !renderer->textureManager) return nullptr;
  return renderer->textureManager->CreateNormalizationCubeMap(256);
}

void ReleaseNormalizationCubeMap(SceneRenderer* renderer, Texture* cubeMap) {
  if (cubeMap && renderer && renderer->textureManager) renderer->textureManager->Release(cubeMap);
}

// Positions go through the object's inverse because the program subtracts untransformed vertex
// positions from them. c[40] is the light and c[41] the eye; without a light for this pass, c[40]
// keeps its old value.
void SetObjectSpaceEyeAndLight(int32_t pass, const SceneObject& object, const Scene& scene) {
  float p[4];
  if (pass < object.lightCount && object.lights[pass]) {
    TransformPoint(object.inverse, object.lights[pass]->position, p);
    glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 40, p);
  }
  TransformPoint(object.inverse, scene.cameraPosition, p);
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 41, p);
}

void SetBumpProgramConstants(uint32_t program, int32_t pass, const SceneObject& object, const Scene& scene) {
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, program);
  glEnable(GL_VERTEX_PROGRAM_NV);
  const Light* light = pass < object.lightCount ? object.lights[pass] : nullptr;
  const float black[4] = {0, 0, 0, 1};
  // A pass without a light gets black, which cancels the diffuse and highlight terms and leaves
  // only ambient.
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 33, light ? light->colour : black);
  const float range[4] = {light ? light->range : 0.0f, 0, 0, 0};
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 34, range);
  SetObjectSpaceEyeAndLight(pass, object, scene);
  // c[8] to c[11] and c[12] to c[15] follow the texture matrices of units 0 and 1, so the matrices
  // BindBumpMaps loads later still reach the program.
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE0_ARB, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_TEXTURE1_ARB, GL_IDENTITY_NV);
}

void PointBumpArrays(const SceneObject& object, uint8_t* vertices) {
  const Material& m = *object.material;
  PointTexCoords(0, m.slotChannel[0], vertices);
  PointTexCoords(1, m.slotChannel[3], vertices);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ATTRIB_ARRAY1_NV);
  glEnableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glNormalPointer(GL_FLOAT, kStride, vertices + 12);
  glVertexAttribPointerNV(1, 3, GL_FLOAT, kStride, vertices + 40);
  glVertexAttribPointerNV(3, 3, GL_FLOAT, kStride, vertices + 52);
}

// Slot 0 goes to unit 0 and slot 3 to unit 1. Unit 1 is left active, so callers select their unit
// again.
void BindBumpMaps(const SceneObject& object) {
  const Material& m = *object.material;
  for (int32_t slot : {0, 3}) {
    const int32_t unit = slot == 0 ? 0 : 1;
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m.slotMatrix[slot]);
    glMatrixMode(GL_MODELVIEW);
    if (m.slotTexture[slot]) {
      m.slotTexture[slot]->Bind(unit);
      continue;
    }
    // Unbound, not the previous entry's map.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (slot == 0) printf("Diffuse map required for bumpmapping.\n");
  }
}

// Pass 0 lays down depth and colour; later passes add light only where their depth is equal. They
// therefore rely on pass 0 having been drawn first with the same transform.
void SetBumpPassBlending(int32_t pass) {
  glDisable(GL_ALPHA_TEST);
  if (pass == 0) {
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthFunc(GL_EQUAL);
  }
}

// Counting down ends with unit 0 active on both the server and the client side. Units 2 and 3 only
// get their matrices reset here; the callers disable their textures first.
void RestoreBumpCommon() {
  glDisable(GL_REGISTER_COMBINERS_NV);
  // The layers drawn after the scene expect identity texture matrices.
  for (int32_t unit = 3; unit >= 0; --unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (unit < 2) {
      glDisable(GL_TEXTURE_2D);
      glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ATTRIB_ARRAY1_NV);
  glDisableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_ALPHA_TEST);
  // Stops the tracking, so that later texture matrix changes no longer overwrite these constants.
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_NONE, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_NONE, GL_IDENTITY_NV);
  glDisable(GL_VERTEX_PROGRAM_NV);
}

BumpShader::BumpShader(SceneRenderer* r, SceneShaders& shared) : Shader(kShaderBump, r), shared_(shared) {
  cubeMap_ = AcquireNormalizationCubeMap(r);
  if (cubeMap_) PrepareBumpProgram(kBumpProgram, &shared_.bumpProgram);
}

BumpShader::~BumpShader() { ReleaseNormalizationCubeMap(renderer, cubeMap_); }

void BumpShader::MakePassKeys(SceneObject& object, float, Scene&) {
  CollectLights(object);
  object.needsTangents = true;
  const Material& m = *object.material;
  object.passCount = object.lightCount;
  for (int32_t i = 0; i < object.lightCount; ++i)
    object.passKeys[i] = MakeSortKey(uint32_t(i + 1) * 0x10000000u, i, m.slotTexture[0], m.slotTexture[3],
                                     cubeMap_, nullptr, kind);
}

void BumpShader::Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  // Catches up when the constructor ran before a texture manager existed.
  if (!cubeMap_) cubeMap_ = AcquireNormalizationCubeMap(renderer);
  PrepareBumpProgram(kBumpProgram, &shared_.bumpProgram);
  const Material& m = *object.material;
  SetBumpProgramConstants(shared_.bumpProgram, pass, object, scene);
  PointBumpArrays(object, vertices);
  BindBumpMaps(object);
  BindCubeMap(2, cubeMap_);
  BindCubeMap(3, cubeMap_);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  SetUpCombiners(m, scene, pass);
  SetBumpPassBlending(pass);
}

// Runs when the entry before had the same material and pass, so maps, combiners and blending still
// stand. The vertex arrays and the object-space positions differ per object and must be set again.
void BumpShader::SetupRepeat(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  PointBumpArrays(object, vertices);
  SetObjectSpaceEyeAndLight(pass, object, scene);
}

void BumpShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillTangentLayout(source, destination);
}

void BumpShader::Restore() {
  for (int32_t unit : {3, 2}) {
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  }
  RestoreBumpCommon();
}
