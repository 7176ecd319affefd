// Palettised normal maps: the learnt palette and the index mapping on the processor, then the
// whole path through the texture manager and a real GL context, read back from GL.
#include "texture/palette_quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "tests/app/stdout_capture.h"
#include "tests/support/gl_context.h"
#include "tests/texture/image_fixtures.h"
#include "texture/mipmaps.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

constexpr float kPi = 3.14159265f;

struct Vec3 {
  float x, y, z;
};

Vec3 Normalised(Vec3 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

Vec3 FromBytes(int a, int b, int c) { return {float(a - 128) / 127.0f, float(b - 128) / 127.0f, float(c - 128) / 127.0f}; }

float AngleDegrees(Vec3 a, Vec3 b) {
  a = Normalised(a);
  b = Normalised(b);
  const float d = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f);
  return std::acos(d) * 180 / kPi;
}

// R, G, B texels of the normals of a field of round bumps, tilted up to about 60 degrees.
std::vector<uint8_t> BumpNormals(int w, int h) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = 2 * kPi * 3 * float(x) / float(w), v = 2 * kPi * 2 * float(y) / float(h);
      const Vec3 n = Normalised({-1.7f * std::cos(u) * std::sin(v), -1.7f * std::sin(u) * std::cos(v), 1});
      rgb.insert(rgb.end(), {uint8_t(int(n.x * 127 + 128)), uint8_t(int(n.y * 127 + 128)), uint8_t(int(n.z * 127 + 128))});
    }
  return rgb;
}

// A 24-bit normal-map record as the builder leaves it before the upload.
void FillRecord(Texture* t, int w, int h, const std::vector<uint8_t>& rgb) {
  t->width = w;
  t->height = h;
  t->bitsPerPixel = 24;
  t->flags = kTextureRegistered | kTextureNormalFromHeight;
  t->pixels.reset(new uint8_t[rgb.size()]);
  std::memcpy(t->pixels.get(), rgb.data(), rgb.size());
}

std::string QuietPalettise(Texture* t) {
  BeginStdout();
  Palettise(t);
  return EndStdout();
}

// The palette entry of index i as a vector; entries are B, G, R.
Vec3 PaletteNormal(const Texture& t, int i) {
  const uint8_t* e = t.palette.get() + 3 * i;
  return FromBytes(e[2], e[1], e[0]);
}

struct Errors {
  float mean = 0, max = 0;
};

// Angles between the texels (R, G, B) and the palette entries their indices name.
Errors MappingErrors(const Texture& t, const uint8_t* rgb, const uint8_t* indices, int count) {
  Errors e;
  for (int i = 0; i < count; ++i) {
    const float a = AngleDegrees(FromBytes(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]), PaletteNormal(t, indices[i]));
    e.mean += a / float(count);
    e.max = std::max(e.max, a);
  }
  return e;
}

// Learning looks at one texel in 30, so a 256 x 256 map trains the 256 neurons on 2184 samples;
// the bounds hold with a margin what such a palette achieves (mean 2.7, worst 15 degrees).
TEST(Palettise, KnownNormalMapGivesUnitNormalsAndASmallError) {
  const int w = 256, h = 256;
  const std::vector<uint8_t> rgb = BumpNormals(w, h);
  Texture t;
  FillRecord(&t, w, h, rgb);
  const std::string log = QuietPalettise(&t);
  EXPECT_EQ(log, "  NeuQuant colour quantisation of the normal map.\n");
  EXPECT_EQ(t.bitsPerPixel, 8);
  EXPECT_TRUE(t.flags & kTexturePalettised);
  EXPECT_TRUE(t.flags & kTextureNormalFromHeight);
  ASSERT_TRUE(t.palette);
  for (int i = 0; i < 256; ++i) {
    const Vec3 n = PaletteNormal(t, i);
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 0.02f) << "entry " << i;
  }
  const Errors e = MappingErrors(t, rgb.data(), t.pixels.get(), w * h);
  EXPECT_LT(e.mean, 3.5f);
  EXPECT_LT(e.max, 20.0f);
  // The palette is spread over the map's normals rather than a few of them.
  std::vector<bool> used(256);
  for (int i = 0; i < w * h; ++i) used[t.pixels[i]] = true;
  EXPECT_GT(std::count(used.begin(), used.end(), true), 200);
}

TEST(Palettise, SameMapSamePalette) {
  const std::vector<uint8_t> rgb = BumpNormals(64, 64);
  Texture a, b;
  FillRecord(&a, 64, 64, rgb);
  FillRecord(&b, 64, 64, rgb);
  QuietPalettise(&a);
  QuietPalettise(&b);
  EXPECT_EQ(std::memcmp(a.palette.get(), b.palette.get(), 768), 0);
  EXPECT_EQ(std::memcmp(a.pixels.get(), b.pixels.get(), 64 * 64), 0);
}

// The indexed search must find a nearest neuron (sum of absolute differences) for any colour,
// not only for the colours it learnt.
TEST(NeuQuantMap, FindsTheNearestNeuron) {
  const std::vector<uint8_t> rgb = BumpNormals(64, 64);
  NeuQuant net;
  net.Learn(rgb.data(), int32_t(rgb.size()), 30);
  net.BuildIndex();
  const auto& neurons = net.neurons();
  std::vector<int> numbers;
  for (const auto& n : neurons) numbers.push_back(n[3]);
  std::sort(numbers.begin(), numbers.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(numbers[i], i);
  for (int i = 1; i < 256; ++i) ASSERT_LE(neurons[i - 1][1], neurons[i][1]) << "sorted by the second component";

  auto distance = [](const int* n, int a, int b, int c) { return std::abs(n[0] - a) + std::abs(n[1] - b) + std::abs(n[2] - c); };
  srand(7);
  std::vector<std::array<int, 3>> colours = {{0, 0, 0}, {255, 255, 255}, {128, 128, 255}, {255, 0, 128}, {0, 255, 0}};
  for (int i = 0; i < 2000; ++i) colours.push_back({rand() % 256, rand() % 256, rand() % 256});
  for (const auto& c : colours) {
    const int index = net.Map(c[0], c[1], c[2]);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 256);
    int found = -1, best = 1 << 30;
    for (const auto& n : neurons) {
      if (n[3] == index) found = distance(n, c[0], c[1], c[2]);
      best = std::min(best, distance(n, c[0], c[1], c[2]));
    }
    EXPECT_EQ(found, best) << c[0] << "," << c[1] << "," << c[2];
  }
}

// Level 0 and every mipmap level are mapped, each level in its own size. The levels are
// renormalised as the manager's normal-map mode leaves them. The smallest levels hold the
// map's mean normal, straight up, which few samples near the bump tops and saddles taught the
// palette: about 12 degrees off there, where texels left unmapped would be 40 and more.
TEST(Palettise, MapsEveryMipmapLevel) {
  const int w = 256, h = 128;
  Texture t;
  FillRecord(&t, w, h, BumpNormals(w, h));
  BuildMipmaps(&t);
  ASSERT_EQ(t.mipCount, 8);
  std::vector<std::vector<uint8_t>> before;
  int lw = w, lh = h;
  for (int level = 0; level < t.mipCount; ++level) {
    lw = MipSide(lw);
    lh = MipSide(lh);
    RenormalizeTexels(t.mipLevels[level].get(), lw * lh, 3);
    before.emplace_back(t.mipLevels[level].get(), t.mipLevels[level].get() + lw * lh * 3);
  }
  QuietPalettise(&t);
  lw = w, lh = h;
  for (int level = 0; level < t.mipCount; ++level) {
    lw = MipSide(lw);
    lh = MipSide(lh);
    const Errors e = MappingErrors(t, before[level].data(), t.mipLevels[level].get(), lw * lh);
    EXPECT_LT(e.mean, lw * lh >= 64 ? 5.0f : 15.0f) << "level " << level + 1;
    EXPECT_LT(e.max, 30.0f) << "level " << level + 1;
  }
}

TEST(Palettise, FlatMapMapsToOneIndex) {
  struct Case {
    int w, h;
  } cases[] = {{64, 64}, {4, 4}, {1, 1}};  // many samples, fewer than one sample per cycle, none
  for (const Case& c : cases) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < c.w * c.h; ++i) rgb.insert(rgb.end(), {150, 110, 240});
    Texture t;
    FillRecord(&t, c.w, c.h, rgb);
    QuietPalettise(&t);
    const uint8_t index = t.pixels[0];
    for (int i = 0; i < c.w * c.h; ++i) ASSERT_EQ(t.pixels[i], index) << c.w << "x" << c.h;
    EXPECT_LT(AngleDegrees(PaletteNormal(t, index), FromBytes(150, 110, 240)), 1.0f) << c.w << "x" << c.h;
  }
}

// Maps too small for the sampling still learn their normals.
TEST(Palettise, TinyMapsKeepTheirNormals) {
  for (int side : {2, 4}) {
    const std::vector<uint8_t> rgb = BumpNormals(side, side);
    Texture t;
    FillRecord(&t, side, side, rgb);
    QuietPalettise(&t);
    const Errors e = MappingErrors(t, rgb.data(), t.pixels.get(), side * side);
    EXPECT_LT(e.max, 5.0f) << side;
  }
}

TEST(Palettise, LeavesOtherRecordsAlone) {
  Texture rgba;
  rgba.width = rgba.height = 4;
  rgba.bitsPerPixel = 32;
  rgba.pixels.reset(new uint8_t[64]());
  Texture empty;
  empty.width = empty.height = 4;
  empty.bitsPerPixel = 24;
  for (Texture* t : {&rgba, &empty}) {
    const int bits = t->bitsPerPixel;
    EXPECT_EQ(QuietPalettise(t), "");
    EXPECT_EQ(t->bitsPerPixel, bits);
    EXPECT_FALSE(t->flags & kTexturePalettised);
    EXPECT_FALSE(t->palette);
  }
  EXPECT_EQ(rgba.pixels[0], 0);
}

TEST(RenormalisePalette, EntriesBecomeUnitNormals) {
  uint8_t bgr[768];
  for (int i = 0; i < 256; ++i) {
    bgr[3 * i] = uint8_t(i);
    bgr[3 * i + 1] = uint8_t(255 - i);
    bgr[3 * i + 2] = uint8_t(i * 7);
  }
  // No direction at all.
  bgr[3 * 5] = bgr[3 * 5 + 1] = bgr[3 * 5 + 2] = 128;
  RenormalisePalette(bgr);
  for (int i = 0; i < 256; ++i) {
    const Vec3 n = FromBytes(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]);
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 0.02f) << i;
  }
  EXPECT_EQ(bgr[3 * 5], 255);
  EXPECT_EQ(bgr[3 * 5 + 1], 128);
  EXPECT_EQ(bgr[3 * 5 + 2], 128);
  // The direction is kept, each component in its own place.
  const Vec3 kept = FromBytes(bgr[3 * 200 + 2], bgr[3 * 200 + 1], bgr[3 * 200]);
  EXPECT_LT(AngleDegrees(kept, FromBytes(uint8_t(200 * 7), 55, 200)), 1.0f);
}

// The whole path: a height map loaded as a bump map, palettised at upload when the manager asks
// for it ("Only bump maps compressed" and above), read back from GL through its colour table.
class PaletteUpload : public testing::Test {
 protected:
  void SetUp() override {
    if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
    files.Init(nullptr, 0);
  }

  // A grey height map of w x h with round bumps, as a PNG.
  std::string HeightMap(const std::string& name, int w, int h) {
    std::vector<uint8_t> grey;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        grey.push_back(uint8_t(128 + 100 * std::sin(2 * kPi * 2 * float(x) / float(w)) * std::sin(2 * kPi * 2 * float(y) / float(h))));
    const std::string path = dir.FilePath(name);
    WritePng(path, w, h, 1, grey);
    return path;
  }

  Texture* LoadBumpMap(TextureManager& manager, const std::string& path) {
    manager.fileSystem = &files;
    manager.s3tc = false;
    manager.normalMapMode = true;
    BeginStdout();
    Texture* t = manager.LoadColorMap(path.c_str());
    log = EndStdout();
    manager.normalMapMode = false;
    return t;
  }

  static std::vector<uint8_t> ReadBack(const Texture* t, int level) {
    glBindTexture(GL_TEXTURE_2D, t->glName);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return rgb;
  }

  TestGlContext context{32, 32};
  TempDir dir;
  FileSystem files;
  std::string log;
};

TEST_F(PaletteUpload, OptionPalettisesBumpMapsOnlyAndGlShowsTheNormals) {
  const int w = 128, h = 128;
  const std::string path = HeightMap("bump.png", w, h);
  TextureManager plain, palettised;
  plain.paletteNormalMaps = false;
  Texture* reference = LoadBumpMap(plain, path);
  EXPECT_EQ(log.find("NeuQuant"), std::string::npos);
  EXPECT_EQ(reference->bitsPerPixel, 24);
  EXPECT_EQ(reference->bytesUsed, w * h * 3);

  Texture* t = LoadBumpMap(palettised, path);
  EXPECT_NE(log.find("  NeuQuant colour quantisation of the normal map.\n"), std::string::npos) << log;
  EXPECT_EQ(t->bitsPerPixel, 8);
  EXPECT_TRUE(t->flags & kTexturePalettised);
  EXPECT_EQ(t->bytesUsed, w * h);
  EXPECT_EQ(t->mipCount, reference->mipCount);
  EXPECT_FALSE(t->pixels);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  for (int level : {0, 1, 3}) {
    const std::vector<uint8_t> want = ReadBack(reference, level);
    const std::vector<uint8_t> got = ReadBack(t, level);
    ASSERT_EQ(got.size(), want.size());
    float mean = 0, worst = 0;
    const int count = int(got.size() / 3);
    for (int i = 0; i < count; ++i) {
      const float a = AngleDegrees(FromBytes(want[3 * i], want[3 * i + 1], want[3 * i + 2]),
                                   FromBytes(got[3 * i], got[3 * i + 1], got[3 * i + 2]));
      mean += a / float(count);
      worst = std::max(worst, a);
    }
    EXPECT_LT(mean, 5.0f) << "level " << level;
    EXPECT_LT(worst, 20.0f) << "level " << level;
  }

  // A colour map is never palettised, whatever the option.
  const std::string colourPath = HeightMap("colour.png", w, h);
  BeginStdout();
  Texture* colour = palettised.LoadColorMap(colourPath.c_str());
  EndStdout();
  EXPECT_EQ(colour->bitsPerPixel, 24);
}

}  // namespace
