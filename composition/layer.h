// Layer: one entry of a composition's timeline, visible from start to end in its parent's time.
// It shows a solid colour (type 1), a footage item (type 2) or a nested composition (type 3),
// placed by six keyframed default parameters and filtered by a chain of post effects.
#pragma once

#include <cstdint>
#include <memory>

#include "composition/growable_array.h"
#include "footage/param_stream.h"

class Composition;
class Footage;
class PostEffect;
struct Texture;

enum LayerType : int32_t {
  kLayerSolid = 1,
  kLayerFootage = 2,
  kLayerComposition = 3,
};

// Default stream indices as they appear in the file.
enum DefaultStream : int32_t {
  kStreamPosition = 0,
  kStreamRotation = 1,
  kStreamScale = 2,
  kStreamOpacity = 3,
  kStreamAnchor = 4,
  kStreamSourceTime = 5,
  kDefaultStreamCount = 6,
};

class Layer {
 public:
  Layer() = default;
  ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Takes the stream of a default parameter; the stream of any other index is dropped.
  void AssignDefaultStream(int32_t index, std::unique_ptr<ParamStream> stream);
  // Evaluates the parameters and the local (source) time at the parent's time t.
  void Update(float t);

  float start = 0, end = 0;
  float sourceOffset = 0, timeStretch = 0, timeOffset = 0;
  Composition* parent = nullptr;
  float width = 0, height = 0;
  int32_t blendMode = 0;
  bool valid = true;
  // The warm-up pass that drew this layer (Composition::warmUpPass); later frames of the same
  // pass leave it out.
  int32_t warmedInPass = 0;
  int32_t type = 0;
  // Type 1: the colour, red in the lowest byte and alpha in the highest.
  uint32_t color = 0xFFFFFFFF;
  Footage* footage = nullptr;          // type 2; owned by the root composition
  Composition* composition = nullptr;  // type 3; owned by the layer
  // Type 1 with effects: a small texture of the colour, the layer's source, so that every effect
  // filters the colour as it filters a picture. Released by the composition.
  Texture* colorTexture = nullptr;

  float positionX = 0, positionY = 0;
  float rotation = 0;
  float anchorX = 0, anchorY = 0;
  float opacity = 0;
  float scaleX = 0, scaleY = 0;
  float localTime = 0;

  // Slots in the order position, rotation, anchor, opacity, scale, source time.
  std::unique_ptr<ParamStream> positionStream;
  std::unique_ptr<ParamStream> rotationStream;
  std::unique_ptr<ParamStream> anchorStream;
  std::unique_ptr<ParamStream> opacityStream;
  std::unique_ptr<ParamStream> scaleStream;
  std::unique_ptr<ParamStream> sourceTimeStream;
  // A one-key source-time stream is folded into localTime like any constant; this keeps Update
  // from overwriting it with the time mapping (a freeze-frame).
  bool sourceTimeFolded = false;

  GrowableArray<PostEffect*> effects;
};
