#include "footage/image_footage.h"

#include <cstring>
#include <strings.h>

#include "texture/texture_manager.h"
#include "vfs/file_system.h"

bool ImageFootage::Load(const char* name, int32_t /*camera*/) {
  if (!fileSystem_ || !textureManager) return false;
  // Open only to learn which file serves the name after search paths and remapping: a request
  // for x.tga served by x.png must be loaded as a PNG.
  VirtualFile* file = fileSystem_->Open(name);
  if (!file) return false;
  char resolved[FileSystem::kMaxPath];
  std::strncpy(resolved, file->ResolvedName(), sizeof resolved - 1);
  resolved[sizeof resolved - 1] = 0;
  fileSystem_->Close(file);
  size_t length = std::strlen(resolved);
  if (length < 5) return false;
  const char* extension = resolved + length - 3;

  // Footage images may have any size: they become rectangle textures. A layer shows its picture
  // once, never tiled, and its effects sample past the edges (blur and glow offsets, twirl's
  // turned coordinates): GL's default wrap would filter a line of the opposite edge into every
  // border of a power-of-two picture. Rectangle textures clamp anyway.
  const bool allowNonPowerOfTwo = textureManager->allowNonPowerOfTwo;
  textureManager->allowNonPowerOfTwo = true;
  textureManager->clampToEdge = true;
  if (strcasecmp(extension, "PNG") == 0) {
    textureManager->clearTransparentColor = true;
    texture_ = textureManager->LoadColorAlphaMap(name, name);
    textureManager->clearTransparentColor = false;
  } else if (strcasecmp(extension, "TGA") == 0) {
    texture_ = textureManager->LoadColorAlphaMap(name, name);
  } else {
    texture_ = textureManager->LoadColorMap(name);
  }
  textureManager->clampToEdge = false;
  textureManager->allowNonPowerOfTwo = allowNonPowerOfTwo;
  return texture_ != nullptr;
}
