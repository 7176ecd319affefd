/*
 * Hands each keyframed stream to its slot in the layer, then on every update evaluates the slots
 * that hold one and writes the results into the layer's plain floats. A parameter whose slot is
 * empty keeps the value it has. Local time is the exception: with neither a stream nor a folded
 * constant it is computed from the parent's time.
 */
#include "composition/layer.h"

#include <utility>

#include "composition/composition.h"
#include "footage/param_stream.h"
#include "footage/post_effect.h"

Layer::~Layer() {
  delete composition;
  // The array frees only its pointers, so the effects are deleted here; footage is left alone, as
  // the root composition owns it.
  for (PostEffect* effect : effects) delete effect;
}

void Layer::AssignDefaultStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  switch (index) {
    case kStreamPosition: {
      float values[2] = {positionX, positionY};
      AssignStream(positionStream, std::move(stream), values, 2);
      positionX = values[0];
      positionY = values[1];
      break;
    }
    case kStreamRotation:
      AssignStream(rotationStream, std::move(stream), &rotation, 1);
      break;
    case kStreamScale: {
      float values[2] = {scaleX, scaleY};
      AssignStream(scaleStream, std::move(stream), values, 2);
      scaleX = values[0];
      scaleY = values[1];
      break;
    }
    case kStreamOpacity:
      AssignStream(opacityStream, std::move(stream), &opacity, 1);
      break;
    case kStreamAnchor: {
      float values[2] = {anchorX, anchorY};
      AssignStream(anchorStream, std::move(stream), values, 2);
      anchorX = values[0];
      anchorY = values[1];
      break;
    }
    case kStreamSourceTime:
      // Read before the move below, which leaves stream empty.
      sourceTimeFolded = stream && stream->KeyCount() == 1;
      AssignStream(sourceTimeStream, std::move(stream), &localTime, 1);
      break;
    default:
      break;
  }
}

void Layer::Update(float t) {
  float pair[2];
  if (positionStream) {
    pair[0] = positionX, pair[1] = positionY;
    positionStream->Evaluate(t, pair, 2);
    positionX = pair[0], positionY = pair[1];
  }
  if (anchorStream) {
    pair[0] = anchorX, pair[1] = anchorY;
    anchorStream->Evaluate(t, pair, 2);
    anchorX = pair[0], anchorY = pair[1];
  }
  if (scaleStream) {
    pair[0] = scaleX, pair[1] = scaleY;
    scaleStream->Evaluate(t, pair, 2);
    scaleX = pair[0], scaleY = pair[1];
  }
  if (rotationStream) rotationStream->Evaluate(t, &rotation, 1);
  if (opacityStream) opacityStream->Evaluate(t, &opacity, 1);
  if (sourceTimeStream) {
    sourceTimeStream->Evaluate(t, &localTime, 1);
  } else if (!sourceTimeFolded) {
    // start cancels out, leaving (t + sourceOffset - timeOffset) / timeStretch: with t 5,
    // sourceOffset 1, timeOffset 2 and timeStretch 2 the local time is 2.
    double s = start;
    localTime = float(((double(t) - s) + double(sourceOffset) - (double(timeOffset) - s)) /
                      double(timeStretch));
  }
}
