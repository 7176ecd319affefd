// Small V3D files whose headers claim far more vertices, faces or keys than they hold, and a
// legal one-triangle scene to compare them with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/scene/scene_bytes.h"

namespace claiming {

// An object key's pose: an all-zero transform, visible.
inline std::vector<uint8_t> Pose() {
  std::vector<uint8_t> pose(30, 0);
  pose.push_back(1);
  return pose;
}

// A topology key's payload up to its vertex block: pose, then the header.
inline Bytes TopologyPayload(uint16_t vertices, uint16_t faces, uint32_t packedSize) {
  Bytes b;
  b.Append(Pose());
  b.Put(uint16_t(0xFFFF)).Put(uint8_t(0)).Put(uint8_t(0)).Put(uint32_t(0));
  b.Put(vertices).Put(faces).Put(packedSize).Put(uint32_t(0));
  return b;
}

// One object whose topology key claims 65535 packed vertices without holding any, followed by
// `keys` vertex keys that each claim the same with nothing but their encoding byte: 41 bytes
// a key, each worth a 2 MB frame if the count were believed.
inline std::vector<uint8_t> VertexKeys(uint16_t keys) {
  Bytes b = SceneHeader({.tracks = 1, .objects = 1});
  TrackHeader(b, "claims", uint16_t(keys + 1), 0);
  Bytes topology = TopologyPayload(65535, 1, 0);
  topology.Put(uint8_t(3));
  Key(b, 0, 4, topology.data);
  std::vector<uint8_t> vertexKey = Pose();
  vertexKey.push_back(3);
  for (uint16_t k = 0; k < keys; ++k) Key(b, 48 * (k + 1), 2, vertexKey);
  return b.data;
}

// `objects` objects of three plain vertices (each its own, so none is an instance) whose
// topology claims 65535 faces, with a face stream of three codes.
inline std::vector<uint8_t> Faces(uint16_t objects) {
  Bytes b = SceneHeader({.tracks = objects, .objects = objects});
  for (uint16_t o = 0; o < objects; ++o) {
    TrackHeader(b, "faces" + std::to_string(o), 1, 0);
    Bytes topology = TopologyPayload(3, 65535, 0);
    topology.Put(uint8_t(0));
    for (int v = 0; v < 3; ++v) topology.Put(float(v + o)).Put(0.0f).Put(0.0f).Put(0.0f).Put(0.0f).Put(1.0f);
    topology.Put(uint8_t(0x14));  // raw block, codes 1, 1 and 0: then the stream ends
    Key(b, 0, 4, topology.data);
  }
  return b.data;
}

// A track header counting 65535 keys at the end of the file.
inline std::vector<uint8_t> TrackKeys() {
  Bytes b = SceneHeader({.tracks = 1, .objects = 1});
  TrackHeader(b, "keys", 65535, 0);
  return b.data;
}

// One object, a triangle of plain vertices in front of the interactive camera.
inline std::vector<uint8_t> Triangle() {
  Bytes b = SceneHeader({.tracks = 1, .objects = 1});
  TrackHeader(b, "triangle", 1, 0);
  Bytes topology = TopologyPayload(3, 1, 0);
  topology.Put(uint8_t(0));
  const float corners[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
  for (const auto& c : corners) topology.Put(c[0]).Put(c[1]).Put(-5.0f).Put(0.0f).Put(0.0f).Put(1.0f);
  topology.Put(uint8_t(0x54));  // raw block, codes 1, 1, 1: the face (0, 1, 2)
  Key(b, 0, 4, topology.data);
  return b.data;
}

}  // namespace claiming
