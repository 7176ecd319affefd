/*
 * Defines the extension function pointers and brings the layer up for a context. The pointers
 * start null and are filled by walking the same name lists that define them, so a name added to a
 * list is both defined and fetched. glLayerInit runs layerSetUpContext first and leaves the
 * pointers as they were when that fails.
 */
#include "platform/gl/entry_points.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/extension_string.h"
#include "platform/gl/fence.h"
#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/layer_hooks.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/paletted_texture.h"
#include "platform/gl/proc_address.h"
#include "platform/gl/vertex_array_range.h"

#define VAE_DEFINE_ENTRY_POINT(type, name) type vae_##name = nullptr;
VAE_WGL_ENTRY_POINTS(VAE_DEFINE_ENTRY_POINT)
VAE_GL_ENTRY_POINTS(VAE_DEFINE_ENTRY_POINT)
VAE_GL_EXTRA_ENTRY_POINTS(VAE_DEFINE_ENTRY_POINT)
#undef VAE_DEFINE_ENTRY_POINT

namespace {

// A hit counts only when bounded by spaces or the ends of the list: GL_EXT_texture is not found
// inside GL_EXT_texture3D.
bool driverHas(const char* extension) {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!list) return false;
  size_t n = std::strlen(extension);
  for (const char* at = std::strstr(list, extension); at; at = std::strstr(at + 1, extension)) {
    bool starts = at == list || at[-1] == ' ';
    bool ends = at[n] == '\0' || at[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

// Sets up the layer for the context that is current: its shadow state starts as a new
// context's, and everything tied to the previous context (programs, fences) is forgotten.
bool layerSetUpContext() {
  // glGetString gives null when no context is current, so nothing is reset in that case.
  if (!glGetString(GL_VERSION)) return false;
  LayerState& s = layerState();
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  s.driverUnits = std::clamp(int(units), 1, kLayerTextureUnits);
  resetLayerState(s);
  GLint active = GL_TEXTURE0, clientActive = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
  // The enum's offset is the unit index, GL_TEXTURE3 giving 3, clamped to the units the layer
  // tracks.
  s.activeUnit = std::clamp(int(active - GL_TEXTURE0), 0, kLayerTextureUnits - 1);
  s.clientActiveUnit = std::clamp(int(clientActive - GL_TEXTURE0), 0, kLayerTextureUnits - 1);
  fragmentProgramReset();
  fenceReset();
  vertexArrayRangeReset();
  palettedReset();
  s.initialised = true;
  // The result is held until the return, so the extension string is built even when the hooks
  // fail.
  bool hooks = layerHookInit();
  buildExtensionString();
  return driverHas("GL_ARB_fragment_program") && hooks;
}

bool glLayerInit() {
  if (!layerSetUpContext()) return false;
#define VAE_FETCH_ENTRY_POINT(type, name) name = reinterpret_cast<type>(glLayerGetProcAddress(#name));
  VAE_WGL_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
  VAE_GL_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
  VAE_GL_EXTRA_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
#undef VAE_FETCH_ENTRY_POINT
  return true;
}
