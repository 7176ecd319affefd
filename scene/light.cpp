/*
 * Samples a light's track at a given time, holding or linearly blending seven floats, and spreads
 * them over the light's position, colour and range.
 */
#include "scene/light.h"

#include <cstring>

namespace {

bool IsLightSource(uint32_t kind) { return kind != kKeyStep; }

}  // namespace

void EvaluateLight(Light& light, float t) {
  const Track* track = light.track;
  if (!track) return;
  int32_t e = FindSourceKey(*track, t, IsLightSource);
  int32_t f = FindSegment(*track, t);
  // Leaving here keeps the light's earlier values.
  if (e == -1 || f == -1) return;
  float a[7];
  std::memcpy(a, track->keys[e].payload, sizeof a);
  int32_t last = track->keyCount - 1;
  float v[7];
  // f == last guards the read of keys[f + 1]; a kind 0 key next means hold.
  if (t == track->keys[e].time || e == last || f == last || track->keys[f + 1].kind == kKeyStep) {
    std::memcpy(v, a, sizeof v);
  } else {
    float b[7];
    std::memcpy(b, track->keys[f + 1].payload, sizeof b);
    float fraction = SegmentFraction(*track, f, t);
    // A range going from 100 to 200 is 125 at fraction 0.25.
    for (int i = 0; i < 7; ++i) v[i] = a[i] + fraction * (b[i] - a[i]);
  }
  light.position[0] = v[0], light.position[1] = v[1], light.position[2] = v[2];
  // In GL a w of 1 makes the light positional, not directional.
  light.position[3] = 1;
  light.colour[0] = v[3], light.colour[1] = v[4], light.colour[2] = v[5];
  light.range = v[6];
}
