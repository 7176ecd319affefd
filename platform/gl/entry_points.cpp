/*
 * Defines the vae_ pointers, null until glLayerInit sets up the layer context and then looks each
 * one up by its plain GL or WGL name.
 */
#include "platform/gl/entry_points.h"

#include "platform/gl/layer_context_data.h"
#include "platform/gl/proc_address.h"

#define VAE_DEFINE_ENTRY_POINT(type, name) type vae_##name = nullptr;
VAE_WGL_ENTRY_POINTS(VAE_DEFINE_ENTRY_POINT)
VAE_GL_ENTRY_POINTS(VAE_DEFINE_ENTRY_POINT)
VAE_GL_EXTRA_ENTRY_POINTS(VAE_DEFINE_ENTRY_POINT)
#undef VAE_DEFINE_ENTRY_POINT

bool glLayerInit() {
  // On failure the pointers keep their earlier values, which are null on a first call.
  if (!SetUpCurrentLayerContext()) return false;
// #name keeps the plain GL name, while the bare name expands to the vae_ pointer being assigned.
#define VAE_FETCH_ENTRY_POINT(type, name) name = reinterpret_cast<type>(glLayerGetProcAddress(#name));
  VAE_WGL_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
  VAE_GL_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
  VAE_GL_EXTRA_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
#undef VAE_FETCH_ENTRY_POINT
  return true;
}
