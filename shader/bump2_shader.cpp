/*
 * Draws bump-mapped objects with an optional detail map, one additive pass per light and no
 * highlight. The vertex program turns the light direction into tangent space, the cube map on unit
 * 2 normalises it per pixel, and two register combiner stages light the base and detail maps.
 * Setup builds on the shared bump helpers for units 0 and 1 and adds units 2 and 3 itself; Restore
 * undoes those two before the shared cleanup. The program is loaded once and its name kept in the
 * shared shader data.
 */
#include <cstdio>

#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/bump_shaders.h"
#include "shader/scene_shaders.h"
#include "texture/texture.h"

namespace {

// L in tangent space on coordinate 2; the detail map's coordinates on 3 are the base or the
// bump channel, picked by the weights in c[49], through the texture matrix of unit 3. R3 starts
// as (1, 1, 1, 1) so that its z and w are (0, 1) whatever the weights: with both weights 0 the
// coordinates are then (0, 0) rather than a division by a zero q.
const char kBump2Program[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "ADD R0, c[40], -v[OPOS];\n"
    "DP3 R0.w, R0, R0;\n"
    "RSQ R0.w, R0.w;\n"
    "MUL R0.xyz, R0, R0.w;\n"
    "DP3 o[TEX2].x, v[3], R0;\n"
    "DP3 o[TEX2].y, v[1], R0;\n"
    "DP3 o[TEX2].z, v[NRML], R0;\n"
    "MOV o[TEX2].w, v[OPOS].w;\n"
    "DP4 o[TEX0].x, c[8], v[TEX0];\n"
    "DP4 o[TEX0].y, c[9], v[TEX0];\n"
    "DP4 o[TEX0].z, c[10], v[TEX0];\n"
    "DP4 o[TEX0].w, c[11], v[TEX0];\n"
    "DP4 o[TEX1].x, c[12], v[TEX1];\n"
    "DP4 o[TEX1].y, c[13], v[TEX1];\n"
    "DP4 o[TEX1].z, c[14], v[TEX1];\n"
    "DP4 o[TEX1].w, c[15], v[TEX1];\n"
    "MOV R3, v[OPOS].w;\n"
    "ADD R3.z, R3.w, -R3.w;\n"
    "MUL R3.xy, v[TEX0], c[49].x;\n"
    "MAD R3.xy, v[TEX1], c[49].y, R3;\n"
    "DP4 o[TEX3].x, c[20], R3;\n"
    "DP4 o[TEX3].y, c[21], R3;\n"
    "DP4 o[TEX3].z, c[22], R3;\n"
    "DP4 o[TEX3].w, c[23], R3;\n"
    "MOV o[COL0], c[33];\n"
    "END";

// (1, 0) picks the base channel, (0, 1) the bump channel.
void SetDetailWeights(const Material& m) {
  // The base channel wins when both match. With slot channels 0 for the base and 1 for detail and
  // bump, the weights are (0, 1), and the program reads the second coordinate set.
  float weights[4] = {0, 0, 0, 0};
  if (m.slotChannel[1] == m.slotChannel[0]) weights[0] = 1;
  else if (m.slotChannel[1] == m.slotChannel[3]) weights[1] = 1;
  else printf("Warning: DMP Shader needs id mapping of detailmap either to bump or base map.\n");
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 49, weights);
}

// The result is N.L * light colour * base * detail + base * ambient, with N from unit 1 and L from
// unit 2. For example, N.L = 0.5 under a white light gives half of base * detail, plus the ambient
// part.
void SetUpCombiners(const Material& m, const Scene& scene, int32_t pass, bool detail) {
  const float none[4] = {0, 0, 0, 0};
  const GLenum id = GL_UNSIGNED_IDENTITY_NV, expand = GL_EXPAND_NORMAL_NV, invert = GL_UNSIGNED_INVERT_NV;
  const GLenum a = GL_VARIABLE_A_NV, b = GL_VARIABLE_B_NV, c = GL_VARIABLE_C_NV, d = GL_VARIABLE_D_NV;
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, m.diffuse);
  // Passes are summed in the frame buffer, so ambient may enter only once, in pass 0.
  glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, pass == 0 ? scene.ambientColour : none);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);

  GLenum g = GL_COMBINER0_NV;
  // The maps store directions as 0 to 1; expand maps them back to -1 to 1 before the dot product.
  glCombinerInputNV(g, GL_RGB, a, GL_TEXTURE1_ARB, expand, GL_RGB);
  glCombinerInputNV(g, GL_RGB, b, GL_TEXTURE2_ARB, expand, GL_RGB);
  glCombinerInputNV(g, GL_RGB, c, GL_TEXTURE0_ARB, id, GL_RGB);
  // A material without a detail texture keeps the base as it is.
  if (detail) glCombinerInputNV(g, GL_RGB, d, GL_TEXTURE3_ARB, id, GL_RGB);
  else glCombinerInputNV(g, GL_RGB, d, GL_ZERO, invert, GL_RGB);
  // The first GL_TRUE makes A and B a dot product, so spare0 holds N.L; spare1 holds the plain
  // product base * detail.
  glCombinerOutputNV(g, GL_RGB, GL_SPARE0_NV, GL_SPARE1_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE, GL_FALSE,
                     GL_FALSE);
  g = GL_COMBINER1_NV;
  glCombinerInputNV(g, GL_RGB, a, GL_ZERO, id, GL_RGB);
  glCombinerInputNV(g, GL_RGB, b, GL_ZERO, id, GL_RGB);
  glCombinerInputNV(g, GL_RGB, c, GL_TEXTURE0_ARB, id, GL_RGB);
  glCombinerInputNV(g, GL_RGB, d, GL_CONSTANT_COLOR1_NV, id, GL_RGB);
  // Only the C * D product, base * ambient, is kept, in the secondary colour.
  glCombinerOutputNV(g, GL_RGB, GL_DISCARD_NV, GL_SECONDARY_COLOR_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
  for (GLenum stage : {GL_COMBINER0_NV, GL_COMBINER1_NV})
    glCombinerOutputNV(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                       GL_FALSE, GL_FALSE);

  // The final stage computes A * B + (1 - A) * C + D. A is the product E * F, N.L times the light
  // colour, and reading spare0 through unsigned identity turns a negative N.L into 0, so surfaces
  // facing away get ambient only.
  glFinalCombinerInputNV(a, GL_E_TIMES_F_NV, id, GL_RGB);
  glFinalCombinerInputNV(b, GL_SPARE1_NV, id, GL_RGB);
  glFinalCombinerInputNV(c, GL_ZERO, id, GL_RGB);
  glFinalCombinerInputNV(d, GL_SECONDARY_COLOR_NV, id, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE0_NV, id, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_PRIMARY_COLOR_NV, id, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, invert, GL_ALPHA);
}

}  // namespace

// Without a texture manager there is no cube map yet, and Setup tries both steps again.
Bump2Shader::Bump2Shader(SceneRenderer* r, SceneShaders& shared) : Shader(kShaderBump2, r), shared_(shared) {
  cubeMap_ = AcquireNormalizationCubeMap(r);
  if (cubeMap_) PrepareBumpProgram(kBump2Program, &shared_.bump2Program);
}

Bump2Shader::~Bump2Shader() { ReleaseNormalizationCubeMap(renderer, cubeMap_); }

void Bump2Shader::MakePassKeys(SceneObject& object, float, Scene&) {
  // Must come first, because it settles lightCount, which the pass count and the keys depend on.
  // An object without lights gets no pass.
  CollectLights(object);
  object.needsTangents = true;
  const Material& m = *object.material;
  object.passCount = object.lightCount;
  for (int32_t i = 0; i < object.lightCount; ++i)
    object.passKeys[i] = MakeSortKey(0x10000000u, i, m.slotTexture[0], m.slotTexture[3], cubeMap_, nullptr, kind);
}

void Bump2Shader::Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  if (!cubeMap_) cubeMap_ = AcquireNormalizationCubeMap(renderer);
  PrepareBumpProgram(kBump2Program, &shared_.bump2Program);
  const Material& m = *object.material;
  SetBumpProgramConstants(shared_.bump2Program, pass, object, scene);
  // Makes c[20] to c[23] follow the texture matrix of unit 3, which the program applies to the
  // detail coordinates.
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 20, GL_TEXTURE3_ARB, GL_IDENTITY_NV);
  PointBumpArrays(object, vertices);
  BindBumpMaps(object);
  Texture* detail = m.slotTexture[1];
  glActiveTextureARB(GL_TEXTURE3_ARB);
  // An enabled cube map on this unit would hide the 2D detail map.
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  if (detail) {
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m.slotMatrix[1]);
    glMatrixMode(GL_MODELVIEW);
    detail->Bind(3);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  SetDetailWeights(m);
  glActiveTextureARB(GL_TEXTURE2_ARB);
  glDisable(GL_TEXTURE_2D);
  if (cubeMap_) {
    cubeMap_->Bind(2);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glActiveTextureARB(GL_TEXTURE0_ARB);
  SetUpCombiners(m, scene, pass, detail != nullptr);
  SetBumpPassBlending(pass);
}

void Bump2Shader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillTangentLayout(source, destination);
}

// Units 2 and 3 go first, because the shared cleanup disables texturing on units 0 and 1 only.
void Bump2Shader::Restore() {
  for (int32_t unit : {3, 2}) {
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_2D);
  }
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 20, GL_NONE, GL_IDENTITY_NV);
  RestoreBumpCommon();
}
