/*
 * Draws an object in one unblended pass, coloured by the environment map of material slot 3 looked
 * up along the view ray. FillVertices packs positions and normals, and Setup points the arrays at
 * them, puts the object's matrices and the camera into program registers, binds the map and
 * programs the register combiners, which build the pixel from one colour channel of each of three
 * units. Both vertex programs are kept in the shared SceneShaders and outlive Restore, which only
 * switches state off. Setup has to come before the draw and Restore after it, because matrix
 * tracking, combiners and texture targets stay on in between.
 */
#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/glass_shaders.h"
#include "shader/scene_shaders.h"
#include "texture/texture.h"

namespace {

// Eight floats: position at byte 0, normal at byte 12, and two floats of padding. FillVertices and
// the array pointers in Setup both depend on this layout.
constexpr int32_t kStride = 32;

// c[41] = the camera in object space: the inverse object transform (c[36] ... c[39]) applied to
// the camera's world position given as the input vector.
const char kCameraInObjectSpace[] =
    "!!VSP1.0\n"
    "DP4 c[41].x, c[36], v[0];\n"
    "DP4 c[41].y, c[37], v[0];\n"
    "DP4 c[41].z, c[38], v[0];\n"
    "DP4 c[41].w, c[39], v[0];\n"
    "END";

// The view ray I in object space, turned into the world by c[4] ... c[6], is the environment
// lookup of units 1 ... 3; unit 0 gets the reflected ray, the primary colour the Fresnel
// weight (1 - N.(-I))^2 x c[44] (c[43].w is 1). Position invariant, so the crystal's depth is
// the one fixed function gives the objects around it.
const char kCrystalProgram[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "ADD R0, v[OPOS], -c[41];\n"
    "DP3 R0.w, R0, R0;\n"
    "RSQ R0.w, R0.w;\n"
    "MUL R0.xyz, R0, R0.w;\n"
    "DP3 R1.w, v[NRML], v[NRML];\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R1.xyz, v[NRML], R1.w;\n"
    "DP3 R2.x, c[4], R0;\n"
    "DP3 R2.y, c[5], R0;\n"
    "DP3 R2.z, c[6], R0;\n"
    "MOV o[TEX1].xyz, R2;\n"
    "MOV o[TEX2].xyz, R2;\n"
    "MOV o[TEX3].xyz, R2;\n"
    "DP3 R3.w, R1, R0;\n"
    "MUL R3.xyz, R1, R3.w;\n"
    "ADD R3.xyz, R3, R3;\n"
    "ADD R3.xyz, R3, -R0;\n"
    "DP3 o[TEX0].x, -R3, c[4];\n"
    "DP3 o[TEX0].y, R3, c[6];\n"
    "DP3 o[TEX0].z, -R3, c[5];\n"
    "DP3 R4.x, R1, -R0;\n"
    "ADD R4.x, c[43].w, -R4.x;\n"
    "MUL R4.x, R4.x, R4.x;\n"
    "MUL o[COL0], R4.x, c[44];\n"
    "END";

// Sets one input of a stage's RGB portion. The default mapping clamps negative values to 0.
void Input(GLenum stage, GLenum variable, GLenum source, GLenum mapping = GL_UNSIGNED_IDENTITY_NV) {
  glCombinerInputNV(stage, GL_RGB, variable, source, mapping, GL_RGB);
}

// Feeds zeros to the alpha portion and discards its three outputs, so the stage changes no
// register's alpha.
void DiscardAlpha(GLenum stage) {
  for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV, GL_VARIABLE_D_NV})
    glCombinerInputNV(stage, GL_ALPHA, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerOutputNV(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
}

// Red from unit 1, green from unit 2, blue from unit 3.
void SetUpCombiners() {
  const float red[4] = {1, 0, 0, 0}, green[4] = {0, 1, 0, 0}, blue[4] = {0, 0, 1, 0};
  glEnable(GL_REGISTER_COMBINERS_NV);
  // Without per-stage constants both stages would read the same global pair, and constant 0 could
  // not be red in the first stage and blue in the second.
  glEnable(GL_PER_STAGE_CONSTANTS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  glCombinerStageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, red);
  glCombinerStageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR1_NV, green);
  glCombinerStageParameterfvNV(GL_COMBINER1_NV, GL_CONSTANT_COLOR0_NV, blue);

  // A x B + C x D keeps red of unit 1 and green of unit 2: texels (0.8, 0.5, 0.2) and (0.7, 0.6,
  // 0.3) leave (0.8, 0.6, 0) in spare 0.
  Input(GL_COMBINER0_NV, GL_VARIABLE_A_NV, GL_TEXTURE1_ARB);
  Input(GL_COMBINER0_NV, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV);
  Input(GL_COMBINER0_NV, GL_VARIABLE_C_NV, GL_TEXTURE2_ARB);
  Input(GL_COMBINER0_NV, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  DiscardAlpha(GL_COMBINER0_NV);

  Input(GL_COMBINER1_NV, GL_VARIABLE_A_NV, GL_TEXTURE3_ARB);
  Input(GL_COMBINER1_NV, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV);
  Input(GL_COMBINER1_NV, GL_VARIABLE_C_NV, GL_SPARE0_NV);
  // Zero inverted is 1, so spare 0 passes through unchanged while blue of unit 3 is added: (0.8,
  // 0.6, 0) and a blue of 0.9 give (0.8, 0.6, 0.9).
  Input(GL_COMBINER1_NV, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV);
  glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  DiscardAlpha(GL_COMBINER1_NV);

  // The final combiner computes A x B + (1 - A) x C + D; with A, B and C zero the result is D, the
  // sum in spare 0.
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // Alpha is zero inverted, a constant 1.
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
}

}  // namespace

// Choosing a shader needs no GL context; drawing one does, and the first draw of every object
// happens while loading, so the programs are loaded there.
CrystalShader::CrystalShader(SceneRenderer* r, SceneShaders& shared) : Shader(kShaderCrystal, r), shared_(shared) {}

void CrystalShader::MakePassKeys(SceneObject& object, float, Scene&) {
  const Material& m = *object.material;
  object.passCount = 1;
  object.passKeys[0] = MakeSortKey(0x20000000, 0, m.slotTexture[0], m.slotTexture[3], nullptr, nullptr, kind);
}

void CrystalShader::Setup(int32_t, SceneObject& object, Scene& scene, uint8_t* vertices) {
  // The one name stands for both programs: once it is set, neither is loaded again, so the two
  // must be reset together.
  if (!shared_.crystalProgram) {
    LoadVertexProgram(kCrystalProgram, &shared_.crystalProgram, false);
    LoadVertexProgram(kCameraInObjectSpace, &shared_.cameraInObjectSpaceProgram, true);
  }
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, shared_.crystalProgram);
  glEnable(GL_VERTEX_PROGRAM_NV);
  // The object matrix goes into MATRIX1 so that the modelview stays untouched; the mode is
  // switched back for later matrix calls.
  glMatrixMode(GL_MATRIX1_NV);
  glLoadMatrixf(object.glMatrix);
  glMatrixMode(GL_MODELVIEW);
  // Tracking fills four registers from each address: the object matrix in c[4] ... c[7], its
  // inverse in c[36] ... c[39].
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MATRIX1_NV, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 36, GL_MATRIX1_NV, GL_INVERSE_NV);
  // Must follow the matrix load and the tracking, since it reads c[36] ... c[39]. Four floats are
  // read from the camera position, and w has to be 1 for the translation to count. With an object
  // moved by (10, 0, 0) and the camera at (10, 0, 5), c[41] becomes (0, 0, 5).
  glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, shared_.cameraInObjectSpaceProgram, scene.cameraPosition);
  const float refraction[4] = {eta, eta + dispersion, eta + 2 * dispersion, 1};
  const float fresnel[4] = {fresnelScale, fresnelScale, fresnelScale, 1};
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 43, refraction);
  glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 44, fresnel);
  glDisable(GL_BLEND);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glNormalPointer(GL_FLOAT, kStride, vertices + 12);
  if (Texture* environment = object.material->slotTexture[3])
    for (int32_t unit = 0; unit < 4; ++unit) environment->Bind(unit);
  // Leaves unit 0 active, whichever unit the binding ended on.
  glActiveTextureARB(GL_TEXTURE0_ARB);
  SetUpCombiners();
}

// The destination needs 32 bytes per vertex, so 100 vertices take 3200.
void CrystalShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  float* out = reinterpret_cast<float*>(destination);
  for (int32_t i = 0; i < source.vertexCount; ++i, out += 8) {
    const float* v = source.vertices + size_t(i) * kWorkingVertexFloats;
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
    // The normal starts at float 4 of a working vertex; float 3 is skipped.
    out[3] = v[4], out[4] = v[5], out[5] = v[6];
    out[6] = 0, out[7] = 0;
  }
}

void CrystalShader::Restore() {
  glDisable(GL_PER_STAGE_CONSTANTS_NV);
  glDisable(GL_REGISTER_COMBINERS_NV);
  // Slot 3 may hold a 2D map as well as a cube map: both targets go off on every unit.
  for (GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE2_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
    // Counting down from unit 3 leaves unit 0 active.
    glActiveTextureARB(unit);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_2D);
  }
  // These are the two addresses Setup tracks. Left on, tracking would go on overwriting c[4] ...
  // c[7] and c[36] ... c[39] with MATRIX1, whatever a later program stores there.
  for (GLuint address : {4u, 36u}) glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, address, GL_NONE, GL_IDENTITY_NV);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_VERTEX_PROGRAM_NV);
}
