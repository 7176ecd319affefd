// Writes a RAR 2.0 archive: marker, main header, then one file header and its data per
// member. Members are stored (level 0) or compressed with the RAR 2.0 method; a solid
// archive runs one compression stream through all members so that each can match into
// the ones before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackMember {
  std::string name;  // as stored; the reader finds top-level members by their bare name
  std::vector<uint8_t> data;
  uint32_t dosTime = 0;
};

struct PackOptions {
  int level = 3;  // 0 stored, 1 fastest ... 5 best
  bool solid = false;
  bool multimedia = false;
};

// The archive as bytes.
std::vector<uint8_t> BuildArchive(const std::vector<PackMember>& members, const PackOptions& options);

// False (with an "Error: ..." line) when the file cannot be written.
bool WriteArchive(const char* path, const std::vector<PackMember>& members, const PackOptions& options);
