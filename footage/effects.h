// The six post effects. Draw-time effects change the combiner set-up of the layer's own draw;
// Blur mixes in the previous frame; Twirl bends the layer's grid; Glow draws a blurred,
// brightened copy through shrinking passes.
#pragma once

#include "footage/effect_streams.h"
#include "footage/post_effect.h"

// Recolours the layer while it is drawn. The values keep their last state between calls to Update,
// and BeginDraw reads them without evaluating the streams.
class BrightnessContrastEffect : public PostEffect {
 public:
  void SetStream(int32_t index, std::unique_ptr<ParamStream> stream) override;
  int32_t Kind() override { return kEffectDrawTime; }
  void Update(float time) override;
  // At zero for both, the combiner formula reduces to t, so the draw can go without the effect.
  bool IsOff() override { return brightness.value[0] == 0 && contrast.value[0] == 0; }
  void BeginDraw(Texture* texture, int32_t blendMode) override;
  void EndDraw(Texture* texture, int32_t blendMode) override;

  EffectParam<1> brightness, contrast;
};

class InvertEffect : public PostEffect {
 public:
  void SetStream(int32_t index, std::unique_ptr<ParamStream> stream) override;
  int32_t Kind() override { return kEffectDrawTime; }
  void Update(float time) override { keep.Update(time); }
  bool IsOff() override { return keep.value[0] == 1.0f; }
  void BeginDraw(Texture* texture, int32_t blendMode) override;
  void EndDraw(Texture* texture, int32_t blendMode) override;

  // Share of the original colours: 1 leaves the picture as it is, 0 inverts it fully. BeginDraw
  // limits it to 0 to 1.
  EffectParam<1> keep;
};

class NoiseEffect : public PostEffect {
 public:
  ~NoiseEffect() override;
  void SetStream(int32_t index, std::unique_ptr<ParamStream> stream) override;
  bool Init() override;
  int32_t Kind() override { return kEffectDrawTime; }
  void Update(float time) override;
  // A constant amount is off: only an animated one makes noise.
  bool IsOff() override { return !amount.stream || !noise; }
  void BeginDraw(Texture* texture, int32_t blendMode) override;
  void EndDraw(Texture* texture, int32_t blendMode) override;

  EffectParam<1> amount;
  // Obtained in Init and handed back to textureManager in the destructor. BeginDraw and EndDraw
  // use it without a null check, so they may run only when IsOff returned false.
  Texture* noise = nullptr;
  int32_t seed = 0;
};

class BlurEffect : public PostEffect {
 public:
  void SetStream(int32_t index, std::unique_ptr<ParamStream> stream) override;
  int32_t Kind() override { return kEffectFeedback; }
  void Update(float time) override { amount.Update(time); }
  // Tiny amounts count as off; in a 480 high window 0.001 would give the feedback weight only
  // 0.0048.
  bool IsOff() override { return amount.value[0] < 0.001f; }
  void FeedbackPass(Texture* previous, Texture* texture, int32_t* width, int32_t* height) override;
  void OverlayPrevious(Texture* previous, int32_t* width, int32_t* height) override;

  EffectParam<1> amount;
};

// Works through the texture coordinates of the layer's grid instead of combiner state. A zero
// angle or a zero radius turns it off.
class TwirlEffect : public PostEffect {
 public:
  void SetStream(int32_t index, std::unique_ptr<ParamStream> stream) override;
  int32_t Kind() override { return kEffectGrid; }
  void Update(float time) override;
  bool IsOff() override { return angle.value[0] == 0 || radius.value[0] == 0; }
  void GridCoordinates(float* texCoords, int32_t columns, int32_t rows, float sExtent, float tExtent,
                       float aspect) override;

  EffectParam<1> angle, radius;
  EffectParam<2> center;
};

// Works on the layer's texture in a pass of its own, using the frame buffer as scratch space, so
// it has no BeginDraw or EndDraw here.
class GlowEffect : public PostEffect {
 public:
  void SetStream(int32_t index, std::unique_ptr<ParamStream> stream) override;
  int32_t Kind() override { return kEffectTexturePass; }
  void Update(float time) override;
  void TexturePass(Texture* texture, int32_t* width, int32_t* height) override;

  EffectParam<1> params[3];
};
