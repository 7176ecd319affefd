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

// Runs calls that must end the program, each in a child process, and checks exit code 1 together
// with the printed line. The pictures and the manager are set up in the test body, and a body that
// returns normally fails its check.
class TextureFatal : public testing::Test {
 protected:
  void SetUp() override {
    // This style starts the test binary again for a death test, so the child runs the test's
    // earlier lines itself, including the writing of its pictures.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files.Init(nullptr, 0);
    manager.fileSystem = &files;
  }
  std::string flatPng(const std::string& name, int w, int h) {
    const std::string path = dir.file(name);
    writePng(path, w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3, 60));
    return path;
  }
  // Runs `body` in a child whose standard output goes where the death test looks.
  static void expectFatal(const std::function<void()>& body, const std::string& pattern) {
    // EXPECT_EXIT matches the child's standard error, while these lines are printed to standard
    // output, so descriptor 1 is made a copy of 2. The pattern is a regular expression, which is
    // why brackets and stars are escaped.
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
  const std::string odd = flatPng("odd.png", 100, 64);
  expectFatal([&] { manager.loadColorMap(odd.c_str()); },
              "  even n\\*m dimensions should be multiplies of 8!\\(100,64\\)");
  expectFatal(
      [&] {
        // Set inside the body, so only the child's manager changes. The same picture then stops on
        // the power of two rule instead of the multiple of 8 rule (100 is 12 * 8 + 4).
        manager.allowNonPowerOfTwo = false;
        manager.loadColorMap(odd.c_str());
      },
      "Warning: Non-power of two texture! \\(100,64\\)");
  expectFatal([&] { manager.loadColorMap(dir.file("missing.png").c_str()); }, "failed, unable to open");
  const std::string color = flatPng("c.png", 4, 4);
  const std::string alpha = flatPng("a.png", 8, 8);
  expectFatal([&] { manager.loadColorAlphaMap(color.c_str(), alpha.c_str()); },
              "Error: Map size mismatch \\(4,4\\[color\\] != 8,8\\[alpha\\]\\)");
}

TEST_F(TextureFatal, CubeAndTonalSizeRules) {
  const char* faces[] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  // Face 3 (DN) is 8 x 4 and the others are 8 x 8, so only the square rule is broken.
  for (int f = 0; f < 6; ++f) flatPng(std::string("a_") + faces[f] + ".png", 8, f == 3 ? 4 : 8);
  expectFatal([&] { manager.loadCubeMap(dir.file("a_LF.png").c_str()); },
              "Warning: Cubemap sides must be square! \\(8,4\\)");
  // Face 4 (FR) is 4 x 4: square, so it passes the first rule and fails only against the 8 x 8
  // faces.
  for (int f = 0; f < 6; ++f) flatPng(std::string("b_") + faces[f] + ".png", f == 4 ? 4 : 8, f == 4 ? 4 : 8);
  expectFatal([&] { manager.loadCubeMap(dir.file("b_LF.png").c_str()); },
              "Warning: Cubemap sides must have same size! \\(4,4\\)");
  // No t2.png is written: the stop has to come at the second level, before the third is opened.
  flatPng("t0.png", 8, 8);
  flatPng("t1.png", 16, 16);
  expectFatal([&] { manager.loadTonalMap(dir.file("t0.png").c_str()); },
              "Warning: Tonal map levels must have same size! \\(16,16\\)");
}

TEST_F(TextureFatal, TargetsTableAndRelease) {
  expectFatal([&] { manager.createTarget(640, 480, 24, TEXTYPE_2D, false); },
              "For a texture target of size 640\\*480 the type must be TEXTYPE_NXM.");
  expectFatal([&] { manager.release(nullptr); }, "Warning: non register texture free.");
  expectFatal(
      [&] {
        // Fills the table to one below kMaxTextures. The marker line in the pattern proves that
        // the stop comes from the next registration and not from an earlier one.
        for (int i = 0; i < TextureManager::kMaxTextures - 1; ++i) manager.registerTexture(manager.newTexture());
        std::printf("4095 registered\n");
        manager.registerTexture(manager.newTexture());
      },
      "4095 registered\nToo many textures \\(max 4096\\)");
}

TEST_F(TextureFatal, EightBitRecordsNeedAPaletteAndTwoDimensions) {
  expectFatal(
      [&] {
        Texture t;
        t.owner = &manager;
        t.bitsPerPixel = 8;
        specifyImage(&t);
      },
      "8 bit textures must have a palette.");
  expectFatal(
      [&] {
        // Has the flag and the 256 * 3 byte palette, so it gets past the palette check and stops
        // on its kind.
        Texture t;
        t.owner = &manager;
        t.bitsPerPixel = 8;
        t.kind = TEXTYPE_NXM;
        t.flags = kTexturePalettised;
        t.palette.reset(new uint8_t[768]());
        specifyImage(&t);
      },
      "Palleted textures must be 2\\^n \\* 2\\^m 2d textures.");
}

}  // namespace
