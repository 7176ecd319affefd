/*
 * Keeps compressed blocks on disk, one file per key: the magic bytes, then each image's blocks in
 * order. No sizes are stored, so Load works them out from the caller's images, which must be the
 * ones KeyOf hashed. Store replaces a whole entry at a time. An empty folder name turns both
 * reading and writing off.
 */
#include "texture/s3tc_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

constexpr char kMagic[8] = {'V', 'A', 'E', 'S', '3', 'T', 'C', 1};
// Part of every key: blocks made by another encoder or another edge rule are other blocks.
constexpr char kEncoder[] = "stb_dxt 1.12 normal, edges repeated";

// Makes every prefix of the path, parents first: "/a/b" gives "/a", then "/a/b". Searching from 1
// keeps the leading slash from yielding an empty name.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    struct stat st;
    // A folder that already exists counts as made, but a plain file of that name does not.
    if (mkdir(part.c_str(), 0700) != 0 && !(errno == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string S3tcCache::DefaultFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/vae-player/s3tc";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/vae-player/s3tc";
  return std::string();
}

std::string S3tcCache::KeyOf(const std::vector<S3tcImage>& images, int32_t bytesPerTexel) const {
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  XXH3_128bits_update(&state, kEncoder, sizeof kEncoder);
  const int32_t header[2] = {bytesPerTexel, int32_t(images.size())};
  XXH3_128bits_update(&state, header, sizeof header);
  for (const S3tcImage& image : images) {
    // Sizes are hashed ahead of the texels, so a 2x1 and a 1x2 image with the same bytes get
    // different keys.
    const int32_t size[2] = {image.width, image.height};
    XXH3_128bits_update(&state, size, sizeof size);
    XXH3_128bits_update(&state, image.texels, size_t(image.width) * image.height * bytesPerTexel);
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(&state);
  char name[33];
  std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return name;
}

bool S3tcCache::Load(const std::string& key, const std::vector<S3tcImage>& images, int32_t bytesPerTexel,
                     std::vector<std::vector<uint8_t>>* blocks) const {
  if (folder_.empty()) return false;
  FILE* file = std::fopen((folder_ + "/" + key).c_str(), "rb");
  if (!file) return false;
  size_t expected = sizeof kMagic;
  for (const S3tcImage& image : images) expected += S3tcBytes(image.width, image.height, bytesPerTexel);
  struct stat st;
  char magic[sizeof kMagic];
  // A single 5x5 RGB image needs 2 x 2 blocks of 8 bytes, so its file must be exactly 8 + 32 = 40
  // bytes. A cut file fails here, before blocks is touched.
  bool ok = fstat(fileno(file), &st) == 0 && size_t(st.st_size) == expected &&
            std::fread(magic, 1, sizeof magic, file) == sizeof magic && std::equal(magic, magic + sizeof magic, kMagic);
  if (ok) {
    blocks->resize(images.size());
    for (size_t i = 0; ok && i < images.size(); ++i) {
      (*blocks)[i].resize(S3tcBytes(images[i].width, images[i].height, bytesPerTexel));
      ok = std::fread((*blocks)[i].data(), 1, (*blocks)[i].size(), file) == (*blocks)[i].size();
    }
  }
  std::fclose(file);
  return ok;
}

void S3tcCache::Store(const std::string& key, const std::vector<std::vector<uint8_t>>& blocks) {
  if (!fill_ || folder_.empty()) return;
  // Written beside its final name and renamed into place, so a reader never sees half an entry.
  const std::string path = folder_ + "/" + key;
  // The process id keeps two processes storing the same key out of each other's temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  bool ok = MakeFolders(folder_);
  FILE* file = ok ? std::fopen(temporary.c_str(), "wb") : nullptr;
  if (file) {
    ok = std::fwrite(kMagic, 1, sizeof kMagic, file) == sizeof kMagic;
    for (const std::vector<uint8_t>& b : blocks) ok = ok && std::fwrite(b.data(), 1, b.size(), file) == b.size();
    // fclose writes out the last buffered bytes, so its result counts too. It stands first so that
    // the file is closed even after a failed write.
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
  } else {
    ok = false;
  }
  if (!ok && !warned_) {
    warned_ = true;
    std::printf("Warning: compressed textures cannot be kept in %s.\n", folder_.c_str());
  }
}
