/*
 * Walks the chain of blocks with seeks, reading each header and jumping over its packed data, so
 * nothing is decompressed. A bad marker is an error, but a block that fails to parse later just
 * ends the list, and the members found so far are returned with true.
 */
#include "tools/rarpack/archive_listing.h"

#include <cstdio>
#include <cstring>

#include "vfs/rar_archive.h"

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

bool ListArchive(const char* path, std::vector<ListedMember>* members) {
  members->clear();
  FILE* f = fopen(path, "rb");
  if (!f) {
    printf("Error: cannot open archive %s.\n", path);
    return false;
  }
  uint8_t head[20];
  if (fread(head, 1, 20, f) != 20 || !IsRarMarker(head)) {
    printf("Error: %s is not a RAR archive.\n", path);
    fclose(f);
    return false;
  }
  // The main header follows the 7-byte marker and has its size at its own offset 5, hence 12; a
  // 13-byte header puts the first block at 20.
  int64_t pos = 7 + Get16(head + 12);
  for (;;) {
    uint8_t b[32] = {};
    if (fseeko(f, pos, SEEK_SET) != 0) break;
    size_t got = fread(b, 1, 32, f);
    uint16_t headerSize = Get16(b + 5);
    if (got < 7 || headerSize < 7) break;
    uint16_t flags = Get16(b + 3);
    uint32_t packed = (flags & 0x8000) ? Get32(b + 7) : 0;
    if (b[2] == 0x74) {
      uint16_t nameSize = Get16(b + 26);
      if (got < 32 || headerSize < 32 + nameSize) break;
      std::string name(nameSize, '\0');
      if (fread(name.data(), 1, nameSize, f) != nameSize) break;
      name.resize(strnlen(name.c_str(), nameSize));
      members->push_back({name, packed, Get32(b + 11), Get32(b + 16), b[24], b[25], flags});
    }
    pos += headerSize + static_cast<int64_t>(packed);
  }
  fclose(f);
  return true;
}
