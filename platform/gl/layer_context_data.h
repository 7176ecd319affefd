// What a layer context holds (see layer_context.h): one part per emulation, each defined by the
// emulation that keeps it, and the context the layer's calls work on.
#pragma once

#include <string>

#include "platform/gl/fence.h"
#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/layer_context.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/paletted_texture.h"
#include "platform/gl/vertex_array_memory.h"
#include "platform/gl/vertex_array_range.h"
#include "platform/gl/vertex_program_state.h"

struct LayerContext {
  LayerStateStore core;
  FragmentProgramCache fragmentPrograms;
  VertexProgramState vertexPrograms;
  FenceTable fences;
  VertexArrayRange range;
  VertexArrayBuffers arrayBuffers;
  ColorTables colorTables;
  std::string extensions;  // what glGetString(GL_EXTENSIONS) answers; empty: the driver's
};

// The layer context of the GL context current now, or while none is current one that no GL
// context stands behind (layer_context.cpp). Never null.
extern LayerContext* gCurrentLayerContext;

inline LayerContext& CurrentLayerContext() { return *gCurrentLayerContext; }

// Makes the current layer context a new context's, set up from the driver of the GL context
// current now. False when that driver lacks what the emulation is built on.
bool SetUpCurrentLayerContext();
