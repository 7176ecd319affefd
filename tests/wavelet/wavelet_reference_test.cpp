// The decoder's fast paths (lanes, planes decoded side by side) against the plain decoding they
// replace, kept here in its simplest form: the inverse transform one column and one row at a
// time through SynthesizeWavelet, and the colour conversion texel by texel. Outputs must match
// to the bit for every filter, plane size and picture shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "texture/wavelet_image.h"
#include "texture/wavelet_spiht.h"
#include "texture/wavelet_transform.h"
#include "tools/vw2enc/wavelet_encoder.h"

namespace {

// Each step of side s rebuilds the top left s x s corner from the bands in it, first all columns,
// then all rows; a plane of side 2 has no step and stays as it is. Rows before columns could round
// differently and break the match to the bit.
void ReferenceInverseTransform(const WaveletFilter& filter, float* plane, int32_t a) {
  std::vector<float> in(static_cast<size_t>(a));
  for (int32_t s = 4; s <= a; s *= 2) {
    for (int32_t x = 0; x < s; ++x) {
      // The copy is needed because the synthesis writes its output over the column it reads from.
      for (int32_t y = 0; y < s; ++y) in[size_t(y)] = plane[size_t(y) * size_t(a) + size_t(x)];
      SynthesizeWavelet(filter, in.data(), plane + x, a, s);
    }
    for (int32_t y = 0; y < s; ++y) {
      float* row = plane + size_t(y) * size_t(a);
      std::copy(row, row + s, in.begin());
      SynthesizeWavelet(filter, in.data(), row, 1, s);
    }
  }
}

// Cuts the fraction off instead of rounding, so 112.9 gives 112. With 0.0f as the first argument
// of max, a NaN becomes 0.
uint8_t ReferenceByte(float v) { return uint8_t(std::min(std::max(0.0f, v), 255.0f)); }

int32_t ReadInt32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The whole decoding of a well-formed file, plane after plane.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& file, int32_t w, int32_t h) {
  const int32_t channels = file[4];
  const WaveletFilter& filter = *WaveletFilterOf(file[5]);
  // The smallest power of two, from 2 up, that covers both sides: 300 x 77 takes planes of 512 x
  // 512.
  int32_t a = 2;
  while (a < w || a < h) a *= 2;
  std::vector<std::vector<float>> planes;
  size_t offset = 8;
  for (int32_t c = 0; c < channels; ++c) {
    float scale;
    // The coded bytes before it can have any length, so a channel header may start at an unaligned
    // offset; memcpy reads the float from there all the same.
    std::memcpy(&scale, &file[offset], 4);
    const int32_t budget = ReadInt32(&file[offset + 4]);
    const int32_t coded = ReadInt32(&file[offset + 8]);
    SpihtPlaneDecoder decoder;
    EXPECT_TRUE(CreateSpihtPlaneDecoder(&decoder, a, coded));
    DecodeSpihtPlane(&decoder, &file[offset + 12], coded, budget);
    std::vector<float> plane(size_t(a) * size_t(a));
    // The division comes first, as one float factor; multiplying by scale before dividing could
    // round differently.
    for (size_t k = 0; k < plane.size(); ++k) plane[k] = float(decoder.coefficients[k]) * (scale / 32767.0f);
    DestroySpihtPlaneDecoder(&decoder);
    ReferenceInverseTransform(filter, plane.data(), a);
    planes.push_back(std::move(plane));
    offset += 12 + size_t(coded);
  }
  std::vector<uint8_t> rgba;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t k = size_t(y) * size_t(a) + size_t(x);
      // Planes are stored as Cb, Cr, Y and then alpha. The colour differences are centred on 128,
      // so Cb = Cr = 128 leaves red, green and blue all equal to Y.
      const float luma = planes[2][k], cb = planes[0][k] - 128.0f, cr = planes[1][k] - 128.0f;
      rgba.push_back(ReferenceByte(luma + 1.4022f * cr));
      rgba.push_back(ReferenceByte(luma - 0.3456f * cb - 0.7145f * cr));
      rgba.push_back(ReferenceByte(luma + 1.771f * cb));
      rgba.push_back(channels == 4 ? ReferenceByte(planes[3][k]) : uint8_t(0));
    }
  return rgba;
}

TEST(WaveletReference, InverseTransformMatchesColumnByColumnAndRowByRow) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-300.0f, 300.0f);
  for (int32_t type = 0; type < kWaveletFilterCount; ++type) {
    for (int32_t a : {2, 4, 8, 16, 32, 128, 512}) {
      SCOPED_TRACE(testing::Message() << "filter " << type << ", a = " << a);
      std::vector<float> fast(size_t(a) * size_t(a));
      for (float& v : fast) v = value(random);
      std::vector<float> reference = fast;
      std::vector<float> temp(InverseWaveletTempFloats(a));
      InverseWaveletTransform(*WaveletFilterOf(type), fast.data(), a, temp.data());
      ReferenceInverseTransform(*WaveletFilterOf(type), reference.data(), a);
      // memcmp is stricter than comparing floats: it also tells -0.0 from 0.0.
      EXPECT_EQ(std::memcmp(fast.data(), reference.data(), fast.size() * sizeof(float)), 0);
    }
  }
}

// Odd shapes leave part of the planes outside the picture; the fourth plane is alpha.
TEST(WaveletReference, DecodedPicturesMatchThePlainDecoding) {
  struct Case {
    int32_t w, h, filterType, channels;
    int64_t budget;
  };
  // 5 x 3 runs on 8 x 8 planes, 64 x 200 on 256 x 256.
  const Case cases[] = {{256, 256, 2, 3, 12000}, {300, 77, 0, 4, 9000}, {64, 200, 1, 3, 4000},
                        {128, 128, 3, 4, 60000}, {5, 3, 3, 3, 200},     {512, 512, 2, 4, 90000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " filter " << c.filterType << ", " << c.channels
                                    << " planes");
    // The seed depends on the shape alone, so a failing case gives the same picture in every run.
    std::mt19937 random(uint32_t(c.w * 31 + c.h));
    std::vector<uint8_t> rgba(size_t(c.w) * size_t(c.h) * 4);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        uint8_t* t = &rgba[(size_t(y) * size_t(c.w) + size_t(x)) * 4];
        // Red stays within 28 to 234 without a clamp, green wraps after 255 and so adds sharp
        // edges, and blue is a disc.
        t[0] = uint8_t(128 + 100 * std::sin(x / 9.0) + double(random() % 7));
        t[1] = uint8_t((x * 3 + y) & 255);
        t[2] = uint8_t((x - c.w / 2) * (x - c.w / 2) + (y - c.h / 3) * (y - c.h / 3) < c.w * c.h / 8 ? 230 : 20);
        t[3] = uint8_t(y * 255 / std::max(1, c.h - 1));
      }
    WaveletEncodeSettings settings;
    settings.filterType = c.filterType;
    settings.channels = c.channels;
    settings.byteBudget = c.budget;
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeWaveletImage(rgba.data(), c.w, c.h, settings, &file));
    int32_t w = 0, h = 0;
    std::unique_ptr<uint8_t[]> decoded(DecodeWaveletImage(file.data(), int32_t(file.size()), &w, &h));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    const std::vector<uint8_t> reference = ReferenceDecode(file, c.w, c.h);
    // Reads w x h x 4 bytes from both buffers, which is why the sizes are asserted first.
    EXPECT_EQ(std::memcmp(decoded.get(), reference.data(), reference.size()), 0);
  }
}

}  // namespace
