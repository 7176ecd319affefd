// ApplyCamera through a real GL context: the projection gluPerspective builds and the view
// matrix as GL holds them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gl/gl.h"
#include "scene/camera.h"
#include "scene/scene_renderer.h"
#include "tests/scene/track_fixture.h"
#include "tests/support/gl_context.h"

TEST(ApplyCamera, LoadsPerspectiveAndView) {
  TestGlContext context(32, 32);
  if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
  SceneRenderer renderer;
  renderer.SetAspect(2.0f);
  Camera camera(&renderer);
  V3dTransform pose;
  pose.rows = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};  // a quarter turn about z
  pose.translation = {3, -4, 5};
  camera.track = MakeTrack(kTrackCamera, {{0, 1, CameraPayload(pose, 1.6f)}});
  EvaluateCamera(camera, 0);
  ApplyCamera(camera);

  float projection[16], view[16], expectedView[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, view);
  double fovy = 1.6 * 180 / 2 * 0.31830987 * 3.14159265358979 / 180;
  double f = 1 / std::tan(fovy / 2);
  EXPECT_NEAR(projection[0], f / 2, 1e-4);
  EXPECT_NEAR(projection[5], f, 1e-4);
  EXPECT_NEAR(projection[10], (20000.0 + 1) / (1 - 20000.0), 1e-4);
  EXPECT_NEAR(projection[14], 2 * 20000.0 / (1 - 20000.0), 1e-4);
  EXPECT_FLOAT_EQ(projection[11], -1);
  CameraViewMatrix(camera, expectedView);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view[i], expectedView[i], 1e-4) << i;
  // The camera position lands on the origin; the camera's own x axis, world (0, -1, 0), on
  // the view's x axis.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(view[12 + r] + view[r] * 3 + view[4 + r] * -4 + view[8 + r] * 5, 0, 1e-3);
  EXPECT_NEAR(-view[4], 1, 1e-3);
  EXPECT_NEAR(-view[5], 0, 1e-3);
}
