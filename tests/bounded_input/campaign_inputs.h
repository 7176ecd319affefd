// Small files whose headers claim huge pictures, rebuilt after the ones a reliability campaign
// found: each made the player take far more memory or time than its size could justify.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/texture/image_fixtures.h"

namespace campaign {

inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Bytes that look like coded data: a fixed pseudo-random sequence.
inline std::vector<uint8_t> Noise(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return bytes;
}

// A VW2 file of three planes, each with `codedBytes` coded bytes and a budget that covers them.
inline std::vector<uint8_t> Wavelet(int32_t width, int32_t height, int32_t codedBytes) {
  std::vector<uint8_t> f;
  PutLe(f, uint32_t(width), 2);
  PutLe(f, uint32_t(height), 2);
  f.insert(f.end(), {3, 3, 1, 0});
  for (uint32_t c = 0; c < 3; ++c) {
    const float scale = 255.0f;
    uint32_t scaleBits;
    std::memcpy(&scaleBits, &scale, 4);
    PutLe(f, scaleBits, 4);
    PutLe(f, uint32_t(codedBytes) * 8, 4);
    PutLe(f, uint32_t(codedBytes), 4);
    const std::vector<uint8_t> coded = Noise(size_t(codedBytes), c + 1);
    f.insert(f.end(), coded.begin(), coded.end());
  }
  return f;
}

// The 12 KB VW2 that claimed 32767 x 32767.
inline std::vector<uint8_t> HugeWavelet() { return Wavelet(32767, 32767, 4084); }

// A run-length TGA of `bytes` bytes in all: 24-bit runs of 128 texels.
inline std::vector<uint8_t> RunLengthTga(int width, int height, size_t bytes) {
  std::vector<uint8_t> data;
  while (data.size() + 18 < bytes) data.insert(data.end(), {0xFF, 10, 20, 30});
  data.resize(bytes - 18);
  return TgaFile(10, width, height, 24, 0, data);
}

// An uncompressed TGA of 469 bytes, its rows mirrored and flipped: every texel touched thrice.
inline std::vector<uint8_t> SlowTga(int width, int height) {
  return TgaFile(2, width, height, 24, 0x30, Noise(469 - 18 - 255, 7), 255);
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type, uint32_t length, const std::vector<uint8_t>& data) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(length >> (8 * i)));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uint32_t crc = uint32_t(crc32(0, out.data() + start, uInt(out.size() - start)));
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(crc >> (8 * i)));
}

// The 78-byte PNG whose sPLT chunk claims 0x42000000 bytes (the file ends inside it).
inline std::vector<uint8_t> HugeChunkPng() {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(f, "IHDR", 13, {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
  for (int i = 3; i >= 0; --i) f.push_back(uint8_t(0x42000000u >> (8 * i)));
  f.insert(f.end(), {'s', 'P', 'L', 'T'});
  const std::vector<uint8_t> start = Noise(78 - f.size(), 11);
  f.insert(f.end(), start.begin(), start.end());
  return f;
}

// A real 8 x 8 JPEG whose frame header is made to claim width x height.
inline std::vector<uint8_t> ClaimingJpeg(const std::string& scratch, int width, int height) {
  WriteJpeg(scratch, 8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 128));
  std::ifstream in(scratch, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 2; i + 9 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xC0) {
      f[i + 5] = uint8_t(height >> 8);
      f[i + 6] = uint8_t(height);
      f[i + 7] = uint8_t(width >> 8);
      f[i + 8] = uint8_t(width);
      break;
    }
  }
  return f;
}

}  // namespace campaign
