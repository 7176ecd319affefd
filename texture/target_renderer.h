// Drawing straight into a texture target instead of into the frame buffer and copying the frame
// into the target afterwards: the copy makes the driver finish all drawing queued before it (the
// rasteriser threads wait) and allocates. One framebuffer object with a depth and stencil buffer
// of the target's size serves every target; a render begun while another is open (a composition
// nested in a nested one) gives the outer target back when it ends.
#pragma once

#include <cstdint>

struct Texture;

class TargetRenderer {
 public:
  TargetRenderer() = default;
  // Deletes the GL objects; the context that made them must still be current.
  ~TargetRenderer();
  TargetRenderer(const TargetRenderer&) = delete;
  TargetRenderer& operator=(const TargetRenderer&) = delete;

  // Makes target (a 2D or rectangle target, 24 bits, w x h) what drawing goes to. False, with
  // nothing changed, where the picture would differ from a copy of the frame (a multisampled
  // window) or the driver cannot: the caller then draws into the frame buffer and copies.
  bool Begin(Texture* target, int32_t w, int32_t h);
  // Drawing goes back to where it went before Begin.
  void End();

 private:
  static constexpr int kMaxDepth = 8;
  uint32_t framebuffer_ = 0;
  uint32_t depthStencil_ = 0;
  int32_t depthWidth_ = 0, depthHeight_ = 0;
  int windowSamples_ = -1;  // of the frame buffer drawn to without a target; -1 not yet asked
  Texture* open_[kMaxDepth] = {};
  int depth_ = 0;
};
