/*
 * Turns layer state into a byte-comparable key and that key into ARB fragment program text.
 * MakeProgramKey copies in the parts of the state that shape the program, leaving the rest zero so
 * that irrelevant differences do not split programs. FragmentProgramText reads the key alone: it
 * emits the texture units in ascending order, then either the fixed-function environment or the
 * general combiner stages and the final combiner. The emitters share one Writer and a fixed set of
 * named temporaries, so the order in which they run decides what each temporary holds.
 */
#include "platform/gl/fragment_program_key.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/gl/texture_shader.h"

namespace {

// Takes a bit mask, so several targets can be set at once: cube and 2D together give kUnitCube.
uint8_t KindOfTargets(uint8_t targets) {
  // Conventional texturing uses the highest-precedence enabled target of a unit.
  if (targets & kTargetCube) return kUnitCube;
  if (targets & kTarget3D) return kUnit3D;
  if (targets & kTargetRect) return kUnitRect;
  if (targets & kTarget2D) return kUnit2D;
  if (targets & kTarget1D) return kUnit1D;
  return kUnitNone;
}

// An operation without a case of its own becomes kUnitNone, whose register reads as zero.
uint8_t KindOfOperation(GLenum op) {
  switch (op) {
    case GL_TEXTURE_1D: return kUnit1D;
    case GL_TEXTURE_2D: return kUnit2D;
    case GL_TEXTURE_RECTANGLE_NV: return kUnitRect;
    case GL_TEXTURE_CUBE_MAP: return kUnitCube;
    case GL_PASS_THROUGH_NV: return kUnitPassThrough;
    case GL_CULL_FRAGMENT_NV: return kUnitCull;
    case GL_DOT_PRODUCT_NV: return kUnitDotProduct;
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV: return kUnitReflectCube;
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV: return kUnitConstEyeCube;
    default: return kUnitNone;
  }
}

bool FetchesTexture(uint8_t kind) {
  return kind == kUnit1D || kind == kUnit2D || kind == kUnit3D || kind == kUnitCube ||
         kind == kUnitRect || kind == kUnitReflectCube || kind == kUnitConstEyeCube;
}

// Narrows the enumerants to 16 bits to keep the key small. The caller has already zeroed the key,
// so the pad byte this leaves alone still compares equal.
void PortionKey(const CombinerPortion& p, ProgramPortionKey& k) {
  for (int v = 0; v < 4; ++v) {
    k.input[v] = uint16_t(p.variables[v].input);
    k.mapping[v] = uint16_t(p.variables[v].mapping);
    k.usage[v] = uint16_t(p.variables[v].usage);
  }
  // The order AB, CD, sum is the order of the results table in EmitStage, which pairs them by
  // index.
  k.output[0] = uint16_t(p.abOutput);
  k.output[1] = uint16_t(p.cdOutput);
  k.output[2] = uint16_t(p.sumOutput);
  k.scale = uint16_t(p.scale);
  k.bias = uint16_t(p.bias);
  k.abDot = p.abDotProduct;
  k.cdDot = p.cdDotProduct;
  k.mux = p.muxSum;
}

// Looks through the inputs already copied into the key, so the combiner part must be filled in
// first. Unit 2, for example, is searched for as GL_TEXTURE2 in both portions of the active stages
// and in the final combiner.
bool ReadsTexture(const ProgramKey& key, int unit) {
  uint16_t reg = uint16_t(GL_TEXTURE0 + unit);
  for (int s = 0; s < key.stages; ++s)
    for (const ProgramPortionKey& p : key.portions[s])
      for (uint16_t in : p.input)
        if (in == reg) return true;
  for (uint16_t in : key.finalInput)
    if (in == reg) return true;
  return false;
}

}  // namespace

bool MakeProgramKey(const LayerState& s, GLenum fogMode, ProgramKey& key,
                    void (*unitFormat)(int, uint8_t, uint8_t*)) {
  // Leaves key untouched on false, so the caller must not use it then.
  if (!s.combiners.enabled && !s.textureShader) return false;
  // The cache hashes and compares keys as raw bytes. Padding and fields skipped below must
  // therefore be zero, or equal states would compile separate programs.
  std::memset(&key, 0, sizeof key);
  key.combiners = s.combiners.enabled;
  key.textureShader = s.textureShader;
  key.fogMode = uint16_t(fogMode);
  if (key.combiners) {
    const CombinerState& c = s.combiners;
    // The count must not exceed kMaxGeneralCombiners, the size of key.portions. Stages beyond it
    // stay zero, so settings left in inactive stages do not affect the key.
    key.stages = uint8_t(c.generalCombiners);
    key.colorSumClamp = c.colorSumClamp;
    key.perStageConstants = c.perStageConstants;
    for (int st = 0; st < c.generalCombiners; ++st) {
      PortionKey(c.stages[st].rgb, key.portions[st][0]);
      PortionKey(c.stages[st].alpha, key.portions[st][1]);
    }
    for (int v = 0; v < 7; ++v) {
      key.finalInput[v] = uint16_t(c.finalInputs[v].input);
      key.finalMapping[v] = uint16_t(c.finalInputs[v].mapping);
      key.finalUsage[v] = uint16_t(c.finalInputs[v].usage);
    }
  } else {
    // Recorded only here because the final combiner forms its own sum with the secondary colour.
    key.colorSum = s.colorSumEnabled;
  }
  if (s.textureShader) {
    GLenum ops[kLayerTextureUnits];
    TextureShaderEffectiveOperations(s, ops);
    for (int i = 0; i < kLayerTextureUnits; ++i) {
      const TextureUnitState& u = s.units[i];
      ProgramUnitKey& k = key.units[i];
      k.kind = KindOfOperation(ops[i]);
      if (k.kind == kUnitDotProduct || k.kind == kUnitReflectCube ||
          k.kind == kUnitConstEyeCube) {
        // Stored as a unit index: GL_TEXTURE1 becomes 1, which EmitDot prints as rT1.
        k.previous = uint8_t(u.previousInput - GL_TEXTURE0);
        k.expandDot = u.dotProductMapping == GL_EXPAND_NORMAL_NV;
      }
      if (k.kind == kUnitCull)
        for (int c = 0; c < 4; ++c)
          if (u.cullModes[c] == GL_LESS) k.cullLess |= uint8_t(1 << c);
    }
  } else {
    for (int i = 0; i < kLayerTextureUnits; ++i) {
      // Units the combiners never read are left out of the key, so that a stray enable does
      // not make a new program; unit 0 always counts, its alpha starts spare0.
      if (i == 0 || ReadsTexture(key, i)) key.units[i].kind = KindOfTargets(s.units[i].enabledTargets);
    }
  }
  // The base format matters to the generated environment, and to texture shader results,
  // where an alpha texture reads as (1, 1, 1, A) instead of the (0, 0, 0, A) of a fetch.
  if (!key.combiners || key.textureShader) {
    // With combiners alone this is skipped: they read the fetched registers directly, so format
    // and envMode stay zero and cannot split programs.
    for (int i = 0; i < kLayerTextureUnits; ++i) {
      ProgramUnitKey& k = key.units[i];
      // These kinds yield no colour. Their envMode stays 0, which makes FragmentProgramText leave
      // the unit out of the environment chain.
      if (k.kind == kUnitNone || k.kind == kUnitCull || k.kind == kUnitDotProduct) continue;
      if (!key.combiners) k.envMode = uint16_t(s.units[i].envMode);
      // The fallback for pass-through units, which have no texture to ask about, and for callers
      // that give no unitFormat.
      k.format = kFormatRgba;
      if (FetchesTexture(k.kind) && unitFormat) unitFormat(i, k.kind, &k.format);
    }
  }
  return true;
}

namespace {

struct Writer {
  std::string text;
  // The implicit this counts as argument 1, hence format positions 2 and 3. A formatted line is
  // cut at 255 characters, so longer instructions must be appended to text directly.
  void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    text += buf;
    text += '\n';
  }
};

// The program's name for a combiner register.
std::string Reg(GLenum r, int stage, bool perStage) {
  // Constants resolve to program locals. With per-stage constants, stage 1 reads locals 4 and 5; a
  // stage of -1, as the final combiner passes, selects the global pair 0 and 1.
  switch (r) {
    case GL_ZERO: return "k.x";
    case GL_CONSTANT_COLOR0_NV:
      return "program.local[" + std::to_string(perStage && stage >= 0 ? 2 + 2 * stage : 0) + "]";
    case GL_CONSTANT_COLOR1_NV:
      return "program.local[" + std::to_string(perStage && stage >= 0 ? 3 + 2 * stage : 1) + "]";
    case GL_FOG: return "rFog";
    case GL_PRIMARY_COLOR_NV: return "rPri";
    case GL_SECONDARY_COLOR_NV: return "rSec";
    case GL_SPARE0_NV: return "rSp0";
    case GL_SPARE1_NV: return "rSp1";
    case GL_E_TIMES_F_NV: return "rEF";
    case GL_SPARE0_PLUS_SECONDARY_COLOR_NV: return "rSS";
    // Whatever has no case above is taken for a texture register, so GL_DISCARD_NV must be
    // filtered out before the call.
    default: return "rT" + std::to_string(int(r) - int(GL_TEXTURE0));
  }
}

std::string Source(GLenum r, GLenum usage, int stage, bool perStage) {
  std::string name = Reg(r, stage, perStage);
  // The name k.x is already a scalar, and a second suffix would not parse.
  if (r == GL_ZERO) return name;
  if (usage == GL_ALPHA) return name + ".w";
  if (usage == GL_BLUE) return name + ".z";
  return name;
}

// dst (with write mask) = mapping(src).
void EmitMapping(Writer& w, const std::string& dst, const std::string& dstName,
                 const std::string& src, GLenum mapping) {
  const char* d = dst.c_str();
  const char* n = dstName.c_str();
  const char* s = src.c_str();
  // In the two-step cases the second instruction reads back what the first wrote, through the
  // unmasked name, while the write mask on d protects the other components. Clamping comes first:
  // for expand normal, 0.75 gives 2 * 0.75 - 1 = 0.5 and any negative input gives -1.
  switch (mapping) {
    case GL_UNSIGNED_IDENTITY_NV: w.Line("MAX %s, %s, k.x;", d, s); break;
    case GL_UNSIGNED_INVERT_NV:
      // Saturates at both ends before subtracting from 1, so 0.25 gives 0.75 and an input above 1
      // gives 0, not a negative value.
      w.Line("MOV_SAT %s, %s;", d, s);
      w.Line("SUB %s, k.y, %s;", d, n);
      break;
    case GL_EXPAND_NORMAL_NV:
      w.Line("MAX %s, %s, k.x;", d, s);
      w.Line("MAD %s, %s, k.z, -k.y;", d, n);
      break;
    case GL_EXPAND_NEGATE_NV:
      w.Line("MAX %s, %s, k.x;", d, s);
      w.Line("MAD %s, %s, -k.z, k.y;", d, n);
      break;
    case GL_HALF_BIAS_NORMAL_NV:
      w.Line("MAX %s, %s, k.x;", d, s);
      w.Line("SUB %s, %s, k.w;", d, n);
      break;
    case GL_HALF_BIAS_NEGATE_NV:
      w.Line("MAX %s, %s, k.x;", d, s);
      w.Line("SUB %s, k.w, %s;", d, n);
      break;
    case GL_SIGNED_NEGATE_NV: w.Line("MOV %s, -%s;", d, s); break;
    default: w.Line("MOV %s, %s;", d, s); break;
  }
}

// A null result means a scale of one, for which no instruction is emitted.
const char* ScaleOperand(uint16_t scale) {
  switch (scale) {
    case GL_SCALE_BY_TWO_NV: return "k.z";
    case GL_SCALE_BY_FOUR_NV: return "q.x";
    case GL_SCALE_BY_ONE_HALF_NV: return "k.w";
    default: return nullptr;
  }
}

// Runs both portions of a stage together, RGB in xyz and alpha in w of the same temporaries, so
// that one MUL serves both. Later stages see this one's results through the registers written at
// its end.
void EmitStage(Writer& w, const ProgramKey& key, int st) {
  const ProgramPortionKey& rgb = key.portions[st][0];
  const ProgramPortionKey& alpha = key.portions[st][1];
  bool perStage = key.perStageConstants;
  static const char* vars[4] = {"vA", "vB", "vC", "vD"};
  w.Line("# general combiner %d", st);
  for (int v = 0; v < 4; ++v) {
    std::string name = vars[v];
    EmitMapping(w, name + ".xyz", name, Source(rgb.input[v], rgb.usage[v], st, perStage),
                rgb.mapping[v]);
    EmitMapping(w, name + ".w", name, Source(alpha.input[v], alpha.usage[v], st, perStage),
                alpha.mapping[v]);
  }
  w.Line("MUL ab, vA, vB;");
  // Overwrites xyz with the dot product and leaves the alpha portion's product in w.
  if (rgb.abDot) w.Line("DP3 ab.xyz, vA, vB;");
  w.Line("MUL cd, vC, vD;");
  if (rgb.cdDot) w.Line("DP3 cd.xyz, vC, vD;");
  // CMP takes its first operand when the tested value is negative: a spare0 alpha of 0.4 gives
  // -0.1 and selects AB, while 0.5 gives 0 and selects CD. This reads spare0 as it was on entry to
  // the stage.
  if (rgb.mux || alpha.mux) w.Line("SUB mx, rSp0.w, k.w;");
  // The sum or choice uses the raw products. Taken after the scaling below, it would have bias and
  // scale applied twice.
  w.Line(rgb.mux ? "CMP sm.xyz, mx.x, ab, cd;" : "ADD sm.xyz, ab, cd;");
  w.Line(alpha.mux ? "CMP sm.w, mx.x, ab, cd;" : "ADD sm.w, ab, cd;");
  const char* masks[2] = {"xyz", "w"};
  const ProgramPortionKey* portions[2] = {&rgb, &alpha};
  for (int p = 0; p < 2; ++p) {
    const ProgramPortionKey& k = *portions[p];
    const char* m = masks[p];
    const char* scale = ScaleOperand(k.scale);
    for (const char* out : {"ab", "cd", "sm"}) {
      // Bias goes before scale: 0.75 becomes 0.25 and then, by two, 0.5. The other order would
      // give 1.
      if (k.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV) w.Line("SUB %s.%s, %s, k.w;", out, m, out);
      if (scale) w.Line("MUL %s.%s, %s, %s;", out, m, out, scale);
    }
  }
  for (const char* out : {"ab", "cd", "sm"}) {
    // Clamps all three results to [-1, 1], the range registers hold between stages.
    w.Line("MIN %s, %s, k.y;", out, out);
    w.Line("MAX %s, %s, q.y;", out, out);
  }
  // All three results are computed before any register is written.
  static const char* results[3] = {"ab", "cd", "sm"};
  for (int p = 0; p < 2; ++p) {
    const ProgramPortionKey& k = *portions[p];
    for (int o = 0; o < 3; ++o)
      if (k.output[o] != GL_DISCARD_NV)
        w.Line("MOV %s.%s, %s;", Reg(k.output[o], st, perStage).c_str(), masks[p], results[o]);
  }
}

// E and F are mapped first because A to D may read their product as rEF or the colour sum as rSS,
// and both must exist by then.
void EmitFinalCombiner(Writer& w, const ProgramKey& key) {
  static const char* vars[7] = {"fA", "fB", "fC", "fD", "fE", "fF", "fG"};
  // Only G feeds alpha, so it is mapped into w and the other six into xyz.
  auto input = [&](int v) {
    std::string name = vars[v];
    std::string mask = v == 6 ? ".w" : ".xyz";
    EmitMapping(w, name + mask, name, Source(key.finalInput[v], key.finalUsage[v], -1, false),
                key.finalMapping[v]);
  };
  w.Line("# final combiner");
  input(4);
  input(5);
  w.Line("MUL rEF, fE, fF;");
  w.Line("MOV rEF.w, k.x;");
  w.Line("MAX rSS, rSp0, k.x;");
  w.Line("MAX mx, rSec, k.x;");
  // Negative parts are already removed, so without the clamp the sum can reach 2 for inputs up to
  // 1.
  w.Line(key.colorSumClamp ? "ADD_SAT rSS, rSS, mx;" : "ADD rSS, rSS, mx;");
  w.Line("MOV rSS.w, k.x;");
  for (int v : {0, 1, 2, 3, 6}) input(v);
  // Computes A * B + (1 - A) * C, then adds D. With A = 0.25, B = 1, C = 0.2 and D = 0.1 the
  // result is 0.25 + 0.15 + 0.1 = 0.5.
  w.Line("LRP ab.xyz, fA, fB, fC;");
  w.Line("ADD_SAT result.color.xyz, ab, fD;");
  w.Line("MOV_SAT result.color.w, fG.w;");
}

const char* TargetName(uint8_t kind) {
  switch (kind) {
    case kUnit1D: return "1D";
    case kUnit3D: return "3D";
    case kUnitCube:
    case kUnitReflectCube:
    case kUnitConstEyeCube: return "CUBE";
    case kUnitRect: return "RECT";
    default: return "2D";
  }
}

void EmitTextureUnitFetch(Writer& w, const ProgramKey& key, int i);

// The dot product of unit i's (s, t, r) with its previous input's result, into dst.x.
void EmitDot(Writer& w, const ProgramKey& key, int i, const char* dst) {
  // Reads the previous unit's register, so that unit must have been emitted earlier. The expanded
  // form maps each component x to 2x - 1 in mx, leaving the register itself unchanged for other
  // readers.
  const ProgramUnitKey& u = key.units[i];
  if (u.expandDot) {
    w.Line("MAD mx, rT%d, k.z, -k.y;", u.previous);
    w.Line("DP3 %s.x, fragment.texcoord[%d], mx;", dst, i);
  } else {
    w.Line("DP3 %s.x, fragment.texcoord[%d], rT%d;", dst, i, u.previous);
  }
}

void EmitTextureUnit(Writer& w, const ProgramKey& key, int i) {
  const ProgramUnitKey& u = key.units[i];
  EmitTextureUnitFetch(w, key, i);
  // Done straight after the fetch, so that a later unit's dot product also sees the ones.
  if (key.textureShader && FetchesTexture(u.kind) && u.format == kFormatAlpha) {
    w.Line("MOV rT%d.xyz, k.y;", i);
  }
}

void EmitTextureUnitFetch(Writer& w, const ProgramKey& key, int i) {
  const ProgramUnitKey& u = key.units[i];
  switch (u.kind) {
    // Written even for an idle unit, so that a later read of the register gets zero instead of an
    // undefined value.
    case kUnitNone: w.Line("MOV rT%d, k.x;", i); break;
    case kUnitCube: w.Line("TEX rT%d, fragment.texcoord[%d], texture[%d], CUBE;", i, i, i); break;
    case kUnit1D:
    case kUnit2D:
    case kUnit3D:
    case kUnitRect:
      // TXP divides the coordinates by q; the cube lookup above takes a direction and uses plain
      // TEX.
      w.Line("TXP rT%d, fragment.texcoord[%d], texture[%d], %s;", i, i, i, TargetName(u.kind));
      break;
    case kUnitPassThrough: w.Line("MOV_SAT rT%d, fragment.texcoord[%d];", i, i); break;
    case kUnitCull: {
      // Each component passes when it compares to zero as its cull mode says; a failed
      // comparison discards the fragment.
      w.Line("SGE ab, fragment.texcoord[%d], k.x;", i);
      w.Line("SLT cd, fragment.texcoord[%d], k.x;", i);
      std::string less;
      for (int c = 0; c < 4; ++c)
        if (u.cullLess & (1 << c)) less += "xyzw"[c];
      if (!less.empty()) w.Line("MOV ab.%s, cd;", less.c_str());
      // Turns pass and fail, 1 and 0, into 0.5 and -0.5, since KIL discards on any negative
      // component. With s = -2, GL_LESS gives 0.5 and keeps the fragment, whereas the default
      // comparison gives -0.5 and drops it.
      w.Line("SUB ab, ab, k.w;");
      w.Line("KIL ab;");
      w.Line("MOV rT%d, k.x;", i);
      break;
    }
    case kUnitDotProduct:
      // Keeps the scalar in the unit's own dt register, where a reflect unit one or two places
      // further on picks it up.
      EmitDot(w, key, i, ("dt" + std::to_string(i)).c_str());
      w.Line("MOV rT%d, k.x;", i);
      break;
    case kUnitReflectCube:
    case kUnitConstEyeCube:
      // R = 2 (N·E) / (N·N) N − E with N the three dot products and E the three q's, or the
      // unit's constant eye.
      EmitDot(w, key, i, "sm");
      // Needs i to be at least 2 and the two units before it to be dot products; otherwise these
      // dt registers were not written.
      w.Line("MOV vA.x, dt%d.x;", i - 2);
      w.Line("MOV vA.y, dt%d.x;", i - 1);
      w.Line("MOV vA.z, sm.x;");
      if (u.kind == kUnitConstEyeCube) {
        w.Line("MOV vB, program.local[%d];", kEyeLocal + i);
      } else {
        w.Line("MOV vB.x, fragment.texcoord[%d].w;", i - 2);
        w.Line("MOV vB.y, fragment.texcoord[%d].w;", i - 1);
        w.Line("MOV vB.z, fragment.texcoord[%d].w;", i);
      }
      // Dividing by N·N makes normalizing N unnecessary. For N = (0, 0, 2) and E = (1, 0, 1) the
      // factor is 2 * 2 / 4 = 1, and R is (-1, 0, 1).
      w.Line("DP3 ab.x, vA, vA;");
      w.Line("RCP ab.x, ab.x;");
      w.Line("DP3 cd.x, vA, vB;");
      w.Line("MUL cd.x, cd.x, ab.x;");
      w.Line("MUL cd.x, cd.x, k.z;");
      w.Line("MAD vC, vA, cd.x, -vB;");
      w.Line("TEX rT%d, vC, texture[%d], CUBE;", i, i);
      break;
  }
}

// The texture environment of unit i on cf, as conventional texturing computes it for the
// unit's base format, with the tables as the texture shader text amends them.
void EmitEnvironment(Writer& w, const ProgramUnitKey& u, int i) {
  // An alpha texture leaves the fragment's colour alone, and an RGB or luminance texture leaves
  // its alpha alone. Intensity counts as both.
  bool c = u.format != kFormatAlpha;
  bool a = u.format != kFormatRgb && u.format != kFormatLuminance;
  bool intensity = u.format == kFormatIntensity;
  switch (u.envMode) {
    case GL_REPLACE:
      if (c) w.Line("MOV cf.xyz, rT%d;", i);
      if (a) w.Line("MOV cf.w, rT%d;", i);
      break;
    case GL_DECAL:
      // Luminance and intensity textures leave the fragment as it is.
      if (u.format == kFormatRgba) w.Line("LRP cf.xyz, rT%d.w, rT%d, cf;", i, i);
      if (u.format == kFormatRgb) w.Line("MOV cf.xyz, rT%d;", i);
      break;
    case GL_ADD:
      if (c) w.Line("ADD_SAT cf.xyz, cf, rT%d;", i);
      if (intensity) {
        w.Line("ADD_SAT cf.w, cf, rT%d;", i);
      } else if (a) {
        w.Line("MUL cf.w, cf, rT%d;", i);
      }
      break;
    case GL_BLEND:
      // Interpolates from the fragment to the environment colour by the texture value: 0.25
      // between a fragment of 0.5 and an environment of 1 gives 0.625.
      if (c) w.Line("LRP cf.xyz, rT%d, state.texenv[%d].color, cf;", i, i);
      if (intensity) {
        w.Line("LRP cf.w, rT%d, state.texenv[%d].color, cf;", i, i);
      } else if (a) {
        w.Line("MUL cf.w, cf, rT%d;", i);
      }
      break;
    default:  // GL_MODULATE, and the modes the layer does not generate
      if (c) w.Line("MUL cf.xyz, cf, rT%d;", i);
      if (a) w.Line("MUL cf.w, cf, rT%d;", i);
      break;
  }
}

}  // namespace

// Equal keys give identical text. Constant colours, eyes and fog parameters appear only as
// references, so changing their values needs no new program.
std::string FragmentProgramText(const ProgramKey& key) {
  Writer w;
  w.Line("!!ARBfp1.0");
  if (!key.combiners) {
    // The option makes the driver apply fog after the program, and options must come before any
    // statement. The combiner path omits it because fog is there an ordinary input register,
    // computed below.
    if (key.fogMode == GL_LINEAR) w.Line("OPTION ARB_fog_linear;");
    if (key.fogMode == GL_EXP) w.Line("OPTION ARB_fog_exp;");
    if (key.fogMode == GL_EXP2) w.Line("OPTION ARB_fog_exp2;");
  }
  // The emitters address these components by name (k.y is 1, k.w is 0.5, q.y is -1), so reordering
  // them changes every instruction that uses them.
  w.Line("PARAM k = {0, 1, 2, 0.5};");
  w.Line("PARAM q = {4, -1, 0, -1.44269504};");
  // Registers for eight units are declared, so kLayerTextureUnits must not grow beyond that
  // without extending both lists.
  w.text += "TEMP rT0, rT1, rT2, rT3, rT4, rT5, rT6, rT7;\n";
  w.text += "TEMP dt0, dt1, dt2, dt3, dt4, dt5, dt6, dt7;\n";
  w.text += "TEMP vA, vB, vC, vD, ab, cd, sm, mx;\n";

  int units = kLayerTextureUnits;
  bool needed[kLayerTextureUnits] = {};
  for (int i = 0; i < units; ++i) needed[i] = key.units[i].kind != kUnitNone;
  // Ascending order matters: dot products read the results of lower units.
  for (int i = 0; i < units; ++i) EmitTextureUnit(w, key, i);

  if (!key.combiners) {
    w.text += "TEMP cf;\n";
    w.Line("MOV cf, fragment.color.primary;");
    // The units chain through cf, each starting from the colour the one before left.
    for (int i = 0; i < units; ++i)
      if (key.units[i].envMode) EmitEnvironment(w, key.units[i], i);
    // Added after texturing so that the textures do not modulate the secondary colour; alpha is
    // not touched.
    if (key.colorSum) w.Line("ADD_SAT cf.xyz, cf, fragment.color.secondary;");
    w.Line("MOV result.color, cf;");
    w.Line("END");
    return w.text;
  }

  w.text += "TEMP rPri, rSec, rSp0, rSp1, rFog, rEF, rSS, fA, fB, fC, fD, fE, fF, fG;\n";
  w.Line("MOV rPri, fragment.color.primary;");
  w.Line("MOV rSec, fragment.color.secondary;");
  w.Line("MOV rSp0, k.x;");
  // Spare0 alpha starts as texture 0's alpha when unit 0 is texturing.
  if (needed[0] && key.units[0].kind != kUnitCull && key.units[0].kind != kUnitDotProduct)
    w.Line("MOV rSp0.w, rT0.w;");
  w.Line("MOV rSp1, k.x;");
  w.Line("MOV rFog.xyz, state.fog.color;");
  switch (key.fogMode) {
    case GL_LINEAR:
      // Computes (end - coordinate) / (end - start), the reciprocal coming ready-made in params.w.
      // With start 20, end 100 and coordinate 40 the factor is 60 / 80 = 0.75.
      w.Line("SUB mx.x, state.fog.params.z, fragment.fogcoord.x;");
      w.Line("MUL_SAT rFog.w, mx.x, state.fog.params.w;");
      break;
    case GL_EXP:
      w.Line("MUL mx.x, state.fog.params.x, fragment.fogcoord.x;");
      // EX2 works in base 2, and 2 to the power -1.4427x equals e to the power -x. Density 0.5 at
      // coordinate 2 gives x = 1 and a factor of about 0.37.
      w.Line("MUL mx.x, mx.x, q.w;");
      w.Line("EX2_SAT rFog.w, mx.x;");
      break;
    case GL_EXP2:
      w.Line("MUL mx.x, state.fog.params.x, fragment.fogcoord.x;");
      // Squares the product before the change of base: density 0.5 at coordinate 4 gives 2 * 2 = 4
      // and a factor of about 0.018.
      w.Line("MUL mx.x, mx.x, mx.x;");
      w.Line("MUL mx.x, mx.x, q.w;");
      w.Line("EX2_SAT rFog.w, mx.x;");
      break;
    default:
      w.Line("MOV rFog.w, k.y;");
      break;
  }
  for (int st = 0; st < key.stages; ++st) EmitStage(w, key, st);
  EmitFinalCombiner(w, key);
  w.Line("END");
  return w.text;
}
