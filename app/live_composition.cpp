#include "app/live_composition.h"

#include <algorithm>
#include <cstdio>

#include "composition/composition.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "platform/os/timer.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

// Changed files settle for this long before a reload, since saving often takes several writes.
constexpr uint32_t kSettleMilliseconds = 100;

// The texture manager's options, which loaders change for a while and put back: a load that
// is abandoned half way must not leave them changed.
struct TextureOptions {
  bool s3tc, mip, fade, normalMapMode, allowNonPowerOfTwo, alphaFromLuminance, clearTransparentColor, paletteNormalMaps;

  explicit TextureOptions(const TextureManager& t)
      : s3tc(t.s3tc), mip(t.mip), fade(t.fade), normalMapMode(t.normalMapMode), allowNonPowerOfTwo(t.allowNonPowerOfTwo),
        alphaFromLuminance(t.alphaFromLuminance), clearTransparentColor(t.clearTransparentColor),
        paletteNormalMaps(t.paletteNormalMaps) {}
  void Restore(TextureManager& t) const {
    t.s3tc = s3tc;
    t.mip = mip;
    t.fade = fade;
    t.normalMapMode = normalMapMode;
    t.allowNonPowerOfTwo = allowNonPowerOfTwo;
    t.alphaFromLuminance = alphaFromLuminance;
    t.clearTransparentColor = clearTransparentColor;
    t.paletteNormalMaps = paletteNormalMaps;
  }
};

struct LoadJob {
  const CompositionSource* source;
  Composition* composition;
  bool sound;
};

// What the entry point does after loading, without the loading screen.
bool LoadAndPrepare(void* context) {
  auto* job = static_cast<LoadJob*>(context);
  std::printf("Loading: %s\n", job->source->Path());
  if (!job->source->Load(*job->composition, job->sound)) {
    std::printf("Error loading.\n");
    return false;
  }
  job->composition->TrimToLayers();
  job->composition->PrebuildTargets(10);
  job->composition->WarmUp();
  return true;
}

// The target textures are the composition's own, but its destructor leaves them to the texture
// manager's final FreeAll; a composition replaced while playing gives them back itself.
void DeleteComposition(Composition* composition, TextureManager* textures) {
  if (!composition) return;
  for (TextureTarget& target : composition->targets) {
    if (target.texture) textures->Release(target.texture);
    target.texture = nullptr;
  }
  delete composition;
}

}  // namespace

LiveComposition::LiveComposition(const char* path, TextureManager* textures, const FrameSize* window, FileSystem* files,
                                 SceneHost* scenes, bool sound)
    : source_(path), textures_(textures), window_(window), files_(files), scenes_(scenes), sound_(sound) {
  files_->SetFileObserver(&LiveComposition::OnFile, this);
  if (source_.IsDescription()) watch_.Add(path);
}

LiveComposition::~LiveComposition() {
  files_->SetFileObserver(nullptr, nullptr);
  delete current_;
}

void LiveComposition::OnFile(void* self, const char* requested, const char* diskPath, bool opened) {
  auto* live = static_cast<LiveComposition*>(self);
  if (!opened) {
    auto it = std::find(live->open_.rbegin(), live->open_.rend(), requested);
    if (it != live->open_.rend()) live->open_.erase(std::next(it).base());
    return;
  }
  std::string disk = FileWatch::AbsolutePath(diskPath);
  if (!disk.empty()) {
    live->namesOnDisk_[disk].insert(requested);
    live->watch_.Add(disk.c_str());
  }
  for (const std::string& outer : live->open_) live->openedWithin_[requested].insert(outer);
  live->open_.push_back(requested);
}

Composition* LiveComposition::LoadVersion() {
  if (!source_.Compile()) return nullptr;
  auto* composition = new Composition;
  composition->Attach(textures_, window_, files_, scenes_);
  LoadJob job{&source_, composition, sound_};
  TextureOptions options(*textures_);
  open_.clear();
  if (RunRecoverably(&LoadAndPrepare, &job)) return composition;
  options.Restore(*textures_);
  DeleteComposition(composition, textures_);
  return nullptr;
}

bool LiveComposition::Start() {
  current_ = LoadVersion();
  lastFailed_ = !current_;
  if (lastFailed_) std::printf("Warning: nothing to play until %s loads; watching it for changes.\n", source_.Path());
  return current_ != nullptr;
}

void LiveComposition::Reload(const std::vector<std::string>& changed) {
  // Each changed file, the names it was asked for by, and every file that was open while one of
  // those was loaded (the scene whose texture it is).
  std::vector<std::string> names;
  for (const std::string& file : changed) {
    std::printf("Changed: %s\n", file.c_str());
    auto it = namesOnDisk_.find(file);
    if (it != namesOnDisk_.end()) names.insert(names.end(), it->second.begin(), it->second.end());
  }
  for (size_t i = 0; i < names.size(); ++i) {
    auto it = openedWithin_.find(names[i]);
    if (it == openedWithin_.end()) continue;
    for (const std::string& outer : it->second) {
      if (std::find(names.begin(), names.end(), outer) == names.end()) names.push_back(outer);
    }
  }
  for (const std::string& name : names) {
    textures_->ForgetFile(name.c_str());
    scenes_->Cache().Forget(name.c_str());
  }

  uint32_t start = TimerMilliseconds();
  Composition* next = LoadVersion();
  if (!next) {
    lastFailed_ = true;
    std::printf(current_ ? "Warning: %s did not load; the previous version plays on.\n"
                         : "Warning: %s did not load; nothing to play yet.\n",
                source_.Path());
    return;
  }
  DeleteComposition(current_, textures_);
  current_ = next;
  lastFailed_ = false;
  std::printf("Reloaded %s in %u ms.\n", source_.Path(), TimerMilliseconds() - start);
}

float LiveComposition::MapTime(float t) const { return current_ ? current_->MapTime(t) : t; }

bool LiveComposition::IsOver(float t) const { return current_ && current_->IsOver(t); }

void LiveComposition::Render(float t) {
  size_t before = pending_.size();
  // After a failed load any file written beside the watched ones may be the one that was
  // missing.
  watch_.Poll(lastFailed_, &pending_);
  uint32_t now = TimerMilliseconds();
  if (pending_.size() != before) lastChange_ = now;
  if (!pending_.empty() && now - lastChange_ >= kSettleMilliseconds) {
    Reload(pending_);
    pending_.clear();
  }
  if (current_) {
    current_->Render(t);
    return;
  }
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}
