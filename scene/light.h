// Light: a positional light with a colour and a range, animated by a light track whose
// non-zero keys hold position, colour and range (7 floats).
#pragma once

#include "scene/track.h"

struct Light {
  // Before the first evaluation a light sits at the origin, black and unattenuated: the file
  // gives no values until a key is reached.
  float position[4] = {0, 0, 0, 1};
  float colour[4] = {0, 0, 0, 1};
  bool active = true;
  float range = 0;  // 0 = no attenuation
  Track* track = nullptr;

  Light() = default;
  ~Light() { delete track; }
  Light(const Light&) = delete;
  Light& operator=(const Light&) = delete;
};

// Keeps the previous values when no key lies at or before t.
void EvaluateLight(Light& light, float t);
