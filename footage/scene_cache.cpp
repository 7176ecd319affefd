/*
 * Shares loaded scenes through a list of counted entries. A request reuses a matching entry or
 * loads the file and appends one with count 1; releases lower it, and zero deletes scene and
 * entry. A forgotten entry keeps its count but matches no further request.
 */
#include "footage/scene_cache.h"

#include <cstdio>

#include "scene/scene.h"
#include "vfs/file_system.h"

namespace {

constexpr size_t kMaxEntries = 4096;

}  // namespace

SceneCache::~SceneCache() {
  for (Entry& entry : entries_) delete entry.scene;
}

Scene* SceneCache::Acquire(const char* name, SceneRenderer* renderer, FileSystem* files) {
  for (Entry& entry : entries_) {
    if (entry.forgotten || entry.name != name) continue;
    entry.references += 1;
    printf("Found in cache: %s (ref nr. %i)\n", name, entry.references);
    return entry.scene;
  }
  // Forgotten entries still held count towards the limit; checking before the open leaves no file
  // to close.
  if (entries_.size() >= kMaxEntries) return nullptr;
  VirtualFile* file = files ? files->Open(name) : nullptr;
  if (!file) {
    printf("Failed to open file: %s\n", name);
    return nullptr;
  }
  Scene* scene = new Scene(renderer);
  if (!scene->Load(file)) {
    printf("Failed to load scene: %s\n", name);
    delete scene;
    files->Close(file);
    return nullptr;
  }
  scene->Predecode();
  entries_.push_back(Entry{scene, 1, name, false});
  files->Close(file);
  return scene;
}

bool SceneCache::Release(Scene* scene) {
  // Found by pointer, since a name may belong to both a forgotten entry and its replacement.
  auto entry = entries_.begin();
  while (entry != entries_.end() && entry->scene != scene) ++entry;
  if (entry == entries_.end()) return false;
  entry->references -= 1;
  if (entry->references > 0) {
    printf("Scene still referenced (%i times). Keeping it.\n", entry->references);
    return true;
  }
  printf("Scene reached zero references. Freeing it.\n");
  delete entry->scene;
  entries_.erase(entry);
  return true;
}

void SceneCache::Forget(const char* name) {
  for (Entry& entry : entries_)
    if (entry.name == name) entry.forgotten = true;
}
