// A VW2 file through the texture manager onto a real GL texture: the whole loading path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "texture/wavelet_image.h"
#include "tools/vw2enc/wavelet_encoder.h"
#include "vfs/file_system.h"

namespace {

TEST(WaveletTexture, LoadsThroughTheManager) {
  // Declared first so that the context outlives the texture manager and the file system, which are
  // destroyed before it.
  TestGlContext gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  const int32_t w = 64, h = 32;
  std::vector<uint8_t> picture(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* t = &picture[(size_t(y) * w + x) * 4];
      // With 64 x 32 texels the ramps end at 252 and 248 and fit a byte.
      t[0] = uint8_t(x * 4);
      t[1] = uint8_t(y * 8);
      t[2] = uint8_t((x / 8 + y / 8) % 2 ? 200 : 30);
      t[3] = 255;
    }
  }
  WaveletEncodeSettings settings;
  // 2048 bytes, or 8 bits per texel.
  settings.byteBudget = w * h;
  std::vector<uint8_t> file;
  ASSERT_TRUE(EncodeWaveletImage(picture.data(), w, h, settings, &file));
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("vae_wavelet_texture_test_" + std::to_string(getpid()) + ".vw2");
  // The unnamed stream is closed at the end of this statement, so the file is written out before
  // the manager opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

  int32_t dw = 0, dh = 0;
  // The coding loses detail, so the texture is compared with a direct decoding of the same bytes
  // and not with the picture.
  std::unique_ptr<uint8_t[]> expected(DecodeWaveletImage(file.data(), int32_t(file.size()), &dw, &dh));
  ASSERT_TRUE(expected);

  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  textures.s3tc = false;  // compared texel for texel
  textures.mip = false;
  testing::internal::CaptureStdout();
  Texture* texture = textures.LoadColorMap(path.string().c_str());
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_NE(texture, nullptr) << console;
  EXPECT_NE(console.find("  Texture: " + path.string() + "ok. \n"), std::string::npos) << console;
  EXPECT_EQ(texture->width, w);
  EXPECT_EQ(texture->height, h);
  ASSERT_NE(texture->glName, kNoGlName);

  texture->Bind(0);
  std::vector<uint8_t> texels(size_t(w) * h * 3);
  // GL pads rows to 4 bytes by default. Rows of 192 bytes need no padding, but the index below
  // counts on packed rows for other widths too.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  texture->Unbind(0);
  // GL rows run bottom first, the decoder's top first.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Row 0 of the decoder is row 31 of the texture.
      const uint8_t* got = &texels[(size_t(h - 1 - y) * w + x) * 3];
      const uint8_t* want = &expected[(size_t(y) * w + x) * 4];
      ASSERT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{want[0], want[1], want[2]}))
          << "texel " << x << "," << y;
    }
  }
  // Released while the GL context and the file system are still up.
  textures.Release(texture);
  files.Deinit();
  std::filesystem::remove(path);
}

}  // namespace
