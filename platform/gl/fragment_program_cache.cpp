/*
 * Keeps one ARB fragment program for each ProgramKey and puts the right one in force before a
 * draw. FragmentProgramBeforeDraw builds the key from the layer state and some GL queries, finds
 * or compiles the program, binds it when the key has changed, and uploads the constants that
 * differ. The cache lives in the current layer context and mirrors what was last sent to GL, so
 * repeated state costs few calls. Where no program is needed or the driver rejects one, fragment
 * programs are switched off.
 */
#include "platform/gl/fragment_program_cache.h"

#include <cstdio>

#include "platform/gl/layer_context_data.h"

namespace {

using Program = FragmentProgramCache::Program;
constexpr int kLocals = FragmentProgramCache::kLocals;

FragmentProgramCache& Cache() { return CurrentLayerContext().fragmentPrograms; }

void SetEnabled(FragmentProgramCache& cache, bool on) {
  // The field holds 0, 1 or -1 for unknown; -1 equals neither value of on, so after an
  // invalidation the GL call is always made.
  if (cache.enabled == int(on)) return;
  if (on)
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  else
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
  cache.enabled = on;
}

GLenum TextureLevelTarget(uint8_t kind) {
  switch (kind) {
    case kUnit1D: return GL_TEXTURE_1D;
    case kUnit3D: return GL_TEXTURE_3D;
    case kUnitRect: return GL_TEXTURE_RECTANGLE_NV;
    case kUnitCube:
    case kUnitReflectCube:
    // Level queries on a cube map need a face target, so the first face stands for all six.
    case kUnitConstEyeCube: return GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    default: return GL_TEXTURE_2D;
  }
}

// Base format of the texture unit fetches from, for the generated texture environment.
void UnitFormatOf(int unit, uint8_t kind, uint8_t* format) {
  // The level queries act on the active unit, so the caller's choice is saved here and put back
  // after them.
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  GLenum target = TextureLevelTarget(kind);
  // The component sizes tell the base format: luminance 8 with alpha 8 gives
  // kFormatLuminanceAlpha, while red 8 with alpha 0 gives kFormatRgb.
  GLint red = 0, alpha = 0, luminance = 0, intensity = 0;
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_RED_SIZE, &red);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_LUMINANCE_SIZE, &luminance);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTENSITY_SIZE, &intensity);
  glActiveTexture(GLenum(active));
  // An empty unit reads as opaque black through TEX; keep it as RGBA so the program does too.
  if (intensity > 0) {
    *format = kFormatIntensity;
  } else if (luminance > 0) {
    *format = alpha > 0 ? kFormatLuminanceAlpha : kFormatLuminance;
  } else if (red > 0) {
    *format = alpha > 0 ? kFormatRgba : kFormatRgb;
  } else {
    *format = alpha > 0 ? kFormatAlpha : kFormatRgba;
  }
}

Program Compile(FragmentProgramCache& cache, const ProgramKey& key) {
  std::string text = FragmentProgramText(key);
  Program p{};
  glGenProgramsARB(1, &p.id);
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, p.id);
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                     text.data());
  GLint errorAt = -1;
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
  if (errorAt != -1) {
    const char* message =
        reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    std::printf("Error: combiner fragment program rejected at %d: %s\n", errorAt,
                message ? message : "");
    while (glGetError() != GL_NO_ERROR) {
    }
    glDeleteProgramsARB(1, &p.id);
    // The entry is cached even with id 0, so a rejected key is neither compiled nor reported again
    // on later draws.
    p.id = 0;
  }
  ++cache.compiles;
  return p;
}

void LoadLocals(Program& p, const CombinerState& c, const ProgramKey& key) {
  float locals[kLocals][4];
  // Locals 0 and 1 hold the shared constants and stage s uses 2 + 2s and 3 + 2s. With two stages
  // the last pair is 4 and 5, so count is 6.
  int count = 2;
  std::memcpy(locals[0], c.constant0, sizeof locals[0]);
  std::memcpy(locals[1], c.constant1, sizeof locals[1]);
  if (key.perStageConstants) {
    for (int s = 0; s < key.stages; ++s) {
      std::memcpy(locals[2 + 2 * s], c.stages[s].constant0, sizeof locals[0]);
      std::memcpy(locals[3 + 2 * s], c.stages[s].constant1, sizeof locals[0]);
    }
    count = 2 + 2 * key.stages;
  }
  size_t bytes = size_t(count) * sizeof locals[0];
  // Local parameters belong to the program object and survive binding another one, so the copy to
  // compare with is kept per program. The key fixes count, so the size is the same on each load.
  if (p.localsLoaded && std::memcmp(p.locals, locals, bytes) == 0) return;
  glProgramLocalParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, 0, count, &locals[0][0]);
  std::memcpy(p.locals, locals, bytes);
  p.localsLoaded = true;
}

// The constant eyes of the units running DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV.
void LoadEyes(Program& p, const LayerState& s, const ProgramKey& key) {
  for (int i = 0; i < kLayerTextureUnits; ++i) {
    if (key.units[i].kind != kUnitConstEyeCube) continue;
    const float* eye = s.units[i].constEye;
    // eyesLoaded is set only after the loop, so the first pass uploads every constant eye whatever
    // the copy holds.
    if (p.eyesLoaded && std::memcmp(p.eyes[i], eye, sizeof p.eyes[i]) == 0) continue;
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(kEyeLocal + i), eye[0], eye[1],
                                 eye[2], 0.0f);
    std::memcpy(p.eyes[i], eye, sizeof p.eyes[i]);
  }
  p.eyesLoaded = true;
}

}  // namespace

void FragmentProgramBeforeDraw() {
  const LayerState& s = LayerStateView();
  FragmentProgramCache& cache = Cache();
  // Tests for exactly 0: with -1 the GL state is unknown, and the draw has to go on and disable
  // fragment programs explicitly.
  if (!s.combiners.enabled && !s.textureShader && cache.enabled == 0) return;
  // Nothing in the layer state has changed since a settled draw, so the program and its constants
  // still stand.
  if (cache.settled && LayerStateChanges() == cache.settledAt) return;
  cache.settled = false;
  GLenum fogMode = 0;
  if (s.fogEnabled && (s.combiners.enabled || s.textureShader)) {
    GLint mode = GL_EXP;
    glGetIntegerv(GL_FOG_MODE, &mode);
    fogMode = GLenum(mode);
  }
  ProgramKey key;
  if (!MakeProgramKey(s, fogMode, key, UnitFormatOf)) {
    SetEnabled(cache, false);
    return;
  }
  // Without combiners, lit drawing adds the secondary colour only when the light model keeps
  // specular separate, so that mode is read from GL and made part of the key.
  if (!key.combiners && !key.colorSum && s.lightingEnabled) {
    GLint control = GL_SINGLE_COLOR;
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
    key.colorSum = control == GL_SEPARATE_SPECULAR_COLOR;
  }
  Program* p = cache.last;
  // Comparing with the previous key saves both the map lookup and the bind when consecutive draws
  // use the same program.
  if (!p || std::memcmp(&key, &cache.lastKey, sizeof key) != 0) {
    auto it = cache.programs.find(key);
    if (it == cache.programs.end()) it = cache.programs.emplace(key, Compile(cache, key)).first;
    p = &it->second;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, p->id);
    cache.last = p;
    cache.lastKey = key;
  }
  if (p->id == 0) {
    SetEnabled(cache, false);
    return;
  }
  SetEnabled(cache, true);
  // The uploads go to whichever program is bound, so they have to come after the bind above.
  if (key.combiners) LoadLocals(*p, s.combiners, key);
  if (key.textureShader) LoadEyes(*p, s, key);
  // Only a key with combiners, no texture shader and no fog may skip the work next time. The fog
  // mode and light model are queried from GL during this function, so keys depending on them are
  // rebuilt for each draw.
  cache.settled = key.combiners && !key.textureShader && key.fogMode == 0;
  cache.settledAt = LayerStateChanges();
}

void FragmentProgramInvalidate() {
  FragmentProgramCache& cache = Cache();
  // Makes the next draw rebuild its key and send the enable or disable again, whatever was sent
  // before.
  cache.enabled = -1;
  cache.settled = false;
}

// Rejected programs are counted too, while cache hits are not.
int FragmentProgramCompileCount() { return Cache().compiles; }
