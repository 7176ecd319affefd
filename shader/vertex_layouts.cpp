/*
 * Repacks an object's working vertices into tightly packed float layouts; the three fillers share
 * one loop and differ in the floats per output vertex and the lambda that picks them.
 */
#include "shader/vertex_layouts.h"

#include <cstring>

#include "scene/scene_object.h"

namespace {

// Floats is the output stride, so destination must be float-aligned and hold vertexCount * Floats
// * 4 bytes.
template <int Floats, typename Copy>
void FillLayout(const SceneObject& source, uint8_t* destination, Copy copy) {
  float* out = reinterpret_cast<float*>(destination);
  for (int32_t i = 0; i < source.vertexCount; ++i)
    copy(source.vertices + size_t(i) * kWorkingVertexFloats, out + size_t(i) * Floats);
}

}  // namespace

void FillPositionLayout(const SceneObject& source, uint8_t* destination) {
  FillLayout<4>(source, destination, [](const float* v, float* o) {
    o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = 0;
  });
}

void FillStandardLayout(const SceneObject& source, uint8_t* destination) {
  FillLayout<8>(source, destination, [](const float* v, float* o) {
    std::memcpy(o, v, 3 * sizeof(float));
    // The working normal starts at float 4, not 3: float 3 is skipped.
    std::memcpy(o + 3, v + 4, 3 * sizeof(float));
    o[6] = v[8], o[7] = v[9];
  });
}

void FillMultiLayout(const SceneObject& source, uint8_t* destination) {
  FillLayout<12>(source, destination, [](const float* v, float* o) {
    std::memcpy(o, v, 3 * sizeof(float));
    std::memcpy(o + 3, v + 4, 3 * sizeof(float));
    // Four floats take channels 0 and 1 together.
    std::memcpy(o + 6, v + 8, 4 * sizeof(float));
    o[10] = 0, o[11] = 0;
  });
}
