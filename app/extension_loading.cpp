// Fetching the extension entry points by name, with the console listing.
#include <cstdio>

#include "app/gl_window.h"
#include "platform/gl/gl.h"
#include "platform/gl/proc_address.h"

// allLoaded is cleared by any name nobody provides.
static void* Fetch(const char* entryName, bool quiet, bool& allLoaded) {
  void* pointer = glLayerGetProcAddress(entryName);
  if (!pointer) allLoaded = false;
  if (!quiet) std::printf("  %s%s\n", entryName, pointer ? "... loaded." : "... failed.");
  return pointer;
}

// The entry's name serves both as the variable assigned and, through #entry, as the text looked
// up. Expansion needs quiet and allLoaded in scope. A name not found leaves its variable null.
#define VAE_FETCH_ENTRY_POINT(type, entry) entry = reinterpret_cast<type>(Fetch(#entry, quiet, allLoaded));

bool GlWindow::LoadWglEntryPoints(bool quiet) {
  // Stays true unless Fetch clears it, so one missing name makes the result false without stopping
  // the fetches after it.
  bool allLoaded = true;
  VAE_WGL_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)
  return allLoaded;
}

bool GlWindow::LoadGlEntryPoints(bool quiet) {
  bool allLoaded = true;
  VAE_GL_ENTRY_POINTS(VAE_FETCH_ENTRY_POINT)

  if (HasExtension("GL_NV_vertex_program") && !quiet) {
    std::printf("  VP 1.0 found...\n");
    std::printf(HasExtension("GL_NV_vertex_program1_1") ? "VP 1.1 found. hooray!\n"
                                                        : "but no VP 1.1.\n");
  }
  return allLoaded;
}

#undef VAE_FETCH_ENTRY_POINT
