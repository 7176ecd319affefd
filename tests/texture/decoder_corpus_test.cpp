// Every third-party file of the corpus is either decoded exactly as an independent decoder
// decodes it or refused for a reason the decoders document (a kind they do not read, or a file
// the independent decoder cannot read either). PNG and JPEG are compared with ImageMagick's
// pixels. ImageMagick 6.9 reads several TGA files with the wrong row order and drops stored
// alpha, so TGA files are compared with the CRC-32 of the RGBA image that the corpus manifest
// records from its own reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "tests/texture/image_reference.h"
#include "texture/image_loading.h"
#include "vfs/file_system.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> CorpusFiles(const char* kind) {
  std::vector<std::string> files;
  const fs::path dir = fs::path(VAE_CORPUS_DIR) / kind;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// TGA kinds the decoder reads: true colour, plain or run-length, 24 or 32 bits.
bool TgaKindSupported(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t header[18] = {};
  in.read(reinterpret_cast<char*>(header), 18);
  return in.gcount() == 18 && (header[2] == 2 || header[2] == 10) && (header[16] == 24 || header[16] == 32);
}

// The per-file facts of the manifest: lines "- `name`: {json}".
nlohmann::json ManifestFacts(const char* kind, const std::string& name) {
  std::ifstream in(fs::path(VAE_CORPUS_DIR) / kind / "MANIFEST.md");
  const std::string prefix = "- `" + name + "`: ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) return nlohmann::json::parse(line.substr(prefix.size()), nullptr, false);
  }
  return nlohmann::json();
}

// CRC-32 of the decoded image as RGBA, rows top first.
std::string TopFirstCrc(const uint8_t* texels, int32_t w, int32_t h) {
  uLong crc = crc32(0, nullptr, 0);
  for (int32_t y = h - 1; y >= 0; --y) crc = crc32(crc, texels + size_t(y) * w * 4, uInt(w) * 4);
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

void CheckTgaCorpus() {
  const std::vector<std::string> files = CorpusFiles("tga");
  if (files.empty()) GTEST_SKIP() << "corpus folder tga absent";
  FileSystem fileSystem;
  fileSystem.Init(nullptr, 0);
  int decoded = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const nlohmann::json facts = ManifestFacts("tga", fs::path(path).filename().string());
    ASSERT_TRUE(facts.is_object()) << "no manifest facts";
    int32_t w = 0, h = 0;
    bool hasAlpha = false;
    const std::unique_ptr<uint8_t[]> texels = DecodeImageFile(&fileSystem, path.c_str(), &w, &h, &hasAlpha);
    if (!texels) {
      EXPECT_TRUE(!TgaKindSupported(path) || facts.contains("error")) << "refused a readable file";
      continue;
    }
    ++decoded;
    EXPECT_TRUE(TgaKindSupported(path)) << "accepted a kind it does not read";
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(w, facts.value("width", -1));
    EXPECT_EQ(h, facts.value("height", -1));
    // The decoder keeps a 32-bit file's fourth byte whatever the descriptor says.
    const std::string expected = facts.value("rgba_crc32_alpha_as_stored", facts.value("rgba_crc32", std::string()));
    EXPECT_EQ(TopFirstCrc(texels.get(), w, h), expected);
  }
  EXPECT_GT(decoded, 0);
}

void CheckCorpus(const char* kind) {
  const std::vector<std::string> files = CorpusFiles(kind);
  if (files.empty()) GTEST_SKIP() << "corpus folder " << kind << " absent";
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  FileSystem fileSystem;
  fileSystem.Init(nullptr, 0);
  int decoded = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    ReferenceImage reference;
    const bool referenceOk = DecodeWithImageMagick(path, &reference);
    int32_t w = 0, h = 0;
    bool hasAlpha = false;
    const std::unique_ptr<uint8_t[]> texels = DecodeImageFile(&fileSystem, path.c_str(), &w, &h, &hasAlpha);
    if (!texels) {
      const bool documentedRefusal = !referenceOk || reference.IsCmyk();
      EXPECT_TRUE(documentedRefusal) << "refused a file ImageMagick reads";
      continue;
    }
    ++decoded;
    ASSERT_TRUE(referenceOk) << "accepted a file ImageMagick refuses";
    ASSERT_EQ(w, reference.width);
    ASSERT_EQ(h, reference.height);
    const bool compareAlpha = hasAlpha;
    int mismatches = 0;
    for (int32_t y = 0; y < h && mismatches < 5; ++y) {
      for (int32_t x = 0; x < w && mismatches < 5; ++x) {
        uint8_t expected[4];
        reference.RgbaAt(x, y, expected);
        // Decoded rows are stored bottom first.
        const uint8_t* got = texels.get() + (size_t(h - 1 - y) * w + x) * 4;
        const int channels = compareAlpha ? 4 : 3;
        for (int c = 0; c < channels; ++c) {
          if (got[c] != expected[c]) {
            ADD_FAILURE() << "texel (" << x << "," << y << ") from top, channel " << c << ": "
                          << int(got[c]) << " != " << int(expected[c]);
            ++mismatches;
            break;
          }
        }
      }
    }
  }
  EXPECT_GT(decoded, 0);
}

TEST(DecoderCorpus, Tga) { CheckTgaCorpus(); }
TEST(DecoderCorpus, Png) { CheckCorpus("png"); }
TEST(DecoderCorpus, Jpeg) { CheckCorpus("jpeg"); }

}  // namespace
