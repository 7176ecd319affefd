// MapRef: how scene materials name a map. A fixed record, stored as is in material map records.
#pragma once

#include <cstdint>
#include <cstring>

struct MapRef {
  static constexpr int32_t kPathSize = 316;
  char path[kPathSize];  // NUL-terminated, the name as given to the file system
  uint8_t cube;          // 1: a cube map assembled from six face files

  // Longer paths are cut to fit; the record always holds a terminated string.
  static MapRef Make(const char* name, bool isCube) {
    MapRef ref;
    std::memset(&ref, 0, sizeof ref);
    std::strncpy(ref.path, name ? name : "", kPathSize - 1);
    ref.cube = isCube ? 1 : 0;
    return ref;
  }
};
static_assert(sizeof(MapRef) == 317);
