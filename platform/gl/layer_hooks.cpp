/*
 * Routes the redirected GL calls to the emulations and shadows the core switches the generated
 * fragment program follows. The enable, client-state and query hooks ask the vertex program code
 * first, and a true result ends the chain there. What it declines goes to the shared LayerState,
 * the combiners or the vertex array range code. The draw hook prepares both program kinds before
 * the driver draws.
 */
#include "platform/gl/layer_hooks.h"

#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/register_combiners.h"
#include "platform/gl/vertex_array_range.h"
#include "platform/gl/vertex_program.h"

namespace {

uint8_t targetBit(GLenum cap) {
  switch (cap) {
    case GL_TEXTURE_1D: return kTarget1D;
    case GL_TEXTURE_2D: return kTarget2D;
    case GL_TEXTURE_3D: return kTarget3D;
    case GL_TEXTURE_CUBE_MAP: return kTargetCube;
    case GL_TEXTURE_RECTANGLE_NV: return kTargetRect;
    default: return 0;
  }
}

}  // namespace

bool layerHookEnable(GLenum cap, bool enable) {
  if (vertexProgramEnable(cap, enable)) return true;
  LayerState& s = layerState();
  switch (cap) {
    case GL_REGISTER_COMBINERS_NV: s.combiners.enabled = enable; return true;
    case GL_PER_STAGE_CONSTANTS_NV: s.combiners.perStageConstants = enable; return true;
    case GL_TEXTURE_SHADER_NV: s.textureShader = enable; return true;
    // Fog, colour sum and lighting are only recorded here; false lets the driver switch them too.
    case GL_FOG: s.fogEnabled = enable; return false;
    case GL_COLOR_SUM: s.colorSumEnabled = enable; return false;
    case GL_LIGHTING: s.lightingEnabled = enable; return false;
    default: break;
  }
  // Several targets can be on at once in the active unit: with 2D on (2), enabling the cube map
  // (8) gives 10, and disabling 2D then leaves 8.
  if (uint8_t bit = targetBit(cap)) {
    uint8_t& targets = s.units[s.activeUnit].enabledTargets;
    targets = enable ? uint8_t(targets | bit) : uint8_t(targets & ~bit);
  }
  return false;
}

bool layerHookIsEnabled(GLenum cap, GLboolean* enabled) {
  if (vertexProgramIsEnabled(cap, enabled)) return true;
  // The read-only view leaves the change count alone, so a query here does not make the draw path
  // build a new program key.
  const LayerState& s = layerStateView();
  switch (cap) {
    case GL_REGISTER_COMBINERS_NV: *enabled = s.combiners.enabled; return true;
    case GL_PER_STAGE_CONSTANTS_NV: *enabled = s.combiners.perStageConstants; return true;
    case GL_TEXTURE_SHADER_NV: *enabled = s.textureShader; return true;
    default: break;
  }
  return vertexArrayRangeIsEnabled(cap, enabled);
}

bool layerHookClientState(GLenum array, bool enable) {
  if (vertexProgramClientState(array, enable)) return true;
  return vertexArrayRangeClientState(array, enable);
}

bool layerHookMatrixMode(GLenum mode) { return vertexProgramMatrixMode(mode); }

bool layerHookGet(GLenum pname, double* values, int* count) {
  if (vertexProgramGet(pname, values, count)) return true;
  if (combinerGet(pname, values, count)) return true;
  if (pname == GL_TEXTURE_SHADER_NV) {
    values[0] = layerStateView().textureShader;
    *count = 1;
    return true;
  }
  return vertexArrayRangeGet(pname, values, count);
}

void layerHookBeforeDraw() {
  vertexProgramBeforeDraw();
  fragmentProgramBeforeDraw();
}

void* layerHookProcAddress(const char* name) { return vertexProgramProcAddress(name); }

bool layerHookInit() { return vertexProgramInit(); }
