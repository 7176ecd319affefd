// Where the emulations meet the redirected core calls (platform/gl/gl.h). Every redirected call
// that an emulation has to see runs through one hook here, implemented in layer_hooks.cpp; an
// emulation joins by adding one line to the matching hook there, e.g.
//   if (VertexProgramEnable(cap, enable)) return true;
// A hook that returns true has consumed the call: the driver never sees it.
#pragma once

#include "platform/gl/layer_calls.h"

// glEnable / glDisable of cap.
bool LayerHookEnable(GLenum cap, bool enable);
// glIsEnabled: true with *enabled filled when cap belongs to an emulation.
bool LayerHookIsEnabled(GLenum cap, GLboolean* enabled);
// glEnableClientState / glDisableClientState of array, with the client-active unit known to
// the layer (GL_TEXTURE_COORD_ARRAY is per unit).
bool LayerHookClientState(GLenum array, bool enable);
// glMatrixMode.
bool LayerHookMatrixMode(GLenum mode);
// glGetIntegerv and friends: true with values filled when pname belongs to an emulation. The
// values are doubles so one hook serves every typed query.
bool LayerHookGet(GLenum pname, double* values, int* count);
// Just before every draw call (glBegin, glDrawArrays, glDrawElements, glDrawRangeElements,
// glRect): binds what the emulated state needs for the draw.
void LayerHookBeforeDraw();
// glLayerGetProcAddress: an emulation's own entry point for name, or null.
void* LayerHookProcAddress(const char* name);
// When a layer context is set up, after the layer's own state is.
bool LayerHookInit();
