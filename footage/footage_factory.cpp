/*
 * Turns a file name into loaded footage: the last three characters become a number, which selects
 * the class unless an image decoder claims the name first. The new object then gets its texture
 * manager, is initialised and loaded, and passes to the caller as a unique_ptr.
 */
#include "footage/footage_factory.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "footage/audio_footage.h"
#include "footage/footage.h"
#include "footage/image_footage.h"
#include "footage/scene_footage.h"
#include "footage/video_footage.h"
#include "platform/os/fatal.h"
#include "texture/image_loading.h"

namespace {

// Being constexpr, it can form case labels: 'A', 'V', 'I' gives 0x415649.
constexpr uint32_t Code(char a, char b, char c) { return uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c); }

}  // namespace

uint32_t FootageExtensionCode(const char* name) {
  if (!name) return 0;
  size_t length = std::strlen(name);
  if (length < 5) return 0;
  const char* e = name + length - 3;
  // toupper is undefined for negative values other than EOF, so each character passes through
  // uint8_t first.
  return Code(char(std::toupper(uint8_t(e[0]))), char(std::toupper(uint8_t(e[1]))),
              char(std::toupper(uint8_t(e[2]))));
}

std::unique_ptr<Footage> CreateFootage(const FootageSources& sources, const char* name, int32_t id,
                                       int32_t camera) {
  uint32_t code = FootageExtensionCode(name);
  if (code == 0) return nullptr;
  Footage* footage = nullptr;
  // Images are whatever the image loader has a decoder for.
  if (HasImageDecoder(name)) {
    std::printf("    Image.\n");
    footage = new (std::nothrow) ImageFootage(sources.files);
  } else {
    switch (code) {
      case Code('A', 'V', 'I'):
        std::printf("    Video.\n");
        footage = new (std::nothrow) VideoFootage(sources.files);
        break;
      case Code('V', '3', 'D'):
      case Code('C', 'A', 'M'):
        std::printf("    V3D (cam %i).\n", camera);
        footage = new (std::nothrow) SceneFootage(sources.files, sources.scenes);
        break;
      case Code('.', 'X', 'M'):
      case Code('M', 'O', 'D'):
      case Code('M', 'P', '3'):
      case Code('O', 'G', 'G'):
        // Silent playback is a normal case, so this returns null instead of ending the program.
        if (!sources.sound) {
          std::printf("    Audio. (ignoring)\n");
          return nullptr;
        }
        std::printf("    Audio.\n");
        footage = new (std::nothrow) AudioFootage(sources.files);
        break;
      default:
        FatalExit("Warning: Unrecognized extension for footage: %s. (0x%x)", name, code);
    }
  }
  if (!footage) return nullptr;
  // This has to precede Init and Load: ImageFootage::Load, for one, fails without a texture
  // manager.
  footage->textureManager = sources.textures;
  if (!footage->Init()) {
    FatalExit("Warning: Failed to init.");
  }
  if (!footage->Load(name, camera)) {
    FatalExit("Warning: Failed to load.");
  }
  footage->id = id;
  return std::unique_ptr<Footage>(footage);
}
