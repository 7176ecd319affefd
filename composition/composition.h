// Composition: a timeline — a span of time and a list of layers, each visible during its own
// span — loaded from a ".vae" file. The root composition also owns the table of all footage,
// the texture targets every composition renders through, the grid buffers and the per-frame
// render cache; nested compositions share the root's.
#pragma once

#include <cstdint>

#include "composition/growable_array.h"
#include "composition/target_pool.h"
#include "footage/post_effect.h"

class ChunkReader;
class FileSystem;
class Footage;
class FrameSize;
class Layer;
class SceneHost;
class TargetRenderer;
struct Texture;
class TextureManager;

// Per layer, rebuilt every frame: the texture it is drawn with and how its effects are applied.
struct RenderRecord {
  Texture* source = nullptr;
  PostEffect* gridEffect = nullptr;
  PostEffect* drawEffect = nullptr;
  PostEffect* feedbackEffect = nullptr;
  uint32_t passMask = 0;  // bit j: effect j runs as a texture pass
};

struct RenderCacheEntry {
  uintptr_t key = 0;  // a footage item, or the uid of a nested composition
  float time = 0;
  int32_t uses = 0;
  Texture* texture = nullptr;
};

class Composition final : public EffectContext {
 public:
  static constexpr int32_t kGridCapacity = 65535;
  static constexpr int32_t kRenderCacheSize = 256;

  Composition() = default;
  // A nested composition: shares the root, texture manager, window, grid buffers, fallback
  // texture, file system and scene host of its parent.
  explicit Composition(Composition* parent);
  ~Composition();
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  // scenes: what scene footage shares (none for compositions without scenes).
  void Attach(TextureManager* textures, const FrameSize* windowSize, FileSystem* files, SceneHost* scenes) {
    textureManager = textures;
    window = windowSize;
    fileSystem = files;
    sceneHost = scenes;
  }

  bool Load(const char* path, bool sound);
  // Load of a file already in memory (a description compiled on the fly); name is what the
  // log shows.
  bool LoadBuffer(const char* name, const void* bytes, uint32_t size, bool sound);
  bool Parse(ChunkReader& reader);
  Footage* FindFootage(int32_t uid) const;
  void TrimToLayers();
  bool AddLayer(Layer* layer) { return layers.Append(layer); }
  bool AddFootage(Footage* item) { return footageTable.Append(item); }

  // Playback time (seconds since the start) into the span; times before start pass through.
  float MapTime(float t) const;
  bool IsOver(float t) const;

  // Draws the composition at its own time t into the back buffer.
  void Render(float t);
  void PrebuildTargets(int32_t n);
  // Draws the composition once at the start of each of its layers, so that every GL program its
  // blend modes and effects need is generated and compiled while loading rather than in the first
  // frames of playback. Music does not start; the back buffer is cleared afterwards.
  void WarmUp();
  // The owner's target for this frame: the one it holds, else a free one, else a new one. It
  // stays the owner's as long as life says; a target of this frame only is free again once the
  // frame has been drawn, for the next frame's owners.
  Texture* AcquireTarget(int32_t width, int32_t height, int32_t bits, uintptr_t owner, TargetLife life);
  // What the owner's target held at the end of the last frame (acquired for kTargetNextFrame);
  // null when it had none then. Acquiring it again this frame gives the same texture.
  Texture* PreviousTarget(uintptr_t owner);
  // A width or height of -1 stands for the window's.
  Texture* Capture(int32_t width, int32_t height, uintptr_t owner, TargetLife life = kTargetThisFrame,
                   int32_t bits = 24);
  Texture* CaptureDefault(int32_t width, int32_t height) override;
  Texture* UploadTarget(const uint8_t* pixels, int32_t width, int32_t height, int32_t bits, uintptr_t owner);
  Texture* CacheFind(uintptr_t key, float time);
  void CacheAdd(uintptr_t key, float time, Texture* texture);

  int32_t WindowWidth() const override;
  int32_t WindowHeight() const override;
  Composition* Root() { return root ? root : this; }

  float start = 0, end = 0;
  float framesPerSecond = 0;
  const FrameSize* window = nullptr;
  float* gridVertices = nullptr;  // positions of kGridCapacity points, then their texture coordinates
  uint16_t* gridIndices = nullptr;
  int32_t gridCapacity = 0;
  uint32_t uid = 0;
  bool sound = true;
  bool takenFromCache = false;
  int32_t targetCount = 0;
  bool loaded = false;
  int32_t frameNumber = 0;
  GrowableArray<Footage*> footageTable;
  GrowableArray<Layer*> layers;
  GrowableArray<TextureTarget> targets;
  TargetPool targetPool;
  int64_t targetAcquisitions = 0;
  // The most targets (a nested composition's, a scene's or a video's picture, one per effect
  // pass) that the layers of a frame hold before they are drawn; a frame whose layers need more
  // is made and drawn in batches within this many (a single layer may need more).
  int32_t targetsPerBatch = 256;
  Layer** visible = nullptr;
  TextureManager* textureManager = nullptr;
  Texture* fallbackTexture = nullptr;
  FileSystem* fileSystem = nullptr;
  SceneHost* sceneHost = nullptr;
  RenderRecord* records = nullptr;
  Composition* root = nullptr;
  RenderCacheEntry* renderCache = nullptr;
  TargetRenderer* targetRenderer = nullptr;  // root only, made at the first nested render
  int32_t cacheCount = 0;
  int32_t visibleCount = 0;
  bool warmingUp = false;
  int32_t warmUpPass = 0;

 private:
  // bytes null: the file name is opened through the file system.
  bool LoadFrom(const char* name, const void* bytes, uint32_t size, bool sound);
  bool SilentWhileWarming(Footage* footage) const;
  void ClassifyEffects(Layer* layer, RenderRecord& record, float t);
  void ProduceSource(Layer* layer, RenderRecord& record, float t);
  void RunPasses(Layer* layer, RenderRecord& record);
  void EndFrames(float t);
  // A new target at the end of the table, announced on the console; -1 when the table is full
  // (texture is then made but not kept in it).
  int32_t NewTarget(int32_t width, int32_t height, int32_t bits, uintptr_t owner, TargetLife life,
                    Texture** texture);
  // Gives back the targets whose owners are done with them once the frame is drawn.
  void ReleaseTargets();
  // Gives back the targets of this frame acquired from the given count of acquisitions on.
  void ReleaseTargetsSince(int64_t acquisition);
  // The end of the batch of visible layers that starts at first.
  int32_t BatchEnd(int32_t first) const;
  // Clears the frame buffer for drawing layers, or draws the composite back into it.
  void BeginComposite(Texture* composite);
  bool ParseLayer(ChunkReader& reader, int32_t index);
};
