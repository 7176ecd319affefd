// A GL context with the layer initialised, shared by the tests of one suite, and a quad
// drawer: a 2x2 viewport covered by one quad whose texture coordinates span [0, 1], so that
// pixel (x, y) samples texel (x, y) of every 2x2 texture on every unit.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"

using Rgba = std::array<float, 4>;
// Four texels, row 0 first: (0,0), (1,0), (0,1), (1,1).
using Texels2x2 = std::array<Rgba, 4>;

class GlLayerTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A 2x2 texture with nearest filtering, bound to unit on target GL_TEXTURE_2D, made from
  // RGBA texels in the given internal format (luminance and intensity take R).
  GLuint MakeTexture2D(int unit, const Texels2x2& texels, GLenum internalFormat = GL_RGBA8);
  // Draws the quad with primary and secondary colours constant over it and texture
  // coordinates (s, t, r, q) = (x, y, r, q) at the corners for units 0..3.
  void DrawQuad(const Rgba& primary, const Rgba& secondary, float r = 0, float q = 1);

 public:
  // Draws the quad with the primary colour constant over it; corner(x, y) sets the other
  // attributes of the corner (x, y), x and y 0 or 1, before its vertex.
  static void DrawQuadWith(const Rgba& primary,
                           const std::function<void(float x, float y)>& corner);

 protected:
  // The 2x2 frame, RGBA bytes, bottom row first.
  std::vector<uint8_t> Frame() const;

  static std::unique_ptr<TestGlContext> context_;
  std::vector<GLuint> textures_;
};

// Converts a colour the way the frame buffer stores it.
inline uint8_t ToByte(float v) {
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  return uint8_t(v * 255.0f + 0.5f);
}
