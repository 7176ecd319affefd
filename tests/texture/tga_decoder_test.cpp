/*
 * Runs DecodeTga over TGA files built in memory and checks the four-byte texels and the size it
 * hands back. TgaFile assembles the header fields and pixel bytes, Decode feeds them through a
 * MemoryFile, and Decoded keeps the result so that tests can read it by position. Accepted images,
 * files that end early and refused kinds are covered in turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/texture/image_fixtures.h"
#include "tests/texture/memory_file.h"
#include "texture/tga_decoder.h"

namespace {

// Width and height start at -1, a value no test expects, so the zeros checked after a refusal must
// have been written by the decoder.
struct Decoded {
  std::unique_ptr<uint8_t[]> texels;
  int32_t w = -1;
  int32_t h = -1;
  // Texel (x, y) of the output, y counted from the first stored (bottom) row.
  std::vector<uint8_t> at(int x, int y) const {
    // Four bytes per texel whatever the file's depth: with w = 2, texel (1, 1) starts at byte 12.
    // Nothing is bounds-checked, so tests assert texels first.
    const uint8_t* p = texels.get() + (size_t(y) * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

Decoded Decode(const std::vector<uint8_t>& file) {
  MemoryFile memory(file);
  Decoded d;
  d.texels = DecodeTga(&memory, &d.w, &d.h);
  return d;
}

// One texel per row, each row's texel holding its file row number in every colour byte.
std::vector<uint8_t> Column24(int rows) {
  std::vector<uint8_t> data;
  for (int r = 0; r < rows; ++r) data.insert(data.end(), {uint8_t(r), uint8_t(r), uint8_t(r)});
  return data;
}

TEST(TgaDecoder, Uncompressed24GetsOpaqueAlphaInStoredByteOrder) {
  const Decoded d = Decode(TgaFile(2, 2, 1, 24, 0, {1, 2, 3, 4, 5, 6}, 5));
  ASSERT_TRUE(d.texels);
  EXPECT_EQ(d.w, 2);
  EXPECT_EQ(d.h, 1);
  EXPECT_EQ(d.at(0, 0), (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(d.at(1, 0), (std::vector<uint8_t>{4, 5, 6, 255}));
}

TEST(TgaDecoder, DescriptorBitsOrderRowsAndTexels) {
  // Descriptor 0x20 stores the top row first, so file row 0 lands in output row 3.
  const Decoded topFirst = Decode(TgaFile(2, 1, 4, 24, 0x20, Column24(4)));
  ASSERT_TRUE(topFirst.texels);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(topFirst.at(0, y)[0], 3 - y) << "row " << y;

  // Descriptor 0x10 stores texels right to left: the first one stored ends at x = 2.
  const Decoded mirrored = Decode(TgaFile(2, 3, 1, 32, 0x10, {1, 1, 1, 10, 2, 2, 2, 20, 3, 3, 3, 30}));
  ASSERT_TRUE(mirrored.texels);
  EXPECT_EQ(mirrored.at(0, 0), (std::vector<uint8_t>{3, 3, 3, 30}));
  EXPECT_EQ(mirrored.at(2, 0), (std::vector<uint8_t>{1, 1, 1, 10}));
}

// A packet's first byte holds the count minus one in its low seven bits, and the top bit marks a
// run: 0x82 repeats one texel 2 + 1 = 3 times.
TEST(TgaDecoder, RunLengthPackets) {
  // A raw packet of two 24-bit texels, then a run of three.
  const Decoded d = Decode(TgaFile(10, 5, 1, 24, 0, {0x01, 1, 2, 3, 4, 5, 6, 0x82, 7, 8, 9}));
  ASSERT_TRUE(d.texels);
  EXPECT_EQ(d.at(0, 0), (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(d.at(1, 0), (std::vector<uint8_t>{4, 5, 6, 255}));
  for (int x = 2; x < 5; ++x) EXPECT_EQ(d.at(x, 0), (std::vector<uint8_t>{7, 8, 9, 255}));

  // A 32-bit run of 128 texels into a 2 x 2 image is cut at the image's end.
  const Decoded overrun = Decode(TgaFile(10, 2, 2, 32, 0, {0xFF, 9, 8, 7, 6, 0x80, 1, 1, 1, 1}));
  ASSERT_TRUE(overrun.texels);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(overrun.at(i % 2, i / 2), (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST(TgaDecoder, ShortFilesLeaveZeroTexels) {
  const Decoded raw = Decode(TgaFile(2, 2, 2, 32, 0, {1, 2, 3, 4, 5}));
  ASSERT_TRUE(raw.texels);
  EXPECT_EQ(raw.at(0, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(raw.at(1, 1), (std::vector<uint8_t>{0, 0, 0, 0}));

  // The packet announces four texels but brings bytes for one and a third. Texel 3 keeps alpha 0,
  // so opaque alpha goes only to texels that were read.
  const Decoded rle = Decode(TgaFile(10, 4, 1, 24, 0, {0x03, 1, 2, 3, 4}));
  ASSERT_TRUE(rle.texels);
  EXPECT_EQ(rle.at(0, 0), (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(rle.at(3, 0), (std::vector<uint8_t>{0, 0, 0, 0}));

  const Decoded headerOnly = Decode(TgaFile(10, 64, 64, 24, 0, {}));
  ASSERT_TRUE(headerOnly.texels);
  EXPECT_EQ(headerOnly.at(63, 63), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(TgaDecoder, RefusesOtherKinds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"depth 16", TgaFile(2, 1, 1, 16, 0, {0, 0})},
      {"colour-mapped", TgaFile(1, 1, 1, 24, 0, {0, 0, 0})},
      {"greyscale", TgaFile(3, 1, 1, 24, 0, {0, 0, 0})},
      {"run-length greyscale", TgaFile(11, 1, 1, 24, 0, {0, 0, 0})},
      {"zero width", TgaFile(2, 0, 1, 24, 0, {0, 0, 0})},
      {"zero height", TgaFile(2, 1, 0, 24, 0, {0, 0, 0})},
      {"short header", {0, 0, 2, 0, 0}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.file);
    EXPECT_FALSE(d.texels) << c.what;
    EXPECT_EQ(d.w, 0) << c.what;
    EXPECT_EQ(d.h, 0) << c.what;
  }
  int32_t w, h;
  EXPECT_EQ(DecodeTga(nullptr, &w, &h), nullptr);
}

}  // namespace
