// One frame of a scene: time mapping, camera, background, global lighting state, light and
// object animation, and the sorted render queue. Allocates nothing once the scene is
// pre-decoded and every object has its span and index list.
#include "platform/gl/gl.h"
#include "platform/os/profiler.h"
#include "scene/render_queue.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "texture/texture.h"

namespace {

// The six faces of the unit cube, four corners each.
constexpr uint8_t kCubeFaces[6][4][3] = {
    {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
    {{1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}}, {{1, 1, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}},
    {{0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}}, {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}},
};

void ClearDepthAndStencil() {
  glClearDepth(1);
  glClearStencil(0);
  glStencilMask(0xFF);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glStencilMask(0);
  glColorMask(1, 1, 1, 0);
}

// The environment as a backdrop cube around the world origin, drawn without depth.
void PaintEnvironment(Scene& scene, float size) {
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_CUBE_MAP_ARB);
  glColor4f(1, 1, 1, 1);
  glSecondaryColor3fEXT(0, 0, 0);
  glColorMask(1, 1, 1, 1);
  scene.environmentMap->Bind(0);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glBegin(GL_QUADS);
  for (const auto& face : kCubeFaces)
    for (const auto& c : face) {
      float x = c[0], y = c[1], z = c[2];
      glTexCoord3f(1 - 2 * x, 2 * z - 1, 1 - 2 * y);
      glVertex3f((x - 0.5f) * size, (y - 0.5f) * size, (z - 0.5f) * size);
    }
  glEnd();
  scene.environmentMap->Unbind(0);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  ClearDepthAndStencil();
}

constexpr int32_t kGlLights = 8;

// The state a scene changes around its objects (the shaders undo their own), taken before the
// scene draws and put back after it, so the next scene or layer finds it as it was: lights
// enabled by one scene would light the next one's objects too.
struct SurroundingState {
  GLboolean depthTest, cullFace, normalize, lighting;
  GLint depthFunc, localViewer, twoSide, colourControl;
  float ambient[4];
  float clearColour[4];

  void Take() {
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    cullFace = glIsEnabled(GL_CULL_FACE);
    normalize = glIsEnabled(GL_NORMALIZE);
    lighting = glIsEnabled(GL_LIGHTING);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &colourControl);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  }
  void Put() const {
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_DEPTH_TEST, depthTest);
    set(GL_CULL_FACE, cullFace);
    set(GL_NORMALIZE, normalize);
    set(GL_LIGHTING, lighting);
    glDepthFunc(GLenum(depthFunc));
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSide);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, colourControl);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  }
};

// The scene's lights are the only ones on while it draws, and none stays on after it.
void DisableLights() {
  for (int32_t i = 0; i < kGlLights; ++i) glDisable(GL_LIGHT0 + GLenum(i));
}

void StoreCameraData(Scene& scene, const Camera& camera) {
  const float* m = camera.m;
  scene.cameraPosition[0] = m[9], scene.cameraPosition[1] = m[10], scene.cameraPosition[2] = m[11];
  scene.cameraPosition[3] = 1;
  const float basis[16] = {-m[0], m[2], -m[1], 0, -m[3], m[5], -m[4], 0, -m[6], m[8], -m[7], 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) scene.cameraBasis[i] = basis[i];
  glGetFloatv(GL_MODELVIEW_MATRIX, scene.viewMatrix);
}

}  // namespace

void SceneRenderer::Draw(Scene& scene, float t) {
  scene.Predecode();
  Profiler::Begin("87Scene Render");
  Camera& camera = scene.CurrentCamera();
  t = MapSceneTime(scene, camera, t);

  Profiler::Begin("0AGLStuff");
  SurroundingState surrounding;
  surrounding.Take();
  DisableLights();
  if (camera.track) EvaluateCamera(camera, t);
  ApplyCamera(camera);
  StoreCameraData(scene, camera);
  if (scene.hasEnvironmentMap && scene.environmentMap) {
    PaintEnvironment(scene, 15000.0f);
  } else {
    glColorMask(1, 1, 1, 1);
    glClearColor(scene.backgroundColour[0], scene.backgroundColour[1], scene.backgroundColour[2], 1);
    glClearDepth(1);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glStencilMask(0);
    glColorMask(1, 1, 1, 0);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  scene.ambientColour[3] = 1;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene.ambientColour);
  Profiler::End("0AGLStuff");

  for (int32_t i = 0; i < scene.lightCount; ++i) {
    Light& light = scene.lights[i];
    if (!light.track) continue;
    EvaluateLight(light, t);
    light.position[3] = 1;
  }
  scene.activeLightCount = 0;
  for (int32_t i = 0; i < scene.lightCount && scene.activeLightCount < 4; ++i)
    if (scene.lights[i].active) scene.activeLights[scene.activeLightCount++] = &scene.lights[i];

  Profiler::Begin("04Object update");
  for (int32_t i = 0; i < scene.objectCount; ++i) UpdateObject(scene.objects[i], t);
  BuildRenderQueue(scene);
  SortRenderQueue(scene);
  Profiler::End("04Object update");

  WalkRenderQueue(scene, t);
  DisableLights();
  surrounding.Put();
  // The frame is captured and composed after this with the usual write masks: a composition
  // clear must reach the alpha channel again.
  glColorMask(1, 1, 1, 1);
  Profiler::End("87Scene Render");
}
