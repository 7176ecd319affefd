/*
 * Brings up SDL video, a hidden window, a GL context and the layer context in that order, since
 * each step needs the one before. A failed step prints to stderr and returns early, leaving the
 * later members null. Ok() and the destructor read those nulls to tell how far construction got.
 */
#include "tests/support/gl_context.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

TestGlContext::TestGlContext(int width, int height) : width_(width), height_(height) {
  // Tests never need a display; keep a caller's explicit choice.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Error: SDL video init failed: %s\n", SDL_GetError());
    return;
  }
  // SDL reads these attributes when the window and context are created, so they must be set before
  // both calls.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    std::fprintf(stderr, "Error: SDL window failed: %s\n", SDL_GetError());
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::fprintf(stderr, "Error: GL context failed: %s\n", SDL_GetError());
    return;
  }
  SDL_GL_MakeCurrent(window_, context_);
  layer_ = CreateLayerContext();
  glViewport(0, 0, width, height);
}

TestGlContext::~TestGlContext() {
  // The layer context names objects of the GL context, so it goes first.
  layer_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // SDL counts video inits, so another live TestGlContext keeps the subsystem running.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TestGlContext::MakeCurrent() const {
  if (!context_) return;
  SDL_GL_MakeCurrent(window_, context_);
  MakeLayerContextCurrent(layer_.get());
}

std::vector<uint8_t> TestGlContext::ReadPixels() const {
  std::vector<uint8_t> pixels(size_t(width_) * height_ * 4);
  // Rows must be packed tightly to fit the vector: with an alignment of 8, a 3-texel row of 12
  // bytes would be padded to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}
