// NV_vertex_array_range. Memory from wglAllocateMemoryNV is ordinary aligned host memory and
// arrays inside the range are drawn from as client arrays, so the range and flush calls only
// keep the state the queries report.
#pragma once

#include "platform/gl/layer_calls.h"

// GL_VERTEX_ARRAY_RANGE_NV client state; false for any other array.
bool vertexArrayRangeClientState(GLenum array, bool enable);
bool vertexArrayRangeIsEnabled(GLenum cap, GLboolean* enabled);
bool vertexArrayRangeGet(GLenum pname, double* values, int* count);
void vertexArrayRangeReset();
