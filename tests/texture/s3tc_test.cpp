// S3TC compressed on our side: the blocks decode (by the GL driver, an independent decoder) to
// the source within the format's precision for every texel layout and edge size, and the
// cache of compressed levels is filled, read and distrusted when damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "tests/texture/image_fixtures.h"
#include "texture/s3tc_cache.h"
#include "texture/s3tc_compression.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

// Level `level` of the 2D texture `name` as R, G, B, A texels.
std::vector<uint8_t> ReadBack(GLuint name, int level, int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return rgba;
}

class S3tcGl : public testing::Test {
 protected:
  void SetUp() override {
    if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
  }
  TestGlContext context{16, 16};
};

struct Layout {
  int32_t w, h, bytesPerTexel;
};

// Smooth colour and alpha ramps. A block's end points are stored in 5 (red, blue) or 6 bits
// (green), half a step off at most (4 of 255); the texels between them take the nearest of
// the two thirds, which adds up to about half a third of the block's span of the ramp (here
// at most 12, so 2). DXT5's alpha has eight steps between its end points, exact 8-bit ones.
TEST_F(S3tcGl, BlocksDecodeToTheSourceForEveryLayoutAndEdge) {
  const Layout layouts[] = {{64, 32, 3}, {64, 32, 4}, {6, 3, 3}, {5, 7, 4}, {2, 2, 3}, {1, 1, 4}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(testing::Message() << l.w << "x" << l.h << "x" << l.bytesPerTexel);
    std::vector<uint8_t> texels;
    for (int y = 0; y < l.h; ++y)
      for (int x = 0; x < l.w; ++x) {
        texels.insert(texels.end(), {uint8_t(40 + x * 2), uint8_t(200 - y * 3), uint8_t(90 + x + y)});
        if (l.bytesPerTexel == 4) texels.push_back(uint8_t(255 - x * 3 - y));
      }
    std::vector<std::vector<uint8_t>> blocks;
    CompressS3tc({{texels.data(), l.w, l.h}}, l.bytesPerTexel, &blocks);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), S3tcBytes(l.w, l.h, l.bytesPerTexel));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const GLenum format = l.bytesPerTexel == 4 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, l.w, l.h, 0, GLsizei(blocks[0].size()), blocks[0].data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> decoded = ReadBack(name, 0, l.w, l.h);
    glDeleteTextures(1, &name);
    int worst = 0;
    for (int i = 0; i < l.w * l.h; ++i) {
      for (int c = 0; c < l.bytesPerTexel; ++c)
        worst = std::max(worst, std::abs(int(decoded[i * 4 + c]) - texels[size_t(i) * l.bytesPerTexel + c]));
      if (l.bytesPerTexel == 3) {
        EXPECT_EQ(decoded[i * 4 + 3], 255) << "DXT1 colour blocks are opaque";
      }
    }
    EXPECT_LE(worst, 4 + 2 + 2) << "end point rounding, the thirds, and the decoder's own rounding";
  }
}

// A cube map's six faces are compressed together; each face gets its own blocks.
TEST_F(S3tcGl, CubeMapFacesAreCompressedEachToItsOwnColour) {
  TempDir dir;
  FileSystem files;
  files.Init(nullptr, 0);
  const char* suffixes[] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  for (int f = 0; f < 6; ++f) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {uint8_t(40 * f), uint8_t(200 - 30 * f), 99});
    WritePng(dir.FilePath(std::string("env_") + suffixes[f] + ".png"), 8, 8, 3, rgb);
  }
  TextureManager manager;
  manager.fileSystem = &files;
  Texture* t = manager.LoadCubeMap(dir.FilePath("env_LF.png").c_str());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->bytesUsed, 8 * 8 * 2 * 6 / 8);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, t->glName);
  for (int f = 0; f < 6; ++f) {
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_COMPRESSED_RGB_S3TC_DXT1_EXT) << "face " << f;
    std::vector<uint8_t> rgba(8 * 8 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    EXPECT_NEAR(rgba[0], 40 * f, 4) << "face " << f;
    EXPECT_NEAR(rgba[1], 200 - 30 * f, 4) << "face " << f;
    EXPECT_NEAR(rgba[2], 99, 4) << "face " << f;
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
  manager.Release(t);
}

class S3tcCacheGl : public S3tcGl {
 protected:
  void SetUp() override {
    S3tcGl::SetUp();
    files.Init(nullptr, 0);
  }

  // An RGB PNG of 32 x 32 texels, a ramp or one flat colour.
  std::string PictureOf(const std::string& name, bool flat) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) rgb.insert(rgb.end(), {uint8_t(flat ? 250 : x * 8), uint8_t(flat ? 10 : y * 8), 60});
    const std::string path = dir.FilePath(name);
    WritePng(path, 32, 32, 3, rgb);
    return path;
  }
  // Loads a map through a manager of its own (so its own sharing never answers) and returns
  // level 0 as GL holds it.
  std::vector<uint8_t> Load(const std::string& path, S3tcCache* cache) {
    TextureManager manager;
    manager.fileSystem = &files;
    manager.s3tcCache = cache;
    Texture* t = manager.LoadColorMap(path.c_str());
    std::vector<uint8_t> level0 = ReadBack(t->glName, 0, 32, 32);
    manager.Release(t);
    return level0;
  }
  std::vector<std::filesystem::path> Entries() const {
    std::vector<std::filesystem::path> found;
    if (std::filesystem::exists(folder))
      for (const auto& e : std::filesystem::directory_iterator(folder)) found.push_back(e.path());
    return found;
  }

  TempDir dir;
  FileSystem files;
  std::string folder = dir.FilePath("cache/s3tc");
};

TEST_F(S3tcCacheGl, FilledOnceThenReadInsteadOfCompressing) {
  const std::string ramp = PictureOf("ramp.png", false);
  const std::string flat = PictureOf("flat.png", true);
  S3tcCache filling(folder, true);
  const std::vector<uint8_t> compressed = Load(ramp, &filling);
  ASSERT_EQ(Entries().size(), 1u) << "one entry for all of the map's levels";
  const std::filesystem::path rampEntry = Entries()[0];
  // 8 bytes of header, then 32 x 32 ... 1 x 1 in DXT1 blocks: 64 + 16 + 4 + 1 + 1 + 1 blocks.
  EXPECT_EQ(std::filesystem::file_size(rampEntry), 8u + 87u * 8u);
  EXPECT_EQ(Load(ramp, &filling), compressed) << "a hit gives the blocks the compression gave";
  EXPECT_EQ(Entries().size(), 1u);
  Load(flat, &filling);
  ASSERT_EQ(Entries().size(), 2u);

  // The flat map's blocks under the ramp's name: a later load of the ramp takes them as they
  // are, which shows it read them instead of compressing its own.
  const std::filesystem::path flatEntry = Entries()[0] == rampEntry ? Entries()[1] : Entries()[0];
  std::filesystem::copy_file(flatEntry, rampEntry, std::filesystem::copy_options::overwrite_existing);
  S3tcCache reading(folder, false);
  const std::vector<uint8_t> fromCache = Load(ramp, &reading);
  EXPECT_NEAR(fromCache[(5 * 32 + 7) * 4], 250, 4);
  EXPECT_NEAR(fromCache[(5 * 32 + 7) * 4 + 1], 10, 4);
  EXPECT_EQ(Entries().size(), 2u) << "a run that does not fill writes nothing";
}

TEST_F(S3tcCacheGl, DamagedOrForeignEntriesAreMisses) {
  const std::string ramp = PictureOf("ramp.png", false);
  S3tcCache filling(folder, true);
  const std::vector<uint8_t> compressed = Load(ramp, &filling);
  ASSERT_EQ(Entries().size(), 1u);
  const std::filesystem::path entry = Entries()[0];
  const uintmax_t size = std::filesystem::file_size(entry);
  S3tcCache reading(folder, false);

  std::filesystem::resize_file(entry, size - 1);
  EXPECT_EQ(Load(ramp, &reading), compressed) << "truncated";
  std::filesystem::resize_file(entry, size + 8);
  EXPECT_EQ(Load(ramp, &reading), compressed) << "too long";
  std::filesystem::resize_file(entry, size);
  std::fstream(entry, std::ios::in | std::ios::out | std::ios::binary).write("NOTOURS!", 8);
  EXPECT_EQ(Load(ramp, &reading), compressed) << "another format";
  S3tcCache nowhere("", true);
  EXPECT_EQ(Load(ramp, &nowhere), compressed) << "no folder";
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) saved_ = old;
    had_ = old != nullptr;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, saved_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_;
};

TEST(S3tcCacheFolder, UnderTheUsersCacheHome) {
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv cache("XDG_CACHE_HOME", "/tmp/c");
  EXPECT_EQ(S3tcCache::DefaultFolder(), "/tmp/c/vae-player/s3tc");
  setenv("XDG_CACHE_HOME", "relative", 1);
  EXPECT_EQ(S3tcCache::DefaultFolder(), "/home/u/.cache/vae-player/s3tc") << "a relative cache home is ignored";
}

}  // namespace
