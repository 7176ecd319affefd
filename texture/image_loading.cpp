/*
 * Opens an image by path, picks its decoder from a table by extension and brings the result to one
 * common layout. DecodeImage only finds the file system and side limit through the texture's
 * owner; DecodeImageFile does the work. The decoders deliver different byte and row orders, so
 * each table entry carries flags for the corrections to make after a successful decode. The caller
 * owns the returned buffer, while the file is closed here.
 */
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
std::unique_ptr<uint8_t[]> DecodeWaveletFile(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide) {
  const int32_t size = file->Size();
  if (size <= 0) return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(size) + 2]);
  if (!bytes) return nullptr;
  // The decoder is given the count actually read, so after a short read it is not told of bytes
  // that were never filled.
  const int32_t got = file->Read(bytes.get(), size);
  return got > 0 ? DecodeWaveletImage(bytes.get(), got, width, height, maxSide) : nullptr;
}

// The image kinds, by the last three characters of a file name: the one table both the
// decoding below and HasImageDecoder (the footage factory's test for images) read.
struct ImageKind {
  const char* extension;
  const char* label;  // printed before decoding; the wavelet decoder prints none
  std::unique_ptr<uint8_t[]> (*decode)(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide);
  bool swapRedBlue;
  bool flipRows;  // TGA rows are already bottom first
  bool hasAlpha;
};

// Extensions are in upper case because ExtensionOf upper-cases the name and FindImageKind compares
// exactly.
constexpr ImageKind kImageKinds[] = {
    {"JPG", "(JPEG)...", DecodeJpeg, true, true, false},
    {"VW2", "", DecodeWaveletFile, false, true, false},
    {"PNG", "(PNG)...", DecodePng, true, true, true},
    {"TGA", "(TGA)...", DecodeTga, true, false, true},
};

// The decoder's name from the last four characters of a file name: ".JPG" -> "JPG".
bool ExtensionOf(const char* name, char ext[5]) {
  const size_t length = std::strlen(name);
  if (length < 4) return false;
  // toupper is undefined for negative values other than EOF, hence the cast for name bytes above
  // 127.
  for (int i = 0; i < 4; ++i) ext[i] = char(std::toupper(static_cast<unsigned char>(name[length - 4 + i])));
  ext[4] = 0;
  return true;
}

const ImageKind* FindImageKind(const char* kind) {
  for (const ImageKind& entry : kImageKinds)
    if (std::strcmp(kind, entry.extension) == 0) return &entry;
  return nullptr;
}

}  // namespace

bool HasImageDecoder(const char* name) {
  char ext[5];
  return ExtensionOf(name, ext) && FindImageKind(ext + 1);
}

std::unique_ptr<uint8_t[]> DecodeImage(Texture* texture, const char* path, int32_t* width, int32_t* height, bool* hasAlpha) {
  FileSystem* files = texture && texture->owner ? texture->owner->fileSystem : nullptr;
  // A non-null files implies that texture and its owner exist, so the owner can be read without
  // another test.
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
  if (const ImageKind* image = FindImageKind(kind)) {
    std::printf("%s", image->label);
    texels = image->decode(file, &w, &h, maxSide);
    if (texels) {
      // Both corrections work in place and are independent, so their order does not matter. They
      // are skipped for a null result, whose size may mean nothing.
      if (image->swapRedBlue) SwapRedBlue(texels.get(), w * h);
      if (image->flipRows) FlipRows(texels.get(), w, h);
      *hasAlpha = image->hasAlpha;
    }
  } else if (std::strcmp(kind, "LWF") == 0) {
    // texels stays null here, so the log line ends with the failure text and the caller gets null
    // instead of a program exit.
    std::printf("(LWF)...no supported yet.");
  } else {
    // The profiler section is closed before the fatal call, since the matching End below belongs
    // to the other branches.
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
