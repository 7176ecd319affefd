// Small image files made in the test, so decoder cases do not depend on the corpus: TGA bytes
// by hand, PNG and JPEG through the libraries' encoders.
#pragma once

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// 18-byte TGA header followed by `data`.
inline std::vector<uint8_t> TgaFile(uint8_t type, int w, int h, uint8_t depth, uint8_t descriptor,
                                    const std::vector<uint8_t>& data, uint8_t idLength = 0) {
  std::vector<uint8_t> f = {idLength, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), depth, descriptor};
  f.insert(f.end(), idLength, 'x');
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// channels: 1 grey, 3 RGB, 4 RGBA; or a palette image when `palette` is given (one index byte
// per texel in `texels`, palette of R, G, B, optional tRNS alphas).
inline void WritePng(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& texels,
                     const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& trns = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  int colorType = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  if (!palette.empty()) {
    colorType = PNG_COLOR_TYPE_PALETTE;
    channels = 1;
  }
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  for (size_t i = 0; i + 2 < palette.size(); i += 3) entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
  if (!entries.empty()) png_set_PLTE(png, info, entries.data(), int(entries.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, texels.data() + size_t(y) * w * channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// channels: 1 grey or 3 RGB; quality 100 keeps flat colours exact enough to compare.
inline void WriteJpeg(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& texels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(texels.data() + size_t(cinfo.next_scanline) * w * channels);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// A fresh directory under the system's temporary folder, removed with the fixture.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("vae_texture_" + std::to_string(getpid()) + "_" + std::to_string(Counter()++));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  std::string FilePath(const std::string& name) const { return (path / name).string(); }
  static int& Counter() {
    static int n = 0;
    return n;
  }
};
