// SceneObject: a triangle mesh animated by an object track. Topology keys (kind 4) carry a
// topology header, vertices and faces; vertex keys (kind 2) new vertices for the current
// topology; kinds 1, 2 and 4 all carry the transform and visibility.
//
// Every vertex key is decoded once by Predecode into a VertexFrame, so that a frame's update
// only copies or blends decoded frames into the working vertices and allocates nothing.
// Working vertices are 22 floats: position (w 1), normal (w 0), three (u, v) channels,
// tangent, binormal; vertex and face arrays start on 16-byte boundaries with 4 spare records,
// the form the vertex buffer upload reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/track.h"

class Material;
struct Light;
class PackedDecoder;
class Scene;
class SceneRenderer;
class Shader;

constexpr int kWorkingVertexFloats = 22;
constexpr int kMaxTextureChannels = 3;

// Topology header and vertex block offsets within an object key's payload.
constexpr uint32_t kObjectPoseSize = 31;
constexpr uint32_t kTopologyHeaderEnd = 51;

struct TopologyHeader {
  uint16_t materialIndex;
  uint8_t channelCount;
  uint8_t flipNormals;
  uint32_t unnamedWord;
  uint16_t vertexCount;
  uint16_t faceCount;
  uint32_t packedVertexSize;
};
TopologyHeader ReadTopologyHeader(const uint8_t* payload);

// Floats with room for 4 records beyond count, the first on a 16-byte boundary.
class AlignedFloats {
 public:
  AlignedFloats() = default;
  ~AlignedFloats() { delete[] block_; }
  AlignedFloats(const AlignedFloats&) = delete;
  AlignedFloats& operator=(const AlignedFloats&) = delete;
  // Zero-filled.
  void Allocate(size_t records, size_t floatsPerRecord);
  void Free();
  float* Data() const { return data_; }

 private:
  float* block_ = nullptr;
  float* data_ = nullptr;
};

struct VertexFrame {
  float time = 0;
  int32_t keyIndex = -1;
  int32_t vertexCount = 0;
  int32_t channelCount = 0;
  float* vertices = nullptr;   // 8 floats per vertex: position, free, normal, free
  float* texCoords = nullptr;  // vertex-major (u, v) per channel

  VertexFrame() = default;
  ~VertexFrame() {
    delete[] vertices;
    delete[] texCoords;
  }
  VertexFrame(const VertexFrame&) = delete;
  VertexFrame& operator=(const VertexFrame&) = delete;
};

struct SceneObject {
  const char* name = nullptr;
  bool visible = true;
  bool keyVisible = true;
  bool flipNormals = false;
  uint32_t unnamedWord = 0;
  uint16_t* indexList = nullptr;
  AlignedFloats vertexStore;
  float* vertices = nullptr;  // vertexCount working vertices
  int32_t vertexCount = 0;
  AlignedFloats faceStore;
  int32_t* faces = nullptr;  // faceCount records of 3 indices
  int32_t faceCount = 0;
  int32_t materialIndex = 0xEFFF;
  Material* material = nullptr;
  float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  float inverse[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  Scene* scene = nullptr;
  SceneRenderer* renderer = nullptr;
  float glMatrix[16] = {};
  int32_t lightCount = 0;
  Light* lights[4] = {};
  Shader* shader = nullptr;
  int32_t passCount = 0;
  uint32_t passKeys[32] = {};
  bool needsTangents = false;
  float time = 0;
  Track* track = nullptr;
  SceneObject* master = nullptr;
  // Other objects draw this one's vertices: they are kept current even while it is hidden.
  bool hasInstances = false;
  VertexFrame* frames = nullptr;
  int32_t frameCount = 0;
  bool singleFrame = false;
  bool geometryDirty = true;
  int32_t span = 0;
  int32_t topologyKey = -1;
  int32_t vertexKey = -1;
  int32_t channelCount = 0;

  explicit SceneObject(SceneRenderer* r = nullptr) : renderer(r) {}
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // Stops the object for good: no track, no geometry (what an unusable track leaves).
  void Disable();
};

// Decodes the vertex block at block (its encoding byte first, size bytes up to the payload's
// end) into frame. False, with the decoder's problem or "unknown vertex encoding" in problem,
// when the data is unusable; the frame then holds no vertices.
bool DecodeVertexBlock(PackedDecoder& decoder, const uint8_t* block, size_t size,
                       int32_t vertexCount, int32_t channelCount, bool flipNormals,
                       VertexFrame& frame, const char** problem);

// Bytes the vertex data of encodings 0 and 1 take after the encoding byte; -1 for others.
int64_t PlainVertexDataSize(uint8_t encoding, int32_t vertexCount, int32_t channelCount);

// Decodes every vertex and topology key of count objects into their frames, the frames of all
// of them side by side; an object whose key data is corrupt prints an error and is disabled, the
// errors reported object by object in order. False when any object was disabled.
bool PredecodeObjects(SceneObject* objects, int32_t count);
int32_t UpdateObject(SceneObject& object, float t);
void EvaluateObjectTransform(SceneObject& object, int32_t e, int32_t f, float t);
// Instancing.
bool SameGeometry(const SceneObject& a, const SceneObject& b);
// Whether the object can be an instance or a master: single-frame with its frame decoded (an
// instance has given its frames up).
bool CanShareGeometry(const SceneObject& object);
// A hash of what SameGeometry compares: objects of the same geometry hash alike.
uint64_t GeometryHash(const SceneObject& object);
void MakeInstance(SceneObject& object, SceneObject& master);
