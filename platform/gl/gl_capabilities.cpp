/*
 * Reads the current context's combiner and texture unit limits, querying each only when its
 * extension is listed and otherwise keeping the defaults.
 */
#include "platform/gl/gl_capabilities.h"

#include "platform/gl/extension_list.h"
#include "platform/gl/gl.h"

GlCapabilities ReadGlCapabilities() {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  GlCapabilities capabilities;
  if (ExtensionListHas(list, "GL_NV_register_combiners")) {
    // Stays 0, meaning no combiners, if the query writes nothing.
    GLint combiners = 0;
    glGetIntegerv(GL_MAX_GENERAL_COMBINERS_NV, &combiners);
    capabilities.maxGeneralCombiners = combiners;
  }
  if (ExtensionListHas(list, "GL_ARB_multitexture") || ExtensionListHas(list, "ARB_multitexture")) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    capabilities.textureUnits = units;
  }
  return capabilities;
}
