// An RGBA picture of the showcase's generated media, and the three files it is written as.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

// Texels in rows top first, four bytes R, G, B, A each.
class Picture {
 public:
  Picture(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void Set(int x, int y, Colour c);
  Colour Get(int x, int y) const;
  // Mixes c over the texel by c.a, keeping the texel's own alpha at least c.a.
  void Blend(int x, int y, Colour c);

  // Each writer prints "Error: ..." and returns false when the file cannot be written.
  bool WritePng(const std::string& path, bool alpha) const;
  bool WriteTga(const std::string& path) const;  // 24-bit, uncompressed, rows bottom first
  bool WriteJpeg(const std::string& path, bool grey, int quality) const;

 private:
  int width_, height_;
  std::vector<uint8_t> texels_;
};
