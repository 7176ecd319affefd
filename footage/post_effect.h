// PostEffect: one filter of a layer's effect chain. The composition renderer evaluates every
// effect each frame and, by Kind(), calls it at the right moment:
//   draw-time: BeginDraw/EndDraw wrap the final drawing of the layer (combiner set-up)
//   texture pass: TexturePass draws the layer's texture; the result replaces it
//   grid: GridCoordinates bends the texture coordinates of the layer's vertex grid
//   feedback: FeedbackPass / OverlayPrevious mix in the previous frame's picture
// BeginDraw must set the layer's blend mode (SetBlend) and bind the texture on unit 0;
// EndDraw undoes both (ResetBlend, unbind).
#pragma once

#include <cstdint>
#include <memory>

class ParamStream;
struct Texture;
class TextureManager;

enum EffectKind : int32_t {
  kEffectDrawTime = 1,
  kEffectTexturePass = 2,
  kEffectGrid = 3,
  kEffectFeedback = 5,
};

// The effect ids of the layer records.
enum EffectId : int32_t {
  kEffectBlur = 0,
  kEffectNoise = 1,
  kEffectBrightnessContrast = 2,
  kEffectInvert = 3,
  kEffectTwirl = 4,
  kEffectGlow = 5,
};

// What an effect sees of the composition that draws it: the window's size, in whose pixels the
// passes draw, and a capture of the back buffer.
class EffectContext {
 public:
  virtual int32_t WindowWidth() const = 0;
  virtual int32_t WindowHeight() const = 0;
  // The lower left width x height of the back buffer copied into a target texture, or null.
  virtual Texture* CaptureDefault(int32_t width, int32_t height) = 0;

 protected:
  ~EffectContext() = default;
};

class PostEffect {
 public:
  virtual ~PostEffect() = default;
  // The effect takes the stream of its parameter `index`; a stream of no parameter is dropped.
  virtual void SetStream(int32_t index, std::unique_ptr<ParamStream> stream);
  virtual bool Init() { return true; }
  virtual int32_t Kind() = 0;
  virtual void Update(float /*time*/) {}
  virtual bool IsOff() { return false; }
  virtual void BeginDraw(Texture* /*texture*/, int32_t /*blendMode*/) {}
  virtual void EndDraw(Texture* /*texture*/, int32_t /*blendMode*/) {}
  virtual void TexturePass(Texture* /*texture*/, int32_t* /*width*/, int32_t* /*height*/) {}
  virtual void FeedbackPass(Texture* /*previous*/, Texture* /*texture*/, int32_t* /*width*/,
                            int32_t* /*height*/) {}
  virtual void OverlayPrevious(Texture* /*previous*/, int32_t* /*width*/, int32_t* /*height*/) {}
  virtual void GridCoordinates(float* /*texCoords*/, int32_t /*columns*/, int32_t /*rows*/,
                               float /*sExtent*/, float /*tExtent*/, float /*aspect*/) {}

  EffectContext* context = nullptr;
  TextureManager* textureManager = nullptr;
};

// The effect of a file's effect id with its console line, or null for an id this build has no
// effect for.
std::unique_ptr<PostEffect> CreatePostEffect(int32_t effectId);
