// A real GL context for tests: an SDL window on the offscreen driver (Mesa llvmpipe), so GL
// tests run the same code as the player without a display or a GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/layer_context.h"

struct SDL_Window;

class TestGlContext {
 public:
  // Opens a width x height window with a compatibility context and makes it current, with
  // the GL layer's context beside it.
  TestGlContext(int width, int height);
  ~TestGlContext();
  TestGlContext(const TestGlContext&) = delete;
  TestGlContext& operator=(const TestGlContext&) = delete;

  bool Ok() const { return context_ != nullptr; }
  // Makes this context current again after another one was.
  void MakeCurrent() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Reads the back buffer as RGBA rows, bottom row first (glReadPixels order).
  std::vector<uint8_t> ReadPixels() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  LayerContextPtr layer_;
  int width_;
  int height_;
};
