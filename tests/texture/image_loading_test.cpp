// DecodeImage through a real FileSystem: decoder choice by the found name, the common layout
// (R, G, B, A, rows bottom first), has-alpha, and the exact texture log line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/stdout_capture.h"
#include "tests/texture/image_fixtures.h"
#include "tests/texture/memory_file.h"
#include "texture/image_loading.h"
#include "texture/image_rows.h"
#include "texture/jpeg_decoder.h"
#include "texture/png_decoder.h"
#include "vfs/file_system.h"

namespace {

// The result of one decode together with what it printed. at() indexes rows as they are stored, so
// y = 0 is the bottom row of the picture; in a 2 x 2 image at(1, 1) starts at byte (1 * 2 + 1) * 4
// = 12.
struct Loaded {
  std::unique_ptr<uint8_t[]> texels;
  int32_t w = 0;
  int32_t h = 0;
  bool hasAlpha = false;
  std::string log;
  const uint8_t* at(int x, int y) const { return texels.get() + (size_t(y) * w + x) * 4; }
};

class ImageLoading : public testing::Test {
 protected:
  void SetUp() override { files.Init(nullptr, 0); }

  // Stdout is captured only around the decode call, so the log holds just what that call printed
  // and can be compared as a whole.
  Loaded Load(const std::string& path) {
    Loaded l;
    BeginStdout();
    l.texels = DecodeImageFile(&files, path.c_str(), &l.w, &l.h, &l.hasAlpha);
    l.log = EndStdout();
    return l;
  }

  // 2 x 2 RGB image with distinct rows: top row red, green; bottom row blue, white.
  static std::vector<uint8_t> RgbTopFirst() { return {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}; }

  // Declared before the file system and so destroyed after it: the folder is removed only once the
  // file system is gone.
  TempDir dir;
  FileSystem files;
};

TEST_F(ImageLoading, PngComesOutRgbaBottomFirstWithTheExactLogLine) {
  const std::string path = dir.FilePath("a.png");
  WritePng(path, 2, 2, 3, RgbTopFirst());
  const Loaded l = Load(path);
  ASSERT_TRUE(l.texels);
  EXPECT_EQ(l.log, "  Texture: " + path + "(PNG)...ok. \n");
  EXPECT_TRUE(l.hasAlpha);
  // Stored row 0 is the source's bottom row, so its first texel is blue, and the alpha that RGB
  // lacks is filled with 255. Texel (1, 1) is then the top right one, green.
  EXPECT_EQ(std::vector<uint8_t>(l.at(0, 0), l.at(0, 0) + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(l.at(1, 1), l.at(1, 1) + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(ImageLoading, PaletteWithTransparencyGivesAlpha) {
  const std::string path = dir.FilePath("p.png");
  // The two texels are palette indices 0 and 1. Each takes its colour from its own palette triple
  // and its alpha from the transparency list, 128 and 7.
  WritePng(path, 2, 1, 1, {0, 1}, {10, 20, 30, 40, 50, 60}, {128, 7});
  const Loaded l = Load(path);
  ASSERT_TRUE(l.texels);
  EXPECT_TRUE(l.hasAlpha);
  EXPECT_EQ(std::vector<uint8_t>(l.at(0, 0), l.at(0, 0) + 4), (std::vector<uint8_t>{10, 20, 30, 128}));
  EXPECT_EQ(std::vector<uint8_t>(l.at(1, 0), l.at(1, 0) + 4), (std::vector<uint8_t>{40, 50, 60, 7}));
}

TEST_F(ImageLoading, GreyscaleIsExpandedToColour) {
  const std::string png = dir.FilePath("g.png");
  WritePng(png, 2, 1, 1, {17, 200});
  const Loaded p = Load(png);
  ASSERT_TRUE(p.texels);
  EXPECT_EQ(std::vector<uint8_t>(p.at(1, 0), p.at(1, 0) + 4), (std::vector<uint8_t>{200, 200, 200, 255}));

  const std::string jpg = dir.FilePath("g.jpg");
  WriteJpeg(jpg, 8, 8, 1, std::vector<uint8_t>(64, 90));
  const Loaded j = Load(jpg);
  ASSERT_TRUE(j.texels);
  EXPECT_FALSE(j.hasAlpha);
  // JPEG is lossy even at quality 100, hence a tolerance of 1 instead of equality.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(j.at(3, 3)[c], 90, 1);
}

TEST_F(ImageLoading, JpegExtensionInAnyCaseAndRowsBottomFirst) {
  // Top half red, bottom half blue, 16 x 16.
  std::vector<uint8_t> rgb;
  // The colours meet at row 8. The checks below read stored rows 2 and 13, which are picture rows
  // 13 and 2, well away from that edge, where lossy coding may blend red and blue.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) rgb.insert(rgb.end(), {uint8_t(y < 8 ? 255 : 0), 0, uint8_t(y < 8 ? 0 : 255)});
  for (const char* name : {"a.jpg", "b.JPG", "c.Jpg"}) {
    const std::string path = dir.FilePath(name);
    WriteJpeg(path, 16, 16, 3, rgb);
    const Loaded l = Load(path);
    ASSERT_TRUE(l.texels) << name;
    EXPECT_EQ(l.log, "  Texture: " + path + "(JPEG)...ok. \n");
    EXPECT_FALSE(l.hasAlpha);
    EXPECT_GT(l.at(4, 2)[2], 240) << "bottom row first: blue";
    EXPECT_GT(l.at(4, 13)[0], 240) << "top row last: red";
  }
}

TEST_F(ImageLoading, TgaIsSwappedToRgbButKeepsItsRowOrder) {
  const std::string path = dir.FilePath("t.tga");
  // An uncompressed 32-bit TGA stores B, G, R, A, so 1, 2, 3, 4 must come out as 3, 2, 1, 4.
  // Descriptor 0 puts the origin at the bottom left: the file's first row is already the bottom
  // one and must stay first.
  WriteBytes(path, TgaFile(2, 1, 2, 32, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
  const Loaded l = Load(path);
  ASSERT_TRUE(l.texels);
  EXPECT_TRUE(l.hasAlpha);
  EXPECT_EQ(std::vector<uint8_t>(l.at(0, 0), l.at(0, 0) + 4), (std::vector<uint8_t>{3, 2, 1, 4}));
  EXPECT_EQ(std::vector<uint8_t>(l.at(0, 1), l.at(0, 1) + 4), (std::vector<uint8_t>{7, 6, 5, 8}));
}

TEST_F(ImageLoading, WaveletFileHasNoTagAndNoAlpha) {
  // 1 x 1, three channels, filter 0, version 1; each channel: scale 1.0, bit budget 0, no bytes.
  std::vector<uint8_t> file = {1, 0, 1, 0, 3, 0, 1, 0};
  // The bytes 0, 0, 0x80, 0x3F are 1.0 as a little-endian float. Each channel takes 12 bytes,
  // which makes the whole file 8 + 3 * 12 = 44 bytes.
  for (int c = 0; c < 3; ++c) file.insert(file.end(), {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string path = dir.FilePath("w.vw2");
  WriteBytes(path, file);
  const Loaded l = Load(path);
  ASSERT_TRUE(l.texels);
  EXPECT_EQ(l.log, "  Texture: " + path + "ok. \n");
  EXPECT_FALSE(l.hasAlpha);
  // No coefficient decoded: Y, Cb and Cr are 0, which makes (0, 135, 0).
  EXPECT_EQ(std::vector<uint8_t>(l.at(0, 0), l.at(0, 0) + 3), (std::vector<uint8_t>{0, 135, 0}));
}

TEST_F(ImageLoading, FailuresAreLoggedOnTheTextureLine) {
  const std::string missing = dir.FilePath("none.png");
  EXPECT_FALSE(Load(missing).texels);
  EXPECT_EQ(Load(missing).log, "  Texture: " + missing + "  failed, unable to open.\n");

  const std::string lwf = dir.FilePath("x.lwf");
  WriteBytes(lwf, {1, 2, 3});
  EXPECT_EQ(Load(lwf).log, "  Texture: " + lwf + "(LWF)...no supported yet.failed: error decoding! \n");

  const std::string bad = dir.FilePath("d.tga");
  // The two data bytes are all that one 16-bit texel needs, so the refusal is due to the depth and
  // not to a short file.
  WriteBytes(bad, TgaFile(2, 1, 1, 16, 0, {0, 0}));
  const Loaded l = Load(bad);
  EXPECT_FALSE(l.texels);
  EXPECT_EQ(l.log, "  Texture: " + bad + "(TGA)...failed: error decoding! \n");

  const std::string corrupt = dir.FilePath("c.png");
  // Only the first four of the eight PNG signature bytes are right, and the file ends before any
  // header chunk.
  WriteBytes(corrupt, {0x89, 'P', 'N', 'G', 1, 2, 3});
  EXPECT_EQ(Load(corrupt).log, "  Texture: " + corrupt + "(PNG)...failed: error decoding! \n");

  int32_t w, h;
  bool alpha;
  EXPECT_EQ(DecodeImageFile(nullptr, missing.c_str(), &w, &h, &alpha), nullptr);
}

TEST_F(ImageLoading, RemappedFileIsDecodedByTheNameItWasFoundUnder) {
  const std::string png = dir.FilePath("r.png");
  WritePng(png, 2, 2, 3, RgbTopFirst());
  // No r.tga exists on disk, only r.png. The load succeeds only if the remap is followed, and the
  // PNG tag in the log shows that the decoder was picked by the found name and not the requested
  // one.
  files.AddRemap(".tga", ".png");
  const Loaded l = Load(dir.FilePath("r.tga"));
  ASSERT_TRUE(l.texels);
  EXPECT_NE(l.log.find("(PNG)...ok. \n"), std::string::npos) << l.log;
}

TEST_F(ImageLoading, UnknownExtensionIsFatal) {
  // In this style the child process runs the test again from its start, so it makes its own folder
  // and file before it reaches decode().
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = dir.FilePath("a.jpeg");
  WriteBytes(path, {1, 2, 3, 4});
  auto decode = [&] {
    // EXPECT_EXIT matches its pattern against the child's stderr only, so stdout is sent there to
    // make the message visible to it.
    dup2(2, 1);
    int32_t w, h;
    bool alpha;
    DecodeImageFile(&files, path.c_str(), &w, &h, &alpha);
  };
  EXPECT_EXIT(decode(), testing::ExitedWithCode(1), "\\(BAD EXT JPEG\\)");
}

TEST_F(ImageLoading, CutFilesFailCleanlyOrDecodeWhatTheyHold) {
  std::vector<uint8_t> rgb(32 * 32 * 3);
  // The values wrap at 256 (i = 37 gives 259, stored as 3), so neighbouring texels differ and the
  // files have varied image data to cut.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
  WritePng(dir.FilePath("full.png"), 32, 32, 3, rgb);
  WriteJpeg(dir.FilePath("full.jpg"), 32, 32, 3, rgb);
  for (const char* name : {"full.png", "full.jpg"}) {
    std::ifstream in(dir.FilePath(name), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "full." is five characters long, so index 5 is the first letter of the extension.
    const bool png = name[5] == 'p';
    // Taking 3 bytes off the end cuts into the checksum of a PNG's last chunk; in a JPEG it
    // removes the two-byte end marker and the byte before it.
    for (size_t cut : {size_t(0), size_t(4), size_t(40), bytes.size() / 2, bytes.size() - 3}) {
      MemoryFile file(bytes.data(), cut);
      int32_t w = -1, h = -1;
      std::unique_ptr<uint8_t[]> texels(png ? DecodePng(&file, &w, &h) : DecodeJpeg(&file, &w, &h));
      // At 40 bytes neither format has reached image data: a PNG's signature and header chunk take
      // 33 bytes, and the JPEG is still in its tables. The decoder must then also set the size to
      // 0, which the starting value of -1 makes visible.
      if (cut <= 40) {
        EXPECT_FALSE(texels) << name << " cut at " << cut;
        EXPECT_EQ(w, 0);
      } else if (texels) {
        EXPECT_EQ(w, 32) << name << " cut at " << cut;
        EXPECT_EQ(h, 32);
      }
      // libjpeg ends a cut stream with an inserted end marker and keeps what it decoded.
      if (!png && cut == bytes.size() - 3) {
        EXPECT_TRUE(texels);
      }
    }
  }
}

TEST(ImageRows, FlipMirrorAndSwap) {
  // 2 x 2 texels numbered 0 ... 3 in storage order; byte 0 holds the number, byte 2 its double.
  auto image = [] {
    std::vector<uint8_t> t;
    for (uint8_t i = 0; i < 4; ++i) t.insert(t.end(), {i, 0, uint8_t(i * 2), 9});
    return t;
  };
  std::vector<uint8_t> flipped = image();
  FlipRows(flipped.data(), 2, 2);
  // Swapping the rows gives the order 2, 3, 0, 1, so the fourth texel, at byte 12, is number 1.
  EXPECT_EQ(flipped[0], 2);
  EXPECT_EQ(flipped[12], 1);
  std::vector<uint8_t> mirrored = image();
  MirrorRows(mirrored.data(), 2, 2);
  // Mirroring works within each row and gives 1, 0, 3, 2; byte 8 starts the third texel.
  EXPECT_EQ(mirrored[0], 1);
  EXPECT_EQ(mirrored[8], 3);
  std::vector<uint8_t> swapped = image();
  SwapRedBlue(swapped.data(), 4);
  // The second argument counts texels, not bytes. The last texel holds 3 in byte 0 and 6 in byte
  // 2, and these trade places.
  EXPECT_EQ(swapped[12], 6);
  EXPECT_EQ(swapped[14], 3);
  // A null image and a zero width must both be accepted and change nothing, so byte 12 is still 6
  // afterwards.
  FlipRows(nullptr, 2, 2);
  MirrorRows(swapped.data(), 0, 2);
  EXPECT_EQ(swapped[12], 6);
}

}  // namespace
