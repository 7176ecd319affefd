/*
 * Counts users to decide how long the renderer lives, and counts begins to decide when its frame
 * ends.
 */
#include "footage/scene_host.h"

#include "scene/scene_renderer.h"
#include "shader/scene_shaders.h"

namespace {

constexpr int32_t kVertexBufferBytes = 0x800000;

}  // namespace

SceneHost::SceneHost() = default;

SceneHost::~SceneHost() = default;

bool SceneHost::AddUser(TextureManager* textures) {
  if (users_ == 0) {
    // Kept local until Create succeeds, so a failure leaves no renderer and no user.
    auto renderer = std::make_unique<SceneRenderer>();
    renderer->textureManager = textures;
    if (!renderer->Create(kVideoMemory, kVertexBufferBytes)) return false;
    InstallShaders(*renderer);
    renderer_ = std::move(renderer);
  }
  users_ += 1;
  return true;
}

void SceneHost::RemoveUser() {
  if (users_ == 0) return;
  users_ -= 1;
  if (users_ > 0) return;
  renderer_->Destroy();
  renderer_.reset();
  // Reset so that a later renderer begins its first frame even when the number repeats.
  lastFrame_ = -1;
  begun_ = 0;
}

void SceneHost::BeginFrame(int32_t frame) {
  // Three layers in frame 7 raise begun_ to 3 but begin the renderer once; the third EndFrame
  // brings it to 0 and ends the frame.
  if (frame == lastFrame_) {
    begun_ += 1;
    return;
  }
  begun_ = 1;
  lastFrame_ = frame;
  if (renderer_) renderer_->BeginFrame();
}

void SceneHost::BeginWarmUp() {
  if (renderer_ && renderer_->shading) renderer_->shading->BeginWarmUp();
}

void SceneHost::EndWarmUp() {
  if (renderer_ && renderer_->shading) renderer_->shading->EndWarmUp();
}

void SceneHost::EndFrame() {
  begun_ -= 1;
  if (begun_ == 0 && renderer_) renderer_->EndFrame();
}
