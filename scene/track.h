// Track and TrackKey: the timed keys that animate one camera, light, object or material, as
// read from a scene file, and the key selection every evaluation shares.
//
// Keys are in file order, which is time order. A key's payload is everything after its kind
// byte; what it holds depends on the track type and the key kind (TrackKeyKind below; the
// readers check each kind's payload size in KeyPayloadsFit, scene.cpp).
#pragma once

#include <cstdint>

class VirtualFile;

enum TrackType : int32_t {
  kTrackObject = 0,
  kTrackCamera = 1,
  kTrackLight = 2,
  kTrackMaterial = 4,
};

// Key kinds. A step (0) holds no value, and as the key after a segment it stops the blend.
// Cameras and objects take a pose (1); objects a pose with a vertex block (2) and a pose with a
// new topology (4); cameras a pose with a loop range (4). Lights take any kind but 0 as a value.
enum TrackKeyKind : uint32_t {
  kKeyStep = 0,
  kKeyPose = 1,
  kKeyVertices = 2,
  kKeyTopology = 4,
  kKeyLoopedPose = 4,
};

struct TrackKey {
  float time = -1.0f;  // seconds
  uint32_t size = 0;   // bytes from the kind byte to the end of the payload, as read
  uint32_t kind = 0;
  uint8_t* payload = nullptr;  // size - 1 bytes, or none when size <= 1

  uint32_t PayloadSize() const { return size > 1 ? size - 1 : 0; }
};

struct Track {
  char name[64] = {};
  int32_t keyCount = 0;
  int32_t type = -1;
  int32_t flags = 0;
  TrackKey* keys = nullptr;

  Track() = default;
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;
};

// Reads one track record at the file's position. A payload longer than what is left of the
// file, or a file that ends inside the record, prints an "Error: " line and gives false: the
// record's sizes cannot be trusted, so neither can anything after it.
bool ReadTrack(VirtualFile& file, Track& track);

// Source index: the last key with time <= t whose kind is a source for the track (the
// predicate); -1 when none.
template <typename IsSource>
int32_t FindSourceKey(const Track& track, float t, IsSource isSource) {
  int32_t e = -1;
  for (int32_t i = 0; i < track.keyCount && track.keys[i].time <= t; ++i)
    if (isSource(track.keys[i].kind)) e = i;
  return e;
}

// Segment index: the i with key[i].time <= t < key[i+1].time, the last key when t is at or
// past it, -1 before the first key.
int32_t FindSegment(const Track& track, float t);

// Fraction of t through segment f (f + 1 must exist).
float SegmentFraction(const Track& track, int32_t f, float t);
