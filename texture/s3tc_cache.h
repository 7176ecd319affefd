// Compressed textures kept between runs, so a second start uploads finished blocks.
//
// An entry is named by a 128-bit hash of what was compressed (texel layout, every image's size
// and texels, and the encoder's version), so a changed map simply misses, and one picture used
// by several demos is compressed once. The precalculation run fills the cache; every run with
// compression reads it. A damaged or truncated entry is a miss.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "texture/s3tc_compression.h"

class S3tcCache {
 public:
  // "vae-player/s3tc" under $XDG_CACHE_HOME, else under ~/.cache; empty when neither is an
  // absolute path.
  static std::string DefaultFolder();

  // `fill`: entries missing from the folder are written (the folder is made when needed).
  S3tcCache(std::string folder, bool fill) : folder_(std::move(folder)), fill_(fill) {}

  std::string KeyOf(const std::vector<S3tcImage>& images, int32_t bytesPerTexel) const;
  // Reads the entry into blocks[i] sized for images[i]; false when there is none that fits.
  bool Load(const std::string& key, const std::vector<S3tcImage>& images, int32_t bytesPerTexel,
            std::vector<std::vector<uint8_t>>* blocks) const;
  // Writes an entry when filling; a failure costs only the entry and says so once.
  void Store(const std::string& key, const std::vector<std::vector<uint8_t>>& blocks);

 private:
  std::string folder_;
  bool fill_;
  bool warned_ = false;
};
