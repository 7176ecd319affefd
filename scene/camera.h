// Camera: a pose and a horizontal field of view, animated by a camera track, and the GL
// projection and view matrices it gives.
//
// Kind 1 keys hold a PackedTransform and the field of view; kind 4 keys hold a loop range in
// ticks before the same 34 bytes, which makes the scene time of this camera cycle within that
// range (the scene time mapping reads it); kind 0 keys stop blending into them.
#pragma once

#include <cstdint>

#include "scene/track.h"

class SceneRenderer;

struct Camera {
  float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  float fieldOfView = 1.0f;
  Track* track = nullptr;
  SceneRenderer* renderer = nullptr;
  bool loops = false;
  float loopStart = 0, loopEnd = 0, loopLength = 0;

  explicit Camera(SceneRenderer* r = nullptr) : renderer(r) {}
  ~Camera() { delete track; }
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;
};

void EvaluateCamera(Camera& camera, float t);
// The last kind 4 key decides; -1 in either loop word means no loop.
void FindCameraLoop(Camera& camera);
// Needs a GL context: loads the projection (gluPerspective from the renderer's aspect) and the
// view matrix (the inverse of an orthonormal pose).
void ApplyCamera(const Camera& camera);
// The vertical angle in degrees handed to gluPerspective: the horizontal field of view in
// radians turned into degrees and divided by the aspect ratio.
float CameraVerticalAngle(const Camera& camera, float aspect);
// The column-major view matrix ApplyCamera loads, translation included.
void CameraViewMatrix(const Camera& camera, float view[16]);
