// The decoder against hand-made files whose every bit is listed in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "tests/wavelet/wavelet_file_builder.h"
#include "texture/wavelet_image.h"
#include "texture/wavelet_spiht.h"
#include "texture/wavelet_transform.h"

namespace {

struct Decoded {
  std::unique_ptr<uint8_t[]> rgba;
  int32_t width = -1;
  int32_t height = -1;
  std::string console;
};

Decoded Decode(const std::vector<uint8_t>& file) {
  Decoded d;
  testing::internal::CaptureStdout();
  d.rgba = DecodeWaveletImage(file.data(), int32_t(file.size()), &d.width, &d.height);
  fflush(stdout);
  d.console = testing::internal::GetCapturedStdout();
  return d;
}

ChannelBlock SilentChannel() { return ChannelBlock{1000.0f, 0, CodedBits{}}; }

// a = 2 decodes 7 bits per pass while nothing is significant: 4 LIP entries, 3 LIS entries.
const char kTwelveEmptyPasses[] = "0*84 ";

struct SpihtCase {
  const char* name;
  int32_t size;
  std::string bits;
  int32_t budget;
  int32_t codedBytes;  // -1: all the bytes of the bits
  std::map<int32_t, int32_t> expected;  // index -> value; every other coefficient is 0
};

void PrintTo(const SpihtCase& c, std::ostream* out) { *out << c.name; }

class SpihtPlane : public testing::TestWithParam<SpihtCase> {};

TEST_P(SpihtPlane, DecodesTheListedCoefficients) {
  const SpihtCase& c = GetParam();
  CodedBits bits;
  bits.Add(c.bits);
  SpihtPlaneDecoder decoder;
  ASSERT_TRUE(CreateSpihtPlaneDecoder(&decoder, c.size));
  const int32_t bytes = c.codedBytes >= 0 ? c.codedBytes : int32_t(bits.bytes.size());
  DecodeSpihtPlane(&decoder, bits.bytes.data(), bytes, c.budget);
  for (int32_t k = 0; k < c.size * c.size; ++k) {
    const auto it = c.expected.find(k);
    EXPECT_EQ(decoder.coefficients[k], it == c.expected.end() ? 0 : it->second) << "coefficient " << k;
  }
  DestroySpihtPlaneDecoder(&decoder);
}

INSTANTIATE_TEST_SUITE_P(
    Wavelet, SpihtPlane,
    testing::Values(
        // Significant at T = 4 with sign 0 is -8; the refinement bit 1 at T = 2 makes it -6.
        SpihtCase{"NegativeAtFour", 2, std::string(kTwelveEmptyPasses) + "1 0 000 000", 92, -1, {{0, -8}}},
        SpihtCase{"NegativeAtFourRefined", 2,
                  std::string(kTwelveEmptyPasses) + "1 0 000 000  000 000 1", 99, -1, {{0, -6}}},
        // The pass goes on while the position equals the budget and stops once it is past it;
        // the refinement pass still sets what the cut pass found.
        SpihtCase{"BudgetStopsOnlyWhenPassed", 2, "1 1  1 0  1 1", 2, -1, {{0, 16384}, {1, -32768}}},
        // The sign is the last bit the coded size holds: a missing sign counts as 0.
        SpihtCase{"UnreadableSignIsNegative", 2, "0*7 1", 1000, 1, {{0, -16384}}},
        SpihtCase{"NoCodedBytesReadNothing", 4, "1 1 1 1", 1000, 0, {}},
        // (1, 5) of an 8 x 8 plane: found through (0, 1) type A, its type B and (0, 2) type A.
        SpihtCase{"DescendantThroughBothSetTypes", 8, "0000 1 0000 00 1 1 000 11 000", 21, -1, {{13, 16384}}}),
    [](const testing::TestParamInfo<SpihtCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(WaveletSpiht, KeepsListsInInsertionOrderAfterCleanUp) {
  CodedBits bits;
  bits.Add("0000 1 0000 00 1 1 000 11 000");
  SpihtPlaneDecoder decoder;
  ASSERT_TRUE(CreateSpihtPlaneDecoder(&decoder, 8));
  DecodeSpihtPlane(&decoder, bits.bytes.data(), int32_t(bits.bytes.size()), 21);
  const std::vector<uint32_t> lip(decoder.insignificantPixels,
                                  decoder.insignificantPixels + decoder.insignificantPixelCount);
  const std::vector<uint32_t> lis(decoder.insignificantSets,
                                  decoder.insignificantSets + decoder.insignificantSetCount);
  EXPECT_EQ(lip, (std::vector<uint32_t>{0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12}));
  // Type A entries only are left: (1,0), (1,1) from the start, then three offspring of (0,1).
  EXPECT_EQ(lis, (std::vector<uint32_t>{8 << 1, 9 << 1, 3 << 1, 10 << 1, 11 << 1}));
  ASSERT_EQ(decoder.significantPixelCount, 1);
  EXPECT_EQ(decoder.significantPixels[0] & 0x7FFFFFFFu, 13u);
  DestroySpihtPlaneDecoder(&decoder);
}

TEST(WaveletImage, BudgetZeroGivesTheGreyOfZeroPlanes) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{300, 200}}) {
    // 300 x 200 decodes on 512 x 512 planes, which take a file of 1 KB: coded bytes that the
    // budget of 0 leaves unread make it up.
    ChannelBlock silent = SilentChannel();
    silent.bits.bytes.assign(size_t(WaveletFileBytesNeeded(w == 1 ? 2 : 512) / 3), 0);
    const Decoded d = Decode(MakeWaveletFile(w, h, 2, {silent, silent, silent}));
    ASSERT_TRUE(d.rgba) << d.console;
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    for (int32_t t = 0; t < w * h; ++t) {
      const uint8_t* texel = &d.rgba[size_t(t) * 4];
      ASSERT_EQ((std::vector<int>{texel[0], texel[1], texel[2], texel[3]}), (std::vector<int>{0, 135, 0, 0}))
          << "texel " << t << " of " << w << "x" << h;
    }
  }
}

TEST(WaveletImage, OneTexelShowsTheRootCoefficientsUntransformed) {
  // Cb and Cr: 16384 x (255.9921875 / 32767) = 128 exactly, the neutral colour difference.
  ChannelBlock neutral{255.9921875f, 8, CodedBits{}};
  neutral.bits.Add("1 1 000 000");
  // Y: 4 at T = 4, then refinement bits 1 at T = 2 and T = 1: 7 x 16 = 112.
  ChannelBlock luma{16.0f * 32767.0f, 106, CodedBits{}};
  luma.bits.Add(std::string(kTwelveEmptyPasses) + "1 1 000 000  000 000 1  000 000 1");
  for (int32_t filter = 0; filter < kWaveletFilterCount; ++filter) {
    const Decoded rgb = Decode(MakeWaveletFile(1, 1, filter, {neutral, neutral, luma}));
    ASSERT_TRUE(rgb.rgba) << rgb.console;
    EXPECT_EQ((std::vector<int>{rgb.rgba[0], rgb.rgba[1], rgb.rgba[2], rgb.rgba[3]}),
              (std::vector<int>{112, 112, 112, 0}));
    const Decoded rgba = Decode(MakeWaveletFile(1, 1, filter, {neutral, neutral, luma, luma}));
    ASSERT_TRUE(rgba.rgba) << rgba.console;
    EXPECT_EQ((std::vector<int>{rgba.rgba[0], rgba.rgba[1], rgba.rgba[2], rgba.rgba[3]}),
              (std::vector<int>{112, 112, 112, 112}));
  }
}

TEST(WaveletImage, RefusesWhatNoValidFileHolds) {
  const std::vector<uint8_t> good = MakeWaveletFile(4, 4, 1, {SilentChannel(), SilentChannel(), SilentChannel()});
  ASSERT_TRUE(Decode(good).rgba);
  ChannelBlock overlong = SilentChannel();
  overlong.codedSize = 10;
  ChannelBlock negative = SilentChannel();
  negative.codedSize = -1000;
  negative.bits.Add("1");
  struct Refusal {
    const char* what;
    std::vector<uint8_t> file;
  };
  const std::vector<Refusal> refusals = {
      {"version 2", MakeWaveletFile(4, 4, 1, {SilentChannel(), SilentChannel(), SilentChannel()}, 2)},
      {"version 0", MakeWaveletFile(4, 4, 1, {SilentChannel(), SilentChannel(), SilentChannel()}, 0)},
      {"2 channels", MakeWaveletFile(4, 4, 1, {SilentChannel(), SilentChannel()})},
      {"5 channels", MakeWaveletFile(4, 4, 1, std::vector<ChannelBlock>(5, SilentChannel()))},
      {"filter 4", MakeWaveletFile(4, 4, 4, {SilentChannel(), SilentChannel(), SilentChannel()})},
      {"negative width", MakeWaveletFile(-4, 4, 1, {SilentChannel(), SilentChannel(), SilentChannel()})},
      {"zero height", MakeWaveletFile(4, 0, 1, {SilentChannel(), SilentChannel(), SilentChannel()})},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
      {"short channel header", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"missing channel", MakeWaveletFile(4, 4, 1, {SilentChannel(), SilentChannel()}, 1, 3)},
      {"coded size past the end", MakeWaveletFile(4, 4, 1, {SilentChannel(), SilentChannel(), overlong})},
      {"negative coded size", MakeWaveletFile(4, 4, 1, {negative, SilentChannel(), SilentChannel()})},
  };
  for (const Refusal& r : refusals) {
    const Decoded d = Decode(r.file);
    EXPECT_FALSE(d.rgba) << r.what;
    EXPECT_EQ(d.width, 0) << r.what;
    EXPECT_EQ(d.height, 0) << r.what;
    EXPECT_EQ(d.console.rfind("Error: ", 0), 0u) << r.what << ": " << d.console;
  }
}

TEST(WaveletTransform, FlatRootBandGivesAFlatPicture) {
  // An orthonormal step maps a constant c to a low band of sqrt(2) c in each direction, so
  // two levels of an 8 x 8 plane hold 4c in the root band and nothing else.
  std::vector<float> temp(InverseWaveletTempFloats(8));
  for (int32_t type = 0; type < kWaveletFilterCount; ++type) {
    std::vector<float> plane(64, 0.0f);
    for (int32_t k : {0, 1, 8, 9}) plane[size_t(k)] = 4.0f * 100.0f;
    InverseWaveletTransform(*WaveletFilterOf(type), plane.data(), 8, temp.data());
    for (int32_t k = 0; k < 64; ++k) EXPECT_NEAR(plane[size_t(k)], 100.0f, 1e-3f) << "filter " << type << " at " << k;
  }
}

TEST(WaveletTransform, DetailCoefficientsAddNoBrightness) {
  std::vector<float> temp(InverseWaveletTempFloats(16));
  for (int32_t type = 0; type < kWaveletFilterCount; ++type) {
    for (int32_t at : {2, 3 * 16 + 5, 15 * 16 + 15}) {
      std::vector<float> plane(256, 0.0f);
      plane[size_t(at)] = 50.0f;
      InverseWaveletTransform(*WaveletFilterOf(type), plane.data(), 16, temp.data());
      double sum = 0.0, energy = 0.0;
      for (float v : plane) {
        sum += v;
        energy += double(v) * v;
      }
      EXPECT_NEAR(sum, 0.0, 1e-3) << "filter " << type << " coefficient " << at;
      EXPECT_NEAR(energy, 2500.0, 0.01) << "filter " << type << " coefficient " << at;  // orthonormal
    }
  }
}

}  // namespace
