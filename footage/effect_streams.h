// Parameter slots of the post effects: one keyframed stream (or none) and its current values.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "footage/param_stream.h"

template <int32_t N>
struct EffectParam {
  std::unique_ptr<ParamStream> stream;
  float value[N] = {};

  void Assign(std::unique_ptr<ParamStream> s) { AssignStream(stream, std::move(s), value, N); }
  void Update(float t) {
    if (stream) stream->Evaluate(t, value, N);
  }
};
