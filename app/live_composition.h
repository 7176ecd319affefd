// LiveComposition: the composition of watch mode ("-watch"), which reloads itself when the
// composition file, or any file it loaded, changes, and goes on at the same composition time.
//
// The file system tells it every file a load opens; it watches them all (FileWatch). When some
// were written it waits for them to settle (a tenth of a second without another write), makes
// the texture manager and the scene cache forget what was built from them (and the scenes that
// loaded them), and loads the composition anew beside the old one, so that everything unchanged
// comes from the caches. A description that does not compile, or a load that fails, even where
// a load would otherwise end the program, prints its error and the old version plays on; when
// even the first load fails, frames are black until a version loads.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/composition_source.h"
#include "app/file_watch.h"
#include "app/timeline.h"

class Composition;
class FileSystem;
class FrameSize;
class SceneHost;
class TextureManager;

class LiveComposition : public Timeline {
 public:
  LiveComposition(const char* path, TextureManager* textures, const FrameSize* window, FileSystem* files,
                  SceneHost* scenes, bool sound);
  ~LiveComposition() override;
  LiveComposition(const LiveComposition&) = delete;
  LiveComposition& operator=(const LiveComposition&) = delete;

  // The first load (with its console lines); false when it failed, which leaves black frames.
  bool Start();

  float MapTime(float t) const override;
  bool IsOver(float t) const override;
  // Reloads first when watched files have settled after a change, then draws.
  void Render(float t) override;

  // The version playing, or none.
  Composition* Current() const { return current_; }

 private:
  static void OnFile(void* self, const char* requested, const char* diskPath, bool opened);
  // Forgets in the caches what was built from the changed files; then loads a new version.
  void Reload(const std::vector<std::string>& changed);
  Composition* LoadVersion();

  CompositionSource source_;
  TextureManager* textures_;
  const FrameSize* window_;
  FileSystem* files_;
  SceneHost* scenes_;
  bool sound_;
  Composition* current_ = nullptr;
  bool lastFailed_ = false;

  FileWatch watch_;
  std::vector<std::string> pending_;  // changed files waiting to settle
  uint32_t lastChange_ = 0;
  // What the loads opened: the names asked for per file on disk, and per name the names of
  // the files that were open when it was opened (a scene for its textures).
  std::unordered_map<std::string, std::unordered_set<std::string>> namesOnDisk_;
  std::unordered_map<std::string, std::unordered_set<std::string>> openedWithin_;
  std::vector<std::string> open_;
};
