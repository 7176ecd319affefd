// Hand-made RAR archives for the reader's tests, byte by byte, and files to hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vfs/rar_archive.h"

using Bytes = std::vector<uint8_t>;

struct FixtureMember {
  std::string name;
  Bytes data;         // the bytes stored after the header
  uint32_t unpackedSize;
  uint32_t crc;
  uint16_t flags = 0x8000;
  uint8_t version = 20;
  uint8_t method = 0x30;
};

uint32_t Crc32(const Bytes& data);
// A stored member: its data and CRC are those of the content.
FixtureMember StoredMember(const std::string& name, const Bytes& content);
// A member whose data is packed (compressed) by the test itself.
FixtureMember PackedMember(const std::string& name, const Bytes& packed, const Bytes& content, bool solid = false);

Bytes Marker();
Bytes AltMarker();
Bytes MainHeader(uint16_t flags);
Bytes FileBlock(const FixtureMember& m);
Bytes SubBlock();
Bytes Archive(const std::vector<FixtureMember>& members, uint16_t mainFlags = 0);
Bytes Concat(std::initializer_list<Bytes> parts);

Bytes TextLike(size_t size, uint32_t seed);
Bytes RandomBytes(size_t size, uint32_t seed);
// Interleaved smooth signals, one per byte channel: what the multimedia blocks are for.
Bytes AudioLike(size_t size, int channels, uint32_t seed);

// A file in a fresh directory under the test's temporary folder.
std::string WriteTemp(const std::string& name, const Bytes& bytes);
std::string TempDirectory();

// Extracts through the reader (going on from resume where one is given, as the file system
// does); false when it reports the member as not found.
bool Extract(const std::string& archive, const std::string& member, Bytes* out, RarResume* resume = nullptr);
