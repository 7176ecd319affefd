// Pictures are bounded by their input: files whose headers claim more than a texture can hold,
// or more than their own bytes can produce, are refused before the picture is allocated, and
// a legal picture costs what it needs. Each case is decoded through the player's image loading
// in a child process whose peak resident memory is measured.
#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/bounded_input/campaign_inputs.h"
#include "tests/bounded_input/peak_memory.h"
#include "tests/texture/image_fixtures.h"
#include "texture/image_loading.h"
#include "vfs/file_system.h"

namespace {

constexpr int64_t kMegabyte = 1 << 20;
// No input may cost more than this beyond what a legal picture of its size needs.
constexpr int64_t kSmallInputBudget = 64 * kMegabyte;
// Far more than any case needs, far less than the gigabytes the campaign's files took.
constexpr int64_t kAddressLimit = int64_t(3) << 30;

// Writes the file, decodes it at the player's texture limit in a child and says what it cost.
WorkCost DecodeInChild(const TempDir& dir, const char* name, const std::vector<uint8_t>& bytes, const char* what) {
  const std::string path = dir.FilePath(name);
  WriteBytes(path, bytes);
  const WorkCost cost = MeasureInChild(
      [&] {
        FileSystem files;
        files.Init(nullptr, 0);
        int32_t w = 0, h = 0;
        bool alpha = false;
        std::unique_ptr<uint8_t[]> texels(DecodeImageFile(&files, path.c_str(), &w, &h, &alpha, 16384));
        return texels != nullptr;
      },
      kAddressLimit);
  std::printf("%s: %zu bytes, %s in %.3f s, peak +%.1f MB\n", what, bytes.size(),
              cost.result ? "decoded" : "refused", cost.seconds, double(cost.peakGrowth) / kMegabyte);
  return cost;
}

TEST(ImageBounds, CampaignInputsAreRefusedInBoundedMemoryAndTime) {
  TempDir dir;
  struct Case {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"12 KB VW2 claiming 32767 x 32767", "huge.vw2", campaign::HugeWavelet(),
       "Error: VW2: picture of 32767x32767 is larger than a texture can be (16384x16384)"},
      // Sides a texture may have, planes (the power-of-two square) far beyond what the bytes hold.
      {"44-byte VW2 claiming 16384 x 16384", "flat.vw2", campaign::Wavelet(16384, 16384, 0),
       "Error: VW2: a file of 44 bytes cannot hold the 16384x16384 planes of a 16384x16384 picture"},
      {"VW2 strip of 16384 x 4 in 1 KB", "strip.vw2", campaign::Wavelet(16384, 4, 330),
       "Error: VW2: a file of 1034 bytes cannot hold the 16384x16384 planes"},
      // What the fuzzer found first once it ran at the player's limit: 2048 x 2048 planes.
      {"164-byte VW2 claiming 16 x 1280", "tall.vw2", campaign::Wavelet(16, 1280, 40),
       "Error: VW2: a file of 164 bytes cannot hold the 2048x2048 planes"},
      {"32-byte run-length TGA claiming 51200 x 8237", "wide.tga", campaign::RunLengthTga(51200, 8237, 32),
       "Error: TGA: picture of 51200x8237 is larger than a texture can be"},
      {"32-byte run-length TGA claiming 16384 x 16384", "square.tga", campaign::RunLengthTga(16384, 16384, 32),
       "Error: TGA: a file of 32 bytes cannot hold a picture of 16384x16384"},
      {"469-byte TGA claiming 65535 x 2770", "slow.tga", campaign::SlowTga(65535, 2770),
       "Error: TGA: picture of 65535x2770 is larger than a texture can be"},
      {"469-byte TGA claiming 16384 x 11076", "slow2.tga", campaign::SlowTga(16384, 11076),
       "Error: TGA: a file of 469 bytes cannot hold a picture of 16384x11076"},
      {"78-byte PNG with a 0x42000000-byte sPLT chunk", "chunk.png", campaign::HugeChunkPng(),
       "Warning: PNG: sPLT: chunk data is too large"},
      {"JPEG of a few hundred bytes claiming 16000 x 16000", "claim.jpg",
       campaign::ClaimingJpeg(dir.FilePath("scratch.jpg"), 16000, 16000), "cannot hold a picture of 16000x16000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.bytes.size() < 13000);
    const WorkCost cost = DecodeInChild(dir, c.name, c.bytes, c.what);
    ASSERT_TRUE(cost.ran) << cost.errors;
    EXPECT_FALSE(cost.result);
    EXPECT_NE(cost.errors.find(c.error), std::string::npos) << "[" << cost.errors << "]";
    EXPECT_LT(cost.peakGrowth, kSmallInputBudget);
    // Refusals take milliseconds; the bound only has to survive a loaded machine.
    EXPECT_LT(cost.seconds, 5.0);
  }
}

// The bytes of a fixture written by one of the image writers.
std::vector<uint8_t> Written(const std::string& path, const std::function<void(const std::string&)>& write) {
  write(path);
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ImageBounds, LegalPicturesCostWhatTheyNeed) {
  TempDir dir;
  const std::vector<uint8_t> flat(size_t(4096) * 4096, 40);
  struct Case {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t texels;
  } cases[] = {
      // 4 bytes per run of 128 texels: 512 KB hold a whole 4096 x 4096 picture.
      {"run-length TGA of 4096 x 4096", "runs.tga", campaign::RunLengthTga(4096, 4096, 18 + 4096 * 4096 / 32),
       int64_t(4096) * 4096},
      // A VW2 of one byte per 256 coefficients of its planes, the least its planes take.
      {"VW2 of 1024 x 1024 in 4 KB", "least.vw2", campaign::Wavelet(1024, 1024, 1366), int64_t(1024) * 1024},
      // Flat pictures, as small as their formats make them: a few KB of deflate, a bit or two
      // per block of JPEG.
      {"flat grey PNG of 4096 x 4096", "flat.png",
       Written(dir.FilePath("flat_scratch.png"), [&](const std::string& p) { WritePng(p, 4096, 4096, 1, flat); }),
       int64_t(4096) * 4096},
      {"flat grey JPEG of 4096 x 4096", "flat.jpg",
       Written(dir.FilePath("flat_scratch.jpg"), [&](const std::string& p) { WriteJpeg(p, 4096, 4096, 1, flat); }),
       int64_t(4096) * 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WorkCost cost = DecodeInChild(dir, c.name, c.bytes, c.what);
    ASSERT_TRUE(cost.ran) << cost.errors;
    EXPECT_TRUE(cost.result) << cost.errors;
    // The picture itself, plus the working planes of VW2 (three float planes of the square and
    // one of coefficients).
    const int64_t need = c.texels * 4 * (std::string(c.name).ends_with(".vw2") ? 5 : 1);
    EXPECT_LT(cost.peakGrowth, std::max(kSmallInputBudget, need + need / 4));
  }
}

// A progressive grey JPEG of w x h whose AC coefficients each have a scan of their own, in two
// passes of successive approximation when `refined`: 64 or 127 scans.
void WriteManyScanJpeg(const std::string& path, int w, int h, bool refined) {
  std::vector<jpeg_scan_info> scans;
  scans.push_back({1, {0}, 0, 0, 0, 0});
  for (int pass = refined ? 1 : 0; pass >= 0; --pass) {
    for (int k = 1; k < 64; ++k) scans.push_back({1, {0}, k, k, refined && pass == 0 ? 1 : 0, pass});
  }
  const std::vector<uint8_t> texels = campaign::Noise(size_t(w) * size_t(h), 3);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  cinfo.scan_info = scans.data();
  cinfo.num_scans = int(scans.size());
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(texels.data() + size_t(cinfo.next_scanline) * size_t(w));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// Every scan of a progressive file walks the whole picture again, so a file of many tiny scans
// costs time in the product of its size and its scan count: the decoder stops past 100 scans,
// which no real picture needs.
TEST(ImageBounds, JpegOfTooManyScansIsRefused) {
  TempDir dir;
  FileSystem files;
  files.Init(nullptr, 0);
  for (bool refined : {false, true}) {
    SCOPED_TRACE(refined ? "127 scans" : "64 scans");
    const std::string path = dir.FilePath(refined ? "refined.jpg" : "bands.jpg");
    WriteManyScanJpeg(path, 64, 48, refined);
    int32_t w = 0, h = 0;
    bool alpha = false;
    testing::internal::CaptureStderr();
    std::unique_ptr<uint8_t[]> texels(DecodeImageFile(&files, path.c_str(), &w, &h, &alpha, 16384));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(texels != nullptr, !refined) << errors;
    EXPECT_EQ(errors.find("Error: JPEG: more than 100 scans") != std::string::npos, refined) << errors;
    EXPECT_EQ(w, refined ? 0 : 64);
    EXPECT_EQ(h, refined ? 0 : 48);
  }
}

// The limit the player reads from its GL context reaches every decoder.
TEST(ImageBounds, TextureSideLimitReachesEveryDecoder) {
  TempDir dir;
  std::vector<std::string> paths = {dir.FilePath("a.png"), dir.FilePath("a.jpg"), dir.FilePath("a.tga"), dir.FilePath("a.vw2")};
  WritePng(paths[0], 64, 8, 3, std::vector<uint8_t>(64 * 8 * 3, 50));
  WriteJpeg(paths[1], 64, 8, 3, std::vector<uint8_t>(64 * 8 * 3, 50));
  WriteBytes(paths[2], campaign::RunLengthTga(64, 8, 64));
  WriteBytes(paths[3], campaign::Wavelet(64, 8, 16));
  FileSystem files;
  files.Init(nullptr, 0);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (int32_t maxSide : {64, 63}) {
      int32_t w = 0, h = 0;
      bool alpha = false;
      std::unique_ptr<uint8_t[]> texels(DecodeImageFile(&files, path.c_str(), &w, &h, &alpha, maxSide));
      EXPECT_EQ(texels != nullptr, maxSide == 64) << "limit " << maxSide;
    }
  }
}

}  // namespace
