// A hand-written GL program drawing a composition's picture with the fewest passes that make
// it: each nested composition rendered straight into a texture through a framebuffer object, a
// video frame written into the storage of one texture, then one quad per layer with
// fixed-function blending, and a three-instruction shader only where a blend function needs the
// colour weighted by its coverage first. It talks to the driver directly, past the emulation
// layer, so it is the anchor the project's frames are measured against.
#pragma once

#include <cstdint>

enum RawSource : uint8_t {
  kRawImage,   // texture: a GL name on GL_TEXTURE_2D
  kRawSolid,   // untextured
  kRawNested,  // texture: the index of the frame's nested picture
  kRawVideo,   // the frame's video picture
};

// One quad: corners in normalised device coordinates, counter-clockwise from the picture's
// (0, 0) corner, drawn with colour (color, opacity) in one of the layer blend modes.
struct RawQuad {
  float corners[4][2];
  RawSource source;
  uint32_t texture;
  float color[3];
  float opacity;
  int32_t blend;  // a BlendMode (footage/blend_mode.h)
};

constexpr int kMaxRawQuads = 24;
constexpr int kMaxRawNested = 4;

struct RawPicture {
  RawQuad quads[kMaxRawQuads];
  int count = 0;
};

// A decoded video frame: packed blue, green, red rows, bottom row first.
struct RawVideoFrame {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
};

struct RawFrame {
  RawPicture nested[kMaxRawNested];
  int nestedCount = 0;
  RawVideoFrame video;
  RawPicture layers;
};

class RawReplay {
 public:
  RawReplay() = default;
  ~RawReplay();
  RawReplay(const RawReplay&) = delete;
  RawReplay& operator=(const RawReplay&) = delete;

  // Builds the nested pictures' textures and framebuffers and the shader; needs a current context.
  bool Init(int width, int height);
  // Draws the frame into the back buffer; leaves every state it touched as it found it.
  void Draw(const RawFrame& frame);

 private:
  void UploadVideo(const RawVideoFrame& video);
  void DrawQuads(const RawPicture& picture);

  int width_ = 0, height_ = 0;
  uint32_t nestedTextures_[kMaxRawNested] = {};
  uint32_t framebuffers_[kMaxRawNested] = {};
  uint32_t videoTexture_ = 0;
  int videoWidth_ = 0, videoHeight_ = 0;
  uint32_t premultiply_ = 0;
};
