/*
 * Reads a scene file into arrays of objects, cameras, lights and materials, prepares them for
 * playback and maps playback time onto the scene's time range. Load checks the header, allocates
 * the records from the file's counts, then gives each track, once its key payloads are known to be
 * long enough, to the next record of its type. Predecode has to follow Load, as it works on those
 * records, and it allocates the render queue that later frames fill. MapSceneTime uses the camera
 * loops that Predecode looks for.
 */
#include "scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "scene/scene_renderer.h"
#include "texture/texture_manager.h"
#include "vfs/virtual_file.h"


namespace {

constexpr uint32_t kMagic = 0x5752454E;
constexpr uint32_t kVersion = 774;
constexpr uint32_t kSecondMagic = 0x4D4F4F43;
constexpr uint32_t kRateWord = 30;
// File times are whole ticks, 4800 to the second: 9600 ticks become 2 seconds.
constexpr float kSecondsPerTick = 1.0f / 4800.0f;
// A track's header: name (64), key count (2), type and flags.
constexpr int64_t kTrackHeaderSize = 68;
constexpr int64_t kRecordsWithoutTracks = 64;

// Zeroes the value before reading, so a field the file cuts short does not hold indeterminate
// bytes. The short read itself is not reported to the caller.
template <typename T>
void ReadField(VirtualFile& file, T& value) {
  value = T{};
  file.Read(&value, int32_t(sizeof value));
}

// The need is 64 bits wide because it can include a size taken from the file; a sum in 32 bits
// could wrap round and pass the test.
bool NeedBytes(const Track& track, int32_t key, uint32_t have, uint64_t need) {
  if (have >= need) return true;
  printf("Error: track '%s' key %i: payload of %u bytes, its kind %u needs %llu.\n", track.name,
         key, have, track.keys[key].kind, (unsigned long long)need);
  return false;
}

// A key of a kind that is never a source of values is read only as the key a segment blends
// into. One too short for that holds no value: it becomes a step, which stops the blend.
void StepIfShort(Track& track, int32_t key, uint32_t need) {
  TrackKey& k = track.keys[key];
  if (k.PayloadSize() >= need) return;
  printf("Warning: track '%s' key %i: kind %u with %u payload bytes is not read; it counts as a step.\n",
         track.name, key, k.kind, k.PayloadSize());
  k.kind = kKeyStep;
}

bool ObjectKeysFit(Track& track) {
  // Vertex and channel counts of the latest topology key. A vertex key carries no counts of its
  // own, so its data is measured with these; keys must therefore be checked in order.
  int32_t n = 0, c = 0;
  for (int32_t i = 0; i < track.keyCount; ++i) {
    const TrackKey& key = track.keys[i];
    uint32_t have = key.PayloadSize();
    if (key.kind == kKeyStep) continue;
    if (key.kind == kKeyPose) {
      if (!NeedBytes(track, i, have, kObjectPoseSize)) return false;
      continue;
    }
    if (key.kind != kKeyVertices && key.kind != kKeyTopology) {
      StepIfShort(track, i, kObjectPoseSize);
      continue;
    }
    uint32_t block = key.kind == kKeyTopology ? kTopologyHeaderEnd : kObjectPoseSize;
    // The byte after the fixed block is the vertex encoding. Checking for block + 1 bytes first
    // covers both the header read and the encoding read below.
    if (!NeedBytes(track, i, have, block + 1)) return false;
    uint32_t packedSize = 0;
    if (key.kind == kKeyTopology) {
      TopologyHeader header = ReadTopologyHeader(key.payload);
      if (header.channelCount > kMaxTextureChannels) {
        printf("Error: track '%s' key %i: %u texture channels, a vertex holds at most %i.\n",
               track.name, i, header.channelCount, kMaxTextureChannels);
        return false;
      }
      n = header.vertexCount;
      c = header.channelCount;
      packedSize = header.packedVertexSize;
    }
    uint8_t encoding = key.payload[block];
    int64_t data = PlainVertexDataSize(encoding, n, c);
    // Packed data has no size that follows from the counts. A topology key states it in its
    // header; for a vertex key nothing beyond the encoding byte is demanded here, and the packed
    // decoder checks its own reads against the end of the data.
    if (encoding == 3) data = key.kind == kKeyTopology ? int64_t(packedSize) : 0;
    if (data < 0) {
      printf("Error: track '%s' key %i: unknown vertex encoding %u.\n", track.name, i, encoding);
      return false;
    }
    if (!NeedBytes(track, i, have, uint64_t(block) + 1 + uint64_t(data))) return false;
  }
  return true;
}

}  // namespace

// Makes sure later readers of a track find the bytes they expect in its keys. False rejects the
// track and with it the whole load. The track may also be changed: short camera and object keys of
// kinds that are not value sources are turned into steps. Tracks of an unknown type pass, since
// LoadTracks drops them afterwards.
bool KeyPayloadsFit(Track& track) {
  switch (track.type) {
    case kTrackCamera:
      for (int32_t i = 0; i < track.keyCount; ++i) {
        uint32_t kind = track.keys[i].kind;
        if (kind == kKeyPose || kind == kKeyLoopedPose) {
          if (!NeedBytes(track, i, track.keys[i].PayloadSize(), kind == kKeyLoopedPose ? 42 : 34)) return false;
        } else if (kind != kKeyStep) {
          StepIfShort(track, i, 34);
        }
      }
      return true;
    case kTrackLight:
      // Unlike in camera tracks, a short light key is never turned into a step: every kind except
      // a step needs its 28 bytes.
      for (int32_t i = 0; i < track.keyCount; ++i)
        if (track.keys[i].kind != kKeyStep && !NeedBytes(track, i, track.keys[i].PayloadSize(), 28))
          return false;
      return true;
    case kTrackObject:
      return ObjectKeysFit(track);
    case kTrackMaterial: {
      if (track.keyCount == 0) return true;
      const TrackKey& key = track.keys[0];
      // Two stages: the fixed header has to be present before the map records that the payload
      // announces can be measured. Only the first key counts, because a material is loaded from
      // that key alone.
      if (!NeedBytes(track, 0, key.PayloadSize(), kMaterialHeaderSize)) return false;
      return NeedBytes(track, 0, key.PayloadSize(), MaterialPayloadSize(key.payload, key.PayloadSize()));
    }
    default:
      return true;
  }
}

Scene::Scene(SceneRenderer* r) : interactiveCamera(r), renderer(r) {}

// The environment map goes back through the renderer's texture manager, so both must still exist
// when a scene holding one is destroyed.
Scene::~Scene() {
  delete[] objects;
  delete[] cameras;
  delete[] lights;
  delete[] materials;
  delete[] queue;
  if (environmentMap && renderer && renderer->textureManager)
    renderer->textureManager->Release(environmentMap);
}

// Meant to run once on a new scene, as the arrays are allocated without freeing earlier ones. When
// it returns false, whatever was allocated so far stays in the scene until the destructor frees
// it.
bool Scene::Load(VirtualFile* file) {
  if (!file) return false;
  uint32_t magic = 1, version = 1, secondMagic = 1, rate = 1;
  // A word cut short would keep part of its preset and could pass the check.
  bool whole = file->Read(&magic, 4) == 4;
  whole = file->Read(&version, 4) == 4 && whole;
  whole = file->Read(&secondMagic, 4) == 4 && whole;
  whole = file->Read(&rate, 4) == 4 && whole;
  if (!whole || rate != kRateWord || magic != kMagic || version != kVersion || secondMagic != kSecondMagic) {
    printf("Error: File version or magic check failed.\n");
    return false;
  }
  int32_t startTicks, endTicks;
  ReadField(*file, startTicks);
  printf("Time starts at %i \n", startTicks);
  startTime = float(startTicks) * kSecondsPerTick;
  ReadField(*file, endTicks);
  printf("Time ends at %i \n", endTicks);
  endTime = float(endTicks) * kSecondsPerTick;
  duration = endTime - startTime;

  uint16_t trackCount, count;
  ReadField(*file, trackCount);
  // Every record is filled from a track of at least a 68-byte header, so a count beyond what the
  // rest of the file can hold as tracks would only allocate records nothing can fill (a few
  // records without tracks are allowed, as hand-made files have them).
  const int64_t holdable = std::max<int64_t>(kRecordsWithoutTracks, (int64_t(file->Size()) - file->Tell()) / kTrackHeaderSize);
  // Each count is tested before its array is allocated. With 6800 bytes left the limit is 100
  // records of each type; with 1000 bytes left, room for 14 tracks, the minimum of 64 applies
  // instead.
  auto tooMany = [&](uint16_t n, const char* what) {
    if (n <= holdable) return false;
    printf("Error: the scene counts %u %s, more than its %i bytes can hold.\n", unsigned(n), what, int(file->Size()));
    return true;
  };
  ReadField(*file, count);
  if (tooMany(count, "objects")) return false;
  objectCount = count;
  if (count) {
    objects = new SceneObject[count];
    for (int32_t i = 0; i < objectCount; ++i) objects[i].renderer = renderer;
  }
  ReadField(*file, count);
  if (tooMany(count, "cameras")) return false;
  cameraCount = count;
  if (count) {
    cameras = new Camera[count];
    for (int32_t i = 0; i < cameraCount; ++i) cameras[i].renderer = renderer;
  }
  ReadField(*file, count);
  if (tooMany(count, "lights")) return false;
  lightCount = count;
  if (count) lights = new Light[count];
  ReadField(*file, count);
  if (tooMany(count, "materials")) return false;
  materialCount = count;
  if (count) {
    materials = new Material[count];
    // Array new can only use the default constructor, which leaves the renderer null. It has to be
    // set before LoadTracks, because Material::Load reaches the texture manager through it.
    for (int32_t i = 0; i < materialCount; ++i) materials[i].renderer = renderer;
  }

  for (float& c : backgroundColour) ReadField(*file, c);
  for (int i = 0; i < 3; ++i) ReadField(*file, ambientColour[i]);
  std::memset(environmentMapName, 0, sizeof environmentMapName);
  file->Read(environmentMapName, int32_t(sizeof environmentMapName));
  // A name that fills the whole field has no terminator of its own; this one keeps the string uses
  // below inside the array.
  environmentMapName[sizeof environmentMapName - 1] = 0;
  if (environmentMapName[0] && renderer && renderer->textureManager) {
    // A map that cannot be loaded is no error: the scene has none, with a warning.
    TextureManager& textures = *renderer->textureManager;
    // The flag belongs to the texture manager, not to this scene, so it is set for this one call
    // and then put back to its former value.
    bool optionalMaps = textures.optionalMaps;
    textures.optionalMaps = true;
    environmentMap = textures.LoadCubeMap(environmentMapName);
    textures.optionalMaps = optionalMaps;
    if (environmentMap) {
      printf("Cube envmap loaded. \n");
      hasEnvironmentMap = true;
    }
  }

  printf("Scene has %i tracks. Now loading... \n", trackCount);
  if (!LoadTracks(*file, trackCount)) return false;
  if (cameraCount > 0) currentCamera = 0;
  printf("Scene has %i objects, %i lights, %i cams %i materials \n", objectCount, lightCount,
         cameraCount, materialCount);
  if (hasEnvironmentMap)
    printf("Scene environment map is: %s \n", environmentMapName);
  else
    printf("Scene does not have an environment map! \n");
  return true;
}

// Tracks are matched to records by their order within a type: the second camera track in the file
// goes to cameras[1], whatever lies between. Object, camera and light records keep the pointer to
// their track, while a material track is deleted once its values have been loaded. Records that
// get no track keep their defaults.
bool Scene::LoadTracks(VirtualFile& file, int32_t trackCount) {
  int32_t nextObject = 0, nextCamera = 0, nextLight = 0, nextMaterial = 0;
  for (int32_t t = 0; t < trackCount; ++t) {
    // A header that counts more tracks than the file holds: what is there is whole.
    if (file.Tell() >= file.Size()) {
      printf("Warning: the file ends after %i of the %i tracks it counts.\n", t, trackCount);
      break;
    }
    Track* track = new Track;
    // A track that cannot be read or whose keys are too short ends the load. Tracks handed out
    // before it stay with their records.
    if (!ReadTrack(file, *track) || !KeyPayloadsFit(*track)) {
      delete track;
      return false;
    }
    auto surplus = [track](const char* what) {
      printf("Warning: more %s tracks than %ss; track '%s' skipped.\n", what, what, track->name);
      delete track;
    };
    switch (track->type) {
      case kTrackObject:
        if (nextObject < objectCount) objects[nextObject++].track = track;
        else surplus("object");
        break;
      case kTrackCamera:
        if (nextCamera < cameraCount) cameras[nextCamera++].track = track;
        else surplus("camera");
        break;
      case kTrackLight:
        if (nextLight < lightCount) lights[nextLight++].track = track;
        else surplus("light");
        break;
      case kTrackMaterial:
        if (nextMaterial >= materialCount) {
          surplus("material");
          break;
        }
        if (track->keyCount == 0)
          printf("Warning: material track '%s' has no keys; the material keeps its defaults.\n",
                 track->name);
        else
          materials[nextMaterial].Load(*track);
        // Advances for a track without keys too, so the material tracks after it still land in the
        // record matching their position.
        ++nextMaterial;
        delete track;
        break;
      default:
        printf("Warning: Unknown track type: %i\n", track->type);
        delete track;
        break;
    }
  }
  return true;
}

// Valid numbers are -1, the interactive camera, to cameraCount - 1. With three cameras, 2 is the
// last; 3 prints the message and selects -1. CurrentCamera indexes the array without a check and
// relies on this.
void Scene::SelectCamera(int32_t number) {
  if (number >= cameraCount || number < -1) {
    printf("Wrong cam id %i, switching to interactive cam. \n", number);
    number = -1;
  }
  currentCamera = number;
}

Camera& Scene::CurrentCamera() {
  return currentCamera == -1 ? interactiveCamera : cameras[currentCamera];
}

// Runs once; later calls return at once. The objects get their scene pointer before anything below
// works on them, and instances are looked for after decoding and before the first update at time
// 0.
void Scene::Predecode() {
  if (predecoded) return;
  printf("Pre-decoding object frames. \n");
  for (int32_t i = 0; i < objectCount; ++i) {
    objects[i].scene = this;
    objects[i].renderer = renderer;
  }
  PredecodeObjects(objects, objectCount);
  for (int32_t i = 0; i < cameraCount; ++i) FindCameraLoop(cameras[i]);
  // One more than 32 passes per object: the queue always ends in a terminator entry.
  queueCapacity = 32 * objectCount + 1;
  // Ten objects give 321 places: 320 passes and the terminator. The places are shared, so one
  // object may use more than 32 if others use fewer.
  queue = new RenderQueueEntry[queueCapacity];
  queueLength = 0;
  FindInstances();
  activeLightCount = 0;
  for (int32_t i = 0; i < objectCount; ++i) UpdateObject(objects[i], 0.0f);
  predecoded = true;
}

// Finds objects of equal geometry and makes the later ones instances of the first. For geometries
// A, B, A, A, objects 0 and 1 become masters, and 2 and 3 instances of 0. Objects that cannot
// share are neither.
void Scene::FindInstances() {
  int32_t instances = 0;
  // Each object is tested only against the earlier masters of its geometry's hash, in order,
  // so it still finds the first earlier object of the same geometry, and n objects cost n
  // lookups instead of n^2 / 2 tests.
  std::unordered_map<uint64_t, std::vector<int32_t>> masters;
  for (int32_t i = 0; i < objectCount; ++i) {
    if (!CanShareGeometry(objects[i])) continue;
    std::vector<int32_t>& candidates = masters[GeometryHash(objects[i])];
    bool matched = false;
    // An equal hash only narrows the search; SameGeometry decides, so two different geometries
    // with one hash both stay masters.
    for (int32_t l : candidates)
      if (SameGeometry(objects[i], objects[l])) {
        MakeInstance(objects[i], objects[l]);
        ++instances;
        matched = true;
        break;
      }
    // Only unmatched objects join the list, so an instance always refers to a master and never to
    // another instance.
    if (!matched) candidates.push_back(i);
  }
  if (instances > 0)
    printf("%i of %i objects are only instances.\n", instances, objectCount);
  else
    printf("No instance objects detected.\n");
}

float MapSceneTime(const Scene& scene, const Camera& camera, float t) {
  if (scene.loopCameraTime && camera.loops) {
    // With looping on, t counts from the start of the camera's loop. For a loop from 2 to 5 of
    // length 3, t = 4 becomes 6, which wraps to fmod(4, 3) + 2 = 3.
    t += camera.loopStart;
    if (t < camera.loopStart) t = camera.loopStart;
    // A loop without length has nothing to cycle through; fmod by 0 would give NaN.
    if (t >= camera.loopEnd)
      t = camera.loopLength > 0 ? std::fmod(t - camera.loopStart, camera.loopLength) + camera.loopStart
                                : camera.loopStart;
  }
  if (t < scene.startTime) t = scene.startTime;
  // The end itself is outside the range: in a scene from 0 to 10, t = 10 gives 0 and t = 23 gives
  // 3. A scene without positive length stays at its start. This also applies to times already
  // mapped by the camera loop.
  if (t >= scene.endTime) {
    float span = scene.endTime - scene.startTime;
    t = span > 0 ? std::fmod(t - scene.startTime, span) + scene.startTime : scene.startTime;
  }
  return t;
}
