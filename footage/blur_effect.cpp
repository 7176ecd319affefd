/*
 * Softens pictures by averaging four shifted samples in NVIDIA register combiners. AveragingSetUp
 * programs the stages through AverageInto, CrossOffsets spreads the four units around each point,
 * and the shared four-unit helpers bind the texture and draw the quad. Both drawing methods load
 * identity matrices, so quad corners are clip coordinates. The combiner set-up is global GL state:
 * it must precede the draws and is switched off after them.
 */
#include <algorithm>
#include <utility>

#include "footage/combiner_setups.h"
#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

namespace {

// Puts a quarter of first + second into spare. Half-bias negate maps v to 0.5 - v, so the zero
// register serves as the factor 0.5, and the output scale halves the sum again: 0.8 and 0.4 give
// (0.4 + 0.2) / 2 = 0.3.
void AverageInto(GLenum combiner, GLenum first, GLenum second, GLenum spare, GLenum portion) {
  GLenum usage = portion == GL_RGB ? GL_RGB : GL_ALPHA;
  glCombinerInputNV(combiner, portion, GL_VARIABLE_A_NV, first, GL_UNSIGNED_IDENTITY_NV, usage);
  glCombinerInputNV(combiner, portion, GL_VARIABLE_B_NV, GL_ZERO, GL_HALF_BIAS_NEGATE_NV, usage);
  glCombinerInputNV(combiner, portion, GL_VARIABLE_C_NV, second, GL_UNSIGNED_IDENTITY_NV, usage);
  glCombinerInputNV(combiner, portion, GL_VARIABLE_D_NV, GL_ZERO, GL_HALF_BIAS_NEGATE_NV, usage);
  glCombinerOutputNV(combiner, portion, GL_DISCARD_NV, GL_DISCARD_NV, spare, GL_SCALE_BY_ONE_HALF_NV, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
}

// The mean of four samples, one per texture unit: (u0 + u1) / 4 in spare0, (u2 + u3) / 4 in
// spare1, summed by the final combiner. With alpha a third stage adds the alphas as well.
void AveragingSetUp(bool withAlpha) {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, withAlpha ? 3 : 2);
  for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
    AverageInto(GL_COMBINER0_NV, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_SPARE0_NV, portion);
    AverageInto(GL_COMBINER1_NV, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB, GL_SPARE1_NV, portion);
  }
  // The final combiner takes alpha from its one input G and cannot add two registers there, so the
  // two partial alphas are summed in a stage of their own. Inverted zero is the factor 1.
  if (withAlpha) {
    glCombinerInputNV(GL_COMBINER2_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    glCombinerInputNV(GL_COMBINER2_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    glCombinerInputNV(GL_COMBINER2_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    glCombinerInputNV(GL_COMBINER2_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    glCombinerOutputNV(GL_COMBINER2_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                       GL_FALSE, GL_FALSE, GL_FALSE);
    // The colour half of this stage must write nothing, or it could overwrite the spare colours
    // that the final combiner still has to add.
    glCombinerOutputNV(GL_COMBINER2_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                       GL_FALSE, GL_FALSE, GL_FALSE);
  }
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// Call this after AveragingSetUp, which points G at the primary alpha again.
void FinalAlphaFrom(GLenum source) {
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, source, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// Sample offsets along s and t: left, right, down, up.
void CrossOffsets(float d, float offsets[4][2]) {
  const float cross[4][2] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}};
  for (int i = 0; i < 4; ++i) offsets[i][0] = cross[i][0], offsets[i][1] = cross[i][1];
}

}  // namespace

void BlurEffect::SetStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  if (index == 0) {
    amount.Assign(std::move(stream));
  }
}

// Mixes the pass's result of the previous frame with a blurred copy of the layer: the longer
// the blur, the more of the old picture stays.
void BlurEffect::FeedbackPass(Texture* previous, Texture* texture, int32_t* width, int32_t* height) {
  float W = float(context->WindowWidth()), H = float(context->WindowHeight());
  float w = float(*width), h = float(*height);
  // Pixels to clip coordinates: a width of 320 in a 640 wide window gives 2 * 320 / 640 - 1 = 0,
  // the middle.
  float x1 = 2 * w / W - 1, y1 = 2 * h / H - 1;
  float m = std::min(H * amount.value[0] * 0.01f, 0.99f);
  bool withAlpha = texture->bitsPerPixel == 32;
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  AveragingSetUp(withAlpha);
  float offsets[4][2];
  if (previous) {
    // The kind decides the unit of the offsets: a fixed 2 for TEXTYPE_NXM, otherwise a fraction of
    // the width, such as 2 / 640 = 0.003125.
    CrossOffsets(previous->kind == TEXTYPE_NXM ? 2.0f : 2.0f / w, offsets);
    if (withAlpha) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ZERO);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      FinalAlphaFrom(GL_SPARE0_NV);
      // The averaged alpha is itself part of the result here. An alpha test could reject pixels
      // where it is low and leave older frame buffer contents standing.
      glDisable(GL_ALPHA_TEST);
    } else {
      glDisable(GL_BLEND);
    }
    glColor4f(1, 1, 1, m);
    BindOnFourUnits(previous);
    TexCoordScale extent = previous->CoordScale();
    DrawFourUnitQuad(x1, y1, extent.s, extent.t, offsets);
    UnbindFourUnits(previous);
  }
  BindOnFourUnits(texture);
  CrossOffsets(texture->kind == TEXTYPE_NXM ? 2.0f : 2.0f / w, offsets);
  TexCoordScale extent = texture->CoordScale();
  if (previous) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    FinalAlphaFrom(GL_PRIMARY_COLOR_NV);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor4f(1, 1, 1, 1);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    FinalAlphaFrom(GL_SPARE0_NV);
    glDisable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 1 - m);
  }
  DrawFourUnitQuad(x1, y1, extent.s, extent.t, offsets);
  UnbindFourUnits(texture);
  // The colour mask also governs later clears and draws, so all four channels are opened again.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_REGISTER_COMBINERS_NV);
}

// Right after a 3D scene was drawn: lays the layer's previous picture over it, blurred, so
// motion leaves a trail.
void BlurEffect::OverlayPrevious(Texture* previous, int32_t* /*width*/, int32_t* height) {
  if (!previous) return;
  TexCoordScale extent = previous->CoordScale();
  // Weight of the old picture: a height of 480 and an amount of 0.1 give 0.48, which leaves 0.52
  // for the new scene. The cap keeps at least 5 percent of the scene visible.
  float m = std::min(float(*height) * amount.value[0] * 0.01f, 0.95f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Without the alpha stage, G stays on the primary alpha, so the m given to glColor4f below
  // becomes the blend weight.
  AveragingSetUp(false);
  glColor4f(1, 1, 1, m);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  BindOnFourUnits(previous);
  float offsets[4][2];
  CrossOffsets(4.0f, offsets);
  DrawFourUnitQuad(1, 1, extent.s, extent.t, offsets);
  glDisable(GL_REGISTER_COMBINERS_NV);
  UnbindFourUnits(previous);
}
