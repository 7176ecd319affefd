/*
 * Checks layer geometry against numbers worked out by hand: where a layer's corner lands in the
 * -1..1 range of the screen, how many grid vertices a texture size gives, and the positions and
 * triangle indices of such a grid. Layers are filled in directly and nothing is drawn, so no GL
 * context is needed.
 */
#include "composition/layer_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "composition/layer.h"

namespace {

// Position y counts down from the top and names the layer's lower edge when the anchor is 0, so 1
// puts that edge at the bottom of the screen.
void MakeFullScreen(Layer& l) {
  l.positionX = 0, l.positionY = 1;
  l.width = l.height = 1;
  l.scaleX = l.scaleY = 1;
}

}  // namespace

TEST(TransformCorner, Placements) {
  // In the scale case the lower-left corner lies 0.25 before the anchor; doubled that is 0.5, so x
  // = 0.5 - 0.5 = 0, which maps to 2 * 0 - 1 = -1.
  struct Case {
    const char* what;
    float px, py, ax, ay, sx, sy, rotation, w, h;
    float cx, cy;          // corner asked for
    float ex, ey;          // expected
  } cases[] = {
      {"full screen lower left", 0, 1, 0, 0, 1, 1, 0, 1, 1, -1, -1, -1, -1},
      {"full screen upper right", 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1},
      {"position is measured from the top", 0.25f, 0.5f, 0, 0, 1, 1, 0, 0.5f, 0.5f, -1, -1, -0.5f, 0},
      {"anchor moves the frame back", 0.5f, 0.5f, 0.25f, 0.25f, 1, 1, 0, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f},
      {"scale about the anchor", 0.5f, 0.5f, 0.25f, 0.25f, 2, 2, 0, 0.5f, 0.5f, -1, -1, -1, -1},
      // Rotation by a = -pi/4 (rotation pi/2): x' = 0.5, y' = 0, so X = 0.5 + c*0.5, Y = 0.5 + 1.333*n*0.5.
      {"rotation uses the 4:3 factors", 0.5f, 0.5f, 0, 0, 1, 1, float(M_PI / 2), 0.5f, 0.5f, 1, -1,
       2 * (0.5f + std::cos(float(-M_PI / 4)) * 0.5f) - 1, 2 * (0.5f + 1.333f * std::sin(float(-M_PI / 4)) * 0.5f) - 1},
  };
  for (const Case& c : cases) {
    Layer l;
    l.positionX = c.px, l.positionY = c.py, l.anchorX = c.ax, l.anchorY = c.ay;
    l.scaleX = c.sx, l.scaleY = c.sy, l.rotation = c.rotation, l.width = c.w, l.height = c.h;
    Corner r = TransformCorner(l, c.cx, c.cy);
    EXPECT_NEAR(r.x, c.ex, 1e-5) << c.what;
    EXPECT_NEAR(r.y, c.ey, 1e-5) << c.what;
  }
}

TEST(TransformCorner, RotationAt90DegreesOnTheOtherAxisUsesTheReciprocal) {
  Layer l;
  MakeFullScreen(l);
  l.positionX = 0.5f, l.positionY = 0.5f, l.width = l.height = 0.5f;
  l.rotation = float(M_PI);  // a = -pi/2: c = 0, n = -1
  Corner r = TransformCorner(l, -1, 1);  // x' = 0, y' = 0.5
  // 0.7501876 is 1 / 1.333. The cosine is 0 here, so y' adds nothing to the height and r.y stays
  // at the centre.
  EXPECT_NEAR(r.x, 2 * (0.5f + 0.7501876f * 0.5f) - 1, 1e-5);
  EXPECT_NEAR(r.y, 0, 1e-5);
}

TEST(Grid, SizesFollowTheTextureAndFitTheCapacity) {
  // Each side starts as a quarter of the texture's, then the sides are halved in turn, x first,
  // until the product fits. 1600 x 1200 gives 400 x 300 = 120000, too many, then 200 x 300 =
  // 60000. 4096 x 4096 passes 256 x 256 = 65536, one too many, and ends at 128 x 256.
  struct Case {
    int w, h, gx, gy;
  } cases[] = {{1024, 768, 256, 192}, {1600, 1200, 200, 300}, {7, 100, 1, 25}, {4096, 4096, 128, 256}};
  for (const Case& c : cases) {
    int32_t gx, gy;
    GridSize(c.w, c.h, 65535, &gx, &gy);
    EXPECT_EQ(gx, c.gx) << c.w << "x" << c.h;
    EXPECT_EQ(gy, c.gy) << c.w << "x" << c.h;
    // The limit keeps vertex numbers within the uint16_t indices used for the cells.
    EXPECT_LE(int64_t(gx) * gy, 65535);
  }
}

TEST(Grid, PositionsSpanTheLayerAndIndicesCoverEveryCell) {
  Layer l;
  MakeFullScreen(l);
  std::vector<float> p(2 * 3 * 2);
  GridPositions(3, 2, l, p.data());
  float expected[] = {-1, -1, 0, -1, 1, -1, -1, 1, 0, 1, 1, 1};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(p[i], expected[i], 1e-6) << i;

  std::vector<uint16_t> idx(6 * 2);
  ASSERT_EQ(GridIndices(3, 2, idx.data()), 12);
  // Vertices are numbered along each row from the bottom, so the first cell has 0 and 1 below, 3
  // and 4 above, split into triangles 0 1 3 and 1 4 3.
  std::vector<uint16_t> want = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4};
  EXPECT_EQ(idx, want);
  EXPECT_EQ(GridIndices(1, 5, idx.data()), 0);  // under two columns there are no cells
}
