/*
 * Ties one footage item to the shared host: Init registers it as a user, Load takes a counted
 * scene from the cache, and Render draws it. Init comes before Load, because the renderer handed
 * to the cache exists only while the host has users. Deinit gives back both.
 */
#include "footage/scene_footage.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "footage/scene_host.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"

bool SceneFileName(const char* name, char* out, size_t size) {
  size_t length = std::strlen(name);
  bool camera = length >= 3 && std::toupper(uint8_t(name[length - 3])) == 'C' &&
                std::toupper(uint8_t(name[length - 2])) == 'A' && std::toupper(uint8_t(name[length - 1])) == 'M';
  size_t cut = length;
  if (camera) {
    cut = 0;
    bool found = false;
    // Asking for four characters after the dot skips the one of ".cam": in "intro.v3d.2.cam", 15
    // long, i stops at 10, so the last dot found is at 9 and "intro.v3d" remains.
    for (size_t i = 0; i + 5 <= length; ++i)
      if (name[i] == '.') cut = i, found = true;
    if (!found) return false;
  }
  if (cut + 1 > size) return false;
  std::memcpy(out, name, cut);
  out[cut] = 0;
  return true;
}

SceneFootage::~SceneFootage() {
  if (scene_) host_->Cache().Release(scene_);
}

bool SceneFootage::Init() {
  if (!host_) {
    printf("Error: scene footage needs a scene host.\n");
    return false;
  }
  if (!host_->AddUser(textureManager)) return false;
  initialised_ = true;
  return true;
}

bool SceneFootage::Load(const char* name, int32_t camera) {
  char sceneName[1024];
  if (!SceneFileName(name, sceneName, sizeof sceneName)) return false;
  scene_ = host_->Cache().Acquire(sceneName, host_->Renderer(), fileSystem_);
  if (!scene_) return false;
  camera_ = camera;
  return true;
}

void SceneFootage::BeginFrame(int32_t frame, float, float) { host_->BeginFrame(frame); }

void SceneFootage::EndFrame(int32_t, float, float) { host_->EndFrame(); }

void SceneFootage::Render(float, float localTime, int32_t* width, int32_t* height) {
  SceneRenderer* renderer = host_->Renderer();
  if (!scene_ || !renderer) return;
  // Camera and aspect are set for every draw, since other footage may have changed them on the
  // shared scene and renderer.
  scene_->SelectCamera(camera_);
  renderer->SetAspect(float(*width) / float(*height));
  renderer->Draw(*scene_, localTime);
}

bool SceneFootage::Deinit() {
  // The scene goes first, while the renderer its shaders point at still exists.
  if (scene_) host_->Cache().Release(scene_);
  scene_ = nullptr;
  if (initialised_) {
    initialised_ = false;
    host_->RemoveUser();
  }
  return true;
}
