#include "texture/image_loading.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/fatal.h"
#include "platform/os/profiler.h"
#include "texture/image_rows.h"
#include "texture/jpeg_decoder.h"
#include "texture/png_decoder.h"
#include "texture/texture_manager.h"
#include "texture/tga_decoder.h"
#include "texture/wavelet_image.h"
#include "vfs/file_system.h"
#include "vfs/virtual_file.h"

namespace {

// The wavelet decoder works on the whole file in memory.
std::unique_ptr<uint8_t[]> DecodeWaveletFile(VirtualFile* file, int32_t maxSide, int32_t* width, int32_t* height) {
  const int32_t size = file->Size();
  if (size <= 0) return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(size) + 2]);
  if (!bytes) return nullptr;
  const int32_t got = file->Read(bytes.get(), size);
  return got > 0 ? DecodeWaveletImage(bytes.get(), got, width, height, maxSide) : nullptr;
}

// The decoder's name from the last four characters of a file name: ".JPG" -> "JPG".
bool ExtensionOf(const char* name, char ext[5]) {
  const size_t length = std::strlen(name);
  if (length < 4) return false;
  for (int i = 0; i < 4; ++i) ext[i] = char(std::toupper(static_cast<unsigned char>(name[length - 4 + i])));
  ext[4] = 0;
  return true;
}

}  // namespace

bool HasImageDecoder(const char* name) {
  char ext[5];
  if (!ExtensionOf(name, ext)) return false;
  for (const char* kind : {"JPG", "PNG", "TGA", "VW2"})
    if (std::strcmp(ext + 1, kind) == 0) return true;
  return false;
}

std::unique_ptr<uint8_t[]> DecodeImage(Texture* texture, const char* path, int32_t* width, int32_t* height, bool* hasAlpha) {
  FileSystem* files = texture && texture->owner ? texture->owner->fileSystem : nullptr;
  const int32_t maxSide = files ? texture->owner->maxImageSide : kDefaultMaxImageSide;
  return DecodeImageFile(files, path, width, height, hasAlpha, maxSide);
}

std::unique_ptr<uint8_t[]> DecodeImageFile(FileSystem* files, const char* path, int32_t* width, int32_t* height,
                                           bool* hasAlpha, int32_t maxSide) {
  *width = 0;
  *height = 0;
  *hasAlpha = false;
  if (!files) return nullptr;
  std::printf("  Texture: %s", path);
  VirtualFile* file = files->Open(path);
  if (!file) {
    std::printf("  failed, unable to open.\n");
    return nullptr;
  }
  char ext[5];
  if (!ExtensionOf(file->ResolvedName(), ext)) {
    files->Close(file);
    return nullptr;
  }
  const char* kind = ext + 1;

  std::unique_ptr<uint8_t[]> texels;
  int32_t w = 0;
  int32_t h = 0;
  Profiler::Begin("95image loading");
  if (std::strcmp(kind, "JPG") == 0) {
    std::printf("(JPEG)...");
    texels = DecodeJpeg(file, &w, &h, maxSide);
    if (texels) {
      SwapRedBlue(texels.get(), w * h);
      FlipRows(texels.get(), w, h);
    }
  } else if (std::strcmp(kind, "VW2") == 0) {
    texels = DecodeWaveletFile(file, maxSide, &w, &h);
    if (texels) FlipRows(texels.get(), w, h);
  } else if (std::strcmp(kind, "LWF") == 0) {
    std::printf("(LWF)...no supported yet.");
  } else if (std::strcmp(kind, "PNG") == 0) {
    std::printf("(PNG)...");
    texels = DecodePng(file, &w, &h, maxSide);
    if (texels) {
      SwapRedBlue(texels.get(), w * h);
      FlipRows(texels.get(), w, h);
      *hasAlpha = true;
    }
  } else if (std::strcmp(kind, "TGA") == 0) {
    std::printf("(TGA)...");
    texels = DecodeTga(file, &w, &h, maxSide);
    if (texels) {
      SwapRedBlue(texels.get(), w * h);
      *hasAlpha = true;
    }
  } else {
    Profiler::End("95image loading");
    FatalExit("(BAD EXT %s)", ext);
  }
  Profiler::End("95image loading");
  std::printf(texels ? "ok. \n" : "failed: error decoding! \n");
  files->Close(file);
  *width = w;
  *height = h;
  return texels;
}
