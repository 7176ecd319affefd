// Tracks built in memory for evaluation tests, with payloads made by the v3dc packer.
#pragma once

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "scene/track.h"
#include "tools/v3dc/v3d_document.h"

// One key for MakeTrack. The time is in seconds, not file ticks, and the payload leaves out the
// kind byte.
struct KeySpec {
  float seconds;
  uint32_t kind;
  std::vector<uint8_t> payload;
};

// Keys stay in the order given, as nothing here sorts them. The track, its keys and their payloads
// are allocated with new and handed to the caller.
inline Track* MakeTrack(int32_t type, std::initializer_list<KeySpec> keys) {
  Track* track = new Track;
  track->type = type;
  track->keyCount = int32_t(keys.size());
  track->keys = new TrackKey[keys.size()];
  int i = 0;
  for (const KeySpec& k : keys) {
    TrackKey& key = track->keys[i++];
    key.time = k.seconds;
    key.kind = k.kind;
    // Sizes count the kind byte as in the file: a 34-byte camera payload gives 35, an empty one
    // gives 1.
    key.size = uint32_t(k.payload.size() + 1);
    if (!k.payload.empty()) {
      key.payload = new uint8_t[k.payload.size()];
      std::memcpy(key.payload, k.payload.data(), k.payload.size());
    }
  }
  return track;
}

inline V3dTransform At(float x, float y, float z) {
  V3dTransform t;
  t.translation = {x, y, z};
  return t;
}

// Pose bytes (30), then the extra floats or bytes the kind carries.
inline std::vector<uint8_t> Pose(const V3dTransform& t) {
  std::vector<uint8_t> p(30);
  PackTransform(t, p.data());
  return p;
}

inline std::vector<uint8_t> CameraPayload(const V3dTransform& t, float fov) {
  std::vector<uint8_t> p = Pose(t);
  p.resize(34);
  std::memcpy(p.data() + 30, &fov, 4);
  return p;
}

// The loop range comes first, so the pose starts at byte 8 and the whole takes 8 + 34 = 42 bytes.
inline std::vector<uint8_t> CameraLoopPayload(int32_t start, int32_t end, const V3dTransform& t, float fov) {
  std::vector<uint8_t> p(8);
  std::memcpy(p.data(), &start, 4);
  std::memcpy(p.data() + 4, &end, 4);
  std::vector<uint8_t> pose = CameraPayload(t, fov);
  p.insert(p.end(), pose.begin(), pose.end());
  return p;
}

// Needs seven floats, since 28 bytes are copied whatever the length of the list.
inline std::vector<uint8_t> LightPayload(std::initializer_list<float> values) {
  std::vector<uint8_t> p(28);
  std::memcpy(p.data(), std::data(values), 28);
  return p;
}

inline std::vector<uint8_t> ObjectPayload(const V3dTransform& t, bool visible) {
  std::vector<uint8_t> p = Pose(t);
  p.push_back(visible ? 1 : 0);
  return p;
}
