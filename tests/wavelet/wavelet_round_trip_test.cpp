// Pictures through the encoder and back through the decoder, and the vw2enc tool's own report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "texture/wavelet_image.h"
#include "texture/wavelet_transform.h"
#include "tools/vw2enc/picture_file.h"
#include "tools/vw2enc/wavelet_encoder.h"

namespace {

// Smooth waves, a ramp, a hard-edged disc, some noise, and an alpha ramp: something of each
// kind of content a texture has.
std::vector<uint8_t> MakePicture(int32_t w, int32_t h) {
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  std::mt19937 random(7);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* t = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      // One noise value from -4 to 4 per texel, shared by red and green.
      const double noise = double(random() % 9) - 4.0;
      const double dx = x - w * 0.6, dy = y - h * 0.4;
      // The disc has the radius sqrt(0.06 w h): 60 texels around (180, 80) in a 300 x 200 picture.
      const bool inDisc = dx * dx + dy * dy < 0.06 * w * h;
      t[0] = uint8_t(std::clamp(128.0 + 90.0 * std::sin(x / 17.0) * std::cos(y / 23.0) + noise, 0.0, 255.0));
      t[1] = uint8_t(std::clamp(40.0 + 170.0 * (x + y) / double(w + h) + noise, 0.0, 255.0));
      t[2] = uint8_t(inDisc ? 220 : 50);
      // max keeps a picture of one row from dividing by zero; its alpha is 0.
      t[3] = uint8_t(255.0 * y / std::max(1, h - 1));
    }
  }
  return rgba;
}

// The coded file stays next to the decoded picture so that tests can hold its size against the
// budget. decoded is null when decoding failed.
struct RoundTrip {
  std::vector<uint8_t> file;
  std::unique_ptr<uint8_t[]> decoded;
  int32_t width = 0;
  int32_t height = 0;
};

RoundTrip RunRoundTrip(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const WaveletEncodeSettings& s) {
  RoundTrip r;
  // EXPECT, as ASSERT returns without a value and so works only in void functions. After a failed
  // encoding the decoder still runs, and callers stop at their own check of decoded.
  EXPECT_TRUE(EncodeWaveletImage(rgba.data(), w, h, s, &r.file));
  r.decoded = DecodeWaveletImage(r.file.data(), int32_t(r.file.size()), &r.width, &r.height);
  return r;
}

TEST(WaveletEncoder, ForwardTransformIsUndoneByTheDecoder) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-200.0f, 200.0f);
  for (int32_t type = 0; type < kWaveletFilterCount; ++type) {
    // 4 and 8 make the longer filters wrap around the period more than once.
    for (int32_t a : {4, 8, 64}) {
      std::vector<float> plane(size_t(a) * size_t(a));
      std::vector<float> temp(InverseWaveletTempFloats(a));
      for (float& v : plane) v = value(random);
      // Both transforms work in place, so the input is kept for the comparison.
      const std::vector<float> original = plane;
      ForwardWaveletTransform(*WaveletFilterOf(type), plane.data(), a, temp.data());
      InverseWaveletTransform(*WaveletFilterOf(type), plane.data(), a, temp.data());
      float worst = 0.0f;
      for (size_t k = 0; k < plane.size(); ++k) worst = std::max(worst, std::fabs(plane[k] - original[k]));
      // Not an exact match: both directions round in single precision. Values reach 200, so 2e-3
      // allows a relative error of about 1e-5.
      EXPECT_LT(worst, 2e-3f) << "filter " << type << " size " << a;
    }
  }
}

struct Shape {
  int32_t width;
  int32_t height;
};

// Filter, channel count and shape; 4 x 2 x 5 combinations make 40 tests.
class WaveletRoundTrip : public testing::TestWithParam<std::tuple<int32_t, int32_t, Shape>> {};

TEST_P(WaveletRoundTrip, DecodesCloseToTheOriginal) {
  const auto [filter, channels, shape] = GetParam();
  const std::vector<uint8_t> picture = MakePicture(shape.width, shape.height);
  WaveletEncodeSettings settings;
  settings.filterType = filter;
  settings.channels = channels;
  // 16 bits per texel, and enough for all 15 bit planes of the tiny pictures.
  settings.byteBudget = 8 + 113 * channels + int64_t(shape.width) * shape.height * 2;
  const RoundTrip r = RunRoundTrip(picture, shape.width, shape.height, settings);
  ASSERT_TRUE(r.decoded);
  ASSERT_EQ(r.width, shape.width);
  ASSERT_EQ(r.height, shape.height);
  EXPECT_LE(int64_t(r.file.size()), settings.byteBudget);
  EXPECT_GT(PictureQuality(picture.data(), r.decoded.get(), r.width, r.height, false), 38.0);
  if (channels == 4) {
    EXPECT_GT(PictureQuality(picture.data(), r.decoded.get(), r.width, r.height, true), 38.0);
  } else {
    // The picture has an alpha ramp, but a file of 3 channels carries none and decodes to alpha 0.
    for (int32_t t = 0; t < r.width * r.height; ++t) ASSERT_EQ(r.decoded[size_t(t) * 4 + 3], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wavelet, WaveletRoundTrip,
    testing::Combine(testing::Values(0, 1, 2, 3), testing::Values(3, 4),
                     testing::Values(Shape{1, 1}, Shape{7, 3}, Shape{64, 64}, Shape{300, 200}, Shape{33, 129})),
    [](const auto& paramInfo) {
      // Test names may hold only letters, digits and underscores and must differ, so all three
      // parameters go in: Filter0Channels3Size300x200.
      const Shape s = std::get<2>(paramInfo.param);
      return "Filter" + std::to_string(std::get<0>(paramInfo.param)) + "Channels" +
             std::to_string(std::get<1>(paramInfo.param)) + "Size" + std::to_string(s.width) + "x" +
             std::to_string(s.height);
    });

TEST(WaveletEncoder, MoreBytesGiveBetterPicturesWithinTheBudget) {
  const int32_t w = 256, h = 192;
  const std::vector<uint8_t> picture = MakePicture(w, h);
  double previous = 0.0;
  for (double bitsPerTexel : {0.25, 0.75, 1.5, 4.0}) {
    WaveletEncodeSettings settings;
    // From 1536 bytes at 0.25 bits per texel to 24576 at 4.
    settings.byteBudget = int64_t(bitsPerTexel * w * h / 8);
    const RoundTrip r = RunRoundTrip(picture, w, h, settings);
    ASSERT_TRUE(r.decoded);
    EXPECT_LE(int64_t(r.file.size()), settings.byteBudget);
    // The lower limit catches an encoder that stops early: for 1536 bytes the file must have at
    // least 1459.
    EXPECT_GE(int64_t(r.file.size()), settings.byteBudget * 95 / 100) << "budget left unused";
    const double quality = PictureQuality(picture.data(), r.decoded.get(), w, h, false);
    // previous starts at 0, so the first budget has an easy limit; each later one must gain more
    // than 1 over the one before.
    EXPECT_GT(quality, previous + 1.0) << bitsPerTexel << " bpp";
    previous = quality;
  }
  EXPECT_GT(previous, 38.0);
}

// A flat colour and a thin strip code in a few dozen bytes on planes of 512 x 512 and more; the
// file is padded to what the decoder asks of such planes, and decodes as the short stream does.
TEST(WaveletEncoder, PadsPicturesThatCodeInLessThanTheirPlanesNeed) {
  // In both shapes the width is also the side of the square planes, which is what
  // WaveletFileBytesNeeded takes; a taller shape or a width that is no power of two would need the
  // side worked out.
  for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{2048, 2}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::vector<uint8_t> picture(size_t(w) * size_t(h) * 4);
    for (size_t t = 0; t < picture.size(); t += 4) picture[t] = 200, picture[t + 1] = 90, picture[t + 2] = 30;
    WaveletEncodeSettings settings;
    settings.byteBudget = 1 << 20;
    const RoundTrip r = RunRoundTrip(picture, w, h, settings);
    ASSERT_TRUE(r.decoded);
    EXPECT_EQ(int64_t(r.file.size()), WaveletFileBytesNeeded(w));
    EXPECT_GT(PictureQuality(picture.data(), r.decoded.get(), w, h, false), 45.0);
  }
}

TEST(WaveletEncoder, RefusesBudgetsSmallerThanTheHeaders) {
  const std::vector<uint8_t> picture = MakePicture(4, 4);
  WaveletEncodeSettings settings;
  // Three channels take 8 + 3 x 12 = 44 bytes of headers before the first coded bit.
  settings.byteBudget = 30;
  std::vector<uint8_t> file;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(EncodeWaveletImage(picture.data(), 4, 4, settings, &file));
  // rfind from position 0 finds the text only at the very start, so this asks for a prefix.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error: ", 0), 0u);
}

// Returns what the tool writes to standard output; its exit status is not looked at. When the pipe
// cannot be opened the result is empty and the caller's search for the report fails.
std::string RunTool(const std::string& arguments) {
  const std::string command = std::string(VAE_BINARY_DIR) + "/tools/vw2enc/vw2enc " + arguments;
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

TEST(WaveletTool, ReportsTheQualityTheFileDecodesTo) {
  const std::filesystem::path corpus = VAE_CORPUS_DIR;
  const std::filesystem::path photo = corpus / "jpeg" / "testorig.jpg";
  const std::filesystem::path withAlpha = corpus / "png" / "basn6a08.png";
  if (!std::filesystem::exists(photo) || !std::filesystem::exists(withAlpha)) GTEST_SKIP() << "no corpus";
  // The process id keeps test processes running side by side from writing the same file.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("vae_wavelet_tool_test_" + std::to_string(getpid()) + ".vw2");
  struct Run {
    std::filesystem::path input;
    std::string options;
    bool alpha;
  };
  for (const Run& run : {Run{photo, "--filter 3 --bpp 1.5", false}, Run{photo, "--filter 0 --bytes 3000", false},
                         Run{withAlpha, "--filter 1 --bpp 4", true}}) {
    const std::string report = RunTool(run.options + " " + run.input.string() + " " + out.string());
    const size_t at = report.find("PSNR ");
    ASSERT_NE(at, std::string::npos) << report;
    // Skips the 5 characters of the label; atof then stops at the first character that is no part
    // of the number.
    const double reported = std::atof(report.c_str() + at + 5);

    Picture original;
    ASSERT_TRUE(ReadPicture(run.input.string(), &original));
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    std::unique_ptr<uint8_t[]> decoded(DecodeWaveletImage(file.data(), int32_t(file.size()), &w, &h));
    ASSERT_TRUE(decoded) << report;
    ASSERT_EQ(w, original.width);
    ASSERT_EQ(h, original.height);
    // A figure printed with two decimals is off by up to 0.005, which the tolerance covers.
    EXPECT_NEAR(PictureQuality(original.rgba.data(), decoded.get(), w, h, run.alpha), reported, 0.006) << report;
    EXPECT_GT(reported, 24.0) << report;
    if (run.options.find("--bytes 3000") != std::string::npos) {
      EXPECT_LE(file.size(), 3000u);
    }
  }
  std::filesystem::remove(out);
}

}  // namespace
