// Drawing one layer into the back buffer: its texture, its blend mode and its placement, as one
// quad or, with a grid effect, as a mesh whose texture coordinates the effect bends.
//
// Blend modes: 0 and 1 (and anything outside 0-6) normal, 2 additive, 3 multiply, 4 subtractive,
// 5 screen, 6 whatever blend function was set last. Multiply and screen first premultiply the
// colour by its coverage in the register combiners, since their blend functions ignore the
// source alpha. Every mode drops fragments of alpha 4/255 or less.
#pragma once

#include <cstdint>

class Layer;
class Texture;
struct RenderRecord;

void SetBlend(int32_t mode);
void ResetBlend(int32_t mode);
void DrawLayer(Layer& layer, const RenderRecord& record);
void DrawQuad(const Layer& layer, bool noTexture, float sExtent, float tExtent);
void DrawGrid(const Layer& layer, int32_t columns, int32_t rows, int32_t indexCount);
