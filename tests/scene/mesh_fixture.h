// Meshes and one-object scenes written by the v3dc writer.
#pragma once

#include <cmath>
#include <random>

#include "tools/v3dc/v3d_document.h"

inline V3dMesh RandomMesh(int32_t vertices, int32_t faces, int32_t channels, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> position(-50, 50), uv(-1, 2), angle(-3.1f, 3.1f);
  V3dMesh mesh;
  mesh.channelCount = channels;
  for (int32_t i = 0; i < vertices; ++i) {
    for (int k = 0; k < 3; ++k) mesh.positions.push_back(position(rng));
    float a = angle(rng), e = angle(rng) / 2;
    mesh.normals.insert(mesh.normals.end(), {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)});
    for (int32_t c = 0; c < 2 * channels; ++c) mesh.texCoords.push_back(uv(rng));
  }
  std::uniform_int_distribution<int32_t> index(0, vertices - 1);
  for (int32_t f = 0; f < faces; ++f) {
    // Mostly strip-like reuse with jumps, so every face code occurs.
    int32_t base = (f * 3) % vertices;
    for (int k = 0; k < 3; ++k) mesh.faces.push_back(f % 5 == 4 ? index(rng) : (base + k) % vertices);
  }
  return mesh;
}

// A document with one object whose keys are a topology key at 0 s on mesh 0, then vertex keys
// on the further meshes at 1 s, 2 s, ...
inline V3dDocument OneObject(std::vector<V3dMesh> meshes, uint16_t material = 0xFFFF) {
  V3dDocument doc;
  doc.endTicks = 48000;
  doc.meshes = std::move(meshes);
  V3dTrack<V3dObjectKey> object;
  object.name = "thing";
  for (size_t i = 0; i < doc.meshes.size(); ++i) {
    V3dObjectKey key;
    key.ticks = int32_t(i * 4800);
    key.kind = i == 0 ? 4 : 2;
    key.mesh = int32_t(i);
    key.materialIndex = material;
    object.keys.push_back(key);
  }
  doc.objects.push_back(object);
  return doc;
}

inline std::vector<uint8_t> Write(const V3dDocument& doc, V3dWriteOptions options = {}) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!WriteV3d(doc, options, bytes, error)) bytes.clear();
  return bytes;
}
