// An image layer's picture clamps at its edges while a scene that tiles the same file keeps
// repeating: wrapping belongs to the GL texture object, so the two must not share one.
#include "footage/image_footage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "tests/texture/image_fixtures.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

GLint Wrap(const Texture* t, GLenum pname) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, t->glName);
  glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

}  // namespace

TEST(ImageFootageWrap, TheLayersPictureClampsAndASceneOfTheSameFileStillTiles) {
  TestGlContext context{64, 64};
  if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
  TempDir dir;
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager manager;
  manager.fileSystem = &files;
  struct Case {
    const char* name;
    bool sceneFirst;
  } cases[] = {{"a.jpg", false}, {"b.jpg", true}, {"c.png", false}, {"d.png", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.sceneFirst ? ", scene first" : ", layer first"));
    const std::string path = dir.FilePath(c.name);
    const bool withAlpha = path.ends_with(".png");
    if (withAlpha) {
      WritePng(path, 16, 16, 4, std::vector<uint8_t>(16 * 16 * 4, 200));
    } else {
      WriteJpeg(path, 16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 200));
    }
    // A scene material acquires colour and alpha of a PNG or TGA as a pair, like the layer.
    auto sceneMap = [&] {
      return withAlpha ? manager.LoadColorAlphaMap(path.c_str(), path.c_str()) : manager.LoadColorMap(path.c_str());
    };
    Texture* scene = c.sceneFirst ? sceneMap() : nullptr;
    ImageFootage layer(&files);
    layer.textureManager = &manager;
    ASSERT_TRUE(layer.Load(path.c_str(), 0));
    if (!c.sceneFirst) scene = sceneMap();
    const Texture* picture = layer.GetTexture(0, 0);
    ASSERT_NE(picture, scene);
    EXPECT_EQ(Wrap(picture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Wrap(picture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Wrap(scene, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Wrap(scene, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_FALSE(manager.clampToEdge);
  }
}
