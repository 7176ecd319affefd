/*
 * Turns a layer's placement into screen corners and spreads a regular grid of points and triangles
 * over them. GridSize picks the dimensions, which must then go unchanged to GridPositions and
 * GridIndices, since both number the points row by row.
 */
#include "composition/layer_geometry.h"

#include <cmath>

#include "composition/layer.h"

Corner TransformCorner(const Layer& layer, float x, float y) {
  float a = -0.5f * layer.rotation;
  float c = std::cos(a), n = std::sin(a);
  // The frame is measured from 0 to width and height, then moved by the anchor. With size 1 x 1,
  // anchor and position (0.5, 0.5), scale 1 and no rotation, corner (1, 1) gives X = Y = 1 and
  // lands on (1, 1).
  float xp = ((x + 1.0f) * layer.width * 0.5f - layer.anchorX) * layer.scaleX;
  float yp = ((y + 1.0f) * layer.height * 0.5f - layer.anchorY) * layer.scaleY;
  float X = layer.positionX + c * xp - 0.7501876f * n * yp;
  float Y = (1.0f - layer.positionY) + c * yp + 1.333f * n * xp;
  return {2.0f * X - 1.0f, 2.0f * Y - 1.0f};
}

void GridSize(int32_t textureWidth, int32_t textureHeight, int32_t capacity, int32_t* columns, int32_t* rows) {
  int32_t gx = textureWidth / 4, gy = textureHeight / 4;
  bool halveColumns = true;
  // For a 1024 x 1024 texture and capacity 10000, 256 x 256 becomes 128 x 256, 128 x 128 and then
  // 64 x 128 = 8192 points. A negative capacity would never be met.
  while (int64_t(gx) * gy > capacity) {
    if (halveColumns) {
      gx /= 2;
    } else {
      gy /= 2;
    }
    halveColumns = !halveColumns;
  }
  *columns = gx;
  *rows = gy;
}

void GridPositions(int32_t columns, int32_t rows, const Layer& layer, float* positions) {
  GridPositions(columns, rows, TransformCorner(layer, -1, -1), TransformCorner(layer, 1, -1),
                TransformCorner(layer, -1, 1), positions);
}

void GridPositions(int32_t columns, int32_t rows, Corner p0, Corner p1, Corner p2, float* positions) {
  if (columns < 2 || rows < 2) return;
  for (int32_t j = 0; j < rows; ++j) {
    // Dividing by rows - 1 puts the last row exactly on the far edge; the check above rules out a
    // zero divisor.
    float v = float(j) / float(rows - 1);
    for (int32_t i = 0; i < columns; ++i) {
      float u = float(i) / float(columns - 1);
      float* p = positions + 2 * (int64_t(j) * columns + i);
      p[0] = p0.x + u * (p1.x - p0.x) + v * (p2.x - p0.x);
      p[1] = p0.y + u * (p1.y - p0.y) + v * (p2.y - p0.y);
    }
  }
}

int32_t GridIndices(int32_t columns, int32_t rows, uint16_t* indices) {
  if (columns < 2 || rows < 2) return 0;
  int32_t count = 0;
  for (int32_t j = 0; j + 1 < rows; ++j) {
    for (int32_t i = 0; i + 1 < columns; ++i) {
      // With 3 columns the first cell gives 0, 1, 3 and 1, 4, 3. Indices have 16 bits, so a grid
      // may hold at most 65536 points.
      int32_t v = j * columns + i;
      indices[count++] = uint16_t(v);
      indices[count++] = uint16_t(v + 1);
      indices[count++] = uint16_t(v + columns);
      indices[count++] = uint16_t(v + 1);
      indices[count++] = uint16_t(v + columns + 1);
      indices[count++] = uint16_t(v + columns);
    }
  }
  return count;
}
