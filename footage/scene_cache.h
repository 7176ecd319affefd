// SceneCache: scenes loaded once and shared, by reference count, between all footage showing
// the same file (through different cameras). Entries are kept in order of creation and matched
// by their exact name (case counts); at most 4096 are held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileSystem;
class Scene;
class SceneRenderer;

class SceneCache {
 public:
  SceneCache() = default;
  // Deletes the scenes still held: their footage is gone with the cache's owner.
  ~SceneCache();
  SceneCache(const SceneCache&) = delete;
  SceneCache& operator=(const SceneCache&) = delete;

  // The scene of that name, loaded (and pre-decoded) on first request; none when the file is
  // missing, does not load or the cache is full, after the cache's message where there is one.
  Scene* Acquire(const char* name, SceneRenderer* renderer, FileSystem* files);
  // Drops one reference; the last one destroys the scene. False for a scene the cache does not
  // hold.
  bool Release(Scene* scene);
  // The scene file `name` (or a file it loaded) has changed: later requests load it anew, while
  // the scene already handed out stays valid until its last release.
  void Forget(const char* name);
  // Entries held.
  int32_t Size() const { return int32_t(entries_.size()); }

 private:
  struct Entry {
    Scene* scene;
    int32_t references;
    std::string name;
    bool forgotten;  // no longer handed out: its file has changed
  };
  std::vector<Entry> entries_;
};
