// How large a picture a decoder may allocate, decided from its header before any memory is spent.
//
// A header's width and height are only claims: Linux overcommits, so an allocation of a size
// taken from a file succeeds and the process dies later, touching the pages. Every decoder
// therefore asks here first, with two limits:
// - the largest side a texture may have (GL_MAX_TEXTURE_SIZE of the context the pictures go to,
//   passed in by whoever knows it: the decoders never touch GL);
// - the most texels the file's own bytes can produce in its format, so that a small file cannot
//   claim a large picture. Pictures of up to kSmallImageTexels are allowed whatever the file
//   size, so that a short file still decodes what it holds.
#pragma once

#include <cstdint>

// What every GL 4.5 implementation holds as a texture side; the default where no context is known.
constexpr int32_t kDefaultMaxImageSide = 16384;
// 64 K texels, 256 KB of decoded picture.
constexpr int64_t kSmallImageTexels = int64_t(1) << 16;

// True when a width x height picture may be allocated. Otherwise prints one "Error: <format>: ..."
// line to standard error (never splitting the texture line of the log) and returns false.
// `producibleTexels` is the most texels a file of `fileBytes` bytes can yield in its format.
bool ImageSizeAllowed(const char* format, int64_t width, int64_t height, int32_t maxSide,
                      int64_t fileBytes, int64_t producibleTexels);
