/*
 * Loads a PNG or JPEG as tightly packed 8-bit RGBA, choosing the decoder by the leading bytes and
 * not by the file name. ReadPicture opens the file and looks at its signature; a PNG is then
 * reopened by path, while a JPEG is decoded from the same handle. Failures are printed where they
 * occur and come back as false, possibly with the picture partly filled in.
 */
#include "tools/vw2enc/picture_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

bool ReadPng(const std::string& path, Picture* picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    printf("Error: %s: %s\n", path.c_str(), image.message);
    return false;
  }
  // Must be read before the next line, which overwrites the file's own format with the one
  // requested for output.
  picture->hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  picture->width = int32_t(image.width);
  picture->height = int32_t(image.height);
  // PNG_IMAGE_SIZE depends on image.format, so the RGBA request has to be in place by now.
  picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
    printf("Error: %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

struct JpegError {
  // Has to stay the first member: libjpeg hands back a pointer to the manager, and JpegFail casts
  // it to the whole struct.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in ReadJpeg.
void JpegFail(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  printf("Error: JPEG: %s\n", message);
  longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool ReadJpeg(FILE* file, Picture* picture) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Belongs between the two calls: jpeg_read_header sets a default colour space, and
  // jpeg_start_decompress fixes the output format.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  picture->width = int32_t(info.output_width);
  picture->height = int32_t(info.output_height);
  picture->hasAlpha = false;
  // Filling with 255 makes the picture opaque, as the loop below writes only three of every four
  // bytes.
  picture->rgba.assign(size_t(info.output_width) * info.output_height * 4, 255);
  // The scanline comes from the library's pool: a long jump out of a read must not skip a
  // destructor.
  JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * 3, 1);
  while (info.output_scanline < info.output_height) {
    // Computed before the read, because jpeg_read_scanlines advances output_scanline. In the copy,
    // pixel 2 goes from line bytes 6-8 to out bytes 8-10, and byte 11 keeps its 255.
    uint8_t* out = picture->rgba.data() + size_t(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, line, 1);
    for (uint32_t x = 0; x < info.output_width; ++x) memcpy(out + 4 * x, line[0] + 3 * x, 3);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool ReadPicture(const std::string& path, Picture* picture) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    printf("Error: cannot open %s\n", path.c_str());
    return false;
  }
  uint8_t magic[8] = {};
  const size_t got = fread(magic, 1, sizeof magic, file);
  bool ok = false;
  // The full count is checked first, so a file shorter than the signature is not compared as a
  // PNG.
  if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) {
    fclose(file);
    return ReadPng(path, picture);
  }
  if (got >= 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
    // The signature check consumed up to 8 bytes, and the decoder needs the stream from its start.
    rewind(file);
    ok = ReadJpeg(file, picture);
  } else {
    printf("Error: %s is neither PNG nor JPEG\n", path.c_str());
  }
  fclose(file);
  return ok;
}
