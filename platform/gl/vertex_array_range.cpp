/*
 * Keeps each context's vertex array range and answers queries about it, while the memory itself
 * comes from and returns to the block allocator. Setting a range of valid length, flushing it and
 * switching its client state first wait for draws that may still read a block, so the program can
 * rewrite the memory once the call returns. Freeing a block also clears a current range that
 * starts in it.
 */
#include "platform/gl/vertex_array_range.h"

#include <cstdint>

#include "platform/gl/emulated_calls.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/vertex_array_memory.h"

namespace {

VertexArrayRange& CurrentRange() { return CurrentLayerContext().range; }

// As large as a GeForce3 driver reports, so index ranges are never refused for size.
constexpr int kMaxRangeElement = 1048575;

}  // namespace

void APIENTRY layer_glVertexArrayRangeNV(GLsizei length, const void* pointer) {
  if (length < 0) return LayerError(GL_INVALID_VALUE);
  WaitForArrayReads();
  VertexArrayRange& range = CurrentRange();
  // Pointer and length are stored together or cleared together: a zero length drops the pointer,
  // and a null pointer drops the length.
  range.pointer = length > 0 ? pointer : nullptr;
  range.length = pointer ? length : 0;
}

void APIENTRY layer_glFlushVertexArrayRangeNV() { WaitForArrayReads(); }

void* APIENTRY layer_wglAllocateMemoryNV(GLsizei size, GLfloat, GLfloat, GLfloat) {
  return AllocateVertexMemory(size);
}

void APIENTRY layer_wglFreeMemoryNV(void* pointer) {
  // Memory not from wglAllocateMemoryNV, or freed twice, is ignored, as the extension says.
  size_t size = FreeVertexMemory(pointer);
  if (size == 0) return;
  // A range left inside freed memory would make every later draw read freed memory.
  VertexArrayRange& range = CurrentRange();
  uintptr_t block = reinterpret_cast<uintptr_t>(pointer);
  uintptr_t start = reinterpret_cast<uintptr_t>(range.pointer);
  // With a block at 0x10000 of 4096 bytes, a range starting at 0x10800 is cleared and one at
  // 0x11000 stays. A null range fails the first comparison, so the subtraction cannot wrap.
  if (start >= block && start - block < size) {
    range.pointer = nullptr;
    range.length = 0;
  }
}

bool VertexArrayRangeClientState(GLenum array, bool enable) {
  if (array != GL_VERTEX_ARRAY_RANGE_NV) return false;
  WaitForArrayReads();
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
