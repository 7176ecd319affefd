// Scene: one 3D scene read from a V3D file — objects, cameras, lights and materials, each
// animated by a track of timed keys, with the scene's time span, colours and environment map.
//
// V3D layout (little-endian, no gaps): magic 0x5752454E, version 774, second magic
// 0x4D4F4F43, rate word 30, start and end time (i32 ticks of 1/4800 s), track, object,
// camera, light and material counts (u16 each), background and ambient colour (3 f32 each),
// environment map name (260 bytes), then the tracks. A track: name (64 bytes), key count
// (u16), type (u8: 0 object, 1 camera, 2 light, 4 material), flags (u8), keys. A key: size
// (u32, bytes from the kind byte to the payload's end), time (i32 ticks), kind (u8), payload
// of size - 1 bytes when size > 1.
//
// Tracks fill their type's records in order of appearance. The loader checks every key's
// payload against what its kind needs before anything reads it, and refuses a file where one
// falls short: evaluation reads payloads without further checks, every frame.
#pragma once

#include <cstdint>

#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_object.h"

class SceneRenderer;
struct Texture;
class VirtualFile;

struct RenderQueueEntry {
  SceneObject* object;
  uint32_t key;
  int32_t pass;
};

class Scene {
 public:
  explicit Scene(SceneRenderer* renderer);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool Load(VirtualFile* file);
  void SelectCamera(int32_t number);
  // Decodes every object's frames, finds camera loops and instances and updates every object
  // at time 0; once per scene.
  void Predecode();
  // The camera of the frame: cameras[currentCamera], or the interactive one for -1.
  Camera& CurrentCamera();

  int32_t objectCount = 0;
  SceneObject* objects = nullptr;
  int32_t cameraCount = 0;
  Camera* cameras = nullptr;
  int32_t lightCount = 0;
  Light* lights = nullptr;
  int32_t materialCount = 0;
  Material* materials = nullptr;
  int32_t activeLightCount = 0;
  Light* activeLights[4] = {};
  float backgroundColour[3] = {};
  float ambientColour[4] = {};
  char environmentMapName[260] = {};
  bool hasEnvironmentMap = false;
  Texture* environmentMap = nullptr;
  bool predecoded = false;
  float startTime = 0, endTime = 0, duration = 0;
  Camera interactiveCamera;
  int32_t currentCamera = -1;
  RenderQueueEntry* queue = nullptr;
  int32_t queueCapacity = 0;
  int32_t queueLength = 0;
  float viewMatrix[16] = {};
  float cameraBasis[16] = {};
  float cameraPosition[4] = {};
  bool loopCameraTime = true;
  SceneRenderer* renderer;

 private:
  bool LoadTracks(VirtualFile& file, int32_t trackCount);
  void FindInstances();
};

// The time at which the scene is drawn for local time t: within the camera's loop range when
// it loops, then within the scene's span.
float MapSceneTime(const Scene& scene, const Camera& camera, float t);

// Checks that every key of the track carries the payload its kind needs for the track's
// type; prints an "Error: " line naming the track and the key and gives false otherwise. A
// short key of a kind that is never a source of values becomes a step, with a warning.
bool KeyPayloadsFit(Track& track);
