// A V3D scene as plain records, and WriteV3d, which turns it into the bytes the player's
// Scene::Load reads: header, then one track per camera, light, object and material.
//
// Meshes are written with the chosen vertex encoding (0 plain floats, 1 bytes over a range
// table, 3 packed bit streams) and faces always as a packed face stream.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/track.h"

// A 3 x 4 transform: world[r] = rows[r] . p + translation[r]. The file packs row k as its
// axis k (the player keeps it at m[k], m[k+3], m[k+6]).
struct V3dTransform {
  std::array<std::array<float, 3>, 3> rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<float, 3> translation = {0, 0, 0};
};

struct V3dMesh {
  int32_t channelCount = 0;        // (u, v) pairs per vertex, 0 ... 3
  std::vector<float> positions;    // 3 per vertex
  std::vector<float> normals;      // 3 per vertex
  std::vector<float> texCoords;    // 2 * channelCount per vertex, vertex-major
  std::vector<int32_t> faces;      // 3 per face
  int32_t VertexCount() const { return int32_t(positions.size() / 3); }
  int32_t FaceCount() const { return int32_t(faces.size() / 3); }
};

struct V3dCameraKey {
  int32_t ticks = 0;
  uint8_t kind = kKeyPose;  // or kKeyLoopedPose, kKeyStep
  V3dTransform pose;
  float fieldOfView = 1.0f;
  int32_t loopStart = -1, loopEnd = -1;  // ticks, kKeyLoopedPose
};

struct V3dLightKey {
  int32_t ticks = 0;
  uint8_t kind = kKeyPose;  // non-zero: values; kKeyStep
  std::array<float, 3> position = {0, 0, 0};
  std::array<float, 3> colour = {1, 1, 1};
  float range = 0;
};

struct V3dObjectKey {
  int32_t ticks = 0;
  uint8_t kind = kKeyPose;  // or kKeyVertices, kKeyTopology (vertices and faces), kKeyStep
  V3dTransform transform;
  bool visible = true;
  int32_t mesh = -1;  // index into the document's meshes, kKeyVertices and kKeyTopology
  uint16_t materialIndex = 0xFFFF;  // kKeyTopology; at or beyond the material count: none
  bool flipNormals = false;
};

struct V3dMap {
  std::string path;
  std::array<float, 12> transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // 4 rows of 3
  uint32_t channel = 0;
  bool cube = false;
};

struct V3dMaterial {
  std::string name;         // the track's name; shader words follow an '@' or '|'
  std::string displayName;  // printed by the loader
  std::array<float, 3> diffuse = {1, 1, 1}, ambient = {1, 1, 1}, specular = {1, 1, 1};
  float specularLevel = 0, glossiness = 0, opacity = 1, selfIllumination = 0, glassLevel = 0;
  bool twoSided = false;
  std::array<bool, 7> present = {};
  std::array<V3dMap, 7> maps;  // base, detail, env, bump, light, specularity, opacity
};

template <typename Key>
struct V3dTrack {
  std::string name;
  std::vector<Key> keys;
};

struct V3dDocument {
  int32_t startTicks = 0, endTicks = 0;
  std::array<float, 3> background = {0, 0, 0}, ambient = {0, 0, 0};
  std::string environmentMap;
  std::vector<V3dMesh> meshes;
  std::vector<V3dTrack<V3dCameraKey>> cameras;
  std::vector<V3dTrack<V3dLightKey>> lights;
  std::vector<V3dTrack<V3dObjectKey>> objects;
  std::vector<V3dMaterial> materials;
};

struct V3dWriteOptions {
  int vertexEncoding = 3;   // 0, 1 or 3
  int positionBits = 16;    // float stream widths of encoding 3
  int texCoordBits = 16;
  bool arithmetic = true;   // false: raw blocks only
};

// False with a message in error for what cannot be written (a mesh index out of range, more
// than 65535 vertices or faces, a face naming a missing vertex, more than 3 channels).
bool WriteV3d(const V3dDocument& document, const V3dWriteOptions& options,
              std::vector<uint8_t>& bytes, std::string& error);

// The 30-byte packed form of a transform (nearest codes).
void PackTransform(const V3dTransform& transform, uint8_t out[30]);
// 24-bit float (bit pattern shifted right by 8, rounded to nearest).
void PackFloat24(float value, uint8_t out[3]);
