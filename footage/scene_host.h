// SceneHost: what all scene footage of one player shares, owned by whoever puts the player
// together (the app, a test) and handed to compositions with their texture manager: the scene
// cache, and one SceneRenderer with the shaders' shared state, made by the first footage's
// Init and destroyed by the last one's Deinit, whose frame begins with the first BeginFrame of
// a frame number and ends with the EndFrame that balances the last one, however many scene
// layers the frame draws.
//
// The renderer and what its shaders made belong to the GL context current at the first Init;
// the host must not outlive that context with users left.
#pragma once

#include <cstdint>
#include <memory>

#include "footage/scene_cache.h"

class SceneRenderer;
class TextureManager;

class SceneHost {
 public:
  SceneHost();
  ~SceneHost();
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;

  // One user more; the first makes the renderer, drawing maps through textures. False (and no
  // user) when its vertex buffer cannot be made.
  bool AddUser(TextureManager* textures);
  // One user fewer; the last destroys the renderer (its context current) and starts a new
  // count of frames.
  void RemoveUser();

  void BeginFrame(int32_t frame);
  void EndFrame();
  // Around a composition's warm-up (ObjectShading::BeginWarmUp); nothing without users.
  void BeginWarmUp();
  void EndWarmUp();

  // None while there are no users.
  SceneRenderer* Renderer() const { return renderer_.get(); }
  SceneCache& Cache() { return cache_; }

 private:
  std::unique_ptr<SceneRenderer> renderer_;
  SceneCache cache_;  // after the renderer: its scenes' shaders point at it
  int32_t users_ = 0;
  int32_t lastFrame_ = -1;
  int32_t begun_ = 0;
};
