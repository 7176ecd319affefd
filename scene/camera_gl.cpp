/*
 * Loads a camera into the fixed-function GL matrices, projection first, and leaves GL_MODELVIEW
 * current with the view in it, ready for object transforms to be multiplied on.
 */
#include "platform/gl/gl.h"
#include "scene/camera.h"
#include "scene/scene_renderer.h"

void ApplyCamera(const Camera& camera) {
  float aspect = camera.renderer ? camera.renderer->aspect : 1.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(CameraVerticalAngle(camera, aspect), aspect, 1.0, 20000.0);
  const float* m = camera.m;
  const float rotation[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0,
                              m[2], m[5], m[8], 0, 0,    0,    0,    1};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLoadMatrixf(rotation);
  // glTranslatef multiplies on the right, so points move by -t before they are rotated.
  glTranslatef(-m[9], -m[10], -m[11]);
}
