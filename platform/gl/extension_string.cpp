// The extension string the program sees: the driver's, the extensions the layer emulates, and
// the old extension names whose functionality the driver's core version already has (a
// current driver no longer lists some of them).
#include <string>

#include "platform/gl/extension_list.h"
#include "platform/gl/extension_string.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_calls.h"
#include "platform/gl/proc_address.h"

namespace {

struct EmulatedExtension {
  const char* name;
  const char* entryPoint;  // advertised only when this resolves; null: always
};

const EmulatedExtension kEmulated[] = {
    {"GL_NV_register_combiners", nullptr},
    {"GL_NV_register_combiners2", nullptr},
    {"GL_NV_texture_shader", nullptr},
    {"GL_NV_vertex_array_range", nullptr},
    {"GL_NV_fence", nullptr},
    {"GL_EXT_paletted_texture", nullptr},
    {"GL_NV_vertex_program", "glBindProgramNV"},
    {"GL_NV_vertex_program1_1", "glBindProgramNV"},
};

const char* const kCoreProvided[] = {
    "GL_ARB_multitexture",       "GL_ARB_multisample",         "GL_ARB_texture_cube_map",
    "GL_EXT_draw_range_elements", "GL_EXT_secondary_color",     "GL_EXT_blend_subtract",
    "GL_EXT_blend_minmax",       "GL_EXT_bgra",                "GL_NV_texture_rectangle",
    "GL_IBM_texture_mirrored_repeat", "GL_EXT_texture_lod_bias",
};

void Append(std::string& list, const char* name) {
  if (ExtensionListHas(list.c_str(), name)) return;
  if (!list.empty() && list.back() != ' ') list += ' ';
  list += name;
}

}  // namespace

std::string BuildExtensionString() {
  const char* driver = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  std::string list = driver ? driver : "";
  for (const char* name : kCoreProvided) Append(list, name);
  for (const EmulatedExtension& e : kEmulated)
    if (!e.entryPoint || glLayerGetProcAddress(e.entryPoint)) Append(list, e.name);
  return list;
}

const GLubyte* APIENTRY layer_glGetString(GLenum name) {
  const std::string& extensions = CurrentLayerContext().extensions;
  if (name == GL_EXTENSIONS && !extensions.empty())
    return reinterpret_cast<const GLubyte*>(extensions.c_str());
  return glGetString(name);
}
