// Reading the tool's input pictures: PNG through libpng, JPEG through libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;       // the file carries alpha (PNG with an alpha channel or tRNS)
  std::vector<uint8_t> rgba;   // R, G, B, A, rows top first; A = 255 without alpha
};

// Chooses the reader by the file's first bytes, not its name. False with an "Error: ..." line.
bool ReadPicture(const std::string& path, Picture* picture);
