/*
 * Turns window flags and a colour depth into a pixel format request, and hands such a request to
 * SDL as GL attributes. The extended path writes a WGL attribute list once; that same list is
 * either passed to the WGL chooser or read back into a request, so both describe one format. SDL
 * reads the attributes when it creates a window, so a request has to be applied before that. A
 * separate query reports the config id of the context that is current.
 */
#include "app/pixel_format.h"

#include <EGL/egl.h>
#include <GL/glx.h>
#include <SDL2/SDL.h>

#include <cstdio>

#include "app/gl_window.h"
#include "platform/gl/entry_points.h"

// Only 32-bit colour gets alpha: 32 without kNoAlpha gives 8 bits, 16 or 24 gives 0. Depth follows
// colour, 16 for 16 and otherwise 24.
PixelFormatRequest StandardPixelFormat(int32_t bits, uint32_t flags) {
  PixelFormatRequest f;
  f.colourBits = bits;
  f.alphaBits = (bits == 32 && !(flags & GlWindow::kNoAlpha)) ? 8 : 0;
  f.depthBits = (flags & GlWindow::kNoDepth) ? 0 : (bits == 16 ? 16 : 24);
  f.stencilBits = (flags & GlWindow::kNoStencil) ? 0 : 8;
  f.doubleBuffer = !(flags & GlWindow::kOffscreenFormat);
  return f;
}

// Writes name and value pairs, then a terminating 0 that the returned count leaves out. On screen
// that is 13 pairs, so 26 is returned and 27 entries are written; the callers' arrays of 32 hold
// them.
int AdvancedPixelFormatAttributes(uint32_t flags, int32_t* a) {
  bool antialias = flags & GlWindow::kAntialias;
  bool offscreen = flags & GlWindow::kOffscreenFormat;
  int n = 0;
  auto put = [&](int32_t name, int32_t value) {
    a[n++] = name;
    a[n++] = value;
  };
  put(WGL_SUPPORT_OPENGL_ARB, 1);
  put(offscreen ? WGL_DRAW_TO_PBUFFER_ARB : WGL_DRAW_TO_WINDOW_ARB, 1);
  put(WGL_SUPPORT_GDI_ARB, 0);
  put(WGL_DRAW_TO_BITMAP_ARB, 0);
  put(WGL_SAMPLE_BUFFERS_ARB, antialias ? 1 : 0);
  put(WGL_SAMPLES_ARB, antialias ? 4 : 0);
  put(WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB);
  put(WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB);
  put(WGL_STENCIL_BITS_ARB, (flags & GlWindow::kNoStencil) ? 0 : 8);
  put(WGL_DEPTH_BITS_ARB, 24);
  put(WGL_COLOR_BITS_ARB, 32);
  put(WGL_ALPHA_BITS_ARB, (flags & GlWindow::kNoAlpha) ? 0 : 8);
  if (!offscreen) put(WGL_DOUBLE_BUFFER_ARB, 1);
  a[n] = 0;
  return n;
}

PixelFormatRequest AdvancedPixelFormat(uint32_t flags) {
  int32_t a[32];
  int n = AdvancedPixelFormatAttributes(flags, a);
  PixelFormatRequest f;
  // An offscreen list has no double-buffer entry, so the loop would never clear this field.
  f.doubleBuffer = false;
  for (int i = 0; i + 1 < n; i += 2) {
    int32_t v = a[i + 1];
    switch (a[i]) {
      case WGL_SAMPLE_BUFFERS_ARB: f.sampleBuffers = v; break;
      case WGL_SAMPLES_ARB: f.samples = v; break;
      case WGL_STENCIL_BITS_ARB: f.stencilBits = v; break;
      case WGL_DEPTH_BITS_ARB: f.depthBits = v; break;
      case WGL_COLOR_BITS_ARB: f.colourBits = v; break;
      case WGL_ALPHA_BITS_ARB: f.alphaBits = v; break;
      case WGL_DOUBLE_BUFFER_ARB: f.doubleBuffer = v != 0; break;
      default: break;
    }
  }
  return f;
}

// Returns 0 when the entry point is absent, the call fails or nothing matches.
int32_t ChooseAdvancedPixelFormat(uint32_t flags) {
  if (!wglChoosePixelFormatARB) return 0;
  int32_t attributes[32];
  AdvancedPixelFormatAttributes(flags, attributes);
  int format = 0;
  UINT count = 0;
  // There is no device context under SDL; the format describes the next window SDL makes.
  if (!wglChoosePixelFormatARB(nullptr, attributes, nullptr, 1, &format, &count) || count == 0)
    return 0;
  std::printf("Extended pixel format: 0x%x (%i matches)\n", unsigned(format), int(count));
  return format;
}

void ApplyPixelFormat(const PixelFormatRequest& f) {
  // Below 24 bits the channels are asked for as 5, 6 and 5, which add up to 16.
  int channel = f.colourBits >= 24 ? 8 : 5;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.colourBits >= 24 ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, f.sampleBuffers);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, f.samples);
  // The drawing code is GL 1.x with ARB programs: it needs the compatibility profile.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Asks EGL first, then GLX, since SDL may have created the context through either; 0 means no
// current context or a failed query.
int32_t CurrentPixelFormatId() {
  EGLContext egl = eglGetCurrentContext();
  if (egl != EGL_NO_CONTEXT) {
    EGLint id = 0;
    if (eglQueryContext(eglGetCurrentDisplay(), egl, EGL_CONFIG_ID, &id)) return id;
    return 0;
  }
  GLXContext glx = glXGetCurrentContext();
  if (glx) {
    int id = 0;
    if (glXQueryContext(glXGetCurrentDisplay(), glx, GLX_FBCONFIG_ID, &id) == Success) return id;
  }
  return 0;
}
