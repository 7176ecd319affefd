/*
 * Builds small key tracks, evaluates cameras, lights and objects at chosen times, and compares the
 * results with values worked out by hand. Each key is given as a time, a kind and a payload; kind
 * 1 blends, kind 0 is a step without payload, and kind 4 carries a camera loop. Evaluation writes
 * its result into the camera, light or object itself, so later checks in a test see what earlier
 * calls left there. The scene time tests map local time to drawn time, through the camera's loop
 * if it has one and otherwise through the scene's span.
 */
#include <gtest/gtest.h>

#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "tests/scene/track_fixture.h"

TEST(CameraAnimation, BlendsPoseAndFieldOfViewBetweenKeys) {
  Camera camera;
  camera.track = MakeTrack(kTrackCamera, {{0, 1, CameraPayload(At(0, 0, 0), 1.0f)},
                                          {1, 1, CameraPayload(At(2, 4, -6), 0.5f)}});
  // Halfway between the keys each value is the mean: x = (0 + 2) / 2 = 1 and the field of view (1
  // + 0.5) / 2 = 0.75. Time 7 lies past the last key and keeps that key's pose.
  struct Case {
    float t, x, y, z, fov;
  } cases[] = {{0.5f, 1, 2, -3, 0.75f}, {0, 0, 0, 0, 1}, {1, 2, 4, -6, 0.5f}, {7, 2, 4, -6, 0.5f}};
  for (const Case& c : cases) {
    EvaluateCamera(camera, c.t);
    EXPECT_NEAR(camera.m[9], c.x, 1e-4) << c.t;
    EXPECT_NEAR(camera.m[10], c.y, 1e-4) << c.t;
    EXPECT_NEAR(camera.m[11], c.z, 1e-4) << c.t;
    EXPECT_FLOAT_EQ(camera.fieldOfView, c.fov) << c.t;
  }
}

TEST(CameraAnimation, StepKeyHoldsThePoseAndIsNeverASource) {
  Camera camera;
  // The step key has an empty payload, so there is nothing in it to blend towards or to show. The
  // first key's pose must hold right up to time 1 and beyond it.
  camera.track = MakeTrack(kTrackCamera, {{0, 1, CameraPayload(At(1, 1, 1), 0.8f)}, {1, 0, {}}});
  for (float t : {0.0f, 0.5f, 0.99f, 1.0f, 5.0f}) {
    EvaluateCamera(camera, t);
    EXPECT_NEAR(camera.m[9], 1, 1e-4) << t;
    EXPECT_FLOAT_EQ(camera.fieldOfView, 0.8f) << t;
  }
}

TEST(CameraAnimation, BeforeTheFirstKeyTheCameraSitsAtTheOrigin) {
  Camera camera;
  // Both values are set off their defaults on purpose: the matrix must be reset to identity, while
  // the field of view must survive.
  camera.fieldOfView = 0.3f;
  camera.m[4] = 7;
  camera.track = MakeTrack(kTrackCamera, {{1, 1, CameraPayload(At(5, 5, 5), 1.2f)}});
  EvaluateCamera(camera, 0.5f);
  const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(camera.m[i], identity[i]) << i;
  EXPECT_FLOAT_EQ(camera.fieldOfView, 0.3f);
}

TEST(CameraAnimation, ProjectionAndViewFollowThePose) {
  Camera camera;
  // A fresh camera's field of view acts as one radian across the width. Divided by the aspect 4/3
  // and turned into degrees, that is about 42.97.
  EXPECT_NEAR(CameraVerticalAngle(camera, 4.0f / 3.0f), 180.0 / (3.14159265358979 * 4.0 / 3.0), 1e-3);
  camera.track = MakeTrack(kTrackCamera, {{0, 1, CameraPayload(At(1, 2, 3), 1.0f)}});
  EvaluateCamera(camera, 0);
  // Stored by columns, so row r is view[r], view[4 + r], view[8 + r] and view[12 + r]. The loop
  // multiplies each row by the point (1, 2, 3, 1).
  float view[16];
  CameraViewMatrix(camera, view);
  // The view matrix moves the camera position to the origin.
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(view[r] * 1 + view[4 + r] * 2 + view[8 + r] * 3 + view[12 + r], 0, 1e-3) << r;
}

TEST(SceneTime, KindFourLoopRepeatsTheCameraRange) {
  SceneRenderer renderer;
  Scene scene(&renderer);
  scene.startTime = 0, scene.endTime = 10;
  Camera camera;
  camera.track = MakeTrack(kTrackCamera, {{0, 4, CameraLoopPayload(4800, 9600, At(0, 0, 0), 1)}});
  // Fills in the loop fields that MapSceneTime relies on, so it has to run first. The payload
  // counts 4800 units to the second: 4800 gives start 1, and 9600 - 4800 gives length 1.
  FindCameraLoop(camera);
  ASSERT_TRUE(camera.loops);
  EXPECT_FLOAT_EQ(camera.loopStart, 1);
  EXPECT_FLOAT_EQ(camera.loopLength, 1);
  struct Case {
    float local, drawn;
  } cases[] = {{0, 1}, {0.25f, 1.25f}, {0.999f, 1.999f}, {1, 1}, {1.5f, 1.5f}, {3.75f, 1.75f}};
  // Drawn time is the loop start plus the remainder of local time by the loop length: 3.75 leaves
  // 0.75 and draws 1.75.
  for (const Case& c : cases) EXPECT_NEAR(MapSceneTime(scene, camera, c.local), c.drawn, 1e-5) << c.local;
  scene.loopCameraTime = false;
  EXPECT_FLOAT_EQ(MapSceneTime(scene, camera, 3.75f), 3.75f);
}

TEST(SceneTime, LastLoopKeyDecidesAndMinusOneMeansNoLoop) {
  Camera camera;
  camera.track = MakeTrack(kTrackCamera, {{0, 4, CameraLoopPayload(4800, 9600, At(0, 0, 0), 1)},
                                          {1, 4, CameraLoopPayload(-1, 9600, At(0, 0, 0), 1)}});
  FindCameraLoop(camera);
  EXPECT_FALSE(camera.loops);
}

TEST(SceneTime, WrapsIntoTheSceneSpan) {
  SceneRenderer renderer;
  Scene scene(&renderer);
  scene.startTime = 0, scene.endTime = 10;
  // Without a track this camera has no loop, which leaves the scene's own span to do the wrapping.
  Camera still;
  struct Case {
    float local, drawn;
  } cases[] = {{12.5f, 2.5f}, {-1, 0}, {10, 0}, {9.5f, 9.5f}, {25, 5}};
  for (const Case& c : cases) EXPECT_NEAR(MapSceneTime(scene, still, c.local), c.drawn, 1e-5) << c.local;
  // A scene without length has nothing to wrap through and stays at its start.
  scene.startTime = scene.endTime = 3;
  EXPECT_FLOAT_EQ(MapSceneTime(scene, still, 7), 3);
}

TEST(LightAnimation, BlendsValuesAndKeepsThemOutsideTheKeys) {
  Light light;
  // The payload lists position, colour and range in that order. At 1.5 the red part is halfway
  // from 1 to 0 and the range halfway from 10 to 20.
  light.track = MakeTrack(kTrackLight, {{1, 1, LightPayload({0, 0, 0, 1, 0, 0, 10})},
                                        {2, 1, LightPayload({4, 2, 0, 0, 1, 0, 20})},
                                        {3, 0, {}}});
  EvaluateLight(light, 0.5f);  // before the first key: the initial values stay
  // The first key's red is 1, so a 0 here shows that its values are not applied early.
  EXPECT_EQ(light.colour[0], 0);
  EvaluateLight(light, 1.5f);
  EXPECT_FLOAT_EQ(light.position[0], 2);
  EXPECT_FLOAT_EQ(light.position[1], 1);
  EXPECT_FLOAT_EQ(light.position[3], 1);
  EXPECT_FLOAT_EQ(light.colour[0], 0.5f);
  EXPECT_FLOAT_EQ(light.colour[1], 0.5f);
  EXPECT_FLOAT_EQ(light.range, 15);
  EvaluateLight(light, 2.5f);  // the step key stops the blend into it
  EXPECT_FLOAT_EQ(light.position[0], 4);
  EXPECT_FLOAT_EQ(light.range, 20);
}

TEST(ObjectAnimation, BlendsEvenAtAKeyAndShowsWhenEitherKeyIsVisible) {
  SceneObject object;
  object.track = MakeTrack(kTrackObject, {{0, 1, ObjectPayload(At(0, 0, 0), false)},
                                          {2, 1, ObjectPayload(At(4, 0, 0), true)},
                                          {3, 0, {}}});
  // A quarter of the way from time 0 to 2 gives x = 4 * 0.25 = 1. Only the second key is visible,
  // and that is enough to show the object during the blend.
  EvaluateObjectTransform(object, 0, 0, 0.5f);
  EXPECT_NEAR(object.transform[9], 1, 1e-4);
  EXPECT_TRUE(object.keyVisible);
  EXPECT_NEAR(object.inverse[9], -1, 1e-4);
  EvaluateObjectTransform(object, 1, 1, 2.5f);  // target of kind 0: no blend
  EXPECT_NEAR(object.transform[9], 4, 1e-4);
  EXPECT_TRUE(object.keyVisible);
}
