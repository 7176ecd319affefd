/*
 * Keeps loaded scenes in an array whose first gCount slots are live. AcquireScene looks a scene up
 * by name and otherwise loads it and appends an entry with one reference. ReleaseScene looks it up
 * by pointer instead, so a forgotten entry can still be given back. The array and its count are
 * globals without a lock, so calls must not overlap.
 */
#include "footage/scene_cache.h"

#include <cstdio>
#include <cstring>

#include "scene/scene.h"
#include "vfs/file_system.h"

namespace {

constexpr int32_t kMaxEntries = 4096;

struct CacheEntry {
  Scene* scene;
  int32_t references;
  char* name;
  bool forgotten;  // no longer handed out: its file has changed
};

CacheEntry gEntries[kMaxEntries];
int32_t gCount = 0;

char* CopyName(const char* name) {
  size_t length = std::strlen(name);
  char* copy = new char[length + 1];
  std::memcpy(copy, name, length + 1);
  return copy;
}

}  // namespace

Scene* AcquireScene(const char* name, SceneRenderer* renderer, FileSystem* files) {
  for (int32_t i = 0; i < gCount; ++i) {
    // One name can have several entries: forgotten ones awaiting their last release and one fresh
    // scene.
    if (gEntries[i].forgotten || std::strcmp(gEntries[i].name, name) != 0) continue;
    gEntries[i].references += 1;
    printf("Found in cache: %s (ref nr. %i)\n", name, gEntries[i].references);
    return gEntries[i].scene;
  }
  if (gCount >= kMaxEntries) return nullptr;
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
  // The name is copied because the caller's may be a local buffer, as in SceneFootage::Load.
  gEntries[gCount++] = CacheEntry{scene, 1, CopyName(name), false};
  files->Close(file);
  return scene;
}

bool ReleaseScene(Scene* scene) {
  int32_t i = 0;
  while (i < gCount && gEntries[i].scene != scene) ++i;
  if (i == gCount) return false;
  CacheEntry& entry = gEntries[i];
  entry.references -= 1;
  if (entry.references > 0) {
    printf("Scene still referenced (%i times). Keeping it.\n", entry.references);
    return true;
  }
  printf("Scene reached zero references. Freeing it.\n");
  delete entry.scene;
  delete[] entry.name;
  // Closes the gap: freeing slot 1 of 4 moves slots 2 and 3 down. From here `entry` no longer
  // means the freed scene.
  for (int32_t j = i + 1; j < gCount; ++j) gEntries[j - 1] = gEntries[j];
  gCount -= 1;
  return true;
}

void ForgetScene(const char* name) {
  for (int32_t i = 0; i < gCount; ++i) {
    if (std::strcmp(gEntries[i].name, name) == 0) gEntries[i].forgotten = true;
  }
}

int32_t SceneCacheSize() { return gCount; }
