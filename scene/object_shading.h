// ObjectShading: how the scene side reaches the shader choice without linking the shader
// library, which is written against the scene records (shader/scene_shaders.h implements
// it). A renderer owns one and keeps it for its life: what it makes (program names, textures)
// belongs to the renderer's GL context, so a renderer in another context has its own. Without
// one an object simply has no shader, which is all the data side and its tests need.
#pragma once

struct GlCapabilities;
struct SceneObject;

class ObjectShading {
 public:
  virtual ~ObjectShading() = default;
  // Deletes the object's shader and picks a new one from its material and what the context
  // offers.
  virtual void Choose(SceneObject& object, const GlCapabilities& capabilities) = 0;
  // Deletes the GL objects made for the shaders, while the renderer's context is current.
  virtual void ReleaseGl() = 0;
  // Around the warm-up that draws ahead of playback: what the shaders evolve from frame to
  // frame (the water's ripples) is put back as it was before, so playback starts where loading
  // left it. EndWarmUp needs the renderer's context current.
  virtual void BeginWarmUp() {}
  virtual void EndWarmUp() {}
};
