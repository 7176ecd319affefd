// Entry points by name: the layer's own for every emulated GL and WGL name, the driver's for
// the rest. Names of the emulated extensions never fall through to the driver, whose library
// exports do-nothing stubs for many of them.
#include "platform/gl/proc_address.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/gl/emulated_calls.h"
#include "platform/gl/layer_hooks.h"
#include "platform/gl/layer_state.h"

namespace {

struct NamedEntry {
  const char* name;
  void* entry;
};

#define LAYER_ENTRY(name) {#name, reinterpret_cast<void*>(&layer_##name)}

const NamedEntry kLayerEntries[] = {
    LAYER_ENTRY(wglGetExtensionsStringARB),
    LAYER_ENTRY(wglCreatePbufferARB),
    LAYER_ENTRY(wglGetPbufferDCARB),
    LAYER_ENTRY(wglReleasePbufferDCARB),
    LAYER_ENTRY(wglDestroyPbufferARB),
    LAYER_ENTRY(wglQueryPbufferARB),
    LAYER_ENTRY(wglAllocateMemoryNV),
    LAYER_ENTRY(wglFreeMemoryNV),
    LAYER_ENTRY(wglGetPixelFormatAttribivARB),
    LAYER_ENTRY(wglGetPixelFormatAttribfvARB),
    LAYER_ENTRY(wglChoosePixelFormatARB),
    LAYER_ENTRY(glVertexArrayRangeNV),
    LAYER_ENTRY(glFlushVertexArrayRangeNV),
    LAYER_ENTRY(glSecondaryColorPointerEXT),
    LAYER_ENTRY(glGenFencesNV),
    LAYER_ENTRY(glDeleteFencesNV),
    LAYER_ENTRY(glIsFenceNV),
    LAYER_ENTRY(glSetFenceNV),
    LAYER_ENTRY(glTestFenceNV),
    LAYER_ENTRY(glFinishFenceNV),
    LAYER_ENTRY(glGetFenceivNV),
    LAYER_ENTRY(glCombinerParameterfvNV),
    LAYER_ENTRY(glCombinerParameterivNV),
    LAYER_ENTRY(glCombinerParameterfNV),
    LAYER_ENTRY(glCombinerParameteriNV),
    LAYER_ENTRY(glCombinerInputNV),
    LAYER_ENTRY(glCombinerOutputNV),
    LAYER_ENTRY(glFinalCombinerInputNV),
    LAYER_ENTRY(glGetCombinerInputParameterfvNV),
    LAYER_ENTRY(glGetCombinerInputParameterivNV),
    LAYER_ENTRY(glGetCombinerOutputParameterfvNV),
    LAYER_ENTRY(glGetCombinerOutputParameterivNV),
    LAYER_ENTRY(glGetFinalCombinerInputParameterfvNV),
    LAYER_ENTRY(glGetFinalCombinerInputParameterivNV),
    LAYER_ENTRY(glCombinerStageParameterfvNV),
    LAYER_ENTRY(glGetCombinerStageParameterfvNV),
    LAYER_ENTRY(glColorTableEXT),
    LAYER_ENTRY(glGetColorTableEXT),
    LAYER_ENTRY(glGetColorTableParameterivEXT),
    LAYER_ENTRY(glGetColorTableParameterfvEXT),
    LAYER_ENTRY(glDrawRangeElementsEXT),
    LAYER_ENTRY(glActiveTextureARB),
    LAYER_ENTRY(glClientActiveTextureARB),
    // Core calls the layer observes, for code that fetches them by name.
    LAYER_ENTRY(glEnable),
    LAYER_ENTRY(glDisable),
    LAYER_ENTRY(glIsEnabled),
    LAYER_ENTRY(glEnableClientState),
    LAYER_ENTRY(glDisableClientState),
    LAYER_ENTRY(glActiveTexture),
    LAYER_ENTRY(glClientActiveTexture),
    LAYER_ENTRY(glTexEnvi),
    LAYER_ENTRY(glTexEnvf),
    LAYER_ENTRY(glTexEnviv),
    LAYER_ENTRY(glTexEnvfv),
    LAYER_ENTRY(glGetTexEnviv),
    LAYER_ENTRY(glGetTexEnvfv),
    LAYER_ENTRY(glMatrixMode),
    LAYER_ENTRY(glTexImage2D),
    LAYER_ENTRY(glTexSubImage2D),
    LAYER_ENTRY(glDeleteTextures),
    LAYER_ENTRY(glGetIntegerv),
    LAYER_ENTRY(glGetFloatv),
    LAYER_ENTRY(glGetBooleanv),
    LAYER_ENTRY(glGetDoublev),
    LAYER_ENTRY(glGetString),
    LAYER_ENTRY(glGetError),
    LAYER_ENTRY(glBegin),
    LAYER_ENTRY(glDrawArrays),
    LAYER_ENTRY(glDrawElements),
    LAYER_ENTRY(glDrawRangeElements),
    LAYER_ENTRY(glPushAttrib),
    LAYER_ENTRY(glPopAttrib),
};

#undef LAYER_ENTRY

// Entry points of the emulated extensions that no emulation provides (yet) must come out
// null rather than as the driver's stubs: NV_vertex_program's, whose emulation answers
// through LayerHookProcAddress.
const char* const kEmulatedOnly[] = {
    "glAreProgramsResidentNV", "glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV",
    "glGenProgramsNV", "glGetProgramParameterdvNV", "glGetProgramParameterfvNV",
    "glGetProgramivNV", "glGetProgramStringNV", "glGetTrackMatrixivNV",
    "glGetVertexAttribdvNV", "glGetVertexAttribfvNV", "glGetVertexAttribivNV",
    "glGetVertexAttribPointervNV", "glIsProgramNV", "glLoadProgramNV",
    "glProgramParameter4dNV", "glProgramParameter4dvNV", "glProgramParameter4fNV",
    "glProgramParameter4fvNV", "glProgramParameters4dvNV", "glProgramParameters4fvNV",
    "glRequestResidentProgramsNV", "glTrackMatrixNV", "glVertexAttribPointerNV",
    "glColorSubTableEXT", "glGetColorTableParameterfvEXT",
};

void* DriverProcAddress(const char* name) {
  // The GL library the layer links; the handle is only a reference to the loaded library.
  static void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  return library ? dlsym(library, name) : nullptr;
}

}  // namespace

void* glLayerGetProcAddress(const char* name) {
  if (!name) return nullptr;
  for (const NamedEntry& e : kLayerEntries)
    if (std::strcmp(e.name, name) == 0) return e.entry;
  if (void* p = LayerHookProcAddress(name)) return p;
  if (std::strncmp(name, "wgl", 3) == 0) return nullptr;
  for (const char* emulated : kEmulatedOnly)
    if (std::strcmp(emulated, name) == 0) return nullptr;
  if (std::strncmp(name, "glVertexAttrib", 14) == 0 && std::strstr(name, "NV")) return nullptr;
  return DriverProcAddress(name);
}
