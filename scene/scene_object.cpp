#include "scene/scene_object.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/os/profiler.h"
#include "platform/os/task_pool.h"
#include "scene/object_shading.h"
#include "scene/packed_decoder.h"
#include "scene/packed_transform.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "scene/shader.h"
#include "scene/tangent_space.h"

namespace {

// These three tests are handed to FindSourceKey. They nest: each topology key is also a vertex
// key, and each vertex key also carries a pose.
bool IsObjectSource(uint32_t kind) { return kind == kKeyPose || kind == kKeyVertices || kind == kKeyTopology; }
bool IsVertexKey(uint32_t kind) { return kind == kKeyVertices || kind == kKeyTopology; }
bool IsTopologyKey(uint32_t kind) { return kind == kKeyTopology; }

template <typename T>
T Load(const uint8_t* p) {
  T value;
  // Payload fields lie at odd offsets, such as 31 and 35 in the topology header, so they are
  // copied out instead of read through a cast pointer.
  std::memcpy(&value, p, sizeof value);
  return value;
}

// The frame of key index k; frames are in key order.
const VertexFrame* FrameOfKey(const SceneObject& object, int32_t k) {
  // Both bounds are inclusive. An object without frames starts with hi = -1 and gets null, as does
  // a key that has no vertices.
  int32_t lo = 0, hi = object.frameCount - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int32_t key = object.frames[mid].keyIndex;
    if (key == k) return &object.frames[mid];
    if (key < k) lo = mid + 1; else hi = mid - 1;
  }
  return nullptr;
}

void FreeGeometry(SceneObject& object) {
  object.vertexStore.Free();
  object.faceStore.Free();
  // These two point into the stores just freed and must be cleared with them.
  object.vertices = nullptr;
  object.faces = nullptr;
  delete[] object.indexList;
  object.indexList = nullptr;
  object.vertexCount = 0;
  object.faceCount = 0;
}

void FreeFrames(SceneObject& object) {
  delete[] object.frames;
  object.frames = nullptr;
  object.frameCount = 0;
}

// Where a topology key's face block starts within its payload (the vertex block was checked
// at load to fit, so this lies within the payload).
size_t FaceBlockOffset(const uint8_t* payload, const TopologyHeader& header) {
  // This has to agree with the sizes ObjectKeysFit used at load. For encoding 0 with 100 vertices
  // and 1 channel, the faces start 3200 bytes after the encoding byte.
  uint8_t encoding = payload[kTopologyHeaderEnd];
  if (encoding == 3) return kTopologyHeaderEnd + 1 + size_t(header.packedVertexSize);
  return kTopologyHeaderEnd + 1 +
         size_t(PlainVertexDataSize(encoding, header.vertexCount, header.channelCount));
}

bool ChangeTopology(SceneObject& object, int32_t k) {
  FreeGeometry(object);
  const TrackKey& key = object.track->keys[k];
  TopologyHeader header = ReadTopologyHeader(key.payload);
  object.materialIndex = header.materialIndex;
  object.channelCount = header.channelCount;
  object.flipNormals = header.flipNormals != 0;
  object.unnamedWord = header.unnamedWord;
  printf("Topology change: %i faces, %i vertices, %i uvchans, material %i \n", header.faceCount,
         header.vertexCount, header.channelCount, header.materialIndex);
  // The face count is only the header's word: the faces are decoded first, into a list that
  // grows as the stream delivers, and the stores are made once the key has borne the counts
  // out (its vertex block decoded to vertexCount vertices when the frames were made).
  size_t offset = FaceBlockOffset(key.payload, header);
  PackedDecoder& decoder = object.renderer->Decoder();
  decoder.Start(key.payload + offset, key.PayloadSize() - offset);
  std::vector<int32_t> indices;
  if (!decoder.ReadFaceStream(header.vertexCount, header.faceCount, indices)) {
    printf("Error: object '%s' key %i: faces: %s. The object is not drawn.\n", object.track->name,
           k, decoder.Problem());
    return false;
  }
  object.vertexStore.Allocate(size_t(header.vertexCount) + 4, kWorkingVertexFloats);
  object.faceStore.Allocate(size_t(header.faceCount) + 4, 3);
  object.vertices = object.vertexStore.Data();
  object.faces = reinterpret_cast<int32_t*>(object.faceStore.Data());
  std::memcpy(object.faces, indices.data(), indices.size() * sizeof(int32_t));
  object.vertexCount = header.vertexCount;
  object.faceCount = header.faceCount;
  const Scene* scene = object.scene;
  object.material = scene && object.materialIndex < scene->materialCount
                        ? &scene->materials[object.materialIndex]
                        : nullptr;
  if (object.renderer->shading) object.renderer->shading->Choose(object, object.renderer->capabilities);
  object.geometryDirty = true;
  return true;
}

// Frame vertices take 8 floats, with the position in 0 to 2 and the normal in 4 to 6; texture
// coordinates lie in an array of their own. The working record joins them, with coordinates from
// float 8 on, and sets w to 1 for the position and 0 for the normal. The frame must have the
// object's vertex and channel counts, which UpdateObject checks.
void CopyFrame(SceneObject& object, const VertexFrame& frame) {
  int32_t uv = 2 * object.channelCount;
  for (int32_t i = 0; i < object.vertexCount; ++i) {
    float* v = object.vertices + size_t(i) * kWorkingVertexFloats;
    const float* s = frame.vertices + size_t(i) * 8;
    v[0] = s[0], v[1] = s[1], v[2] = s[2], v[3] = 1;
    v[4] = s[4], v[5] = s[5], v[6] = s[6], v[7] = 0;
    const float* st = frame.texCoords + size_t(i) * uv;
    for (int32_t c = 0; c < uv; ++c) v[8 + c] = st[c];
  }
}

void BlendFrames(SceneObject& object, const VertexFrame& a, const VertexFrame& b, float fraction) {
  int32_t uv = 2 * object.channelCount;
  for (int32_t i = 0; i < object.vertexCount; ++i) {
    float* v = object.vertices + size_t(i) * kWorkingVertexFloats;
    const float* pa = a.vertices + size_t(i) * 8;
    const float* pb = b.vertices + size_t(i) * 8;
    // Normals are blended like positions and are not brought back to unit length here.
    for (int c = 0; c < 3; ++c) {
      v[c] = pa[c] + fraction * (pb[c] - pa[c]);
      v[4 + c] = pa[4 + c] + fraction * (pb[4 + c] - pa[4 + c]);
    }
    v[3] = 1, v[7] = 0;
    const float* ta = a.texCoords + size_t(i) * uv;
    const float* tb = b.texCoords + size_t(i) * uv;
    for (int32_t c = 0; c < uv; ++c) v[8 + c] = ta[c] + fraction * (tb[c] - ta[c]);
  }
}

}  // namespace

// The values stand in the order of the struct's members, so reordering those would silently mix up
// the fields. Reads reach up to byte 46 and are not checked, so the size must be tested before the
// call.
TopologyHeader ReadTopologyHeader(const uint8_t* p) {
  return TopologyHeader{Load<uint16_t>(p + 31), p[33], p[34], Load<uint32_t>(p + 35),
                        Load<uint16_t>(p + 39), Load<uint16_t>(p + 41), Load<uint32_t>(p + 43)};
}

void AlignedFloats::Allocate(size_t records, size_t floatsPerRecord) {
  Free();
  size_t floats = records * floatsPerRecord;
  // The 4 spare floats leave room to move the start up to the next multiple of 16 bytes. The
  // parentheses clear the memory.
  block_ = new float[floats + 4]();
  uintptr_t address = reinterpret_cast<uintptr_t>(block_);
  // An address 8 bytes past a multiple of 16 moves on by 8 bytes, or 2 floats. The outer remainder
  // turns a shift of 16 into 0 for a block that is already aligned.
  data_ = block_ + ((16 - address % 16) % 16) / sizeof(float);
}

// Only block_ came from new; data_ may point past its start and must not be deleted. Clearing both
// makes a second call harmless.
void AlignedFloats::Free() {
  delete[] block_;
  block_ = nullptr;
  data_ = nullptr;
}

// The track and the shader belong to the object. The master does not and is left alone.
SceneObject::~SceneObject() {
  delete track;
  delete[] indexList;
  delete[] frames;
  delete shader;
}

void SceneObject::Disable() {
  delete track;
  track = nullptr;
  // The name points into the track just deleted, so it has to go with it.
  name = nullptr;
  FreeGeometry(*this);
  FreeFrames(*this);
  singleFrame = false;
}

int64_t PlainVertexDataSize(uint8_t encoding, int32_t vertexCount, int32_t channelCount) {
  // A vertex has 3 position, 3 normal and 2 floats per channel, so 1 channel gives 2 * (3 + 1) = 8
  // components. The products are 64 bits wide because the counts come from the file.
  int64_t components = 2 * (3 + int64_t(channelCount));
  if (encoding == 0) return 4 * components * vertexCount;
  // The first term is the top and base float of each component, the second one byte per component
  // and vertex.
  if (encoding == 1) return 8 * components + components * vertexCount;
  return -1;
}

namespace {

// Frame arrays for n vertices of c channels, zero-filled.
void AllocateFrame(VertexFrame& frame, int32_t n, int32_t c) {
  frame.vertexCount = n;
  frame.channelCount = c;
  frame.vertices = new float[size_t(n) * 8 + 1]();
  frame.texCoords = new float[size_t(n) * size_t(2 * c) + 1]();
}

}  // namespace

bool DecodeVertexBlock(PackedDecoder& decoder, const uint8_t* block, size_t size,
                       int32_t n, int32_t c, bool flip, VertexFrame& frame, const char** problem) {
  // The counts come from a topology header; the frame is allocated only once the block has
  // shown it holds that many vertices, so a bad block costs what it holds, not what it claims.
  delete[] frame.vertices;
  delete[] frame.texCoords;
  frame.vertices = nullptr;
  frame.texCoords = nullptr;
  frame.vertexCount = 0;
  frame.channelCount = 0;
  *problem = "";
  if (size < 1) {
    *problem = "vertex block is empty";
    return false;
  }
  uint8_t encoding = block[0];
  const uint8_t* data = block + 1;
  size_t available = size - 1;
  int32_t uv = 2 * c;
  float sign = flip ? -1.0f : 1.0f;
  if (encoding == 0 || encoding == 1) {
    if (PlainVertexDataSize(encoding, n, c) > int64_t(available)) {
      *problem = "vertex data runs past the key";
      return false;
    }
  }
  if (encoding == 0) {
    AllocateFrame(frame, n, c);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* s = data + size_t(i) * size_t(4 * (6 + uv));
      float* v = frame.vertices + size_t(i) * 8;
      for (int k = 0; k < 3; ++k) v[k] = Load<float>(s + 4 * k);
      for (int k = 0; k < 3; ++k) v[4 + k] = sign * Load<float>(s + 12 + 4 * k);
      for (int32_t k = 0; k < uv; ++k) frame.texCoords[size_t(i) * uv + k] = Load<float>(s + 24 + 4 * k);
    }
    return true;
  }
  if (encoding == 1) {
    AllocateFrame(frame, n, c);
    int32_t components = 6 + uv;
    const uint8_t* bytes = data + 8 * components;
    for (int32_t k = 0; k < components; ++k) {
      float top = Load<float>(data + 8 * k), base = Load<float>(data + 8 * k + 4);
      float scale = (top - base) * 0.003921569f;
      const uint8_t* column = bytes + size_t(k) * size_t(n);
      for (int32_t i = 0; i < n; ++i) {
        float value = float(column[i]) * scale + base;
        if (k < 3) frame.vertices[size_t(i) * 8 + k] = value;
        else if (k < 6) frame.vertices[size_t(i) * 8 + 1 + k] = sign * value;
        else frame.texCoords[size_t(i) * uv + (k - 6)] = value;
      }
    }
    return true;
  }
  if (encoding == 3) {
    // Packed streams can hold many values in few bits (a stream of width 0 any number in none),
    // so no size check comes first: the streams append what they decode, one after another.
    std::vector<float> values;
    decoder.Start(data, available);
    for (int k = 0; k < 3; ++k) decoder.ReadFloatStream(n, values);
    decoder.ReadNormalStream(n, values);
    for (int32_t k = 0; k < uv; ++k) decoder.ReadFloatStream(n, values);
    if (decoder.Corrupt()) {
      *problem = decoder.Problem();
      return false;
    }
    AllocateFrame(frame, n, c);
    const float* positions = values.data();               // x, y, z: n values each
    const float* normals = positions + 3 * size_t(n);      // n triples
    const float* texCoords = normals + 3 * size_t(n);      // one run of n per component
    for (int32_t i = 0; i < n; ++i) {
      float* v = frame.vertices + size_t(i) * 8;
      for (int k = 0; k < 3; ++k) v[k] = positions[size_t(k) * size_t(n) + size_t(i)];
      for (int k = 0; k < 3; ++k) v[4 + k] = sign * normals[3 * size_t(i) + size_t(k)];
      for (int32_t k = 0; k < uv; ++k)
        frame.texCoords[size_t(i) * size_t(uv) + size_t(k)] = texCoords[size_t(k) * size_t(n) + size_t(i)];
    }
    return true;
  }
  *problem = "unknown vertex encoding";
  return false;
}

namespace {

// One vertex frame's block, as the object's keys give it in order.
struct FrameBlock {
  SceneObject* object;
  int32_t frame;
  // This points into the track's payload, so the track must stay alive until the block is decoded.
  const uint8_t* block;
  size_t size;
  int32_t n, c;
  bool flip;  // as the topology key before it says
  bool ok;
  const char* problem;
};

// Makes the object's frames and lists their blocks. The topology keys fix each frame's sizes
// and normal flip in key order; after that the frames are independent.
void ListFrameBlocks(SceneObject& object, std::vector<FrameBlock>* blocks) {
  FreeFrames(object);
  object.singleFrame = false;
  const Track* track = object.track;
  if (!track) return;
  int32_t count = 0;
  // Counting first lets the array be allocated once at its final size, so that the references and
  // indices handed out below stay valid.
  for (int32_t i = 0; i < track->keyCount; ++i) count += IsVertexKey(track->keys[i].kind);
  if (count > 0) object.frames = new VertexFrame[count];
  object.frameCount = count;
  int32_t n = 0, c = 0, next = 0;
  for (int32_t i = 0; i < track->keyCount; ++i) {
    const TrackKey& key = track->keys[i];
    if (!IsVertexKey(key.kind)) continue;
    uint32_t blockStart = kObjectPoseSize;
    if (key.kind == kKeyTopology) {
      TopologyHeader header = ReadTopologyHeader(key.payload);
      n = header.vertexCount;
      c = header.channelCount;
      object.channelCount = c;
      object.flipNormals = header.flipNormals != 0;
      blockStart = kTopologyHeaderEnd;
    }
    VertexFrame& frame = object.frames[next];
    frame.time = key.time;
    frame.keyIndex = i;
    // By default a block may reach to the end of the payload. A packed block in a topology key is
    // cut to its stated size, which keeps the decoder from reading on into the faces behind it.
    size_t blockSize = key.PayloadSize() - blockStart;
    if (key.kind == kKeyTopology && key.payload[kTopologyHeaderEnd] == 3)
      blockSize = 1 + size_t(ReadTopologyHeader(key.payload).packedVertexSize);
    // The counts and the flip are copied into the entry because a later topology key may change
    // them on the object before this block is decoded.
    blocks->push_back({&object, next++, key.payload + blockStart, blockSize, n, c, object.flipNormals, true, ""});
  }
}

}  // namespace

// Works in three steps: list all blocks in order, decode them in parallel, then report in order.
// Printing and Disable wait for the last step, so output does not depend on how the tasks were
// scheduled.
bool PredecodeObjects(SceneObject* objects, int32_t count) {
  std::vector<FrameBlock> blocks;
  for (int32_t o = 0; o < count; ++o) ListFrameBlocks(objects[o], &blocks);
  bool arithmetic = false;
  for (const FrameBlock& b : blocks) arithmetic = arithmetic || (b.size > 0 && b.block[0] == 3);
  // The frames of every object are decoded side by side, each task with a decoder of its own
  // thread; the profiler's section is timed here, around all of it.
  if (arithmetic) Profiler::Begin("79Vertex decode");
  // No lock is needed, since each task writes only its own list entry and the frame that entry
  // names, and neither array grows any more.
  ParallelFor(int32_t(blocks.size()), [&blocks](int32_t i) {
    thread_local PackedDecoder decoder;
    FrameBlock& b = blocks[size_t(i)];
    b.ok = DecodeVertexBlock(decoder, b.block, b.size, b.n, b.c, b.flip, b.object->frames[b.frame], &b.problem);
  });
  if (arithmetic) Profiler::End("79Vertex decode");
  // Objects in order, each with its first bad frame in key order: the report of decoding one
  // object and one frame after another.
  bool allOk = true;
  // i runs on across the objects. The list is in object order, so each object uses up its own
  // entries, and one without frames uses none.
  size_t i = 0;
  for (int32_t o = 0; o < count; ++o) {
    SceneObject& object = objects[o];
    const FrameBlock* bad = nullptr;
    for (; i < blocks.size() && blocks[i].object == &object; ++i)
      if (!bad && !blocks[i].ok) bad = &blocks[i];
    if (bad) {
      // The message reads the track's name and the frame's key index, so it must come before
      // Disable frees both.
      printf("Error: object '%s' key %i: vertices: %s. The object is not drawn.\n", object.track->name,
             object.frames[bad->frame].keyIndex, bad->problem);
      object.Disable();
      allOk = false;
    } else {
      object.singleFrame = object.frameCount == 1;
    }
  }
  return allOk;
}

void EvaluateObjectTransform(SceneObject& object, int32_t e, int32_t f, float t) {
  const Track& track = *object.track;
  const uint8_t* a = track.keys[e].payload;
  // A step after the segment means that the pose is held until then. Otherwise the key after f is
  // the target of the blend, whatever its kind, which is why the load check covers those keys too.
  if (f + 1 < track.keyCount && track.keys[f + 1].kind != kKeyStep) {
    const uint8_t* b = track.keys[f + 1].payload;
    BlendTransforms(a, b, SegmentFraction(track, f, t), object.transform);
    // Byte 30 follows the packed transform and holds the visibility. During a blend one visible
    // end is enough to show the object.
    object.keyVisible = a[30] != 0 || b[30] != 0;
  } else {
    DecodeTransform(a, object.transform);
    object.keyVisible = a[30] != 0;
  }
  InvertTransform(object.transform, object.inverse);
}

int32_t UpdateObject(SceneObject& object, float t) {
  object.time = t;
  if (!object.track) return 0;
  // An instance draws its master's vertices; once the master is gone there are none.
  if (object.master && !object.master->track) {
    printf("Error: object '%s' shares the vertices of an object that is not drawn; it is not drawn either.\n",
           object.track->name);
    object.Disable();
    return 0;
  }
  const Track& track = *object.track;
  object.name = track.name;
  int32_t e = FindSourceKey(track, t, IsObjectSource);
  int32_t h = FindSourceKey(track, t, IsVertexKey);
  int32_t g = FindSourceKey(track, t, IsTopologyKey);
  int32_t f = FindSegment(track, t);
  if (g == -1 || f == -1) {
    printf("Error: object has no topology to use at this timecode. \n");
    object.Disable();
    return 0;
  }
  int32_t next = f + 1 < track.keyCount ? f + 1 : -1;
  bool topologyChanged = false;
  bool reloaded = false;
  if (object.topologyKey == -1 || object.topologyKey != g) {
    if (!ChangeTopology(object, g)) {
      object.Disable();
      return 0;
    }
    object.topologyKey = g;
    topologyChanged = reloaded = true;
  }
  EvaluateObjectTransform(object, e, f, t);
  if (object.visible != object.keyVisible) object.geometryDirty = true;
  object.visible = object.keyVisible;
  // A hidden template still keeps its vertices (and what its shader derives from them) for the
  // copies that draw them at their own poses.
  if (!object.visible && !object.hasInstances) return 0;

  bool blend = next != -1 && IsVertexKey(track.keys[next].kind) && !topologyChanged;
  bool update = topologyChanged || object.vertexKey == -1 || object.vertexKey != h || blend;
  if (update && !object.master) {
    int32_t source = topologyChanged ? g : h;
    object.vertexKey = source;
    reloaded = true;
    object.geometryDirty = true;
    const VertexFrame* a = FrameOfKey(object, source);
    const VertexFrame* b = blend ? FrameOfKey(object, next) : nullptr;
    // Frames of another vertex count cannot be blended vertex by vertex; the file format keeps
    // counts constant between topology keys, so such a target is simply not blended into.
    if (b && (b->vertexCount != object.vertexCount || b->channelCount != object.channelCount))
      b = nullptr;
    if (a && a->vertexCount == object.vertexCount && a->channelCount == object.channelCount) {
      if (b) BlendFrames(object, *a, *b, SegmentFraction(track, f, t));
      else CopyFrame(object, *a);
    }
  }
  if (object.shader && object.scene) object.shader->MakePassKeys(object, t, *object.scene);
  if (reloaded && !object.master && object.needsTangents) ComputeTangentSpaces(object);
  return object.visible ? object.vertexCount : 0;
}

namespace {

int32_t FirstMaterial(const Track& track) {
  for (int32_t i = 0; i < track.keyCount; ++i)
    if (track.keys[i].kind == kKeyTopology) return int32_t(ReadTopologyHeader(track.keys[i].payload).materialIndex);
  return -1;
}

// FNV-1a over 32-bit words.
uint64_t Mix(uint64_t hash, uint32_t word) { return (hash ^ word) * 0x100000001B3ull; }

// Equal floats give equal words (0 and -0 compare equal, so both give 0).
uint32_t FloatWord(float value) {
  if (value == 0) return 0;
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

}  // namespace

bool CanShareGeometry(const SceneObject& object) {
  return object.singleFrame && object.frames && object.track;
}

bool SameGeometry(const SceneObject& a, const SceneObject& b) {
  if (!CanShareGeometry(a) || !CanShareGeometry(b)) return false;
  if (FirstMaterial(*a.track) != FirstMaterial(*b.track)) return false;
  const VertexFrame& fa = a.frames[0];
  const VertexFrame& fb = b.frames[0];
  if (fa.vertexCount != fb.vertexCount || fa.channelCount != fb.channelCount) return false;
  int32_t uv = 2 * fa.channelCount;
  for (int32_t i = 0; i < fa.vertexCount; ++i) {
    const float* va = fa.vertices + size_t(i) * 8;
    const float* vb = fb.vertices + size_t(i) * 8;
    for (int k : {0, 1, 2, 4, 5, 6})
      if (va[k] != vb[k]) return false;
    for (int32_t k = 0; k < uv; ++k)
      if (fa.texCoords[size_t(i) * uv + k] != fb.texCoords[size_t(i) * uv + k]) return false;
  }
  return true;
}

uint64_t GeometryHash(const SceneObject& object) {
  uint64_t hash = 0xCBF29CE484222325ull;
  if (!CanShareGeometry(object)) return hash;
  const VertexFrame& frame = object.frames[0];
  hash = Mix(hash, uint32_t(FirstMaterial(*object.track)));
  hash = Mix(hash, uint32_t(frame.vertexCount));
  hash = Mix(hash, uint32_t(frame.channelCount));
  int32_t uv = 2 * frame.channelCount;
  for (int32_t i = 0; i < frame.vertexCount; ++i) {
    const float* v = frame.vertices + size_t(i) * 8;
    for (int k : {0, 1, 2, 4, 5, 6}) hash = Mix(hash, FloatWord(v[k]));
    for (int32_t k = 0; k < uv; ++k) hash = Mix(hash, FloatWord(frame.texCoords[size_t(i) * uv + k]));
  }
  return hash;
}

// The copy keeps its track, so it still has its own pose and visibility; only the vertex data is
// given up. The master is held by plain pointer, so the array of objects must not move afterwards.
void MakeInstance(SceneObject& object, SceneObject& master) {
  object.master = &master;
  // This keeps UpdateObject refreshing the master's vertices even while the master itself is
  // hidden.
  master.hasInstances = true;
  FreeFrames(object);
  object.vertexStore.Free();
  object.vertices = nullptr;
}
