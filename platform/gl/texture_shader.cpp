/*
 * Texture shader settings are checked and stored for the active unit, then resolved into the
 * operation each stage can really run. Operations the layer does not generate are still accepted
 * and stored, and resolve to GL_NONE. Checks at set time look only at the value and the unit
 * number; whether a stage fits its neighbours and has a usable texture is decided on resolving,
 * because those may change after it is set.
 */
#include "platform/gl/texture_shader.h"

#include "platform/gl/texture_completeness.h"

namespace {

// The operations the layer generates into fragment programs.
bool IsCarriedOperation(GLenum op) {
  switch (op) {
    case GL_NONE:
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE_NV:
    case GL_TEXTURE_CUBE_MAP:
    case GL_PASS_THROUGH_NV:
    case GL_CULL_FRAGMENT_NV:
    case GL_DOT_PRODUCT_NV:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
      return true;
    default:
      return false;
  }
}

// The texture target a carried operation samples, or 0.
GLenum SampledTarget(GLenum op) {
  switch (op) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE_NV:
    case GL_TEXTURE_CUBE_MAP: return op;
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
  }
}

// Separates an operation that is accepted but runs as GL_NONE from an enum that is an error.
bool IsKnownOperation(GLenum op) {
  if (IsCarriedOperation(op)) return true;
  switch (op) {
    case GL_OFFSET_TEXTURE_2D_NV:
    case GL_OFFSET_TEXTURE_2D_SCALE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV:
    case GL_DEPENDENT_AR_TEXTURE_2D_NV:
    case GL_DEPENDENT_GB_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV:
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
      return true;
    default:
      return false;
  }
}

// Operations that need results of earlier stages, by the first unit allowed to run them.
int FirstAllowedUnit(GLenum op) {
  // The limits follow from the dot product chain. A dot product needs an earlier texel, so it
  // starts at unit 1; an operation closing a pair of dot products starts at 2, and one closing
  // three starts at 3.
  switch (op) {
    case GL_OFFSET_TEXTURE_2D_NV:
    case GL_OFFSET_TEXTURE_2D_SCALE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV:
    case GL_DEPENDENT_AR_TEXTURE_2D_NV:
    case GL_DEPENDENT_GB_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_NV:
      return 1;
    case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV:
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
      return 2;
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
      return 3;
    default:
      return 0;
  }
}

// Whether a consistent stage running op yields a result a dot product can read: an RGBA
// texel or the pass-through colour. NONE, cull and dot product results are invalid inputs.
bool GivesRgbaResult(GLenum op) {
  switch (op) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE_NV:
    case GL_TEXTURE_CUBE_MAP:
    case GL_PASS_THROUGH_NV:
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
      return true;
    default:
      return false;
  }
}

TextureUnitState& ActiveUnit() {
  LayerState& s = CurrentLayerState();
  return s.units[s.activeUnit];
}

}  // namespace

// On unit 0 the default previous input names the unit itself, which never counts as an earlier
// stage; no operation that reads it can be set there.
void ResetTextureShaderUnit(TextureUnitState& u) {
  u.shaderOperation = GL_NONE;
  for (GLenum& m : u.cullModes) m = GL_GEQUAL;
  u.previousInput = GL_TEXTURE0;
  u.dotProductMapping = GL_UNSIGNED_IDENTITY_NV;
  u.constEye[0] = u.constEye[1] = 0.0f;
  u.constEye[2] = -1.0f;
}

void TextureShaderEnv(GLenum pname, double value) {
  LayerState& s = CurrentLayerState();
  TextureUnitState& u = ActiveUnit();
  GLenum e = GLenum(value);
  switch (pname) {
    case GL_SHADER_OPERATION_NV:
      if (!IsKnownOperation(e)) return LayerError(GL_INVALID_ENUM);
      if (s.activeUnit < FirstAllowedUnit(e)) return LayerError(GL_INVALID_OPERATION);
      // These two need a later stage to complete them, so the last unit cannot hold them: with
      // four units, unit 3 refuses both.
      if (s.activeUnit == s.driverUnits - 1 &&
          (e == GL_DOT_PRODUCT_NV || e == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV))
        return LayerError(GL_INVALID_OPERATION);
      u.shaderOperation = e;
      return;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV:
      if (e != GL_UNSIGNED_IDENTITY_NV && e != GL_EXPAND_NORMAL_NV)
        return LayerError(GL_INVALID_ENUM);
      u.dotProductMapping = e;
      return;
    case GL_PREVIOUS_TEXTURE_INPUT_NV: {
      int i = int(e) - int(GL_TEXTURE0);
      if (i < 0 || i >= s.driverUnits) return LayerError(GL_INVALID_ENUM);
      // Only strictly earlier units qualify. On unit 2, GL_TEXTURE0 and GL_TEXTURE1 pass and
      // GL_TEXTURE2 is refused; on unit 0 nothing passes.
      if (i >= s.activeUnit) return LayerError(GL_INVALID_OPERATION);
      u.previousInput = e;
      return;
    }
    default:
      // Offset matrices, scales and biases feed only the operations the layer runs as NONE;
      // they are accepted without effect.
      if (pname == GL_OFFSET_TEXTURE_SCALE_NV || pname == GL_OFFSET_TEXTURE_BIAS_NV) return;
      LayerError(GL_INVALID_ENUM);
  }
}

void TextureShaderEnvv(GLenum pname, const double* values) {
  if (pname == GL_CULL_MODES_NV) {
    // All four modes are checked before any is stored, so a bad last one does not leave the unit
    // half changed.
    for (int i = 0; i < 4; ++i)
      if (GLenum(values[i]) != GL_LESS && GLenum(values[i]) != GL_GEQUAL)
        return LayerError(GL_INVALID_ENUM);
    for (int i = 0; i < 4; ++i) ActiveUnit().cullModes[i] = GLenum(values[i]);
    return;
  }
  if (pname == GL_CONST_EYE_NV) {
    for (int i = 0; i < 3; ++i) ActiveUnit().constEye[i] = float(values[i]);
    return;
  }
  if (pname == GL_OFFSET_TEXTURE_MATRIX_NV) return;
  TextureShaderEnv(pname, values[0]);
}

// Must match the number of values TextureShaderEnvv reads for each pname. Unknown names count as 1
// and are then rejected by the setter.
int TextureShaderEnvCount(GLenum pname) {
  switch (pname) {
    case GL_CULL_MODES_NV:
    case GL_OFFSET_TEXTURE_MATRIX_NV: return 4;
    case GL_CONST_EYE_NV: return 3;
    default: return 1;
  }
}

// Returns how many values were written, at most four, or 0 after raising an error.
int TextureShaderGetEnv(GLenum pname, double* values) {
  const LayerState& s = CurrentLayerState();
  const TextureUnitState& u = s.units[s.activeUnit];
  switch (pname) {
    case GL_SHADER_OPERATION_NV: values[0] = u.shaderOperation; return 1;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV: values[0] = u.dotProductMapping; return 1;
    case GL_PREVIOUS_TEXTURE_INPUT_NV: values[0] = u.previousInput; return 1;
    case GL_CULL_MODES_NV:
      for (int i = 0; i < 4; ++i) values[i] = u.cullModes[i];
      return 4;
    case GL_CONST_EYE_NV:
      for (int i = 0; i < 3; ++i) values[i] = u.constEye[i];
      return 3;
    // Resolves every unit, since the active stage may depend on earlier ones, and reports whether
    // its operation survived. A stage set to GL_NONE is consistent; one set to an operation the
    // layer does not carry is not.
    case GL_SHADER_CONSISTENT_NV: {
      GLenum ops[kLayerTextureUnits];
      TextureShaderEffectiveOperations(s, ops);
      values[0] = ops[s.activeUnit] == u.shaderOperation;
      return 1;
    }
    default:
      LayerError(GL_INVALID_ENUM);
      return 0;
  }
}

// ops must have room for kLayerTextureUnits entries. Units are resolved in ascending order so that
// a failure spreads: if unit 0 has an incomplete texture, dot products on units 1 and 2 reading it
// become GL_NONE, and so does a reflect operation on unit 3.
void TextureShaderEffectiveOperations(const LayerState& s, GLenum* ops) {
  for (int i = 0; i < kLayerTextureUnits; ++i) {
    const TextureUnitState& u = s.units[i];
    GLenum op = IsCarriedOperation(u.shaderOperation) ? u.shaderOperation : GL_NONE;
    int prev = int(u.previousInput) - int(GL_TEXTURE0);
    // prev < i has to be tested before ops[prev] is read, because entries from i onward are not
    // filled in yet.
    bool prevOk = prev >= 0 && prev < i && GivesRgbaResult(ops[prev]);
    bool reflect = op == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ||
                   op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV;
    if (op == GL_DOT_PRODUCT_NV && !prevOk) op = GL_NONE;
    // The two units just before must both be dot products, and the texel must come from before
    // them: on unit 3 that means dot products on 1 and 2 and an input from unit 0. The i < 2 test
    // keeps the indexes from going negative.
    if (reflect && (!prevOk || i < 2 || prev >= i - 2 || ops[i - 1] != GL_DOT_PRODUCT_NV ||
                    ops[i - 2] != GL_DOT_PRODUCT_NV))
      op = GL_NONE;
    // A missing or incomplete texture makes the stage inconsistent, and so the stages that
    // read it through their previous input.
    GLenum target = SampledTarget(op);
    // Tested last, so the driver is asked only about stages that still sample a texture.
    if (target && !TextureTargetComplete(i, target)) op = GL_NONE;
    ops[i] = op;
  }
}
