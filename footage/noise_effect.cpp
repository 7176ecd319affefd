/*
 * Adds signed noise to a layer during its own draw, with the layer on unit 0 and a noise texture
 * on unit 1. Init must have obtained the noise texture, and Update picks the seed from which
 * BeginDraw derives the pattern's placement. EndDraw takes down both units.
 */
#include "footage/blend_mode.h"

#include <utility>

#include "footage/combiner_setups.h"
#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "texture/pseudo_random.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

NoiseEffect::~NoiseEffect() {
  if (noise && textureManager) textureManager->Release(noise);
}

void NoiseEffect::SetStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  if (index == 0) {
    amount.Assign(std::move(stream));
  }
}

bool NoiseEffect::Init() {
  if (textureManager) noise = textureManager->CreateNoise(256);
  return noise != nullptr;
}

// The pattern moves 25 times a second and is the same again for the same time.
void NoiseEffect::Update(float time) {
  amount.Update(time);
  // Truncation holds a pattern for a 25th of a second: times 1.01 and 1.03 both give seed 25.
  seed = int32_t(time * 25.0f);
}

// spare0.rgb = (2 noise - 1) n + t, the noise texture placed at random on unit 1.
void NoiseEffect::BeginDraw(Texture* texture, int32_t blendMode) {
  SetBlend(blendMode);
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  float n = amount.value[0];
  // Noise of 0.75 with n = 0.2 adds (1.5 - 1) * 0.2 = 0.1 to the colour; noise of 0.5 adds
  // nothing.
  const float constant[4] = {n, n, n, 0.5f};
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, constant);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  CombineCoverageAlpha();
  FinalSpare0(blendMode == kBlendMultiply);

  noise->Bind(1);
  // The coordinates come from eye positions, not from the layer's texture coordinates. GL
  // transforms these planes by the inverse of the modelview matrix current at the glTexGenfv
  // calls.
  const float planeS[4] = {4, 0, 0, 0}, planeT[4] = {0, 4, 0, 0};
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
  glTexGenfv(GL_S, GL_EYE_PLANE, planeS);
  glTexGenfv(GL_T, GL_EYE_PLANE, planeT);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  // Seeded in the player's one sequence, which the draws after it go on from.
  PseudoRandom& random = textureManager->random;
  random.Seed(uint32_t(seed));
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // Separate declarators fix the order of the draws; as function arguments their order would be
  // unspecified, and a seed could give another placement.
  float r1 = float(random.Next()), r2 = float(random.Next()), r3 = float(random.Next());
  glRotatef(r1, 0, 0, 1);
  glTranslatef(r3, r2, 0);
  if (texture) texture->Bind(0);
}

void NoiseEffect::EndDraw(Texture* texture, int32_t blendMode) {
  ResetBlend(blendMode);
  glDisable(GL_REGISTER_COMBINERS_NV);
  // Coordinate generation and the texture matrix belong to a unit, so they are reset before unit 0
  // is dealt with.
  noise->Unbind(1);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (texture) texture->Unbind(0);
}
