#include "footage/scene_footage.h"

#include <cctype>
#include <cstring>

#include "footage/scene_cache.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "shader/shader.h"

namespace {

SceneRenderer* gRenderer = nullptr;
int32_t gRendererUsers = 0;
int32_t gLastFrame = -1;
int32_t gBegun = 0;

constexpr int32_t kVertexBufferBytes = 0x800000;

}  // namespace

bool SceneFileName(const char* name, char* out, size_t size) {
  size_t length = std::strlen(name);
  bool camera = length >= 3 && std::toupper(uint8_t(name[length - 3])) == 'C' &&
                std::toupper(uint8_t(name[length - 2])) == 'A' && std::toupper(uint8_t(name[length - 1])) == 'M';
  size_t cut = length;
  if (camera) {
    cut = 0;
    bool found = false;
    for (size_t i = 0; i + 5 <= length; ++i)
      if (name[i] == '.') cut = i, found = true;
    if (!found) return false;
  }
  if (cut + 1 > size) return false;
  std::memcpy(out, name, cut);
  out[cut] = 0;
  return true;
}

SceneRenderer* SceneFootage::SharedRenderer() { return gRenderer; }

SceneFootage::~SceneFootage() {
  if (scene_) ReleaseScene(scene_);
}

bool SceneFootage::Init() {
  if (gRendererUsers == 0) {
    InstallShaders();
    gRenderer = new SceneRenderer;
    gRenderer->textureManager = textureManager;
    if (!gRenderer->Create(kVideoMemory, kVertexBufferBytes)) {
      delete gRenderer;
      gRenderer = nullptr;
      return false;
    }
  }
  gRendererUsers += 1;
  initialised_ = true;
  return true;
}

bool SceneFootage::Load(const char* name, int32_t camera) {
  char sceneName[1024];
  if (!SceneFileName(name, sceneName, sizeof sceneName)) return false;
  scene_ = AcquireScene(sceneName, gRenderer, fileSystem_);
  if (!scene_) return false;
  camera_ = camera;
  return true;
}

void SceneFootage::BeginFrame(int32_t frame, float, float) {
  if (frame == gLastFrame) {
    gBegun += 1;
    return;
  }
  gBegun = 1;
  gLastFrame = frame;
  if (gRenderer) gRenderer->BeginFrame();
}

void SceneFootage::EndFrame(int32_t, float, float) {
  gBegun -= 1;
  if (gBegun == 0 && gRenderer) gRenderer->EndFrame();
}

void SceneFootage::Render(float, float localTime, int32_t* width, int32_t* height) {
  if (!scene_ || !gRenderer) return;
  scene_->SelectCamera(camera_);
  gRenderer->SetAspect(float(*width) / float(*height));
  gRenderer->Draw(*scene_, localTime);
}

bool SceneFootage::Deinit() {
  if (scene_) ReleaseScene(scene_);
  scene_ = nullptr;
  if (initialised_) {
    initialised_ = false;
    gRendererUsers -= 1;
    if (gRendererUsers == 0) {
      gRenderer->Destroy();
      delete gRenderer;
      gRenderer = nullptr;
      // A later first footage starts a new count of frames.
      gLastFrame = -1;
      gBegun = 0;
    }
  }
  return true;
}
