// Footage: the source of a layer's picture — a still image, a video, a 3D scene seen through a
// camera — or a piece of music. The composition creates one per preload entry and drives every
// footage of a visible layer once per frame; how it asks for the picture depends on Kind():
//   image: GetTexture hands out a ready texture
//   scene: Render draws into the back buffer, which the composition copies into a texture
//   video: GetFrame hands out pixels, which the composition uploads into a texture
//   audio: no picture
#pragma once

#include <cstdint>

struct Texture;
class TextureManager;

enum FootageKind : int32_t {
  kFootageImage = 1,
  kFootageScene = 2,
  kFootageVideo = 3,
  kFootageAudio = 5,
};

class Footage {
 public:
  virtual ~Footage() = default;
  virtual bool Init() { return true; }
  virtual bool Load(const char* name, int32_t camera) = 0;
  virtual void BeginFrame(int32_t /*frame*/, float /*time*/, float /*localTime*/) {}
  virtual void EndFrame(int32_t /*frame*/, float /*time*/, float /*localTime*/) {}
  virtual int32_t Kind() = 0;
  virtual Texture* GetTexture(float /*time*/, float /*localTime*/) { return nullptr; }
  // width and height come in as the window's size; the footage may change them.
  virtual void Render(float /*time*/, float /*localTime*/, int32_t* /*width*/, int32_t* /*height*/) {}
  // All four outputs are none/0 unless a frame is available.
  virtual void GetFrame(float /*time*/, float /*localTime*/, const uint8_t** pixels, int32_t* width,
                        int32_t* height, int32_t* bits) {
    *pixels = nullptr;
    *width = *height = *bits = 0;
  }
  virtual bool Deinit() { return true; }

  int32_t id = 0;
  TextureManager* textureManager = nullptr;
};
