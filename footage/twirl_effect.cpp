#include <cmath>
#include <utility>

#include "footage/effects.h"

void TwirlEffect::SetStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  switch (index) {
    case 0:
      angle.Assign(std::move(stream));
      break;
    case 1:
      radius.Assign(std::move(stream));
      break;
    case 2:
      center.Assign(std::move(stream));
      break;
    default:
      break;
  }
}

void TwirlEffect::Update(float time) {
  radius.Update(time);
  angle.Update(time);
  center.Update(time);
}

// Turns the picture by the angle at the centre, falling off with the square of the distance to
// nothing at 8 x radius (in layer widths; heights are divided by the aspect so the swirl is
// round on screen). Outside that circle the coordinates are the plain grid's.
void TwirlEffect::GridCoordinates(float* texCoords, int32_t columns, int32_t rows, float s, float t,
                                  float aspect) {
  // A grid needs two points each way to span the layer; the renderer draws nothing smaller.
  if (columns < 2 || rows < 2) return;
  const float rho = 8.0f * radius.value[0];
  const float cx = center.value[0], cy = center.value[1];
  const float p = angle.value[0];
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < columns; ++i) {
      float X = float(i) / float(columns - 1) - cx;
      float Y = (float(j) / float(rows - 1) - (1.0f - cy)) / aspect;
      float r2 = X * X + Y * Y;
      float* uv = texCoords + 2 * (int64_t(j) * columns + i);
      if (r2 < rho * rho) {
        float r = std::sqrt(r2);
        float f = 1.0f - r / rho;
        float theta = std::atan2(Y, X) + p * f * f;
        uv[0] = (r * std::cos(theta) + cx) * s;
        uv[1] = (r * std::sin(theta) * aspect + (1.0f - cy)) * t;
      } else {
        uv[0] = (X + cx) * s;
        uv[1] = (Y * aspect + (1.0f - cy)) * t;
      }
    }
  }
}
