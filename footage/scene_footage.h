// SceneFootage: a 3D scene (a V3D file) shown through one of its cameras, drawn live into the
// back buffer for the layer's local time (footage kind 2; the composition copies the picture).
//
// Scenes come from the host's scene cache, so footage items showing one file through different
// cameras ("intro.v3d.0.cam", "intro.v3d.1.cam") share one scene, and all scene footage of a
// host draws through its one SceneRenderer and frame (footage/scene_host.h).
#pragma once

#include <cstddef>

#include "footage/footage.h"

class FileSystem;
class Scene;
class SceneHost;

class SceneFootage : public Footage {
 public:
  // Without a host, Init fails.
  SceneFootage(FileSystem* files, SceneHost* host) : fileSystem_(files), host_(host) {}
  ~SceneFootage() override;
  bool Init() override;
  bool Load(const char* name, int32_t camera) override;
  void BeginFrame(int32_t frame, float time, float localTime) override;
  void EndFrame(int32_t frame, float time, float localTime) override;
  int32_t Kind() override { return kFootageScene; }
  void Render(float time, float localTime, int32_t* width, int32_t* height) override;
  bool Deinit() override;

  Scene* PlayedScene() const { return scene_; }

 private:
  FileSystem* fileSystem_;
  SceneHost* host_;
  Scene* scene_ = nullptr;
  int32_t camera_ = -1;
  bool initialised_ = false;
};

// The scene file a footage name refers to: a name ending in "CAM" (any case) without its last
// two dot-separated parts ("intro.v3d.2.cam" gives "intro.v3d"), else the name itself. False
// for a camera name without such a dot; out holds size bytes.
bool SceneFileName(const char* name, char* out, size_t size);
