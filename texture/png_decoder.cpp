// Greyscale images are expanded to colour as well (png_set_gray_to_rgb): authored data holds
// greyscale PNGs, and refusing them would stop the program at load.
//
// libpng reports errors by long jump; the locals that change after setjmp are volatile, and
// nothing with a destructor lives across it.
#include "texture/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include "texture/image_limits.h"
#include "texture/image_rows.h"
#include "vfs/virtual_file.h"

namespace {

// No chunk the decoder keeps (palette, transparency) comes near this. libpng only warns about
// a longer ancillary chunk and then allocates it anyway, which is why every ancillary chunk
// but tRNS is skipped unread as well.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;
constexpr png_byte kKeptAncillaryChunks[] = "tRNS";
constexpr png_uint_32 kMaxCachedChunks = 64;
// Deflate turns one compressed byte into at most about 1032.
constexpr int64_t kMaxInflateRatio = 1032;

void ReadFromFile(png_structp png, png_bytep destination, png_size_t count) {
  VirtualFile* file = static_cast<VirtualFile*>(png_get_io_ptr(png));
  if (count > 0x7FFFFFFF || file->Read(destination, int32_t(count)) != int32_t(count)) {
    png_error(png, "Read Error");
  }
}

// Library messages go to standard error so that they never split the texture line of the log.
void OnError(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "Error: PNG: %s\n", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp message) {
  std::fprintf(stderr, "Warning: PNG: %s\n", message);
}

}  // namespace

std::unique_ptr<uint8_t[]> DecodePng(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide) {
  *width = 0;
  *height = 0;
  if (!file) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  uint8_t* volatile texels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    delete[] rows;
    delete[] texels;
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  png_set_read_fn(png, file, ReadFromFile);
  png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kKeptAncillaryChunks, 1);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  const int64_t bitsPerTexel = int64_t(png_get_channels(png, info)) * bitDepth;
  const int64_t producible = int64_t(file->Size()) * kMaxInflateRatio * 8 / bitsPerTexel;
  if (!ImageSizeAllowed("PNG", w, h, maxSide, file->Size(), producible)) png_longjmp(png, 1);

  png_set_strip_16(png);
  png_set_bgr(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTransparency) png_set_tRNS_to_alpha(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  // Every transformation above ends in four bytes per texel, so the rows go straight into the
  // result buffer.
  if (png_get_rowbytes(png, info) != png_size_t(w) * 4 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
    png_error(png, "unexpected row layout");
  }
  texels = AllocateImage(int32_t(w), int32_t(h), false).release();
  if (!texels) png_error(png, "image too large");
  rows = new (std::nothrow) png_bytep[h];
  if (!rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = texels + size_t(y) * w * 4;
  png_read_image(png, rows);

  delete[] rows;
  png_destroy_read_struct(&png, &info, nullptr);
  *width = int32_t(w);
  *height = int32_t(h);
  return std::unique_ptr<uint8_t[]>(texels);
}
