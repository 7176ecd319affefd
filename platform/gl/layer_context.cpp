#include "platform/gl/layer_context.h"

#include <algorithm>

#include "platform/gl/extension_list.h"
#include "platform/gl/extension_string.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_hooks.h"

namespace {

// Calls made while no layer context is current (destructors running after their context, a
// query before the first) work on this one rather than on nothing. It is made fresh each time
// it takes over, so nothing a context left behind reaches the calls after it.
LayerContext gBetweenContexts;

}  // namespace

LayerContext* gCurrentLayerContext = &gBetweenContexts;

bool SetUpCurrentLayerContext() {
  LayerContext& context = CurrentLayerContext();
  context = LayerContext{};
  if (!glGetString(GL_VERSION)) return false;
  LayerState& s = context.core.state;
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  ResetLayerState(s, std::clamp(int(units), 1, kLayerTextureUnits));
  GLint active = GL_TEXTURE0, clientActive = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
  s.activeUnit = std::clamp(int(active - GL_TEXTURE0), 0, kLayerTextureUnits - 1);
  s.clientActiveUnit = std::clamp(int(clientActive - GL_TEXTURE0), 0, kLayerTextureUnits - 1);
  bool hooks = LayerHookInit();
  context.extensions = BuildExtensionString();
  const char* driver = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ExtensionListHas(driver, "GL_ARB_fragment_program") && hooks;
}

LayerContextPtr CreateLayerContext() {
  LayerContextPtr context(new LayerContext);
  MakeLayerContextCurrent(context.get());
  SetUpCurrentLayerContext();
  return context;
}

void MakeLayerContextCurrent(LayerContext* context) {
  if (!context) {
    if (gCurrentLayerContext != &gBetweenContexts) gBetweenContexts = LayerContext{};
    context = &gBetweenContexts;
  }
  gCurrentLayerContext = context;
}

void LayerContextDeleter::operator()(LayerContext* context) const {
  if (context == gCurrentLayerContext) MakeLayerContextCurrent(nullptr);
  delete context;
}
