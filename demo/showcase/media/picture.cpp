/*
 * Keeps a picture as RGBA bytes, top row first, and saves it as PNG, TGA or JPEG. Drawing goes
 * through float colours: Set rounds them to bytes, Get turns them back, and Blend combines the
 * two. The writers read the bytes directly and convert them to the channel order, row order and
 * channel count their format needs.
 */
#include "demo/showcase/media/picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

// Clamping comes first because converting a float outside the byte's range is undefined. The added
// 0.5 rounds to nearest: 0.5 becomes 128.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

FILE* OpenForWriting(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::fprintf(stderr, "Error: cannot write %s\n", path.c_str());
  return file;
}

}  // namespace

// A new picture is transparent black.
Picture::Picture(int width, int height) : width_(width), height_(height), texels_(size_t(width) * height * 4, 0) {}

void Picture::Set(int x, int y, Colour c) {
  // Texels outside are dropped, so shapes may run over the edge.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* t = &texels_[(size_t(y) * width_ + x) * 4];
  t[0] = Byte(c.r);
  t[1] = Byte(c.g);
  t[2] = Byte(c.b);
  t[3] = Byte(c.a);
}

Colour Picture::Get(int x, int y) const {
  // Reads outside return the nearest edge texel, so filters need no border case. The picture must
  // be at least 1 x 1.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* t = &texels_[(size_t(y) * width_ + x) * 4];
  return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
}

void Picture::Blend(int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Colour d = Get(x, y);
  // Red 0.2 under red 1 at alpha 0.5 becomes 0.6. Alpha takes the larger value instead of building
  // up, so an opaque texel stays opaque.
  Set(x, y, {d.r + (c.r - d.r) * c.a, d.g + (c.g - d.g) * c.a, d.b + (c.b - d.b) * c.a, std::max(d.a, c.a)});
}

bool Picture::WritePng(const std::string& path, bool alpha) const {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width_);
  image.height = uint32_t(height_);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgb;
  const void* data = texels_.data();
  if (!alpha) {
    image.format = PNG_FORMAT_RGB;
    rgb.reserve(size_t(width_) * height_ * 3);
    // Copies three bytes of each texel and stops before its alpha. The row stride of 0 below tells
    // libpng that rows are packed without gaps.
    for (size_t i = 0; i < texels_.size(); i += 4) rgb.insert(rgb.end(), &texels_[i], &texels_[i + 3]);
    data = rgb.data();
  }
  if (!png_image_write_to_file(&image, path.c_str(), 0, data, 0, nullptr)) {
    std::fprintf(stderr, "Error: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

bool Picture::WriteTga(const std::string& path) const {
  FILE* file = OpenForWriting(path);
  if (!file) return false;
  // Type 2 is uncompressed true colour. Sizes are stored low byte first, so a width of 300 is 44,
  // 1. The last byte stays 0, which places the origin at the bottom left, hence the rows are
  // written from the bottom up.
  uint8_t header[18] = {0, 0, 2};
  header[12] = uint8_t(width_);
  header[13] = uint8_t(width_ >> 8);
  header[14] = uint8_t(height_);
  header[15] = uint8_t(height_ >> 8);
  header[16] = 24;
  std::fwrite(header, 1, sizeof header, file);
  std::vector<uint8_t> row(size_t(width_) * 3);
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const uint8_t* t = &texels_[(size_t(y) * width_ + x) * 4];
      // TGA stores blue, green, red.
      row[size_t(x) * 3 + 0] = t[2];
      row[size_t(x) * 3 + 1] = t[1];
      row[size_t(x) * 3 + 2] = t[0];
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  return std::fclose(file) == 0;
}

bool Picture::WriteJpeg(const std::string& path, bool grey, int quality) const {
  FILE* file = OpenForWriting(path);
  if (!file) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // libjpeg's standard handler ends the program on a fatal error, so false comes from a failed
  // open or close.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(width_);
  info.image_height = JDIMENSION(height_);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space set above, and they reset the quality, so the
  // three steps must keep this order.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(width_) * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const uint8_t* t = &texels_[(size_t(y) * width_ + x) * 4];
      if (grey) {
        // The weights add up to 1000, so white stays 255, and pure red becomes 76. Grey rows use
        // just the first third of the buffer.
        row[size_t(x)] = uint8_t((t[0] * 299 + t[1] * 587 + t[2] * 114) / 1000);
      } else {
        std::copy(t, t + 3, &row[size_t(x) * 3]);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing writes the last compressed data to the file, so it has to precede fclose.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}
