// The layer's state for one GL context: the core state it shadows, the objects of the emulated
// extensions (programs, fences, colour tables, the vertex array range) and the driver programs
// it made for them. A driver keeps all of this per context, so a new context starts fresh and
// names an old context handed out mean nothing in it.
//
// The layer cannot see the window system make, switch or delete contexts, so whoever does
// tells it: a layer context is made right after its GL context is first made current, made
// current in the layer whenever its GL context is, and destroyed just before its GL context
// (the GL objects it made go with that context). GlWindow and the tests' context do this.
#pragma once

#include <memory>

struct LayerContext;

struct LayerContextDeleter {
  void operator()(LayerContext* context) const;
};
using LayerContextPtr = std::unique_ptr<LayerContext, LayerContextDeleter>;

// A new layer context for the GL context current now, set up from that context's driver and
// made the layer's current one.
LayerContextPtr CreateLayerContext();
// After the window system made context's GL context current; null when it made none current.
void MakeLayerContextCurrent(LayerContext* context);
