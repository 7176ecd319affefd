/*
 * Offers a redirected core call to the emulations in a fixed order and tells the caller whether
 * one of them consumed it. The vertex program part is asked first; then come the combiner and
 * texture shader switches, which live in the layer state itself, and last the vertex array range.
 * Enables of core state are only noted for the generated fragment program and still go on to the
 * driver.
 */
#include "platform/gl/layer_hooks.h"

#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/register_combiners.h"
#include "platform/gl/vertex_array_range.h"
#include "platform/gl/vertex_program.h"

namespace {

uint8_t TargetBit(GLenum cap) {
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

bool LayerHookEnable(GLenum cap, bool enable) {
  if (VertexProgramEnable(cap, enable)) return true;
  LayerState& s = CurrentLayerState();
  switch (cap) {
    case GL_REGISTER_COMBINERS_NV: s.combiners.enabled = enable; return true;
    case GL_PER_STAGE_CONSTANTS_NV: s.combiners.perStageConstants = enable; return true;
    case GL_TEXTURE_SHADER_NV: s.textureShader = enable; return true;
    // From here on the caps are the driver's own: the layer keeps a copy and returns false so that
    // the driver switches them too.
    case GL_FOG: s.fogEnabled = enable; return false;
    case GL_COLOR_SUM: s.colorSumEnabled = enable; return false;
    case GL_LIGHTING: s.lightingEnabled = enable; return false;
    default: break;
  }
  if (uint8_t bit = TargetBit(cap)) {
    uint8_t& targets = s.units[s.activeUnit].enabledTargets;
    // With 2D on the mask is 2; enabling the cube map makes it 10, and disabling 2D then leaves 8.
    // A cap that is no texture target has bit 0 and never gets here.
    targets = enable ? uint8_t(targets | bit) : uint8_t(targets & ~bit);
  }
  return false;
}

bool LayerHookIsEnabled(GLenum cap, GLboolean* enabled) {
  if (VertexProgramIsEnabled(cap, enabled)) return true;
  // The read-only view, so that a query does not count as a state change.
  const LayerState& s = LayerStateView();
  switch (cap) {
    case GL_REGISTER_COMBINERS_NV: *enabled = s.combiners.enabled; return true;
    case GL_PER_STAGE_CONSTANTS_NV: *enabled = s.combiners.perStageConstants; return true;
    case GL_TEXTURE_SHADER_NV: *enabled = s.textureShader; return true;
    default: break;
  }
  return VertexArrayRangeIsEnabled(cap, enabled);
}

bool LayerHookClientState(GLenum array, bool enable) {
  if (VertexProgramClientState(array, enable)) return true;
  return VertexArrayRangeClientState(array, enable);
}

bool LayerHookMatrixMode(GLenum mode) { return VertexProgramMatrixMode(mode); }

bool LayerHookGet(GLenum pname, double* values, int* count) {
  if (VertexProgramGet(pname, values, count)) return true;
  if (CombinerGet(pname, values, count)) return true;
  if (pname == GL_TEXTURE_SHADER_NV) {
    values[0] = LayerStateView().textureShader;
    *count = 1;
    return true;
  }
  return VertexArrayRangeGet(pname, values, count);
}

void LayerHookBeforeDraw() {
  VertexProgramBeforeDraw();
  FragmentProgramBeforeDraw();
}

void* LayerHookProcAddress(const char* name) { return VertexProgramProcAddress(name); }

bool LayerHookInit() { return VertexProgramInit(); }
