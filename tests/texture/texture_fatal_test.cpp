// Every size rule and table limit ends the program with its own console line and exit code 1.
// These stops come before any GL call, so no context is needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/texture/image_fixtures.h"
#include "texture/texture_manager.h"
#include "texture/texture_upload.h"
#include "vfs/file_system.h"

namespace {

// Each test writes its pictures first, then hands ExpectFatal a lambda that must end the process.
// The lambda runs in a child, so an option it changes on manager is not seen by the later checks
// of the same test.
class TextureFatal : public testing::Test {
 protected:
  void SetUp() override {
    // The child starts the test binary again and runs this test from its beginning up to the death
    // statement, so SetUp and the picture writing happen there too and have to be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files.Init(nullptr, 0);
    manager.fileSystem = &files;
  }
  std::string FlatPng(const std::string& name, int w, int h) {
    const std::string path = dir.FilePath(name);
    WritePng(path, w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3, 60));
    return path;
  }
  // Runs `body` in a child whose standard output goes where the death test looks.
  static void ExpectFatal(const std::function<void()>& body, const std::string& pattern) {
    // The pattern is a regular expression searched for in the child's standard error, which is why
    // brackets and stars are escaped. A body that returns normally fails the check as well.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          body();
        },
        testing::ExitedWithCode(1), pattern);
  }

  TempDir dir;
  FileSystem files;
  TextureManager manager;
};

TEST_F(TextureFatal, ColorMapSizeRules) {
  const std::string odd = FlatPng("odd.png", 100, 64);
  // The width alone breaks the rule: 100 is 12 * 8 + 4, while 64 is a multiple of 8.
  ExpectFatal([&] { manager.LoadColorMap(odd.c_str()); },
              "  even n\\*m dimensions should be multiplies of 8!\\(100,64\\)");
  ExpectFatal(
      [&] {
        manager.allowNonPowerOfTwo = false;
        manager.LoadColorMap(odd.c_str());
      },
      "Warning: Non-power of two texture! \\(100,64\\)");
  ExpectFatal([&] { manager.LoadColorMap(dir.FilePath("missing.png").c_str()); }, "failed, unable to open");
  const std::string color = FlatPng("c.png", 4, 4);
  const std::string alpha = FlatPng("a.png", 8, 8);
  ExpectFatal([&] { manager.LoadColorAlphaMap(color.c_str(), alpha.c_str()); },
              "Error: Map size mismatch \\(4,4\\[color\\] != 8,8\\[alpha\\]\\)");
}

TEST_F(TextureFatal, CubeAndTonalSizeRules) {
  const char* faces[] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  for (int f = 0; f < 6; ++f) FlatPng(std::string("a_") + faces[f] + ".png", 8, f == 3 ? 4 : 8);
  ExpectFatal([&] { manager.LoadCubeMap(dir.FilePath("a_LF.png").c_str()); },
              "Warning: Cubemap sides must be square! \\(8,4\\)");
  // FR is 4 x 4, so it passes the square rule and fails only against the size of the other faces.
  for (int f = 0; f < 6; ++f) FlatPng(std::string("b_") + faces[f] + ".png", f == 4 ? 4 : 8, f == 4 ? 4 : 8);
  ExpectFatal([&] { manager.LoadCubeMap(dir.FilePath("b_LF.png").c_str()); },
              "Warning: Cubemap sides must have same size! \\(4,4\\)");
  // No t2.png is written, so the size check has to stop at the second level, before a third is
  // opened.
  FlatPng("t0.png", 8, 8);
  FlatPng("t1.png", 16, 16);
  ExpectFatal([&] { manager.LoadTonalMap(dir.FilePath("t0.png").c_str()); },
              "Warning: Tonal map levels must have same size! \\(16,16\\)");
}

TEST_F(TextureFatal, TargetsTableAndRelease) {
  ExpectFatal([&] { manager.CreateTarget(640, 480, 24, TEXTYPE_2D, false); },
              "For a texture target of size 640\\*480 the type must be TEXTYPE_NXM.");
  ExpectFatal([&] { manager.Release(nullptr); }, "Warning: non register texture free.");
  ExpectFatal(
      [&] {
        // The table takes 4095 records and the next one ends the program. The printed marker is
        // part of the pattern, so a stop during the loop would not match.
        for (int i = 0; i < TextureManager::kMaxTextures - 1; ++i) manager.RegisterTexture(manager.NewTexture());
        std::printf("4095 registered\n");
        manager.RegisterTexture(manager.NewTexture());
      },
      "4095 registered\nToo many textures \\(max 4096\\)");
}

TEST_F(TextureFatal, EightBitRecordsNeedAPaletteAndTwoDimensions) {
  ExpectFatal(
      [&] {
        Texture t;
        t.owner = &manager;
        t.bitsPerPixel = 8;
        SpecifyImage(&t);
      },
      "8 bit textures must have a palette.");
  ExpectFatal(
      [&] {
        Texture t;
        t.owner = &manager;
        t.bitsPerPixel = 8;
        t.kind = TEXTYPE_NXM;
        t.flags = kTexturePalettised;
        // 256 entries of 3 bytes, zeroed. With a palette present the record gets past the first
        // rule, and its kind is what stops it.
        t.palette.reset(new uint8_t[768]());
        SpecifyImage(&t);
      },
      "Palleted textures must be 2\\^n \\* 2\\^m 2d textures.");
}

}  // namespace
