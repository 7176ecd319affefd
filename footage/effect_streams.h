// Parameter slots of the post effects: one keyframed stream (or none) and its current values.
#pragma once

#include <cstdint>

#include "footage/param_stream.h"

template <int32_t N>
struct EffectParam {
  ParamStream* stream = nullptr;
  float value[N] = {};

  ~EffectParam() { delete stream; }
  void Assign(ParamStream* s) { AssignStream(stream, s, value, N); }
  void Update(float t) {
    if (stream) stream->Evaluate(t, value, N);
  }
};
