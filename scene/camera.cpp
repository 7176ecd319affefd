/*
 * Samples a camera track at a given time and derives the projection angle and view matrix from the
 * result. EvaluateCamera writes the pose and field of view into the camera, so it has to run
 * before the two matrix helpers can give values for that time. FindCameraLoop reads just the
 * track's keys and fills the loop fields.
 */
#include "scene/camera.h"

#include <cstring>

#include "scene/packed_transform.h"

namespace {

bool IsCameraSource(uint32_t kind) { return kind == kKeyPose || kind == kKeyLoopedPose; }

const uint8_t* PosePayload(const TrackKey& key) {
  return key.kind == kKeyLoopedPose ? key.payload + 8 : key.payload;
}

float FieldOfView(const uint8_t* pose) {
  float fov;
  // The float follows the 30 bytes of the packed transform; memcpy reads it whatever the payload's
  // alignment.
  std::memcpy(&fov, pose + 30, 4);
  return fov;
}

}  // namespace

void EvaluateCamera(Camera& camera, float t) {
  const Track* track = camera.track;
  if (!track) return;
  int32_t e = FindSourceKey(*track, t, IsCameraSource);
  int32_t f = FindSegment(*track, t);
  if (e == -1 || f == -1) {
    // Without a source key or a segment the pose becomes identity, but fieldOfView keeps the value
    // it had.
    SetIdentityTransform(camera.m);
    return;
  }
  const TrackKey& source = track->keys[e];
  const uint8_t* a = PosePayload(source);
  int32_t last = track->keyCount - 1;
  // The pose is held, not blended, in these cases. f == last has to be tested before keys[f + 1]
  // is read, as that key would lie past the end.
  if (t == source.time || e == last || f == last || track->keys[f + 1].kind == kKeyStep) {
    DecodeTransform(a, camera.m);
    camera.fieldOfView = FieldOfView(a);
    return;
  }
  const uint8_t* b = PosePayload(track->keys[f + 1]);
  float fraction = SegmentFraction(*track, f, t);
  BlendTransforms(a, b, fraction, camera.m);
  float fovA = FieldOfView(a);
  camera.fieldOfView = fovA + fraction * (FieldOfView(b) - fovA);
}

void FindCameraLoop(Camera& camera) {
  if (!camera.track) return;
  const Track& track = *camera.track;
  for (int32_t i = 0; i < track.keyCount; ++i) {
    const TrackKey& key = track.keys[i];
    if (key.kind != kKeyLoopedPose) continue;
    int32_t s, e;
    std::memcpy(&s, key.payload, 4);
    std::memcpy(&e, key.payload + 4, 4);
    if (s == -1 || e == -1) {
      camera.loops = false;
      continue;
    }
    camera.loops = true;
    // Ticks become scene time at 4800 to the unit: a start word of 9600 gives 2.0.
    camera.loopStart = float(s) * (1.0f / 4800.0f);
    camera.loopEnd = float(e) * (1.0f / 4800.0f);
    camera.loopLength = camera.loopEnd - camera.loopStart;
  }
}

float CameraVerticalAngle(const Camera& camera, float aspect) {
  return camera.fieldOfView * 180.0f / aspect * 0.31830987f;
}

void CameraViewMatrix(const Camera& camera, float view[16]) {
  const float* m = camera.m;
  // The pose's 3x3 part is written transposed, which inverts it as long as its axes are
  // orthonormal.
  const float rotation[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0,
                              m[2], m[5], m[8], 0, 0,    0,    0,    1};
  std::memcpy(view, rotation, sizeof rotation);
  // rotation * translate(-t): the translation column is rotation * (-t).
  for (int r = 0; r < 3; ++r)
    view[12 + r] = -(rotation[r] * m[9] + rotation[4 + r] * m[10] + rotation[8 + r] * m[11]);
}
