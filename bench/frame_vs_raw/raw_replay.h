// A hand-written GL program drawing the composition case's picture with the fewest passes that
// make it: the nested composition rendered straight into a texture through a framebuffer object,
// then one quad per layer with fixed-function blending, and a three-instruction shader only where
// a blend function needs the colour weighted by its coverage first. It talks to the driver
// directly, past the emulation layer, so it is the anchor the project's frames are measured against.
#pragma once

#include <cstdint>

// One textured quad: corners in normalised device coordinates, counter-clockwise from the
// image's (0, 0) corner, drawn with colour (color, opacity) in one of the layer blend modes.
struct RawQuad {
  float corners[4][2];
  float s, t;                // texture coordinates of the far corner
  uint32_t texture;          // GL name on GL_TEXTURE_2D; 0: the nested composition's picture;
                             // kRawSolid: untextured
  float color[3];
  float opacity;
  int32_t blend;             // 0 normal, 2 additive, 3 multiply, 4 subtractive, 5 screen, 6 previous
};

constexpr uint32_t kRawSolid = 0xFFFFFFFFu;
constexpr int kMaxRawQuads = 24;

struct RawFrame {
  RawQuad nested[kMaxRawQuads];
  int nestedCount = 0;
  RawQuad layers[kMaxRawQuads];
  int layerCount = 0;
};

class RawReplay {
 public:
  RawReplay() = default;
  ~RawReplay();
  RawReplay(const RawReplay&) = delete;
  RawReplay& operator=(const RawReplay&) = delete;

  // Builds the nested picture's texture and framebuffer and the shader; needs a current context.
  bool Init(int width, int height);
  // Draws the frame into the back buffer; leaves every state it touched as it found it.
  void Draw(const RawFrame& frame);

 private:
  void DrawQuads(const RawQuad* quads, int count);

  int width_ = 0, height_ = 0;
  uint32_t nestedTexture_ = 0;
  uint32_t framebuffer_ = 0;
  uint32_t premultiply_ = 0;
};
