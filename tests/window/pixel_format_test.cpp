/*
 * Checks how window flags turn into a pixel format, both as a filled request and as a flat list of
 * attribute and value pairs ended by a zero. The standard path runs through a table of colour
 * depths and flags. The advanced path compares one whole list, then spot-checks a second by
 * position, so the order of the pairs matters as well as their values.
 */
#include "app/pixel_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/gl_window.h"

namespace {

TEST(PixelFormat, StandardDescriptor) {
  struct Case {
    int32_t bits;
    uint32_t flags;
    int32_t alpha, depth, stencil;
    bool doubleBuffer;
  };
  const Case cases[] = {
      {32, 0, 8, 24, 8, true},
      {16, 0, 0, 16, 8, true},
      {24, 0, 0, 24, 8, true},
      {32, GlWindow::kNoAlpha, 0, 24, 8, true},
      {32, GlWindow::kNoDepth | GlWindow::kNoStencil, 8, 0, 0, true},
      {32, GlWindow::kOffscreenFormat, 8, 24, 8, false},
  };
  for (const Case& c : cases) {
    PixelFormatRequest f = StandardPixelFormat(c.bits, c.flags);
    EXPECT_EQ(f.colourBits, c.bits);
    EXPECT_EQ(f.alphaBits, c.alpha) << c.bits << " " << c.flags;
    EXPECT_EQ(f.depthBits, c.depth) << c.bits << " " << c.flags;
    EXPECT_EQ(f.stencilBits, c.stencil) << c.bits << " " << c.flags;
    EXPECT_EQ(f.doubleBuffer, c.doubleBuffer);
    EXPECT_EQ(f.samples, 0);
  }
}

// The returned count leaves out the closing zero, so a[n] must be that zero. The longest list
// expected here, 13 pairs, takes 27 of the 32 entries with it.
std::vector<int32_t> Attributes(uint32_t flags) {
  int32_t a[32];
  int n = AdvancedPixelFormatAttributes(flags, a);
  EXPECT_EQ(a[n], 0);
  return std::vector<int32_t>(a, a + n);
}

TEST(PixelFormat, AdvancedAttributeList) {
  const std::vector<int32_t> antialiased = {
      0x2010, 1,       // support OpenGL
      0x2001, 1,       // draw to window
      0x200F, 0,       // support GDI
      0x2002, 0,       // draw to bitmap
      0x2041, 1,       // sample buffers
      0x2042, 4,       // samples
      0x2013, 0x202B,  // RGBA
      0x2003, 0x2027,  // full acceleration
      0x2023, 8,       // stencil
      0x2022, 24,      // depth
      0x2014, 32,      // colour
      0x201B, 8,       // alpha
      0x2011, 1,       // double buffer
  };
  EXPECT_EQ(Attributes(GlWindow::kAntialias), antialiased);

  std::vector<int32_t> offscreen = Attributes(GlWindow::kOffscreenFormat | GlWindow::kNoStencil |
                                              GlWindow::kNoAlpha);
  // Fatal, because the checks below index up to 23. Pair k has its attribute at 2k and its value
  // at 2k + 1, so index 17 is the value of the ninth pair.
  ASSERT_EQ(offscreen.size(), 24u);
  EXPECT_EQ(offscreen[2], 0x202D);  // draw to pixel buffer
  EXPECT_EQ(offscreen[9], 0);       // no sample buffers
  EXPECT_EQ(offscreen[11], 0);
  EXPECT_EQ(offscreen[17], 0);  // stencil
  EXPECT_EQ(offscreen[23], 0);  // alpha; the double-buffer entry is left out

  PixelFormatRequest f = AdvancedPixelFormat(GlWindow::kAntialias);
  EXPECT_EQ(f.sampleBuffers, 1);
  EXPECT_EQ(f.samples, 4);
  EXPECT_EQ(f.depthBits, 24);
  EXPECT_EQ(f.stencilBits, 8);
  EXPECT_EQ(f.alphaBits, 8);
  EXPECT_TRUE(f.doubleBuffer);
}

}  // namespace
