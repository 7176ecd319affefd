// The layer's state, its GL errors, and the attribute stack it keeps beside the driver's so
// that glPushAttrib / glPopAttrib restore the emulated state as they restore the core state.
#include "platform/gl/layer_state.h"

#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/register_combiners.h"
#include "platform/gl/texture_shader.h"

namespace {

LayerState g_state;
uint32_t g_changes = 0;

// Distinct pending errors, oldest first, as GL keeps one flag per error code.
GLenum g_errors[8];
int g_errorCount = 0;

struct SavedAttributes {
  GLbitfield mask;
  LayerState state;
};

// GL guarantees an attribute stack of 16; the driver reports overflow itself.
constexpr int kAttribStackDepth = 16;
SavedAttributes g_attribStack[kAttribStackDepth];
int g_attribDepth = 0;
int g_attribOverflow = 0;

}  // namespace

LayerState& layerState() {
  ++g_changes;
  return g_state;
}

const LayerState& layerStateView() { return g_state; }

uint32_t layerStateChanges() { return g_changes; }

void layerSetActiveUnit(int unit) { g_state.activeUnit = unit; }

void layerSetClientActiveUnit(int unit) { g_state.clientActiveUnit = unit; }

void resetLayerState(LayerState& s) {
  int driverUnits = s.driverUnits;
  s = LayerState{};
  s.driverUnits = driverUnits;
  resetCombinerState(s.combiners);
  for (TextureUnitState& u : s.units) {
    u.envMode = GL_MODULATE;
    resetTextureShaderUnit(u);
  }
  g_errorCount = 0;
  g_attribDepth = 0;
  g_attribOverflow = 0;
}

void layerError(GLenum error) {
  for (int i = 0; i < g_errorCount; ++i)
    if (g_errors[i] == error) return;
  if (g_errorCount < 8) g_errors[g_errorCount++] = error;
}

GLenum APIENTRY layer_glGetError() {
  if (g_errorCount == 0) return glGetError();
  GLenum e = g_errors[0];
  for (int i = 1; i < g_errorCount; ++i) g_errors[i - 1] = g_errors[i];
  --g_errorCount;
  return e;
}

void APIENTRY layer_glPushAttrib(GLbitfield mask) {
  if (g_attribDepth == kAttribStackDepth) {
    ++g_attribOverflow;
  } else {
    g_attribStack[g_attribDepth++] = {mask, g_state};
  }
  glPushAttrib(mask);
}

void APIENTRY layer_glPopAttrib() {
  glPopAttrib();
  if (g_attribOverflow > 0) {
    --g_attribOverflow;
    return;
  }
  if (g_attribDepth == 0) return;
  ++g_changes;
  const SavedAttributes& saved = g_attribStack[--g_attribDepth];
  const LayerState& old = saved.state;
  if (saved.mask & GL_TEXTURE_BIT) {
    bool enabled = g_state.combiners.enabled;
    bool perStage = g_state.combiners.perStageConstants;
    g_state.combiners = old.combiners;
    g_state.combiners.enabled = enabled;
    g_state.combiners.perStageConstants = perStage;
    for (int i = 0; i < kLayerTextureUnits; ++i) {
      uint8_t targets = g_state.units[i].enabledTargets;
      g_state.units[i] = old.units[i];
      g_state.units[i].enabledTargets = targets;
    }
    g_state.activeUnit = old.activeUnit;
  }
  // Enables belong to both groups: texture targets and combiners to texture and enable, the
  // texture shader enable to texture, fog to fog and enable.
  if (saved.mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
    g_state.combiners.enabled = old.combiners.enabled;
    g_state.combiners.perStageConstants = old.combiners.perStageConstants;
    g_state.textureShader = old.textureShader;
    for (int i = 0; i < kLayerTextureUnits; ++i)
      g_state.units[i].enabledTargets = old.units[i].enabledTargets;
  }
  if (saved.mask & (GL_FOG_BIT | GL_ENABLE_BIT)) {
    g_state.fogEnabled = old.fogEnabled;
    g_state.colorSumEnabled = old.colorSumEnabled;
  }
  if (saved.mask & (GL_LIGHTING_BIT | GL_ENABLE_BIT)) g_state.lightingEnabled = old.lightingEnabled;
  // The driver's fragment-program enable came back with the enable group.
  if (saved.mask & GL_ENABLE_BIT) fragmentProgramInvalidate();
}
