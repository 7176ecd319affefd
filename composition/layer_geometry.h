// Where a layer lands on the screen: its corners after position, anchor, scale and rotation,
// and the vertex grid that grid effects (Twirl) bend. Results are normalised device
// coordinates; the matrices are identity when layers are drawn.
#pragma once

#include <cstdint>

class Layer;

struct Corner {
  float x, y;
};

// A corner of the layer's frame, given in [-1, 1] x [-1, 1], placed on the screen. The 1.333
// and 0.7501876 factors keep rotation round on a 4:3 screen whatever the window's size.
Corner TransformCorner(const Layer& layer, float x, float y);

// Grid of one point per 4 x 4 texels, halved (columns first) until it fits capacity points.
void GridSize(int32_t textureWidth, int32_t textureHeight, int32_t capacity, int32_t* columns, int32_t* rows);
// Fills columns x rows positions (x, y pairs), row-major from the layer's (-1, -1) edge.
void GridPositions(int32_t columns, int32_t rows, const Layer& layer, float* positions);
// The same over the parallelogram with corners p0 (frame corner (-1, -1)), p1 ((1, -1)) and
// p2 ((-1, 1)).
void GridPositions(int32_t columns, int32_t rows, Corner p0, Corner p1, Corner p2, float* positions);
// Two triangles per cell; returns the index count, 6 x (columns - 1) x (rows - 1).
int32_t GridIndices(int32_t columns, int32_t rows, uint16_t* indices);
