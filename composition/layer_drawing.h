// Drawing one layer into the back buffer: its texture, its blend mode and its placement, as one
// quad or, with a grid effect, as a mesh whose texture coordinates the effect bends.
//
// Blend modes: 0 and 1 (and anything outside 0-6) normal, 2 additive, 3 multiply, 4 subtractive,
// 5 screen, 6 whatever blend function was set last. Multiply and screen first premultiply the
// colour by its coverage in the register combiners, since their blend functions ignore the
// source alpha. Every mode drops fragments of alpha 4/255 or less.
#pragma once

#include <cstdint>

#include "composition/layer_geometry.h"

class Composition;
class Layer;
class PostEffect;
class Texture;
struct RenderRecord;

void SetBlend(int32_t mode);
void ResetBlend(int32_t mode);
void DrawLayer(Layer& layer, const RenderRecord& record);
void DrawQuad(const Layer& layer, bool noTexture, float sExtent, float tExtent);
// The grid effect's bent picture of source (bound on unit 0) over the parallelogram p0, p1, p2
// (the frame corners (-1, -1), (1, -1) and (-1, 1)), in colour (1, 1, 1, alpha), built in the
// composition's grid buffers. Nothing is drawn for a source under 8 texels wide or high.
void DrawBentGrid(Composition& owner, PostEffect& gridEffect, Texture& source, Corner p0, Corner p1, Corner p2,
                  float alpha);
