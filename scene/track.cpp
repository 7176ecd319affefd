#include "scene/track.h"

#include <cstdio>
#include <cstring>

#include "vfs/virtual_file.h"

namespace {

constexpr float kSecondsPerTick = 1.0f / 4800.0f;
// Size, time and kind.
constexpr int64_t kKeyHeaderSize = 9;

bool ReadExactly(VirtualFile& file, void* destination, int32_t count) {
  return file.Read(destination, count) == count;
}

}  // namespace

Track::~Track() {
  // Also frees what a ReadTrack that failed midway had allocated, as it leaves the keys in the
  // track.
  if (keys)
    for (int32_t i = 0; i < keyCount; ++i) delete[] keys[i].payload;
  delete[] keys;
}

bool ReadTrack(VirtualFile& file, Track& track) {
  std::memset(track.name, 0, sizeof track.name);
  uint16_t keyCount = 0;
  uint8_t type = 0, flags = 0;
  if (!ReadExactly(file, track.name, 64) || !ReadExactly(file, &keyCount, 2) ||
      !ReadExactly(file, &type, 1) || !ReadExactly(file, &flags, 1)) {
    track.name[63] = 0;
    printf("Error: file ends inside the header of track '%s'.\n", track.name);
    return false;
  }
  track.name[63] = 0;
  track.keyCount = keyCount;
  track.type = type;
  track.flags = flags;
  if (keyCount == 0) return true;
  // Every key record takes at least its 9 header bytes, so a count the rest of the file cannot
  // hold would only allocate keys nothing can fill.
  const int64_t left = int64_t(file.Size()) - int64_t(file.Tell());
  if (int64_t(keyCount) * kKeyHeaderSize > left) {
    printf("Error: track '%s' counts %u keys, more than the %lld bytes left in the file can hold.\n",
           track.name, unsigned(keyCount), (long long)(left < 0 ? 0 : left));
    return false;
  }
  track.keys = new TrackKey[keyCount];
  for (int32_t i = 0; i < track.keyCount; ++i) {
    TrackKey& key = track.keys[i];
    uint32_t size = 0;
    int32_t ticks = 0;
    uint8_t kind = 0;
    if (!ReadExactly(file, &size, 4) || !ReadExactly(file, &ticks, 4) ||
        !ReadExactly(file, &kind, 1)) {
      printf("Error: file ends inside key %i of track '%s'.\n", i, track.name);
      return false;
    }
    key.size = size;
    key.time = float(ticks) * kSecondsPerTick;
    key.kind = kind;
    if (size <= 1) continue;
    // The size field is trusted only as far as the file reaches, so a corrupt size can
    // neither allocate gigabytes nor leave part of a payload uninitialised.
    int64_t remaining = int64_t(file.Size()) - int64_t(file.Tell());
    if (int64_t(size - 1) > remaining) {
      printf("Error: key %i of track '%s' has %u payload bytes, the file only %lld more.\n", i,
             track.name, size - 1, (long long)(remaining < 0 ? 0 : remaining));
      return false;
    }
    key.payload = new uint8_t[size - 1];
    if (!ReadExactly(file, key.payload, int32_t(size - 1))) {
      printf("Error: file ends inside key %i of track '%s'.\n", i, track.name);
      return false;
    }
  }
  return true;
}

// Segments include their start but not their end: with keys at 0, 1 and 2, t = 1 gives 1, t = 2
// gives 2 and t = -0.5 gives -1. An empty track gives -1.
int32_t FindSegment(const Track& track, float t) {
  int32_t n = track.keyCount;
  for (int32_t i = 0; i + 1 < n; ++i)
    if (track.keys[i].time <= t && t < track.keys[i + 1].time) return i;
  if (n > 0 && track.keys[n - 1].time <= t) return n - 1;
  return -1;
}

float SegmentFraction(const Track& track, int32_t f, float t) {
  return (t - track.keys[f].time) / (track.keys[f + 1].time - track.keys[f].time);
}
