// Mipmaps and normal maps on the processor: no GL needed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/app/stdout_capture.h"
#include "texture/mipmaps.h"
#include "texture/normal_map.h"
#include "texture/pseudo_random.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

// A record with level 0 of w x h texels of `bits`, owned by `manager`.
Texture MakeRecord(TextureManager* manager, int32_t w, int32_t h, int32_t bits, const std::vector<uint8_t>& texels) {
  Texture t;
  t.owner = manager;
  t.width = w;
  t.height = h;
  t.bitsPerPixel = bits;
  t.pixels.reset(new uint8_t[texels.size()]);
  std::copy(texels.begin(), texels.end(), t.pixels.get());
  return t;
}

TEST(Mipmaps, ChainOfOddShapes) {
  struct Case {
    int32_t w, h, levels;
  } cases[] = {{256, 64, 8}, {1, 1, 0}, {2, 1, 1}, {1, 8, 3}, {16, 16, 4}, {1024, 2, 10}};
  TextureManager manager;
  for (const Case& c : cases) {
    Texture t = MakeRecord(&manager, c.w, c.h, 24, std::vector<uint8_t>(size_t(c.w) * c.h * 3, 100));
    BeginStdout();
    BuildMipmaps(&t);
    const std::string log = EndStdout();
    EXPECT_EQ(t.mipCount, c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(log, "  Building mipmaps.\n  " + std::to_string(c.levels) + " mip levels generated. \n");
    // A flat image stays flat at every level, line levels included, and the buffers carry their
    // 128 spare bytes of 0x7F.
    int32_t w = c.w, h = c.h;
    for (int32_t level = 0; level < t.mipCount; ++level) {
      w = MipSide(w);
      h = MipSide(h);
      const uint8_t* p = t.mipLevels[level].get();
      for (int32_t i = 0; i < w * h * 3; ++i) ASSERT_EQ(p[i], 100) << "level " << level + 1;
      EXPECT_EQ(p[w * h * 3 + 127], 0x7F);
    }
    EXPECT_FALSE(t.mipLevels[c.levels]);
  }
}

TEST(Mipmaps, BoxAndLineValues) {
  // One channel of a 2 x 2 block: 10, 20 in the bottom row, 30, 40 above.
  uint8_t out[4];
  const uint8_t block[] = {10, 20, 30, 40};
  BoxFilterLevel(block, 2, 2, 1, out);
  EXPECT_EQ(out[0], 25);
  const uint8_t low[] = {1, 1, 1, 2};
  BoxFilterLevel(low, 2, 2, 1, out);
  EXPECT_EQ(out[0], 1);
  // A 4 x 1 line: pairs in storage order.
  const uint8_t line[] = {10, 21, 100, 201};
  BoxFilterLevel(line, 4, 1, 1, out);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 150);
}

TEST(Mipmaps, FourByteFastPathMatchesTheByteByByteRule) {
  std::mt19937 random(7);
  for (int32_t w : {2, 4, 6, 8, 34}) {
    const int32_t h = 4;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (auto& b : rgba) b = uint8_t(random());
    std::vector<uint8_t> fast(size_t(w / 2) * (h / 2) * 4);
    BoxFilterLevel(rgba.data(), w, h, 4, fast.data());
    for (int32_t y = 0; y < h / 2; ++y) {
      for (int32_t x = 0; x < w / 2; ++x) {
        for (int k = 0; k < 4; ++k) {
          auto at = [&](int sx, int sy) { return int(rgba[(size_t(sy) * w + sx) * 4 + k]); };
          const int expected = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2;
          ASSERT_EQ(fast[(size_t(y) * (w / 2) + x) * 4 + k], expected) << w << " " << x << "," << y << " " << k;
        }
      }
    }
  }
}

TEST(Mipmaps, NormalMapModeRenormalises) {
  TextureManager manager;
  manager.normalMapMode = true;
  // Two opposite tilts average to a short vector pointing up; renormalised it is (0, 0, 1).
  std::vector<uint8_t> texels;
  for (int i = 0; i < 2; ++i) texels.insert(texels.end(), {218, 128, 218, 38, 128, 218});
  Texture t = MakeRecord(&manager, 2, 2, 24, texels);
  BeginStdout();
  BuildMipmaps(&t);
  EndStdout();
  ASSERT_EQ(t.mipCount, 1);
  EXPECT_EQ(t.mipLevels[0][0], 128);
  EXPECT_EQ(t.mipLevels[0][1], 128);
  EXPECT_EQ(t.mipLevels[0][2], 255);
}

TEST(NormalMaps, FlatHeightMapPointsStraightUp) {
  TextureManager manager;
  Texture t;
  t.owner = &manager;
  std::vector<uint8_t> image(4 * 4 * 4, 77);
  HeightToNormal(&t, image.data(), 4, 4, 20.0f);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(image[i * 4], 128);
    EXPECT_EQ(image[i * 4 + 1], 128);
    EXPECT_EQ(image[i * 4 + 2], 255);
    EXPECT_EQ(image[i * 4 + 3], 77) << "alpha is left alone";
  }
  EXPECT_TRUE(t.flags & kTextureNormalFromHeight);
  ASSERT_TRUE(t.normals) << "kept for the mipmap filter while mip is on";
  EXPECT_EQ(t.normals[2], 20.0f);

  manager.mip = false;
  Texture noMip;
  noMip.owner = &manager;
  HeightToNormal(&noMip, image.data(), 4, 4, 20.0f);
  EXPECT_FALSE(noMip.normals);
}

TEST(NormalMaps, SlopeFollowsTheHeightDifferences) {
  TextureManager manager;
  Texture t;
  t.owner = &manager;
  // Heights 0 in column 0 and 60 in column 1, two rows. At (0, 0): gx = (0 - 60 - 60) >> 1 = -60
  // from the texel to the right and the diagonal one, gy = (0 - 0 - 60) >> 1 = -30 from the one
  // above and the diagonal one.
  std::vector<uint8_t> image;
  for (int i = 0; i < 4; ++i) {
    const uint8_t h = (i % 2) ? 60 : 0;
    image.insert(image.end(), {h, h, h, 255});
  }
  HeightToNormal(&t, image.data(), 2, 2, 20.0f);
  EXPECT_EQ(t.normals[0], -60.0f);
  EXPECT_EQ(t.normals[1], -30.0f);
  const float length = std::sqrt(60.0f * 60.0f + 30.0f * 30.0f + 20.0f * 20.0f);
  EXPECT_EQ(image[0], uint8_t(int(-60.0f / length * 127.0f + 128.0f)));
  EXPECT_EQ(image[1], uint8_t(int(-30.0f / length * 127.0f + 128.0f)));
  EXPECT_EQ(image[2], uint8_t(int(20.0f / length * 127.0f + 128.0f)));
  // At (1, 0) the next texel wraps round to column 0: gx = (120 - 0 - 0) >> 1 = 60.
  EXPECT_EQ(t.normals[3], 60.0f);
}

TEST(NormalMaps, NormalFilterWeightsTheLargestComponentAndFillsTheTail) {
  TextureManager manager;
  manager.normalMapMode = true;
  // 4 x 2: the 2 x 2 block at x = 0...1 holds the x components 0.1, 0.2 (bottom), -0.9, 0.3.
  Texture t = MakeRecord(&manager, 4, 2, 24, std::vector<uint8_t>(4 * 2 * 3, 128));
  t.normals.reset(new float[4 * 2 * 3]);
  const float xs[8] = {0.1f, 0.2f, 0.5f, 0.5f, -0.9f, 0.3f, 0.5f, 0.5f};
  for (int i = 0; i < 8; ++i) {
    t.normals[i * 3] = xs[i];
    t.normals[i * 3 + 1] = 0;
    t.normals[i * 3 + 2] = 1;
  }
  BeginStdout();
  BuildMipmaps(&t);
  const std::string log = EndStdout();
  EXPECT_NE(log.find("  special normal map mipmap filtering enabled. \n"), std::string::npos);
  ASSERT_EQ(t.mipCount, 2);  // 2 x 1, then 1 x 1 by the line rule
  EXPECT_FALSE(t.normals) << "freed after filtering";
  const float X = 0.2f * (0.1f + 0.2f - 0.9f + 0.3f - 0.9f);
  EXPECT_NEAR(X, -0.24f, 1e-6);
  const float length = std::sqrt(X * X + 1.0f);
  EXPECT_EQ(t.mipLevels[0][0], uint8_t(int(X / length * 127.0f + 128.0f)));
  EXPECT_EQ(t.mipLevels[0][2], uint8_t(int(1.0f / length * 127.0f + 128.0f)));
  // The tail level exists and holds a unit normal.
  const uint8_t* tail = t.mipLevels[1].get();
  ASSERT_TRUE(tail);
  const float v[3] = {(tail[0] - 128) / 127.0f, (tail[1] - 128) / 127.0f, (tail[2] - 128) / 127.0f};
  EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 0.02f);
}

TEST(Mipmaps, SkipsWhatHasNoLevels) {
  TextureManager manager;
  for (TextureKind kind : {TEXTYPE_CUBE, TEXTYPE_NXM}) {
    Texture t = MakeRecord(&manager, 4, 4, 24, std::vector<uint8_t>(48, 1));
    t.kind = kind;
    BeginStdout();
    BuildMipmaps(&t);
    EXPECT_EQ(EndStdout(), "");
    EXPECT_EQ(t.mipCount, 0);
  }
}

TEST(TonalMipmaps, LevelsAreCropsOfLevelZero) {
  TextureManager manager;
  const int32_t W = 16, H = 8;
  std::vector<uint8_t> texels;
  for (int32_t i = 0; i < W * H; ++i) texels.insert(texels.end(), {uint8_t(i), uint8_t(i >> 8), 7});
  Texture t = MakeRecord(&manager, W, H, 24, texels);
  PseudoRandom random;
  random.Seed(1234);
  BeginStdout();
  BuildTonalMipmaps(&t, random);
  EXPECT_EQ(EndStdout(), "  4 tonal mip levels generated. \n");
  ASSERT_EQ(t.mipCount, 4);
  // The same draws, in the same order: row first, then column.
  PseudoRandom replay;
  replay.Seed(1234);
  int32_t w = W, h = H;
  for (int32_t level = 0; level < t.mipCount; ++level) {
    w = MipSide(w);
    h = MipSide(h);
    const int32_t rowDraw = replay.Next();
    const int32_t colDraw = replay.Next();
    const int32_t r = H - h - 1 > 0 ? rowDraw % (H - h - 1) : 0;
    const int32_t c = W - w - 1 > 0 ? colDraw % (W - w - 1) : 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(t.mipLevels[level][(size_t(y) * w + x) * 3 + k], texels[(size_t(r + y) * W + c + x) * 3 + k]);
  }
}

TEST(PseudoRandom, RuntimeSequenceFromSeedOne) {
  // A new generator starts where the runtime does: its first values from seed 1.
  PseudoRandom random;
  EXPECT_EQ(random.Next(), 41);
  EXPECT_EQ(random.Next(), 18467);
  EXPECT_EQ(random.Next(), 6334);
  random.Seed(1);
  EXPECT_EQ(random.Next(), 41);
}

}  // namespace
