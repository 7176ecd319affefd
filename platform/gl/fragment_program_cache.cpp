#include "platform/gl/fragment_program_cache.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr int kLocals = 2 + 2 * kMaxGeneralCombiners;

struct Program {
  GLuint id;  // 0 when the program failed to compile: the draw falls back to the driver
  float locals[kLocals][4];
  bool localsLoaded;
  float eyes[kLayerTextureUnits][3];
  bool eyesLoaded;
};

struct KeyHash {
  size_t operator()(const ProgramKey& k) const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(&k), sizeof k));
  }
};

struct KeyEqual {
  bool operator()(const ProgramKey& a, const ProgramKey& b) const {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

std::unordered_map<ProgramKey, Program, KeyHash, KeyEqual> g_programs;
ProgramKey g_lastKey;
Program* g_last = nullptr;
int g_compiles = 0;
// The driver's GL_FRAGMENT_PROGRAM_ARB enable as the layer last set it; -1 unknown.
int g_enabled = -1;
// The bound program's key was built from the layer's own state alone (combiners without
// texture shaders or fog, which read texture formats and the fog mode from the driver), at
// change count g_settledAt: until the state changes, a draw needs no key and no constants.
bool g_settled = false;
uint32_t g_settledAt = 0;

void setEnabled(bool on) {
  if (g_enabled == int(on)) return;
  if (on)
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  else
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
  g_enabled = on;
}

// The current context of whichever window system made it (EGL under SDL's offscreen driver,
// GLX under X11), or null when neither library is loaded.
void* currentContext() {
  using Query = void* (*)();
  static Query egl = [] {
    void* lib = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? reinterpret_cast<Query>(dlsym(lib, "eglGetCurrentContext")) : nullptr;
  }();
  static Query glx = [] {
    void* lib = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? reinterpret_cast<Query>(dlsym(lib, "glXGetCurrentContext")) : nullptr;
  }();
  if (egl)
    if (void* c = egl()) return c;
  return glx ? glx() : nullptr;
}

// Programs belong to the context that compiled them. The window may replace its context after
// fetching the entry points (the multisampled window is made anew), so a draw in another
// context starts a new cache instead of binding names that context never made.
void* g_context = nullptr;

GLenum textureLevelTarget(uint8_t kind) {
  switch (kind) {
    case kUnit1D: return GL_TEXTURE_1D;
    case kUnit3D: return GL_TEXTURE_3D;
    case kUnitRect: return GL_TEXTURE_RECTANGLE_NV;
    case kUnitCube:
    case kUnitReflectCube:
    case kUnitConstEyeCube: return GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    default: return GL_TEXTURE_2D;
  }
}

// Base format of the texture unit fetches from, for the generated texture environment.
void unitFormat(int unit, uint8_t kind, uint8_t* format) {
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  GLenum target = textureLevelTarget(kind);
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

Program compile(const ProgramKey& key) {
  std::string text = fragmentProgramText(key);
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
    p.id = 0;
  }
  ++g_compiles;
  return p;
}

void loadLocals(Program& p, const CombinerState& c, const ProgramKey& key) {
  float locals[kLocals][4];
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
  if (p.localsLoaded && std::memcmp(p.locals, locals, bytes) == 0) return;
  glProgramLocalParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, 0, count, &locals[0][0]);
  std::memcpy(p.locals, locals, bytes);
  p.localsLoaded = true;
}

// The constant eyes of the units running DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV.
void loadEyes(Program& p, const LayerState& s, const ProgramKey& key) {
  for (int i = 0; i < kLayerTextureUnits; ++i) {
    if (key.units[i].kind != kUnitConstEyeCube) continue;
    const float* eye = s.units[i].constEye;
    if (p.eyesLoaded && std::memcmp(p.eyes[i], eye, sizeof p.eyes[i]) == 0) continue;
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(kEyeLocal + i), eye[0], eye[1],
                                 eye[2], 0.0f);
    std::memcpy(p.eyes[i], eye, sizeof p.eyes[i]);
  }
  p.eyesLoaded = true;
}

}  // namespace

void fragmentProgramBeforeDraw() {
  const LayerState& s = layerStateView();
  if (!s.combiners.enabled && !s.textureShader && g_enabled == 0) return;
  void* context = currentContext();
  if (context != g_context) {
    fragmentProgramReset();
    g_context = context;
  }
  if (g_settled && layerStateChanges() == g_settledAt) return;
  g_settled = false;
  GLenum fogMode = 0;
  if (s.fogEnabled && (s.combiners.enabled || s.textureShader)) {
    GLint mode = GL_EXP;
    glGetIntegerv(GL_FOG_MODE, &mode);
    fogMode = GLenum(mode);
  }
  ProgramKey key;
  if (!makeProgramKey(s, fogMode, key, unitFormat)) {
    setEnabled(false);
    return;
  }
  if (!key.combiners && !key.colorSum && s.lightingEnabled) {
    GLint control = GL_SINGLE_COLOR;
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
    key.colorSum = control == GL_SEPARATE_SPECULAR_COLOR;
  }
  Program* p = g_last;
  if (!p || std::memcmp(&key, &g_lastKey, sizeof key) != 0) {
    auto it = g_programs.find(key);
    if (it == g_programs.end()) it = g_programs.emplace(key, compile(key)).first;
    p = &it->second;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, p->id);
    g_last = p;
    g_lastKey = key;
  }
  if (p->id == 0) {
    setEnabled(false);
    return;
  }
  setEnabled(true);
  if (key.combiners) loadLocals(*p, s.combiners, key);
  if (key.textureShader) loadEyes(*p, s, key);
  g_settled = key.combiners && !key.textureShader && key.fogMode == 0;
  g_settledAt = layerStateChanges();
}

void fragmentProgramInvalidate() {
  g_enabled = -1;
  g_settled = false;
}

void fragmentProgramReset() {
  g_context = currentContext();
  g_programs.clear();
  g_last = nullptr;
  g_compiles = 0;
  g_enabled = -1;
  g_settled = false;
}

int fragmentProgramCompileCount() { return g_compiles; }
