/*
 * Computes on the CPU the colour that register combiners, two texture shader operations and the
 * texture environment should give for one fragment. The combiner path copies the fragment into a
 * register table, runs the general stages over it in order, then evaluates the final combiner from
 * what they left. Helpers turn a register enum into a table row and apply input mappings, so both
 * halves read inputs alike. The reflection, dot product and environment functions stand alone, and
 * nothing persists between calls.
 */
#include "tests/gl/combiner_reference.h"

#include <algorithm>
#include <cstring>

namespace {

// One RGBA row per register, indexed by SlotOf; rows from 8 up hold the texture units, which
// leaves room for eight.
struct Registers {
  float r[16][4];
};

int SlotOf(GLenum reg) {
  switch (reg) {
    case GL_PRIMARY_COLOR_NV: return 0;
    case GL_SECONDARY_COLOR_NV: return 1;
    case GL_SPARE0_NV: return 2;
    case GL_SPARE1_NV: return 3;
    case GL_FOG: return 4;
    case GL_CONSTANT_COLOR0_NV: return 5;
    case GL_CONSTANT_COLOR1_NV: return 6;
    case GL_ZERO: return 7;
    // Any enum not listed is taken as a texture unit, GL_TEXTURE2 giving row 10, so GL_DISCARD_NV
    // and the final combiner's computed inputs must be handled before calling this.
    default: return 8 + int(reg - GL_TEXTURE0);
  }
}

// The unsigned mappings drop negatives first: expand normal turns 0.75 into 0.5, and both 0 and
// -0.3 into -1. Only the invert also limits its input to 1 from above.
float MapValue(GLenum mapping, float e) {
  switch (mapping) {
    case GL_UNSIGNED_IDENTITY_NV: return std::max(0.0f, e);
    case GL_UNSIGNED_INVERT_NV: return 1.0f - std::min(std::max(e, 0.0f), 1.0f);
    case GL_EXPAND_NORMAL_NV: return 2.0f * std::max(0.0f, e) - 1.0f;
    case GL_EXPAND_NEGATE_NV: return -2.0f * std::max(0.0f, e) + 1.0f;
    case GL_HALF_BIAS_NORMAL_NV: return std::max(0.0f, e) - 0.5f;
    case GL_HALF_BIAS_NEGATE_NV: return -std::max(0.0f, e) + 0.5f;
    case GL_SIGNED_IDENTITY_NV: return e;
    case GL_SIGNED_NEGATE_NV: return -e;
    default: return e;
  }
}

// An RGB input variable (3 values) or, with alphaPortion, an alpha one (value in [3]).
void ReadVariable(const Registers& regs, const CombinerInput& in, bool alphaPortion, float v[4]) {
  const float* r = regs.r[SlotOf(in.input)];
  for (int c = 0; c < 3; ++c) {
    float e = in.usage == GL_ALPHA ? r[3] : r[c];
    v[c] = MapValue(in.mapping, e);
  }
  // For the RGB portion v[3] is left unwritten, so callers must not read it there.
  if (alphaPortion) {
    float e = in.usage == GL_BLUE ? r[2] : r[3];
    v[3] = MapValue(in.mapping, e);
  }
}

float ClampSigned(float x) { return std::max(std::min(x, 1.0f), -1.0f); }

float ScaleOf(GLenum s) {
  switch (s) {
    case GL_SCALE_BY_TWO_NV: return 2.0f;
    case GL_SCALE_BY_FOUR_NV: return 4.0f;
    case GL_SCALE_BY_ONE_HALF_NV: return 0.5f;
    default: return 1.0f;
  }
}

}  // namespace

void ReferenceCombiners(const CombinerState& state, const CombinerFragment& f, float out[4]) {
  Registers regs{};
  std::memcpy(regs.r[0], f.primary, sizeof regs.r[0]);
  std::memcpy(regs.r[1], f.secondary, sizeof regs.r[1]);
  // Spare0 alpha starts as texture 0's alpha, or zero when that unit is off; a mux in the first
  // stage therefore tests this value.
  if (f.textureEnabled[0]) regs.r[2][3] = f.texture[0][3];
  for (int c = 0; c < 3; ++c) regs.r[4][c] = f.fogColor[c];
  regs.r[4][3] = f.fogFactor;
  for (int i = 0; i < kLayerTextureUnits; ++i)
    if (f.textureEnabled[i]) std::memcpy(regs.r[8 + i], f.texture[i], sizeof regs.r[0]);

  for (int s = 0; s < state.generalCombiners; ++s) {
    const CombinerStage& st = state.stages[s];
    const float* c0 = state.perStageConstants ? st.constant0 : state.constant0;
    const float* c1 = state.perStageConstants ? st.constant1 : state.constant1;
    std::memcpy(regs.r[5], c0, sizeof regs.r[0]);
    std::memcpy(regs.r[6], c1, sizeof regs.r[0]);
    // Both portions read regs and write next, so the alpha portion never sees what the RGB portion
    // of the same stage produced.
    Registers next = regs;
    for (int portion = 0; portion < 2; ++portion) {
      const CombinerPortion& p = portion == 0 ? st.rgb : st.alpha;
      bool alpha = portion == 1;
      float v[4][4];
      for (int i = 0; i < 4; ++i) ReadVariable(regs, p.variables[i], alpha, v[i]);
      float scale = ScaleOf(p.scale);
      float bias = p.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
      // The mux tests spare0 alpha as it stood before this stage; exactly 0.5 selects CD.
      bool muxToCd = regs.r[2][3] >= 0.5f;
      int first = alpha ? 3 : 0, last = alpha ? 4 : 3;
      float ab[4] = {}, cd[4] = {}, sum[4] = {};
      float abDot = v[0][0] * v[1][0] + v[0][1] * v[1][1] + v[0][2] * v[1][2];
      float cdDot = v[2][0] * v[3][0] + v[2][1] * v[3][1] + v[2][2] * v[3][2];
      for (int c = first; c < last; ++c) {
        float g1 = p.abDotProduct ? abDot : v[0][c] * v[1][c];
        float g3 = p.cdDotProduct ? cdDot : v[2][c] * v[3][c];
        // The sum is formed from the raw products, before bias, scale and clamp: 0.8 + 0.7 at half
        // scale gives 0.75. Bias is added before scaling, so 0.75 with bias -0.5 and scale 2 gives
        // 0.5.
        float g5 = p.muxSum ? (muxToCd ? g3 : g1) : g1 + g3;
        ab[c] = ClampSigned((g1 + bias) * scale);
        cd[c] = ClampSigned((g3 + bias) * scale);
        sum[c] = ClampSigned((g5 + bias) * scale);
      }
      GLenum outputs[3] = {p.abOutput, p.cdOutput, p.sumOutput};
      const float* values[3] = {ab, cd, sum};
      // If two outputs name the same register, the later one wins, in the order AB, CD, sum.
      for (int o = 0; o < 3; ++o) {
        if (outputs[o] == GL_DISCARD_NV) continue;
        for (int c = first; c < last; ++c) next.r[SlotOf(outputs[o])][c] = values[o][c];
      }
    }
    regs = next;
  }

  // The final combiner takes the global constants even when the stages used their own, so the rows
  // are reloaded here.
  std::memcpy(regs.r[5], state.constant0, sizeof regs.r[0]);
  std::memcpy(regs.r[6], state.constant1, sizeof regs.r[0]);
  float v[7][4] = {};
  auto finalVariable = [&](int i) {
    const CombinerInput& in = state.finalInputs[i];
    if (in.input == GL_E_TIMES_F_NV) {
      for (int c = 0; c < 3; ++c) v[i][c] = MapValue(in.mapping, v[4][c] * v[5][c]);
      return;
    }
    if (in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV) {
      for (int c = 0; c < 3; ++c) {
        float e = std::max(0.0f, regs.r[2][c]) + std::max(0.0f, regs.r[1][c]);
        // With the clamp on, 0.7 + 0.6 enters the mapping as 1.0 instead of 1.3.
        if (state.colorSumClamp) e = std::min(e, 1.0f);
        v[i][c] = MapValue(in.mapping, e);
      }
      return;
    }
    const float* r = regs.r[SlotOf(in.input)];
    // Variable 6 supplies only the output alpha, so just its fourth component is filled.
    if (i == 6) {
      v[i][3] = MapValue(in.mapping, in.usage == GL_BLUE ? r[2] : r[3]);
      return;
    }
    for (int c = 0; c < 3; ++c) v[i][c] = MapValue(in.mapping, in.usage == GL_ALPHA ? r[3] : r[c]);
  };
  // Variables 4 and 5 come first because the E times F input multiplies their mapped values.
  for (int i : {4, 5, 0, 1, 2, 3, 6}) finalVariable(i);
  for (int c = 0; c < 3; ++c)
    out[c] = std::min(v[0][c] * v[1][c] + (1.0f - v[0][c]) * v[2][c] + v[3][c], 1.0f);
  out[3] = v[6][3];
}

// Dividing by N·N means n need not be unit length, but it must not be zero: n = (0,0,2) and e =
// (1,0,1) give (-1,0,1).
void ReferenceReflect(const float n[3], const float e[3], float r[3]) {
  float ne = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
  float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  for (int c = 0; c < 3; ++c) r[c] = 2.0f * ne / nn * n[c] - e[c];
}

float ReferenceDotProduct(const float str[3], const float previous[4], bool expandNormal) {
  float d = 0;
  // Expansion maps 0.5 to 0 and 1 to 1; the previous result's alpha takes no part.
  for (int c = 0; c < 3; ++c) d += str[c] * (expandNormal ? 2.0f * previous[c] - 1.0f : previous[c]);
  return d;
}

void ReferenceTextureEnvironment(GLenum mode, GLenum baseFormat, const float f[4],
                                 const float t[4], const float c[4], float out[4]) {
  // t holds the texture's components where its base format puts them: L and I in t[0],
  // A in t[3].
  bool colour = baseFormat != GL_ALPHA;
  bool alpha = baseFormat != GL_RGB && baseFormat != GL_LUMINANCE;
  bool single = baseFormat == GL_LUMINANCE || baseFormat == GL_LUMINANCE_ALPHA ||
                baseFormat == GL_INTENSITY;
  float ct[3], at = t[3];
  for (int i = 0; i < 3; ++i) ct[i] = single ? t[0] : t[i];
  if (baseFormat == GL_INTENSITY) at = t[0];
  auto clamp = [](float v) { return std::min(1.0f, std::max(-1.0f, v)); };
  // Start from the fragment, so components the mode or base format leaves alone pass through. out
  // must not overlap f, which is still read below.
  std::memcpy(out, f, 4 * sizeof(float));
  switch (mode) {
    case GL_REPLACE:
      if (colour) std::memcpy(out, ct, sizeof ct);
      if (alpha) out[3] = at;
      break;
    case GL_MODULATE:
      if (colour)
        for (int i = 0; i < 3; ++i) out[i] = f[i] * ct[i];
      if (alpha) out[3] = f[3] * at;
      break;
    case GL_DECAL:
      if (baseFormat == GL_RGB) std::memcpy(out, ct, sizeof ct);
      // A negative texture alpha counts as weight 0. With alpha 0.25, fragment 0.8 and texture 0.4
      // the result is 0.6 + 0.1 = 0.7.
      if (baseFormat == GL_RGBA)
        for (int i = 0; i < 3; ++i) out[i] = f[i] * (1 - std::max(0.0f, at)) + ct[i] * std::max(0.0f, at);
      break;
    case GL_BLEND:
      // Each colour component of the texture is its own weight between fragment and environment
      // colour.
      if (colour)
        for (int i = 0; i < 3; ++i)
          out[i] = f[i] * (1 - std::max(0.0f, ct[i])) + c[i] * std::max(0.0f, ct[i]);
      if (baseFormat == GL_INTENSITY) {
        out[3] = f[3] * (1 - std::max(0.0f, at)) + c[3] * std::max(0.0f, at);
      } else if (alpha) {
        out[3] = f[3] * at;
      }
      break;
    case GL_ADD:
      if (colour)
        for (int i = 0; i < 3; ++i) out[i] = clamp(f[i] + ct[i]);
      // Intensity alpha is added and clamped to [-1, 1] like colour, while other formats with
      // alpha multiply it.
      if (baseFormat == GL_INTENSITY) {
        out[3] = clamp(f[3] + at);
      } else if (alpha) {
        out[3] = f[3] * at;
      }
      break;
    default:  // GL_NONE: the fragment passes
      break;
  }
}
