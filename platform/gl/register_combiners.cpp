/*
 * Entry points here check their arguments against the combiner rules and store them in the
 * combiner state of the current layer context, or copy that state back out. Setters turn enums
 * into array indexes through shared lookups, and every check comes before the first store, so a
 * rejected call raises its error and changes nothing. The four parameter calls widen their values
 * to doubles and meet in one setter. The integer and float queries share helpers that write a
 * GLint, which the float forms then convert.
 */
#include "platform/gl/register_combiners.h"

#include <algorithm>

#include "platform/gl/emulated_calls.h"

namespace {

// Clamping happens on the way in, so -0.5 is stored as 0 and 1.5 as 1, and a later query returns
// the clamped value. Four floats are read from in.
void SetColor(float* out, const float* in) {
  for (int i = 0; i < 4; ++i) out[i] = std::clamp(in[i], 0.0f, 1.0f);
}

// Signed integer colour components map to [-1, 1] as (2c + 1) / (2^32 − 1).
float IntColor(GLint c) { return float((2.0 * double(c) + 1.0) / 4294967295.0); }

// The subtraction is done in int so that an enum below GL_COMBINER0_NV turns negative and is
// refused rather than wrapping round. GL_COMBINER0_NV + 2 gives 2; anything past the last stage
// gives -1.
int StageIndex(GLenum stage) {
  int i = int(stage) - int(GL_COMBINER0_NV);
  return i >= 0 && i < kMaxGeneralCombiners ? i : -1;
}

// Points into the live state of the current context, so writing through it takes effect at once. A
// null result covers both a bad stage and a bad portion, and callers report either as an invalid
// enum.
CombinerPortion* PortionOf(GLenum stage, GLenum portion) {
  int s = StageIndex(stage);
  if (s < 0 || (portion != GL_RGB && portion != GL_ALPHA)) return nullptr;
  CombinerStage& st = CurrentLayerState().combiners.stages[s];
  return portion == GL_RGB ? &st.rgb : &st.alpha;
}

// The count tells the two kinds of combiner apart: general stages pass 4 (A to D), the final
// combiner 7 (A to G). GL_VARIABLE_E_NV is therefore 4 for the final combiner and -1 for a general
// stage.
int VariableIndex(GLenum variable, int count) {
  int i = int(variable) - int(GL_VARIABLE_A_NV);
  return i >= 0 && i < count ? i : -1;
}

// The limit is the context's unit count, not a constant: with four units GL_TEXTURE3 is a register
// and GL_TEXTURE4 is not.
bool IsTextureRegister(GLenum r) {
  int i = int(r) - int(GL_TEXTURE0);
  return i >= 0 && i < CurrentLayerState().driverUnits;
}

// Registers a general stage may write. Zero, the constant colours and fog are read-only and so
// missing here; GL_DISCARD_NV is not a register and is allowed separately by the output call.
bool IsWritableRegister(GLenum r) {
  return r == GL_PRIMARY_COLOR_NV || r == GL_SECONDARY_COLOR_NV || r == GL_SPARE0_NV ||
         r == GL_SPARE1_NV || IsTextureRegister(r);
}

// General stages accept all eight mappings. The final combiner takes only the two unsigned ones
// and checks them itself.
bool IsGeneralMapping(GLenum m) {
  switch (m) {
    case GL_UNSIGNED_IDENTITY_NV:
    case GL_UNSIGNED_INVERT_NV:
    case GL_EXPAND_NORMAL_NV:
    case GL_EXPAND_NEGATE_NV:
    case GL_HALF_BIAS_NORMAL_NV:
    case GL_HALF_BIAS_NEGATE_NV:
    case GL_SIGNED_IDENTITY_NV:
    case GL_SIGNED_NEGATE_NV:
      return true;
    default:
      return false;
  }
}

// v must hold four values, though only the constant colours look past the first. vectorCall is
// false for the single-value entry points, which cannot supply a whole colour.
void SetParameter(GLenum pname, const double* v, bool vectorCall) {
  CombinerState& c = CurrentLayerState().combiners;
  switch (pname) {
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV: {
      if (!vectorCall) return LayerError(GL_INVALID_ENUM);
      float f[4] = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
      SetColor(pname == GL_CONSTANT_COLOR0_NV ? c.constant0 : c.constant1, f);
      return;
    }
    case GL_NUM_GENERAL_COMBINERS_NV:
      // The texts disagree on whether the maximum itself is allowed; it must be, or the last
      // stage could never be used.
      if (v[0] < 1 || v[0] > kMaxGeneralCombiners) return LayerError(GL_INVALID_VALUE);
      // The range test sees the value before truncation: 2.7 is stored as 2, but 0.5 is refused,
      // as is anything just above the maximum.
      c.generalCombiners = int(v[0]);
      return;
    case GL_COLOR_SUM_CLAMP_NV:
      c.colorSumClamp = v[0] != 0;
      return;
    default:
      LayerError(GL_INVALID_ENUM);
  }
}

}  // namespace

// Everything readable by a general stage: the writable registers plus the read-only ones. The two
// computed inputs of the final combiner, E times F and spare0 plus secondary, are left out so that
// general stages reject them.
bool IsCombinerRegister(GLenum r) {
  return r == GL_ZERO || r == GL_CONSTANT_COLOR0_NV || r == GL_CONSTANT_COLOR1_NV ||
         r == GL_FOG || IsWritableRegister(r);
}

// Assigning a fresh state first returns the fields not named below to their defaults. With the
// inputs set here, A is the primary colour, B is 1 - 0 = 1 and C times D is 0, so the sum each
// stage writes to spare0 is the primary colour.
void ResetCombinerState(CombinerState& c) {
  c = CombinerState{};
  c.generalCombiners = 1;
  c.colorSumClamp = true;
  for (CombinerStage& s : c.stages) {
    for (CombinerPortion* p : {&s.rgb, &s.alpha}) {
      // Each portion reads its own kind of component. GL_RGB would be an illegal usage in the
      // alpha portion, as the input call enforces.
      GLenum usage = p == &s.rgb ? GL_RGB : GL_ALPHA;
      p->variables[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, usage};
      p->variables[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, usage};
      p->variables[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, usage};
      p->variables[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, usage};
      p->abOutput = GL_DISCARD_NV;
      p->cdOutput = GL_DISCARD_NV;
      p->sumOutput = GL_SPARE0_NV;
      p->scale = GL_NONE;
      p->bias = GL_NONE;
    }
  }
  // The final combiner computes A*B + (1 - A)*C + D. With A as the fog factor, B the colour sum
  // and C the fog colour, a factor of 0.25 gives a quarter of the sum and three quarters of the
  // fog colour; G takes the output alpha from spare0.
  c.finalInputs[0] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
  c.finalInputs[1] = {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
  c.finalInputs[2] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
  for (int i = 3; i < 6; ++i) c.finalInputs[i] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
  c.finalInputs[6] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
}

// Only params[0] is read for a scalar pname, because the caller may point at a single value. The
// other three are touched only for a constant colour.
void APIENTRY layer_glCombinerParameterfvNV(GLenum pname, const GLfloat* params) {
  double v[4] = {params[0], 0, 0, 0};
  if (pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV)
    for (int i = 1; i < 4; ++i) v[i] = params[i];
  SetParameter(pname, v, true);
}

// Colours are rescaled from the integer range, so 2147483647 becomes 1, and the loop starts at 0
// to replace the raw first component. Scalars keep their plain value: a combiner count of 2 must
// stay 2.
void APIENTRY layer_glCombinerParameterivNV(GLenum pname, const GLint* params) {
  double v[4] = {double(params[0]), 0, 0, 0};
  if (pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV)
    for (int i = 0; i < 4; ++i) v[i] = IntColor(params[i]);
  SetParameter(pname, v, true);
}

void APIENTRY layer_glCombinerParameterfNV(GLenum pname, GLfloat param) {
  double v[4] = {param, 0, 0, 0};
  SetParameter(pname, v, false);
}

void APIENTRY layer_glCombinerParameteriNV(GLenum pname, GLint param) {
  double v[4] = {double(param), 0, 0, 0};
  SetParameter(pname, v, false);
}

// Unknown enums are tested first, then combinations of valid enums, so a call with both mistakes
// reports GL_INVALID_ENUM.
void APIENTRY layer_glCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                      GLenum mapping, GLenum componentUsage) {
  CombinerPortion* p = PortionOf(stage, portion);
  int v = VariableIndex(variable, 4);
  if (!p || v < 0 || !IsCombinerRegister(input) || !IsGeneralMapping(mapping) ||
      (componentUsage != GL_RGB && componentUsage != GL_ALPHA && componentUsage != GL_BLUE))
    return LayerError(GL_INVALID_ENUM);
  // The alpha portion works on one number per input, so it can read a register's alpha or blue,
  // but not its RGB triple.
  if (portion == GL_ALPHA && componentUsage == GL_RGB) return LayerError(GL_INVALID_OPERATION);
  if (portion == GL_RGB && componentUsage == GL_BLUE) return LayerError(GL_INVALID_OPERATION);
  // The fog factor held in fog alpha can be read only by the final combiner; general stages see
  // just the fog colour.
  if (componentUsage == GL_ALPHA && input == GL_FOG) return LayerError(GL_INVALID_OPERATION);
  p->variables[v] = {input, mapping, componentUsage};
}

// The three outputs, scale, bias and flags of a portion are replaced together, once the whole
// combination has passed.
void APIENTRY layer_glCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput,
                                       GLenum cdOutput, GLenum sumOutput, GLenum scale,
                                       GLenum bias, GLboolean abDotProduct,
                                       GLboolean cdDotProduct, GLboolean muxSum) {
  CombinerPortion* p = PortionOf(stage, portion);
  bool outputsValid = true;
  for (GLenum o : {abOutput, cdOutput, sumOutput})
    outputsValid = outputsValid && (o == GL_DISCARD_NV || IsWritableRegister(o));
  bool scaleValid = scale == GL_NONE || scale == GL_SCALE_BY_TWO_NV ||
                    scale == GL_SCALE_BY_FOUR_NV || scale == GL_SCALE_BY_ONE_HALF_NV;
  bool biasValid = bias == GL_NONE || bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV;
  if (!p || !outputsValid || !scaleValid || !biasValid) return LayerError(GL_INVALID_ENUM);
  // A dot product sums over three components, and the alpha portion has only one.
  if (portion == GL_ALPHA && (abDotProduct || cdDotProduct)) return LayerError(GL_INVALID_VALUE);
  // The bias goes with no scale or with a scale of two. The latter expands [0, 1] to [-1, 1]: (0 -
  // 0.5) * 2 = -1 and (1 - 0.5) * 2 = 1.
  if ((scale == GL_SCALE_BY_ONE_HALF_NV || scale == GL_SCALE_BY_FOUR_NV) &&
      bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV)
    return LayerError(GL_INVALID_OPERATION);
  // Two results of one portion must not land in the same register. GL_DISCARD_NV may repeat, which
  // is why it is excluded before each comparison.
  if ((abOutput != GL_DISCARD_NV && (abOutput == cdOutput || abOutput == sumOutput)) ||
      (cdOutput != GL_DISCARD_NV && cdOutput == sumOutput))
    return LayerError(GL_INVALID_OPERATION);
  p->abOutput = abOutput;
  p->cdOutput = cdOutput;
  p->sumOutput = sumOutput;
  p->scale = scale;
  p->bias = bias;
  p->abDotProduct = abDotProduct;
  p->cdDotProduct = cdDotProduct;
  p->muxSum = muxSum;
}

void APIENTRY layer_glFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                           GLenum componentUsage) {
  // Indexes 0 to 6 stand for A to G in the rules below.
  int v = VariableIndex(variable, 7);
  bool pseudo = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
  if (v < 0 || !(IsCombinerRegister(input) || pseudo) ||
      (mapping != GL_UNSIGNED_IDENTITY_NV && mapping != GL_UNSIGNED_INVERT_NV) ||
      (componentUsage != GL_RGB && componentUsage != GL_ALPHA && componentUsage != GL_BLUE))
    return LayerError(GL_INVALID_ENUM);
  // E, F and G cannot read the computed inputs, which are themselves derived from E and F or from
  // registers.
  if (v >= 4 && pseudo) return LayerError(GL_INVALID_OPERATION);
  // A may still read E times F; spare0 plus secondary is open to B, C and D only.
  if (v == 0 && input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV)
    return LayerError(GL_INVALID_OPERATION);
  // G supplies the single output alpha, so it takes alpha or blue; the next check keeps blue for G
  // alone.
  if (v == 6 && componentUsage == GL_RGB) return LayerError(GL_INVALID_OPERATION);
  if (v != 6 && componentUsage == GL_BLUE) return LayerError(GL_INVALID_OPERATION);
  // The computed inputs exist only as RGB.
  if (pseudo && componentUsage != GL_RGB) return LayerError(GL_INVALID_OPERATION);
  CurrentLayerState().combiners.finalInputs[v] = {input, mapping, componentUsage};
}

// These constants live in the stage itself, apart from the shared pair that glCombinerParameter
// sets. They are stored whether or not per-stage constants are enabled.
void APIENTRY layer_glCombinerStageParameterfvNV(GLenum stage, GLenum pname,
                                                 const GLfloat* params) {
  int s = StageIndex(stage);
  if (s < 0 || (pname != GL_CONSTANT_COLOR0_NV && pname != GL_CONSTANT_COLOR1_NV))
    return LayerError(GL_INVALID_ENUM);
  CombinerStage& st = CurrentLayerState().combiners.stages[s];
  SetColor(pname == GL_CONSTANT_COLOR0_NV ? st.constant0 : st.constant1, params);
}

// Writes four floats, already clamped when they were set; on an error params is left untouched.
void APIENTRY layer_glGetCombinerStageParameterfvNV(GLenum stage, GLenum pname,
                                                    GLfloat* params) {
  int s = StageIndex(stage);
  if (s < 0 || (pname != GL_CONSTANT_COLOR0_NV && pname != GL_CONSTANT_COLOR1_NV))
    return LayerError(GL_INVALID_ENUM);
  const CombinerStage& st = CurrentLayerState().combiners.stages[s];
  const float* c = pname == GL_CONSTANT_COLOR0_NV ? st.constant0 : st.constant1;
  std::copy(c, c + 4, params);
}

namespace {

// Serves general and final inputs alike, since both are stored as CombinerInput. An unknown pname
// returns false with out unwritten.
bool InputParameter(const CombinerInput& in, GLenum pname, GLint* out) {
  switch (pname) {
    case GL_COMBINER_INPUT_NV: *out = GLint(in.input); return true;
    case GL_COMBINER_MAPPING_NV: *out = GLint(in.mapping); return true;
    case GL_COMBINER_COMPONENT_USAGE_NV: *out = GLint(in.usage); return true;
    default: return false;
  }
}

// Flags and enums all come out as GLint. As with inputs, false means nothing was written.
bool OutputParameter(const CombinerPortion& p, GLenum pname, GLint* out) {
  switch (pname) {
    case GL_COMBINER_AB_DOT_PRODUCT_NV: *out = p.abDotProduct; return true;
    case GL_COMBINER_CD_DOT_PRODUCT_NV: *out = p.cdDotProduct; return true;
    case GL_COMBINER_MUX_SUM_NV: *out = p.muxSum; return true;
    case GL_COMBINER_SCALE_NV: *out = GLint(p.scale); return true;
    case GL_COMBINER_BIAS_NV: *out = GLint(p.bias); return true;
    case GL_COMBINER_AB_OUTPUT_NV: *out = GLint(p.abOutput); return true;
    case GL_COMBINER_CD_OUTPUT_NV: *out = GLint(p.cdOutput); return true;
    case GL_COMBINER_SUM_OUTPUT_NV: *out = GLint(p.sumOutput); return true;
    default: return false;
  }
}

}  // namespace

// The order of the tests matters: the variable is indexed only once the portion is non-null and
// the index is in range.
void APIENTRY layer_glGetCombinerInputParameterivNV(GLenum stage, GLenum portion,
                                                    GLenum variable, GLenum pname,
                                                    GLint* params) {
  CombinerPortion* p = PortionOf(stage, portion);
  int v = VariableIndex(variable, 4);
  if (!p || v < 0 || !InputParameter(p->variables[v], pname, params))
    LayerError(GL_INVALID_ENUM);
}

// The helper writes to a local integer, so params changes only on success.
void APIENTRY layer_glGetCombinerInputParameterfvNV(GLenum stage, GLenum portion,
                                                    GLenum variable, GLenum pname,
                                                    GLfloat* params) {
  GLint i = 0;
  CombinerPortion* p = PortionOf(stage, portion);
  int v = VariableIndex(variable, 4);
  if (!p || v < 0 || !InputParameter(p->variables[v], pname, &i)) return LayerError(GL_INVALID_ENUM);
  *params = GLfloat(i);
}

void APIENTRY layer_glGetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname,
                                                     GLint* params) {
  CombinerPortion* p = PortionOf(stage, portion);
  if (!p || !OutputParameter(*p, pname, params)) LayerError(GL_INVALID_ENUM);
}

void APIENTRY layer_glGetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname,
                                                     GLfloat* params) {
  GLint i = 0;
  CombinerPortion* p = PortionOf(stage, portion);
  if (!p || !OutputParameter(*p, pname, &i)) return LayerError(GL_INVALID_ENUM);
  *params = GLfloat(i);
}

// Needs no stage or portion, since there is one final combiner; all seven variables can be
// queried.
void APIENTRY layer_glGetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname,
                                                         GLint* params) {
  int v = VariableIndex(variable, 7);
  if (v < 0 || !InputParameter(CurrentLayerState().combiners.finalInputs[v], pname, params))
    LayerError(GL_INVALID_ENUM);
}

void APIENTRY layer_glGetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname,
                                                         GLfloat* params) {
  GLint i = 0;
  int v = VariableIndex(variable, 7);
  if (v < 0 || !InputParameter(CurrentLayerState().combiners.finalInputs[v], pname, &i))
    return LayerError(GL_INVALID_ENUM);
  *params = GLfloat(i);
}

// values needs room for four entries, which the constant colours fill; everything else gives one.
// For a foreign pname values is untouched, but count has already been set to 1.
bool CombinerGet(GLenum pname, double* values, int* count) {
  const CombinerState& c = CurrentLayerState().combiners;
  *count = 1;
  switch (pname) {
    case GL_MAX_GENERAL_COMBINERS_NV: values[0] = kMaxGeneralCombiners; return true;
    case GL_NUM_GENERAL_COMBINERS_NV: values[0] = c.generalCombiners; return true;
    case GL_COLOR_SUM_CLAMP_NV: values[0] = c.colorSumClamp; return true;
    case GL_REGISTER_COMBINERS_NV: values[0] = c.enabled; return true;
    case GL_PER_STAGE_CONSTANTS_NV: values[0] = c.perStageConstants; return true;
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV: {
      const float* col = pname == GL_CONSTANT_COLOR0_NV ? c.constant0 : c.constant1;
      std::copy(col, col + 4, values);
      *count = 4;
      return true;
    }
    default:
      return false;
  }
}
