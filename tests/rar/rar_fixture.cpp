/*
 * Builds RAR archives in memory, produces repeatable test data and runs the reader on files
 * written to disk. Little-endian writers lay down each header field; a marker, a main header and
 * one block per member are then joined in order. The data generators draw on one seeded random
 * sequence, so equal arguments give equal bytes. Extraction goes through the player's own reader
 * and checks what it leaves behind on failure.
 */
#include "tests/rar/rar_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "vfs/rar_archive.h"
#include "vfs/rar_crc32.h"

namespace {

// Low byte first; bits above the sixteenth are dropped by the casts, so 0x8000 is stored as 00 80.
void Put16(Bytes& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(Bytes& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// xorshift32: the low bits of a linear congruential generator repeat far too soon for
// data that is meant to be incompressible.
uint32_t Next(uint32_t& state) {
  // Zero is a fixed point of the shifts and xors below: without this a zero seed would yield zeros
  // for ever.
  if (state == 0) state = 0x9E3779B9u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

uint32_t Crc32(const Bytes& data) {
  static const RarCrc32 table;
  return table.Update(0, data.data(), data.size());
}

FixtureMember StoredMember(const std::string& name, const Bytes& content) {
  FixtureMember m;
  m.name = name;
  m.data = content;
  m.unpackedSize = static_cast<uint32_t>(content.size());
  m.crc = Crc32(content);
  return m;
}

FixtureMember PackedMember(const std::string& name, const Bytes& packed, const Bytes& content, bool solid) {
  FixtureMember m = StoredMember(name, content);
  // Only the stored bytes change. Size and CRC stay those of the unpacked content, which is what a
  // reader must end up with.
  m.data = packed;
  m.method = 0x33;
  if (solid) m.flags |= 0x0010;
  return m;
}

Bytes Marker() { return {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}; }
Bytes AltMarker() { return {'V', 'o', 'x', 'l', 'a', 'm', '!'}; }

Bytes MainHeader(uint16_t flags) {
  Bytes h = {0, 0, 0x73};
  Put16(h, flags);
  Put16(h, 13);
  Put16(h, 0);
  Put32(h, 0);
  return h;
}

Bytes FileBlock(const FixtureMember& m) {
  Bytes h = {0, 0, 0x74};
  Put16(h, m.flags);
  // The header size covers 32 fixed bytes and the name, not the data: "a.txt" gives 37.
  Put16(h, static_cast<uint32_t>(32 + m.name.size()));
  Put32(h, static_cast<uint32_t>(m.data.size()));
  Put32(h, m.unpackedSize);
  h.push_back(2);
  Put32(h, m.crc);
  Put32(h, 0);
  h.push_back(m.version);
  h.push_back(m.method);
  Put16(h, static_cast<uint32_t>(m.name.size()));
  Put32(h, 0x20);
  h.insert(h.end(), m.name.begin(), m.name.end());
  h.insert(h.end(), m.data.begin(), m.data.end());
  return h;
}

// An old-style sub-block with a few bytes of data, as Unix packers write for owners.
Bytes SubBlock() {
  Bytes h = {0, 0, 0x77};
  Put16(h, 0x8000);
  // 14 counts the header alone; the four data bytes are announced by the next field, which flag
  // 0x8000 declares present.
  Put16(h, 14);
  Put32(h, 4);
  Put16(h, 0x100);
  h.push_back(0);
  h.insert(h.end(), {1, 2, 3, 4});
  return h;
}

Bytes Archive(const std::vector<FixtureMember>& members, uint16_t mainFlags) {
  Bytes a = Concat({Marker(), MainHeader(mainFlags)});
  for (const FixtureMember& m : members) {
    Bytes b = FileBlock(m);
    a.insert(a.end(), b.begin(), b.end());
  }
  return a;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes TextLike(size_t size, uint32_t seed) {
  static const char* kWords[] = {"layer ", "texture ", "the ", "of ", "composition ", "frame ", "and ",
                                 "blend ", "scene\n", "camera ", "shader ", "a ", "time, ", "footage. "};
  Bytes out;
  while (out.size() < size) {
    // The modulus must match the number of words in the table.
    const char* w = kWords[Next(seed) % 14];
    while (*w && out.size() < size) out.push_back(static_cast<uint8_t>(*w++));
  }
  return out;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(Next(seed));
  return out;
}

// Channels must be 1 to 4, the length of the phase table. With two channels, byte 5 is channel 1
// at time 2.
Bytes AudioLike(size_t size, int channels, uint32_t seed) {
  Bytes out(size);
  double phase[4] = {0.1 * (seed % 7), 1.3, 2.1, 0.7};
  for (size_t i = 0; i < size; i++) {
    int c = static_cast<int>(i % channels);
    double t = static_cast<double>(i / channels);
    double v = 90 * std::sin(t * (0.013 + 0.007 * c) + phase[c]) + 25 * std::sin(t * 0.091 + c);
    // The sines add up to at most 115 either way and the noise to 2, so values stay within 13 to
    // 245 and never wrap.
    out[i] = static_cast<uint8_t>(128 + static_cast<int>(v) + static_cast<int>(Next(seed) % 3));
  }
  return out;
}

std::string TempDirectory() {
  std::string pattern = testing::TempDir() + "rar_test_XXXXXX";
  // mkdtemp replaces the six X characters in place, so the pattern itself becomes the directory's
  // name.
  if (!mkdtemp(pattern.data())) return testing::TempDir();
  return pattern;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  std::string path = TempDirectory() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

bool Extract(const std::string& archive, const std::string& member, Bytes* out, RarResume* resume) {
  // Holding a buffer and a size beforehand: a failure must empty both.
  std::unique_ptr<uint8_t[]> data(new uint8_t[1]);
  int32_t size = -1;
  bool ok = ExtractMember(&data, &size, member.c_str(), archive.c_str(), resume);
  if (!ok) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    return false;
  }
  // Reached only on success: after a failed extraction the caller's bytes are left as they were.
  out->assign(data.get(), data.get() + size);
  return true;
}
