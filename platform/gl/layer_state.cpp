// The layer's state, its GL errors, and the attribute stack it keeps beside the driver's, each
// the current layer context's.
#include "platform/gl/layer_state.h"

#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/register_combiners.h"
#include "platform/gl/texture_shader.h"

namespace {

LayerStateStore& Store() { return CurrentLayerContext().core; }

}  // namespace

LayerState& CurrentLayerState() {
  LayerStateStore& store = Store();
  ++store.changes;
  return store.state;
}

const LayerState& LayerStateView() { return Store().state; }

uint32_t LayerStateChanges() { return Store().changes; }

void LayerSetActiveUnit(int unit) { Store().state.activeUnit = unit; }

void LayerSetClientActiveUnit(int unit) { Store().state.clientActiveUnit = unit; }

void ResetLayerState(LayerState& s, int driverUnits) {
  // Clears everything first, so the driver's unit count and the defaults that are not zero have to
  // be set after it.
  s = LayerState{};
  s.driverUnits = driverUnits;
  ResetCombinerState(s.combiners);
  for (TextureUnitState& u : s.units) {
    u.envMode = GL_MODULATE;
    ResetTextureShaderUnit(u);
  }
}

uint32_t LayerAttribPops() { return Store().attribPops; }

void LayerError(GLenum error) {
  LayerStateStore& store = Store();
  // An error already pending is not queued twice, and a new one is dropped once kMaxPendingErrors
  // are waiting.
  for (int i = 0; i < store.errorCount; ++i)
    if (store.errors[i] == error) return;
  if (store.errorCount < kMaxPendingErrors) store.errors[store.errorCount++] = error;
}

GLenum APIENTRY layer_glGetError() {
  LayerStateStore& store = Store();
  // The driver is asked only when the layer's queue is empty, so a caller that loops until
  // GL_NO_ERROR drains both.
  if (store.errorCount == 0) return glGetError();
  GLenum e = store.errors[0];
  // The oldest error is returned and the others move down one place, which keeps their order.
  for (int i = 1; i < store.errorCount; ++i) store.errors[i - 1] = store.errors[i];
  --store.errorCount;
  return e;
}

void APIENTRY layer_glPushAttrib(GLbitfield mask) {
  LayerStateStore& store = Store();
  if (store.attribDepth == kAttribStackDepth) {
    ++store.attribOverflow;
  } else {
    // The whole state is saved whatever the mask says; the mask is kept with it and decides at the
    // pop which groups come back.
    store.attribStack[store.attribDepth++] = {mask, store.state};
  }
  glPushAttrib(mask);
}

void APIENTRY layer_glPopAttrib() {
  glPopAttrib();
  LayerStateStore& store = Store();
  // Counted before the early returns, because the driver has been told to pop whatever the layer's
  // own stack holds.
  ++store.attribPops;
  if (store.attribOverflow > 0) {
    --store.attribOverflow;
    return;
  }
  if (store.attribDepth == 0) return;
  ++store.changes;
  LayerState& state = store.state;
  // The entry stays readable after the depth is lowered: the stack is a fixed array, and nothing
  // is pushed before this function returns.
  const SavedAttributes& saved = store.attribStack[--store.attribDepth];
  const LayerState& old = saved.state;
  if (saved.mask & GL_TEXTURE_BIT) {
    // Copying whole structs would bring the enables along, so they are set aside here and left to
    // the block below, which restores them for both groups.
    bool enabled = state.combiners.enabled;
    bool perStage = state.combiners.perStageConstants;
    state.combiners = old.combiners;
    state.combiners.enabled = enabled;
    state.combiners.perStageConstants = perStage;
    for (int i = 0; i < kLayerTextureUnits; ++i) {
      uint8_t targets = state.units[i].enabledTargets;
      state.units[i] = old.units[i];
      state.units[i].enabledTargets = targets;
    }
    // The client-active unit is not restored, since in GL it is client state, which glPopAttrib
    // does not cover.
    state.activeUnit = old.activeUnit;
  }
  // Enables belong to both groups: texture targets and combiners to texture and enable, the
  // texture shader enable to texture, fog to fog and enable.
  if (saved.mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
    state.combiners.enabled = old.combiners.enabled;
    state.combiners.perStageConstants = old.combiners.perStageConstants;
    state.textureShader = old.textureShader;
    for (int i = 0; i < kLayerTextureUnits; ++i)
      state.units[i].enabledTargets = old.units[i].enabledTargets;
  }
  // A push with GL_ENABLE_BIT alone thus brings back fog, colour sum and lighting but leaves the
  // environment modes as they are now.
  if (saved.mask & (GL_FOG_BIT | GL_ENABLE_BIT)) {
    state.fogEnabled = old.fogEnabled;
    state.colorSumEnabled = old.colorSumEnabled;
  }
  if (saved.mask & (GL_LIGHTING_BIT | GL_ENABLE_BIT)) state.lightingEnabled = old.lightingEnabled;
  // The driver's fragment-program enable came back with the enable group.
  if (saved.mask & GL_ENABLE_BIT) FragmentProgramInvalidate();
}
