/*
 * Produces the glow by repeatedly drawing a picture smaller with four-sample averaging and
 * capturing the result as the source of the next pass. The first pass reads the layer's texture;
 * the later ones read and refill the captured texture. The last small picture is then drawn over
 * the layer's full region with raised contrast.
 */
#include "footage/combiner_setups.h"

#include <utility>

#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

namespace {

// Mean of the four units with the primary colour (0.5) as the weight of each pair's sum.
void GlowAveraging() {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
  const GLenum stages[2][3] = {{GL_COMBINER0_NV, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB},
                               {GL_COMBINER1_NV, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB}};
  const GLenum spares[2] = {GL_SPARE0_NV, GL_SPARE1_NV};
  for (int k = 0; k < 2; ++k) {
    GLenum c = stages[k][0];
    glCombinerInputNV(c, GL_RGB, GL_VARIABLE_A_NV, stages[k][1], GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glCombinerInputNV(c, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
    glCombinerInputNV(c, GL_RGB, GL_VARIABLE_C_NV, stages[k][2], GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glCombinerInputNV(c, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
    // The sum of two samples can reach 2, and the scale is applied before the register clamps, so
    // bright pairs are not cut off: 0.8 and 0.6 store 0.7.
    glCombinerOutputNV(c, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, spares[k], GL_SCALE_BY_ONE_HALF_NV, GL_NONE,
                       GL_FALSE, GL_FALSE, GL_FALSE);
    glCombinerOutputNV(c, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                       GL_FALSE, GL_FALSE);
  }
  // A B + (1 - A) C weighs the two pair means by the primary colour. TexturePass must therefore
  // set 0.5 before drawing; another value would favour one pair.
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

}  // namespace

void GlowEffect::SetStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  if (index >= 0 && index < 3) {
    params[index].Assign(std::move(stream));
  }
}

void GlowEffect::Update(float time) {
  for (auto& param : params) param.Update(time);
}

// Seven passes of four-sample averaging into a shrinking target (down to about 40 x 30), then
// the small picture brightened and stretched back over the layer's region.
void GlowEffect::TexturePass(Texture* texture, int32_t* width, int32_t* height) {
  float W = float(context->WindowWidth()), H = float(context->WindowHeight());
  const int32_t w = *width, h = *height;
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  GlowAveraging();

  Texture* source = texture;
  int32_t cw = w, ch = h;
  // A 640 x 480 layer goes through 320 x 240, 160 x 120 and 80 x 60 to 40 x 30. The remaining
  // three passes keep that size and only blur further.
  for (int32_t pass = 0; pass < 7; ++pass) {
    if (cw > 40) cw /= 2;
    if (ch > 30) ch /= 2;
    float x1 = 2.0f * float(cw) / W - 1.0f, y1 = 2.0f * float(ch) / H - 1.0f;
    TexCoordScale extent = source->CoordScale();
    // cw is already halved here, so a 640 wide layer starts with an offset of 1 / 320.
    float d = source->kind == TEXTYPE_NXM ? 1.0f : 1.0f / float(cw);
    const float offsets[4][2] = {{-d, -d}, {-d, d}, {d, -d}, {d, d}};
    BindOnFourUnits(source);
    DrawFourUnitQuad(x1, y1, extent.s, extent.t, offsets);
    UnbindFourUnits(source);
    if (pass == 0) {
      Texture* target = context->CaptureDefault(cw, ch);
      if (!target) {
        // The renderer copies what pass 0 drew; the next draw must not inherit the averaging.
        glDisable(GL_REGISTER_COMBINERS_NV);
        glColor4f(1, 1, 1, 1);
        return;
      }
      // From here on the layer's own texture is no longer read, and the copies below go into the
      // captured one.
      source = target;
      GlowAveraging();
    } else {
      source->CopyFramebuffer(24, cw, ch);
    }
  }
  glDisable(GL_REGISTER_COMBINERS_NV);
  // The set-up below multiplies the texture's alpha by the primary alpha, so the 0.5 used for
  // averaging must not stay.
  glColor4f(1, 1, 1, 1);

  // Brightness 0.25 and contrast 2.5 (the gain limited to 2): spare0.rgb = 2t - 0.375.
  SetUpBrightnessContrast(0.25f, 2.5f, false);
  float x1 = 2.0f * float(w) / W - 1.0f, y1 = 2.0f * float(h) / H - 1.0f;
  TexCoordScale extent = source->CoordScale();
  source->Bind(0);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(extent.s, 0);
  glVertex2f(x1, -1);
  glTexCoord2f(extent.s, extent.t);
  glVertex2f(x1, y1);
  glTexCoord2f(0, extent.t);
  glVertex2f(-1, y1);
  glEnd();
  source->Unbind(0);
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_BLEND);
  glMatrixMode(GL_MODELVIEW);
}
