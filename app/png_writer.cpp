/*
 * Encodes one bottom-up RGB frame into a PNG file through libpng, printing an error line and
 * returning false if any stage fails.
 */
#include "app/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

bool WritePngBottomUp(const char* path, int32_t width, int32_t height, const uint8_t* rgb) {
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::printf("Error: cannot write %s.\n", path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    std::printf("Error: out of memory writing %s.\n", path);
    return false;
  }
  // libpng reports errors by jumping back here, so this must be set before the first call that
  // writes. The handles it releases are assigned earlier and not changed afterwards.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::printf("Error: cannot write %s.\n", path);
    return false;
  }
  png_init_io(png, file);
  // Frames are written once and read by encoders; speed matters more than size here.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  size_t stride = size_t(width) * 3;
  // PNG stores the top row first, so the last row in memory is written first.
  for (int32_t y = height - 1; y >= 0; --y)
    png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at close, so a full disk can first show up here.
  if (std::fclose(file) != 0) {
    std::printf("Error: cannot write %s.\n", path);
    return false;
  }
  return true;
}
