// NV_vertex_array_range. Memory from wglAllocateMemoryNV is ordinary aligned host memory and
// arrays inside the range are drawn from as client arrays, so the range and flush calls only
// keep the state the queries report.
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
