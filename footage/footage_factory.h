// Creation of footage from a preload entry, by the last three characters of its file name.
// Unrecognised extensions and footage that fails to initialise or load end the program.
#pragma once

#include <cstdint>
#include <memory>

class FileSystem;
class Footage;
class SceneHost;
class TextureManager;

// What footage is made with: the files it is read from, the texture manager it draws through,
// whether music plays, and the host scenes share (none: scene footage fails).
struct FootageSources {
  FileSystem* files = nullptr;
  TextureManager* textures = nullptr;
  bool sound = true;
  SceneHost* scenes = nullptr;
};

// Creates, initialises and loads the footage for name under id, for the caller's footage table.
// Names of four characters or fewer create nothing, and neither does audio without sound.
std::unique_ptr<Footage> CreateFootage(const FootageSources& sources, const char* name, int32_t id,
                                       int32_t camera);

// The extension code of a name: its last three characters in upper case, E1 * 65536 + E2 * 256
// + E3 (for ".xm" the dot is part of the code). 0 for names of four characters or fewer.
uint32_t FootageExtensionCode(const char* name);
