// The texture manager through a real GL context (Mesa llvmpipe, offscreen): cache keys and
// sharing, release order, uploads read back from GL, generated textures and targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "tests/app/stdout_capture.h"
#include "tests/support/gl_context.h"
#include "tests/texture/image_fixtures.h"
#include "texture/pseudo_random.h"
#include "texture/texture_manager.h"
#include "texture/texture_upload.h"
#include "vfs/file_system.h"

namespace {

// Level `level` of a texture as R, G, B, A texels, rows bottom first.
std::vector<uint8_t> ReadBack(GLenum bindTarget, GLenum imageTarget, GLuint name, int level, int* w, int* h) {
  // Cube maps need the two targets apart: the object is bound as a cube map, but sizes and texels
  // are asked of one face. For 2D and rectangle textures both are the same.
  glBindTexture(bindTarget, name);
  glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_WIDTH, w);
  glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_HEIGHT, h);
  // The size comes from GL and not from the record, so the buffer fits what glGetTexImage writes
  // even if the two disagree.
  std::vector<uint8_t> texels(size_t(*w) * *h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(imageTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(bindTarget, 0);
  return texels;
}

// The size is dropped, so the caller has to know the width to index the result: texel (x, y)
// counted from the bottom row starts at (y * w + x) * 4.
std::vector<uint8_t> ReadBack2D(const Texture* t, int level = 0) {
  int w, h;
  return ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, t->glName, level, &w, &h);
}

// One target serves for binding and for the query, so this suits 2D and rectangle textures but not
// cube maps, whose levels are asked for by face. The value stays 0 if GL rejects the query.
GLint LevelParameter(GLenum bindTarget, GLuint name, int level, GLenum pname) {
  GLint value = 0;
  glBindTexture(bindTarget, name);
  glGetTexLevelParameteriv(bindTarget, level, pname, &value);
  glBindTexture(bindTarget, 0);
  return value;
}

// Gives each test a current GL context, a folder for its pictures and a manager of its own, so
// ids, keys and target numbers start afresh. The manager starts with mip and s3tc on; tests that
// compare exact texels of loaded maps turn s3tc off, because block compression loses precision.
class TextureManagerGl : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also keeps the test body from running, so the tests may call GL without
    // checking for a context themselves.
    if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
    files.Init(nullptr, 0);
    manager.fileSystem = &files;
  }

  // An RGB PNG of w x h whose texel (x, y) from the top is (x, y, seed).
  std::string Png(const std::string& name, int w, int h, uint8_t seed = 0) {
    // The coordinates are kept in one byte and wrap at 256, so in a 640 wide picture x = 256 holds
    // red 0 again. Since green counts rows from the top, a read-back shows at once whether the
    // rows were flipped.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rgb.insert(rgb.end(), {uint8_t(x), uint8_t(y), seed});
    const std::string path = dir.FilePath(name);
    WritePng(path, w, h, 3, rgb);
    return path;
  }
  // One colour everywhere makes the expected texel independent of row order, mirroring and
  // filtering. Callers drop the returned path when the loader is to find the file by its suffix.
  std::string FlatPng(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    const std::string path = dir.FilePath(name);
    WritePng(path, w, h, 3, rgb);
    return path;
  }

  // Members are destroyed in reverse order, so the context outlives the manager, and the file
  // system outlives the manager that points to it.
  TestGlContext context{64, 64};
  TempDir dir;
  FileSystem files;
  TextureManager manager;
};

TEST(TextureKeys, FormatAndOptionWords) {
  TextureManager manager;
  // After the two names and three numbers come the option words mip, fade and s3tc, split by
  // colons. A word that is off leaves its place empty: here fade is off, so two colons meet. The
  // name's backslash is kept as given.
  EXPECT_EQ(manager.MakeKey("maps\\wall.jpg", "", 0, 0, 0), "maps\\wall.jpg+@0.000000:0.000000:0.000000@mip::s3tc");
  manager.s3tc = false;
  manager.mip = false;
  manager.fade = true;
  EXPECT_EQ(manager.MakeKey("noise", "", 64, 64, 64), "noise+@64.000000:64.000000:64.000000@:fade:");
}

TEST_F(TextureManagerGl, CacheSharesByKeyIgnoringCase) {
  const std::string path = Png("wall.png", 8, 8);
  manager.s3tc = false;
  BeginStdout();
  Texture* a = manager.LoadColorMap(path.c_str());
  const std::string first = EndStdout();
  EXPECT_EQ(first.find("Found in cache"), std::string::npos);
  BeginStdout();
  Texture* b = manager.LoadColorMap(path.c_str());
  const std::string second = EndStdout();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(second, "  Found in cache.\n ");

  // Only the last 8 characters, wall.png, change to WALL.PNG. No file of that name was written, so
  // where file names are case sensitive the cache alone can answer.
  std::string upper = path;
  for (size_t i = upper.size() - 8; i < upper.size(); ++i) upper[i] = char(toupper(upper[i]));
  EXPECT_EQ(manager.LoadColorMap(upper.c_str()), a) << "keys compare without regard to case";
  EXPECT_EQ(a->refCount, 3);

  manager.s3tc = true;
  Texture* compressed = manager.LoadColorMap(path.c_str());
  EXPECT_NE(compressed, a) << "the s3tc word is part of the key";
  EXPECT_EQ(manager.Count(), 2);
  // Ids follow the records made, not the calls: the two cache hits in between used up none.
  EXPECT_EQ(a->id, 1);
  EXPECT_EQ(compressed->id, 2);
}

TEST_F(TextureManagerGl, ReleaseKeepsSharedAndCompactsTheTableInOrder) {
  manager.s3tc = false;
  Texture* a = manager.CreateNoise(8);
  Texture* b = manager.CreateNoise(16);
  Texture* c = manager.CreateNoise(32);
  // This hits the cache and gives b its second reference, so b needs two releases before it goes.
  manager.CreateNoise(16);
  ASSERT_EQ(manager.Count(), 3);
  // Copied now, because the record behind b must not be read after its last release.
  const GLuint bName = b->glName;
  manager.Release(b);
  EXPECT_EQ(manager.Count(), 3) << "a texture with two references stays";
  EXPECT_TRUE(glIsTexture(bName));
  manager.Release(b);
  ASSERT_EQ(manager.Count(), 2);
  EXPECT_EQ(manager.SlotAt(0), a);
  // c moves from slot 2 down to slot 1, so the table has no gap and keeps its order.
  EXPECT_EQ(manager.SlotAt(1), c);
  EXPECT_FALSE(glIsTexture(bName));
  manager.FreeAll();
  EXPECT_EQ(manager.Count(), 0);
}

TEST_F(TextureManagerGl, ColorMapUploadFreesPixelsAndCountsBytes) {
  const std::string path = Png("c.png", 256, 256);
  manager.s3tc = false;
  Texture* plain = manager.LoadColorMap(path.c_str());
  // 256 * 256 * 3: level 0 alone is counted, without the mip levels.
  EXPECT_EQ(plain->bytesUsed, 196608);
  // The levels after level 0 run 128, 64, 32, 16, 8, 4, 2, 1.
  EXPECT_EQ(plain->mipCount, 8);
  EXPECT_FALSE(plain->pixels);
  for (const auto& level : plain->mipLevels) EXPECT_FALSE(level);
  const std::vector<uint8_t> texels = ReadBack2D(plain);
  // Texel (x, y) from the top holds (x, y, 0): level 0's first stored row is the bottom one.
  EXPECT_EQ(texels[0], 0);
  // Green holds the row from the top, so the first stored texel, in the bottom row, reads 255.
  EXPECT_EQ(texels[1], 255);
  // Stored row 255 is the picture's top row, so column 7 reads red 7 and green 0.
  EXPECT_EQ(texels[(255 * 256 + 7) * 4], 7);
  EXPECT_EQ(texels[(255 * 256 + 7) * 4 + 1], 0);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, plain->glName, 8, GL_TEXTURE_WIDTH), 1);

  manager.s3tc = true;
  Texture* compressed = manager.LoadColorMap(path.c_str());
  EXPECT_EQ(compressed->bytesUsed, 16384);
  // Asked of GL and not of the record, this shows that the image really is stored in DXT1 blocks,
  // the format for maps without alpha.
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, compressed->glName, 0, GL_TEXTURE_INTERNAL_FORMAT),
            GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
}

TEST_F(TextureManagerGl, NonPowerOfTwoMapBecomesARectangle) {
  // 480 is not a power of two, but 640 and 480 are both multiples of 8, so the map is accepted and
  // takes the rectangle path.
  const std::string path = Png("wide.png", 640, 480);
  BeginStdout();
  Texture* t = manager.LoadColorMap(path.c_str());
  const std::string log = EndStdout();
  EXPECT_NE(log.find("  building extended non-power of two texture! (640,480)\n"), std::string::npos);
  EXPECT_EQ(t->kind, TEXTYPE_NXM);
  EXPECT_EQ(t->mipCount, 0);
  // Rectangle textures are addressed in texels, so coordinates from 0 to 1 have to be scaled by
  // the size. An ordinary 2D texture keeps a scale of 1, as the noise texture below shows.
  EXPECT_EQ(t->CoordScale().s, 640.0f);
  EXPECT_EQ(t->CoordScale().t, 480.0f);
  EXPECT_EQ(t->bytesUsed, 640 * 480 * 3) << "rectangles are never compressed";
  EXPECT_EQ(LevelParameter(GL_TEXTURE_RECTANGLE_NV, t->glName, 0, GL_TEXTURE_WIDTH), 640);
  EXPECT_EQ(manager.CreateNoise(4)->CoordScale().s, 1.0f);
}

TEST_F(TextureManagerGl, ColorAlphaMaps) {
  const std::string color = FlatPng("col.png", 4, 4, 200, 100, 50);
  // An alpha image without alpha of its own (JPEG): its brightness.
  std::vector<uint8_t> grey(4 * 4 * 3, 90);
  const std::string jpg = dir.FilePath("alpha.jpg");
  WriteJpeg(jpg, 4, 4, 3, grey);
  manager.s3tc = false;
  Texture* t = manager.LoadColorAlphaMap(color.c_str(), jpg.c_str());
  EXPECT_EQ(t->bitsPerPixel, 32);
  std::vector<uint8_t> texels = ReadBack2D(t);
  EXPECT_EQ(texels[0], 200);
  // JPEG is lossy, so the grey of 90 may come back one step off, while the colour from the PNG is
  // exact.
  EXPECT_NEAR(texels[3], 90, 1);
  EXPECT_EQ(t->key, color + "+" + jpg + "@0.000000:0.000000:0.000000@mip::");

  // A PNG alpha map gives its own alpha, or its brightness with alphaFromLuminance.
  std::vector<uint8_t> rgba;
  // The first 8 texels are the file's two top rows and get alpha 0; the two bottom rows get 255.
  for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {30, 60, 90, uint8_t(i < 8 ? 0 : 255)});
  const std::string alphaPng = dir.FilePath("alpha.png");
  WritePng(alphaPng, 4, 4, 4, rgba);
  manager.clearTransparentColor = true;
  texels = ReadBack2D(manager.LoadColorAlphaMap(color.c_str(), alphaPng.c_str()));
  // Rows come bottom first: the file's first (transparent) half is the top half.
  EXPECT_EQ(texels[3], 255);
  EXPECT_EQ(texels[0], 200);
  // Row 3 counted from the bottom is the file's top row, which lies in the transparent half.
  EXPECT_EQ(texels[(3 * 4) * 4 + 3], 0);
  EXPECT_EQ(texels[(3 * 4) * 4 + 0], 0) << "cleared colour where alpha is 0";
  manager.clearTransparentColor = false;
  manager.alphaFromLuminance = true;
  manager.mip = false;  // a new key: the option words change it
  texels = ReadBack2D(manager.LoadColorAlphaMap(color.c_str(), alphaPng.c_str()));
  // The brightness is the plain mean of the three channels: (30 + 60 + 90) / 3 = 60. A weighted
  // luma would give about 54.
  EXPECT_EQ(texels[3], 60);

  // The two references name the same file and differ only in their second argument. Such a pair
  // yields null and does not end the program.
  EXPECT_EQ(manager.LoadMapPair(MapRef::Make(color.c_str(), true), MapRef::Make(color.c_str(), false)), nullptr);
}

TEST_F(TextureManagerGl, CubeMapFacesInOrderWithTheirRowTreatments) {
  const char* suffixes[] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  // Blue marks the face, from 10 for LF to 60 for BK, while red and green carry the position, so
  // the checks below can tell a swapped face from a flipped one.
  for (int f = 0; f < 6; ++f) Png(std::string("sky_") + suffixes[f] + ".png", 4, 4, uint8_t(10 * (f + 1)));
  manager.s3tc = false;
  BeginStdout();
  // There is no sky_zz.png: the loader puts each face's suffix in place of the two letters before
  // the extension. The key keeps the name exactly as it was passed.
  Texture* t = manager.LoadCubeMap(dir.FilePath("sky_zz.png").c_str());
  const std::string log = EndStdout();
  size_t at = 0;
  for (const char* s : suffixes) {
    // Each search starts where the last one matched, so a face loaded out of order is not found
    // and the test stops.
    const size_t next = log.find(std::string("sky_") + s + ".png", at);
    ASSERT_NE(next, std::string::npos) << s << " in order in " << log;
    at = next;
  }
  EXPECT_EQ(t->kind, TEXTYPE_CUBE);
  EXPECT_EQ(t->key, dir.FilePath("sky_zz.png") + "+cube@0.000000:0.000000:0.000000@mip::");
  EXPECT_EQ(t->bytesUsed, 4 * 4 * 3 * 6);
  for (int f = 0; f < 6; ++f) {
    int w, h;
    const std::vector<uint8_t> texels =
        ReadBack(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, t->glName, 0, &w, &h);
    ASSERT_EQ(w, 4);
    EXPECT_EQ(texels[2], 10 * (f + 1)) << "face " << f;
    // Decoded rows are bottom first; FlipRows puts the file's top row first again, MirrorRows
    // keeps the bottom row first and reverses each row.
    const bool mirrored = f == 2 || f == 3;
    // In a 4 x 4 face the first texel of a mirrored one is (3, 3): the bottom row, read from its
    // right end. In the other faces it is (0, 0), the picture's top left corner.
    EXPECT_EQ(texels[0], mirrored ? 3 : 0) << "face " << f;
    EXPECT_EQ(texels[1], mirrored ? 3 : 0) << "face " << f;
  }
}

TEST_F(TextureManagerGl, FlatHeightMapUploadsAsStraightUpNormals) {
  const std::string path = FlatPng("bump.png", 8, 8, 90, 90, 90);
  // In this mode a colour map of a grey picture is taken as heights and turned into normals. Equal
  // heights have no slope, so every normal is (0, 0, 1), stored as n * 127 + 128: 128, 128, 255.
  manager.normalMapMode = true;
  manager.s3tc = false;
  BeginStdout();
  Texture* t = manager.LoadColorMap(path.c_str());
  const std::string log = EndStdout();
  EXPECT_NE(log.find("  special normal map mipmap filtering enabled. \n"), std::string::npos);
  EXPECT_TRUE(t->flags & kTextureNormalFromHeight);
  // Level 3 is the 1 x 1 end of the 8 x 8 chain, so the filter has to keep the normal at full
  // length all the way down.
  for (int level : {0, 3}) {
    const std::vector<uint8_t> texels = ReadBack2D(t, level);
    EXPECT_EQ(texels[0], 128);
    EXPECT_EQ(texels[1], 128);
    EXPECT_EQ(texels[2], 255);
  }
}

TEST_F(TextureManagerGl, TonalMapCombinesThreeLevelsAndMirrorsItsWrap) {
  // Each level has its own red value, so the texels read back below show which file went to which
  // channel: ll0 to red, ll1 to green, ll2 to blue.
  FlatPng("ll0.png", 8, 8, 11, 0, 0);
  FlatPng("ll1.png", 8, 8, 22, 0, 0);
  FlatPng("ll2.png", 8, 8, 33, 0, 0);
  Texture* t = manager.LoadTonalMap(dir.FilePath("ll0.png").c_str());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->mipCount, 3);
  EXPECT_EQ(t->bytesUsed, 8 * 8 * 3) << "uncompressed even with s3tc on";
  // Compression is off for this texture alone; the manager's option must be as it was afterwards,
  // or later maps would change their keys and format.
  EXPECT_TRUE(manager.s3tc);
  const std::vector<uint8_t> texels = ReadBack2D(t);
  EXPECT_EQ(texels[0], 11);
  EXPECT_EQ(texels[1], 22);
  EXPECT_EQ(texels[2], 33);
  GLint wrap = 0;
  glBindTexture(GL_TEXTURE_2D, t->glName);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_MIRRORED_REPEAT_IBM);
  EXPECT_EQ(manager.LoadTonalMap("x"), nullptr) << "no dot: no texture";
}

TEST_F(TextureManagerGl, TonalFadeTexels) {
  Texture* t = manager.CreateTonalFade(16, true);
  EXPECT_EQ(t->bitsPerPixel, 32);
  const std::vector<uint8_t> texels = ReadBack2D(t);
  // Each ramp takes 4 texels to rise, in steps of 255 / 4 cut to whole numbers: 63, 127, 191, 255.
  // Red peaks at texel 4, green at 8 and blue at 12, and each falls while the next one rises. Blue
  // then stays full, and alpha drops to 0 from texel 12 on.
  const uint8_t red[16] = {0, 63, 127, 191, 255, 191, 127, 63, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t green[16] = {0, 0, 0, 0, 0, 63, 127, 191, 255, 191, 127, 63, 0, 0, 0, 0};
  const uint8_t blue[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 63, 127, 191, 255, 255, 255, 255};
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(texels[x * 4], red[x]) << x;
    EXPECT_EQ(texels[x * 4 + 1], green[x]) << x;
    EXPECT_EQ(texels[x * 4 + 2], blue[x]) << x;
    EXPECT_EQ(texels[x * 4 + 3], x < 12 ? 255 : 0) << x;
  }
  EXPECT_EQ(t->key, "tonalfade+@16.000000:1.000000:0.000000@mip::s3tc");
  GLint wrap = 0;
  glBindTexture(GL_TEXTURE_2D, t->glName);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  // Clamping keeps filtering from blending the last texel with the first at the ends of the ramp.
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

  // Without alpha: red from texel 2, then green and blue thirds.
  const std::vector<uint8_t> rgb = ReadBack2D(manager.CreateTonalFade(9, false));
  const uint8_t expected[9][3] = {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 255, 0},
                                  {0, 255, 0}, {0, 0, 255}, {0, 0, 255}, {0, 0, 255}};
  for (int x = 0; x < 9; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[x * 4 + c], expected[x][c]) << x << " " << c;
}

TEST_F(TextureManagerGl, NormalizationCubeMap) {
  Texture* t = manager.CreateNormalizationCubeMap(256);
  // The s3tc place is empty although the option is on: it is switched off before the key is made,
  // so the second call below forms the same key and finds the texture.
  EXPECT_EQ(t->key, "normalizationcubemap+@256.000000:256.000000:256.000000@mip::");
  EXPECT_TRUE(manager.s3tc) << "restored";
  EXPECT_EQ(manager.CreateNormalizationCubeMap(256), t);
  EXPECT_TRUE(manager.s3tc) << "restored on a cache hit as well";
  int w, h;
  const std::vector<uint8_t> px =
      ReadBack(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, t->glName, 0, &w, &h);
  // The middle of the +X face points along (1, 0, 0), stored as 255, 128, 128. With an even size
  // no texel lies exactly in the middle, so one step of difference is allowed.
  const uint8_t* centre = &px[(128 * 256 + 128) * 4];
  EXPECT_NEAR(centre[0], 255, 1);
  EXPECT_NEAR(centre[1], 128, 1);
  EXPECT_NEAR(centre[2], 128, 1);
  // -Z at its centre points to (0, 0, -1).
  const std::vector<uint8_t> negZ =
      ReadBack(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, t->glName, 0, &w, &h);
  // A component of -1 is stored as -1 * 127 + 128 = 1.
  EXPECT_NEAR(negZ[(128 * 256 + 128) * 4 + 2], 1, 1);
}

TEST_F(TextureManagerGl, NoiseIsSharedAndDrawsTheSharedSequence) {
  // The seed has to be set before the first CreateNoise. The second call is a cache hit, so it
  // leaves the texture as it is.
  manager.random.Seed(5);
  Texture* t = manager.CreateNoise(64);
  EXPECT_EQ(manager.CreateNoise(64), t);
  EXPECT_EQ(t->refCount, 2);
  EXPECT_EQ(t->mipCount, 6);
  const std::vector<uint8_t> texels = ReadBack2D(t);
  PseudoRandom expected;
  expected.Seed(5);
  // The first texels must match the first draws one by one, so nothing else may draw from the
  // generator before them and each texel takes one draw for its three channels.
  for (int i = 0; i < 3; ++i) {
    const uint8_t grey = uint8_t(expected.Next() & 0xFF);
    EXPECT_EQ(texels[i * 4], grey);
    EXPECT_EQ(texels[i * 4 + 2], grey);
  }
}

TEST_F(TextureManagerGl, TargetsAreNamedInOrderAndNeverShared) {
  Texture* a = manager.CreateTarget(64, 64, 24, TEXTYPE_2D, false);
  Texture* b = manager.CreateTarget(64, 64, 24, TEXTYPE_2D, false);
  EXPECT_NE(a, b);
  // The running number gives each target a key of its own, so two calls with the same arguments
  // never meet in the cache and no one draws into another's target.
  EXPECT_EQ(a->key, "@emptytarget0");
  EXPECT_EQ(b->key, "@emptytarget1");
  // The last argument asks for a white start, alpha included; it is false for the other targets
  // here.
  Texture* white = manager.CreateTarget(4, 4, 32, TEXTYPE_2D, true);
  const std::vector<uint8_t> texels = ReadBack2D(white);
  for (uint8_t v : texels) ASSERT_EQ(v, 255);
  Texture* rect = manager.CreateTarget(640, 480, 24, TEXTYPE_NXM, false);
  EXPECT_EQ(rect->bytesUsed, 640 * 480 * 3);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_RECTANGLE_NV, rect->glName, 0, GL_TEXTURE_WIDTH), 640);
}

TEST_F(TextureManagerGl, TargetsAreRespecifiedOnlyWhenSizeOrDepthChanges) {
  Texture* t = manager.CreateTarget(32, 32, 32, TEXTYPE_2D, false);
  // Storage of a format the manager never chooses: a refill that keeps it wrote into the
  // existing image; one that re-specified it would have chosen GL_RGBA.
  glBindTexture(GL_TEXTURE_2D, t->glName);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The depth comes first, then width and height. All three match the target, so the copy goes
  // into the storage made above.
  ASSERT_TRUE(t->CopyFramebuffer(32, 32, 32));
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, t->glName, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB5_A1);
  EXPECT_EQ(ReadBack2D(t)[0], 255);
  // Now 24 bits at 16 x 16: size and depth both differ, so the image has to be specified again,
  // which also replaces the marker format.
  ASSERT_TRUE(t->CopyFramebuffer(24, 16, 16));
  EXPECT_EQ(t->width, 16);
  EXPECT_EQ(t->bitsPerPixel, 24);
  EXPECT_NE(LevelParameter(GL_TEXTURE_2D, t->glName, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB5_A1);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, t->glName, 0, GL_TEXTURE_WIDTH), 16);

  Texture* cube = manager.CreateNormalizationCubeMap(4);
  // Copies and pixel uploads are refused for cube maps with false, and the null pixels are no
  // obstacle to that answer.
  EXPECT_FALSE(cube->CopyFramebuffer(24, 4, 4));
  EXPECT_FALSE(cube->UploadPixels(nullptr, 24, 4, 4, false));
}

TEST_F(TextureManagerGl, UploadPixelsWithTheBgrFlag) {
  Texture* t = manager.CreateTarget(3, 2, 24, TEXTYPE_NXM, false);
  // A row of three 3-byte texels takes 9 bytes, which is not a multiple of 4. With GL's default
  // row alignment the second row would be looked for at byte 12 and not at byte 9.
  const uint8_t bgr[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  ASSERT_TRUE(t->UploadPixels(bgr, 24, 3, 2, true));
  int w, h;
  std::vector<uint8_t> texels = ReadBack(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_RECTANGLE_NV, t->glName, 0, &w, &h);
  EXPECT_EQ(texels[0], 3);
  EXPECT_EQ(texels[2], 1);
  // Texel 5 is made of bytes 16, 17, 18 in the order B, G, R, so its red is 18.
  EXPECT_EQ(texels[5 * 4], 18) << "packed rows of 3-byte texels";
  // The same array now serves as four texels of 4 bytes, 16 of its 18 bytes, in R, G, B, A order.
  // Depth and size both change.
  ASSERT_TRUE(t->UploadPixels(bgr, 32, 2, 2, false));
  texels = ReadBack(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_RECTANGLE_NV, t->glName, 0, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(texels[0], 1);
  EXPECT_EQ(texels[3], 4);
  EXPECT_FALSE(t->UploadPixels(bgr, 16, 2, 2, false));
  EXPECT_EQ(t->bitsPerPixel, 32) << "unchanged by a refused call";
}

TEST_F(TextureManagerGl, BindEnablesOnlyItsTargetAndFallsBackWithoutAnObject) {
  Texture* cube = manager.CreateNormalizationCubeMap(4);
  cube->Bind(1);
  // These queries look at the active texture unit, so they hold only if Bind leaves the unit it
  // used active.
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP_ARB, &bound);
  EXPECT_EQ(GLuint(bound), cube->glName);
  // Enabled by hand, so that an Unbind which switched off more than its own target would show.
  glEnable(GL_TEXTURE_2D);
  cube->Unbind(1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "only the cube target is disabled";
  glDisable(GL_TEXTURE_2D);

  // A record that was never uploaded is specified into the default object, uncompressed.
  Texture loose;
  loose.owner = &manager;
  loose.width = 2;
  loose.height = 2;
  loose.bitsPerPixel = 24;
  loose.pixels.reset(new uint8_t[12]{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7});
  loose.Bind(0);
  EXPECT_TRUE(manager.s3tc) << "restored";
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  // Drivers may report the plain or the sized format; either one means that the image is not
  // compressed.
  EXPECT_TRUE(format == GL_RGB || format == GL_RGB8) << format;
  uint8_t texel[16];
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  EXPECT_EQ(texel[0], 9);
  EXPECT_EQ(texel[2], 7);
  loose.Unbind(0);
}

TEST_F(TextureManagerGl, PalettisedRecordUploadsThroughItsColourTable) {
  // What the quantiser hands to the upload: 8-bit indices and 256 entries of B, G, R.
  Texture* t = manager.NewTexture();
  t->width = 2;
  t->height = 2;
  t->bitsPerPixel = 8;
  t->flags |= kTexturePalettised;
  t->palette.reset(new uint8_t[768]());
  // Entries are 3 bytes apart, so entry 1 starts at byte 3. Stored as B 30, G 20, R 10, it must
  // read back as red 10, green 20, blue 30.
  t->palette[3 * 1] = 30;  // entry 1: B
  t->palette[3 * 1 + 1] = 20;
  t->palette[3 * 1 + 2] = 10;
  t->palette[3 * 2 + 2] = 200;  // entry 2: R only
  t->pixels.reset(new uint8_t[4]{1, 2, 2, 1});
  // Upload and RegisterTexture are called by hand because no loader is involved. Registering puts
  // the record into the manager's table.
  Upload(t);
  manager.RegisterTexture(t);
  // One byte per texel, 2 * 2; the palette is not counted.
  EXPECT_EQ(t->bytesUsed, 4);
  const std::vector<uint8_t> texels = ReadBack2D(t);
  EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 3), (std::vector<uint8_t>{10, 20, 30}));
  EXPECT_EQ(std::vector<uint8_t>(texels.begin() + 4, texels.begin() + 7), (std::vector<uint8_t>{200, 0, 0}));
}

// Every kind of map through one manager, the usage report, and everything freed.
TEST_F(TextureManagerGl, MapsOfEveryKindThenReportAndFreeAll) {
  manager.s3tc = false;
  const std::string color = Png("color.png", 16, 16);
  Png("rect.png", 24, 8);
  for (const char* s : {"LF", "RT", "UP", "DN", "FR", "BK"}) FlatPng(std::string("env_") + s + ".png", 8, 8, 1, 2, 3);
  for (const char* s : {"t0.png", "t1.png", "t2.png"}) FlatPng(s, 8, 8, 50, 50, 50);
  FlatPng("height.png", 16, 16, 128, 128, 128);

  // Each call yields a record of its own. The colour picture is used twice, but its second use
  // names it as the alpha map too, which makes another key.
  std::vector<Texture*> all = {
      manager.LoadColorMap(color.c_str()),
      manager.LoadColorMap(dir.FilePath("rect.png").c_str()),
      manager.LoadColorAlphaMap(color.c_str(), color.c_str()),
      manager.LoadCubeMap(dir.FilePath("env_LF.png").c_str()),
      manager.LoadTonalMap(dir.FilePath("t0.png").c_str()),
      manager.CreateNoise(32),
      manager.CreateTonalFade(16, true),
      manager.CreateNormalizationCubeMap(16),
      manager.CreateTarget(64, 64, 24, TEXTYPE_NXM, false),
  };
  // On for the height map alone, since the mode would treat the other loaded pictures as heights
  // as well.
  manager.normalMapMode = true;
  all.push_back(manager.LoadColorMap(dir.FilePath("height.png").c_str()));
  manager.normalMapMode = false;
  for (Texture* t : all) {
    ASSERT_TRUE(t);
    EXPECT_NE(t->glName, kNoGlName);
    EXPECT_TRUE(glIsTexture(t->glName));
    // Once GL has the image, neither the texels nor the float normals kept for filtering may stay
    // in memory.
    EXPECT_FALSE(t->pixels) << t->key;
    EXPECT_FALSE(t->normals) << t->key;
  }
  // Equal counts show that no two of the calls shared a record, which the report's "1 refs" relies
  // on too.
  ASSERT_EQ(manager.Count(), int(all.size()));

  BeginStdout();
  manager.DumpUsage();
  const std::string report = EndStdout();
  std::printf("%s", report.c_str());
  int64_t bytes = 0;
  for (Texture* t : all) {
    const std::string line = "  " + t->key + ", " + std::to_string(t->width) + "*" + std::to_string(t->height) + ", " +
                             std::to_string(t->bitsPerPixel) + " bpp, 1 refs\n";
    EXPECT_NE(report.find(line), std::string::npos) << line;
    bytes += t->bytesUsed;
  }
  // The bytes are added up first and divided once, so the rounding down happens on the total and
  // not for each texture.
  EXPECT_NE(report.find("  " + std::to_string(bytes / 1024) + "k total texture memory used.\n"), std::string::npos);

  // The names are collected before FreeAll, because the records in all must not be read after it.
  std::vector<GLuint> names;
  for (Texture* t : all) names.push_back(t->glName);
  manager.FreeAll();
  EXPECT_EQ(manager.Count(), 0);
  for (GLuint name : names) EXPECT_FALSE(glIsTexture(name));
  BeginStdout();
  manager.DumpUsage();
  EXPECT_EQ(EndStdout(), "  0k total texture memory used.\n");
}

}  // namespace
