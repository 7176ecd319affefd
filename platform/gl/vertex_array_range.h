// NV_vertex_array_range. Arrays in memory from wglAllocateMemoryNV are drawn from buffer objects
// over that memory (vertex_array_memory.h), which the driver reads at each draw, so the range
// and flush calls only keep the state the queries report.
//
// The range is client state of a context; the memory is the process's, as the extension has
// it (allocating needs no context), so it outlives the contexts that draw from it.
#pragma once

#include "platform/gl/layer_calls.h"

// The range of one context (a member of its layer context).
struct VertexArrayRange {
  const void* pointer = nullptr;
  GLsizei length = 0;
  bool enabled = false;
};

// GL_VERTEX_ARRAY_RANGE_NV client state; false for any other array.
bool VertexArrayRangeClientState(GLenum array, bool enable);
bool VertexArrayRangeIsEnabled(GLenum cap, GLboolean* enabled);
bool VertexArrayRangeGet(GLenum pname, double* values, int* count);
