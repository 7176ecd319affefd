// The scene cache: scenes loaded once and shared, by reference count, between all footage
// showing the same file (through different cameras). Entries are kept in order of creation and
// matched by their exact name (case counts); at most 4096 are held.
#pragma once

#include <cstdint>

class FileSystem;
class Scene;
class SceneRenderer;

// The scene of that name, loaded (and pre-decoded) on first request; none when the file is
// missing, does not load or the cache is full, after the cache's message where there is one.
Scene* AcquireScene(const char* name, SceneRenderer* renderer, FileSystem* files);
// Drops one reference; the last one destroys the scene. False for a scene the cache does not
// hold.
bool ReleaseScene(Scene* scene);
// The scene file `name` (or a file it loaded) has changed: later requests load it anew, while
// the scene already handed out stays valid until its last release.
void ForgetScene(const char* name);
// Entries held (tests).
int32_t SceneCacheSize();
