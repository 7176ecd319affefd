#include "platform/gl/vertex_array_range.h"

#include <cstdlib>
#include <vector>

#include "platform/gl/emulated_calls.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_state.h"

namespace {

VertexArrayRange& CurrentRange() { return CurrentLayerContext().range; }

struct Block {
  void* pointer;
  size_t size;
};

// Every block handed out and not yet freed, of any context or none.
std::vector<Block> gBlocks;

// As large as a GeForce3 driver reports, so index ranges are never refused for size.
constexpr int kMaxRangeElement = 1048575;

}  // namespace

void APIENTRY layer_glVertexArrayRangeNV(GLsizei length, const void* pointer) {
  if (length < 0) return LayerError(GL_INVALID_VALUE);
  VertexArrayRange& range = CurrentRange();
  range.pointer = length > 0 ? pointer : nullptr;
  range.length = pointer ? length : 0;
}

// Arrays in the range are read by the driver at each draw, so there is nothing to flush.
void APIENTRY layer_glFlushVertexArrayRangeNV() {}

void* APIENTRY layer_wglAllocateMemoryNV(GLsizei size, GLfloat, GLfloat, GLfloat) {
  if (size <= 0) return nullptr;
  size_t rounded = (size_t(size) + 63) / 64 * 64;
  void* p = std::aligned_alloc(64, rounded);
  if (p) gBlocks.push_back({p, rounded});
  return p;
}

void APIENTRY layer_wglFreeMemoryNV(void* pointer) {
  for (size_t i = 0; i < gBlocks.size(); ++i) {
    if (gBlocks[i].pointer != pointer) continue;
    // A range left inside freed memory would make every later draw read freed memory.
    VertexArrayRange& range = CurrentRange();
    const char* block = static_cast<const char*>(pointer);
    const char* start = static_cast<const char*>(range.pointer);
    if (start >= block && start < block + gBlocks[i].size) {
      range.pointer = nullptr;
      range.length = 0;
    }
    std::free(pointer);
    gBlocks.erase(gBlocks.begin() + long(i));
    return;
  }
  // Memory not from wglAllocateMemoryNV, or freed twice: ignored, as the extension says.
}

bool VertexArrayRangeClientState(GLenum array, bool enable) {
  if (array != GL_VERTEX_ARRAY_RANGE_NV) return false;
  CurrentRange().enabled = enable;
  return true;
}

bool VertexArrayRangeIsEnabled(GLenum cap, GLboolean* enabled) {
  if (cap != GL_VERTEX_ARRAY_RANGE_NV) return false;
  *enabled = CurrentRange().enabled ? GL_TRUE : GL_FALSE;
  return true;
}

bool VertexArrayRangeGet(GLenum pname, double* values, int* count) {
  *count = 1;
  const VertexArrayRange& range = CurrentRange();
  switch (pname) {
    case GL_VERTEX_ARRAY_RANGE_NV: values[0] = range.enabled; return true;
    case GL_VERTEX_ARRAY_RANGE_LENGTH_NV: values[0] = range.length; return true;
    case GL_VERTEX_ARRAY_RANGE_VALID_NV:
      values[0] = range.enabled && range.pointer && range.length > 0 &&
                  glIsEnabled(GL_VERTEX_ARRAY);
      return true;
    case GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV: values[0] = kMaxRangeElement; return true;
    default: return false;
  }
}
