// The members of a RAR archive as its headers describe them, for "rarpack l" and for
// extracting every member. Reading stops at the first block that does not parse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ListedMember {
  std::string name;
  uint32_t packedSize;
  uint32_t unpackedSize;
  uint32_t crc;
  uint8_t version;
  uint8_t method;
  uint16_t flags;
};

// False (with an "Error: ..." line) when the file is not a RAR archive.
bool ListArchive(const char* path, std::vector<ListedMember>* members);
