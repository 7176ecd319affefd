// VW2: the player's own wavelet-compressed image format.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/image_limits.h"

// The planes are a x a whatever the picture's shape, and their memory and inverse transform
// grow with a x a however few bits are coded: a flat picture or a strip padded to a large square
// codes in a few bytes. So a file must hold at least one byte per 256 coefficients of a plane
// (real pictures take ten times that and more) unless its planes are small (kSmallImageTexels);
// the decoder refuses any other before allocating, and the encoder pads its output to it.
constexpr int64_t kWaveletCoefficientsPerFileByte = 256;
constexpr int64_t WaveletFileBytesNeeded(int32_t a) {
  const int64_t coefficients = int64_t(a) * a;
  return coefficients <= kSmallImageTexels ? 0 : coefficients / kWaveletCoefficientsPerFileByte;
}

// Decodes a whole VW2 file held in memory. Returns a buffer of width x height texels of R, G, B, A with rows top first, or null for a file it refuses,
// among them pictures with a side above maxSide and files shorter than WaveletFileBytesNeeded
// for their planes (both refused before any plane is allocated).
std::unique_ptr<uint8_t[]> DecodeWaveletImage(const uint8_t* bytes, int32_t byteCount, int32_t* width,
                                              int32_t* height, int32_t maxSide = kDefaultMaxImageSide);
